#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: its files, its declared
# dependencies, Debian's own checks (lintian: no errors, no warnings), its desktop entry, its
# AppStream metainfo and manual pages, --version of each program without a display, and that
# the simulated program starts from the unpacked package and finds the settings file
# installed with it.
#
# usage: packaging/check-deb.sh BUILD-DIR     (prints the package's path last)
# The build folder is configured with -DCMAKE_INSTALL_PREFIX=/usr, as the package installs.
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

for tool in lintian desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
[ "$prefix" = /usr ] ||
  fail "$build is configured with the prefix ${prefix:-?}; the package needs -DCMAKE_INSTALL_PREFIX=/usr"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$(ls "$out"/servoprog_*.deb)"

echo "== dpkg-deb --contents $(basename "$deb")"
dpkg-deb --contents "$deb" | tee "$work/contents"
for f in usr/bin/servoprog usr/bin/servoprog-sim usr/share/servoprog/servoprog.ini \
  usr/lib/udev/rules.d/70-servo-adapter.rules usr/share/applications/servoprog.desktop \
  usr/share/icons/hicolor/scalable/apps/servoprog.svg usr/bin/servoprog-cli usr/bin/sfwpack \
  usr/share/metainfo/org.example.servoprog.metainfo.xml usr/share/doc/servoprog/copyright \
  usr/share/doc/servoprog/changelog.gz \
  usr/share/man/man1/servoprog.1.gz usr/share/man/man1/servoprog-sim.1.gz \
  usr/share/man/man1/servoprog-cli.1.gz usr/share/man/man1/sfwpack.1.gz; do
  grep -q " \./$f\$" "$work/contents" || fail "the package lacks /$f"
done

echo "== dpkg-deb --field Depends"
depends="$(dpkg-deb --field "$deb" Depends)"
echo "$depends"
for p in libqt6widgets6 libhidapi-hidraw0 libudev1 libssl3 qt6-qpa-plugins; do
  grep -q "\b$p\b" <<<"$depends" || fail "the package does not depend on $p"
done

echo "== lintian $(basename "$deb")"
# Errors and warnings fail. A tag that had to stay would be overridden, with its reason, in
# an overrides file installed as /usr/share/lintian/overrides/servoprog; none is needed.
root_opt=()
[ "$(id -u)" = 0 ] && root_opt=(--allow-root)
lintian "${root_opt[@]}" --fail-on error,warning --display-info --show-overrides "$deb" ||
  fail "lintian found errors or warnings"

dpkg-deb -x "$deb" "$work/root"
echo "== desktop-file-validate, appstreamcli validate"
desktop-file-validate "$work/root/usr/share/applications/servoprog.desktop" ||
  fail "the desktop entry is not valid"
appstreamcli validate --pedantic --no-net \
  "$work/root/usr/share/metainfo/org.example.servoprog.metainfo.xml" ||
  fail "the AppStream metainfo is not valid"

echo "== manual pages, --version"
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$work/page")"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  grep -q "$version" "$work/page" || fail "$(basename "$page") does not name version $version"
done
# The data folder compiled into the programs is the package's.
datadir="$(grep -m 1 -o 'SERVOPROG_DATADIR=[^ ]*' "$build/compile_commands.json" | tr -d '\\"')"
[ "$datadir" = SERVOPROG_DATADIR=/usr/share/servoprog ] ||
  fail "the programs are built with ${datadir:-no data folder}, not /usr/share/servoprog"
# Every program answers --version without a display (the window programs open no window).
for p in servoprog servoprog-sim servoprog-cli sfwpack; do
  got="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$work/root/usr/bin/$p" --version)" ||
    fail "$p --version failed"
  [ "$got" = "$p $version" ] || fail "$p --version printed \"$got\", not \"$p $version\""
  echo "$got"
done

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
