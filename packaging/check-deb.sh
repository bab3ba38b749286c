#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: its files, its declared
# dependencies, its desktop entry, and that the simulated program starts from the unpacked
# package and finds the settings file installed with it.
#
# usage: packaging/check-deb.sh BUILD-DIR     (prints the package's path last)
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$build/package"
work="$(mktemp -d)"
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-deb: $*" >&2
  exit 1
}

rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$(ls "$out"/servoprog_*.deb)"

echo "== dpkg-deb --contents $(basename "$deb")"
dpkg-deb --contents "$deb" | tee "$work/contents"
for f in usr/bin/servoprog usr/bin/servoprog-sim usr/share/servoprog/servoprog.ini \
  usr/lib/udev/rules.d/70-servo-adapter.rules usr/share/applications/servoprog.desktop \
  usr/share/icons/hicolor/scalable/apps/servoprog.svg; do
  grep -q " \./$f\$" "$work/contents" || fail "the package lacks /$f"
done

echo "== dpkg-deb --field Depends"
depends="$(dpkg-deb --field "$deb" Depends)"
echo "$depends"
for p in libqt6widgets6 libhidapi-hidraw0 libudev1 libssl3 qt6-qpa-plugins; do
  grep -q "\b$p\b" <<<"$depends" || fail "the package does not depend on $p"
done

dpkg-deb -x "$deb" "$work/root"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/servoprog.desktop" ||
    fail "the desktop entry is not valid"
fi

# The unpacked program finds its settings beside it (../share/servoprog): its simulated servo
# then has a bootloader, which the read-out shows as a "flash" line.
log="$work/state.log"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" SERVOPROG_SIM_STATE="$log" \
  "$work/root/usr/bin/servoprog-sim" >"$work/run.log" 2>&1 &
app=$!
found=
exec {fd}< <(exec timeout 30 tail -n +1 -F "$log" 2>/dev/null)
reader=$!
while IFS= read -r -u "$fd" line; do
  [ "$line" = "pane Servo plug-in!" ] && { found=1; break; }
done
kill "$reader" 2>/dev/null || true
[ -n "$found" ] || { cat "$work/run.log"; fail "the packaged servoprog-sim did not find its servo"; }
grep -q "^flash" "$log" || fail "the packaged servoprog-sim did not find its settings file"
echo "== the packaged servoprog-sim started and found its adapter, servo and settings"
echo "$deb"
