#!/usr/bin/env bash
# Runs the README's test command the way a new user would: a fresh clone of this repository's
# current commit, in a minimal Debian 12 root made with debootstrap, `bash scripts/test.sh` as
# root there (it installs what it needs with apt, builds and runs every test). Slow: it fetches
# a base system and the build tools and builds three times. Run it by hand as root:
#
#   packaging/check-fresh-test.sh            # the log goes to /var/tmp/servoprog-fresh.log too
#
# Only committed work is tested (the clone). KEEP=1 keeps the root folder for a look afterwards;
# MIRROR=URL picks the Debian mirror.
set -euo pipefail
# One block, read whole before it runs: the script may change (a checkout) while it runs.
{
repo="$(cd "$(dirname "$0")/.." && pwd)"
[ "$(id -u)" = 0 ] || { echo "run this as root" >&2; exit 1; }
if ! command -v debootstrap >/dev/null; then
  apt-get install -y --no-install-recommends debootstrap ||
    { apt-get update && apt-get install -y --no-install-recommends debootstrap; }
fi
commit="$(git -C "$repo" rev-parse HEAD)"
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
  echo "note: uncommitted changes are not part of the test (commit $commit is)"
log="${LOG:-/var/tmp/servoprog-fresh.log}"

root="$(mktemp -d /var/tmp/servoprog-fresh.XXXXXX)"
chmod 755 "$root" # the root folder of the system inside: readable by its other users
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[$i]}" 2>/dev/null || true; done
  if [ "${KEEP:-}" = 1 ]; then echo "root kept: $root"; else rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT
mount_in() { # TYPE SOURCE PATH
  mkdir -p "$root$3"
  mount -t "$1" "$2" "$root$3"
  mounts+=("$root$3")
}

echo "== debootstrap bookworm (minbase) into $root"
debootstrap --variant=minbase bookworm "$root" "${MIRROR:-http://deb.debian.org/debian}" \
  >"$root.debootstrap.log" 2>&1 || { tail -n 20 "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_in proc proc /proc
mount_in sysfs sysfs /sys
mount_in devpts devpts /dev/pts
mount_in tmpfs tmpfs /dev/shm

echo "== git clone (commit $commit) into /src/servoprog"
mkdir -p "$root/src"
git clone -q --no-checkout "$repo" "$root/src/servoprog"
git -C "$root/src/servoprog" checkout -q --detach "$commit"

echo "== bash scripts/test.sh (as root, in the fresh root; log: $log)"
start=$SECONDS
set +e
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root TERM=dumb LANG=C.UTF-8 /bin/bash -c 'cd /src/servoprog && bash scripts/test.sh' \
  2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
echo "== scripts/test.sh in the fresh root: exit $rc after $(((SECONDS - start) / 60)) min"
exit "$rc"
}
