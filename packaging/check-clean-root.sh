#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root made with debootstrap, the way a
# user's apt would (its dependencies from Debian), asks each program for --version there with
# no display, reads a manual page with man, and starts the simulated program.
# Too slow for every CI run (it fetches a base system and Qt); run it by hand as root:
#
#   packaging/check-clean-root.sh build/package/servoprog_*.deb
#
# KEEP=1 keeps the root folder for a look afterwards.
set -euo pipefail
deb="$(realpath "$1")"
[ "$(id -u)" = 0 ] || { echo "run this as root" >&2; exit 1; }
if ! command -v debootstrap >/dev/null; then
  apt-get install -y --no-install-recommends debootstrap ||
    { apt-get update && apt-get install -y --no-install-recommends debootstrap; }
fi

root="$(mktemp -d /var/tmp/servoprog-root.XXXXXX)"
chmod 755 "$root" # the root folder of the system inside: readable by its other users
cleanup() {
  umount "$root/dev/pts" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  [ "${KEEP:-}" = 1 ] && echo "root kept: $root" || rm -rf "$root"
}
trap cleanup EXIT
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

echo "== debootstrap bookworm (minbase) into $root"
debootstrap --variant=minbase bookworm "$root" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount -t devpts devpts "$root/dev/pts"
cp "$deb" "$root/tmp/"

echo "== apt-get install ./$(basename "$deb")"
in_root apt-get update -q
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")"
in_root dpkg -s servoprog | sed -n '1,/^Description/p'
for f in /usr/bin/servoprog /usr/bin/servoprog-sim /usr/share/servoprog/servoprog.ini \
  /usr/lib/udev/rules.d/70-servo-adapter.rules /usr/share/applications/servoprog.desktop \
  /usr/share/icons/hicolor/scalable/apps/servoprog.svg; do
  [ -e "$root$f" ] || { echo "not installed: $f"; exit 1; }
done

echo "== --version without a display, man servoprog-cli"
for p in servoprog servoprog-sim servoprog-cli sfwpack; do
  in_root timeout 10 "$p" --version || { echo "$p --version failed"; exit 1; }
done
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends man-db >/dev/null
in_root env MANWIDTH=80 man servoprog-cli | head -n 8
in_root man -w servoprog servoprog-sim servoprog-cli sfwpack

echo "== servoprog-sim in the clean root (offscreen)"
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp SERVOPROG_SIM_STATE=/tmp/state.log \
  timeout 15 servoprog-sim >"$root/tmp/run.log" 2>&1 || true
cat "$root/tmp/run.log"
grep -E '^(pane|world) ' "$root/tmp/state.log" || true
grep -qx "pane Servo plug-in!" "$root/tmp/state.log" ||
  { echo "servoprog-sim did not come up in the clean root"; exit 1; }
grep -q "^flash" "$root/tmp/state.log" ||
  { echo "servoprog-sim did not find its installed settings file"; exit 1; }
echo "clean root: the package installs and servoprog-sim starts"
