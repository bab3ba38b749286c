#!/usr/bin/env bash
# The Windows stage: cross-builds the toolkit-free core, servoprog-cli (simulator only: Debian
# has no hidapi for MinGW), sfwpack and the unit tests with MinGW-w64 (GoogleTest from
# /usr/src/googletest), runs every test program under Wine, and checks that
# `servoprog-cli.exe --sim info` and `read --out` give what the Linux build gives; makes the
# NSIS installer of the cross build.
#
# usage: scripts/wine-test.sh [LINUX-BUILD-FOLDER]   (default build; it must hold
#        src/cli/servoprog-cli)
# The cross build goes to build-win; Wine's prefix lives inside it (build-win/wineprefix).
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build="${1:-build}"
jobs="$(nproc)"
started=$SECONDS

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DSERVOPROG_GUI=OFF -DSERVOPROG_GTEST_SOURCE=/usr/src/googletest -DSERVOPROG_WERROR=ON \
  "${launcher[@]}"
cmake --build build-win -j"$jobs"
# The Windows side of the HID code, compiled (not linked: there is no hidapi library for
# MinGW here) against hidapi's header, whose API is the same on every system.
for f in src/link/HidapiController.cpp src/cli/HidapiSource.cpp src/cli/HidapiDoctor.cpp; do
  x86_64-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -Werror -fsyntax-only \
    -I/usr/include/hidapi -Isrc "$f"
done
built=$SECONDS

# Wine without a display, without its .NET and HTML engines, quiet, in a prefix of its own.
export WINEPREFIX="$PWD/build-win/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY=
wine cmd /c ver >/dev/null 2>&1 || true # the first start makes the prefix
prefixed=$SECONDS

tests=(base link params crypto files firmware cli)
failed=0
echo "Test programs under Wine:"
for t in "${tests[@]}"; do
  exe="build-win/tests/$t/${t}_tests.exe"
  log="build-win/tests/$t/wine.log"
  if wine "$exe" >"$log" 2>&1; then
    echo "  ${t}_tests.exe: $(grep -E '^\[  PASSED  \]' "$log" | sed 's/^\[  PASSED  \] //')" \
         "$(grep -E '^\[  SKIPPED \] [0-9]' "$log" | sed 's/^\[  SKIPPED \] \([0-9]* tests*\).*/(\1 skipped)/')"
  else
    echo "  ${t}_tests.exe: FAILED"
    grep -E '^\[  FAILED  \]|Failure' "$log" | sed 's/^/    /' | head -40
    failed=1
  fi
done

# The command line on both systems, from one folder and with a relative output name, so
# the texts can match; Windows' CR LF line ends are taken off before the comparison.
cmp_dir="build-win/cli-compare"
rm -rf "$cmp_dir" && mkdir -p "$cmp_dir/linux" "$cmp_dir/wine"
cp build-win/src/cli/servoprog-cli.exe build-win/src/cli/servoprog.ini "$cmp_dir/wine/"
linux_cli="$(realpath "$linux_build/src/cli/servoprog-cli")"
(cd "$cmp_dir/linux" && "$linux_cli" --sim info >info.txt && \
  "$linux_cli" --sim read --out read.svo >read.txt)
(cd "$cmp_dir/wine" && wine servoprog-cli.exe --sim info | tr -d '\r' >info.txt && \
  wine servoprog-cli.exe --sim read --out read.svo | tr -d '\r' >read.txt)
echo "servoprog-cli.exe --sim info under Wine:"
sed 's/^/  /' "$cmp_dir/wine/info.txt"
echo "servoprog-cli.exe --sim read --out read.svo under Wine:"
sed 's/^/  /' "$cmp_dir/wine/read.txt"
for f in info.txt read.txt read.svo; do
  if cmp -s "$cmp_dir/linux/$f" "$cmp_dir/wine/$f"; then
    echo "  $f: the same as on Linux"
  else
    echo "  $f: DIFFERS from Linux:"
    diff <(od -c "$cmp_dir/linux/$f") <(od -c "$cmp_dir/wine/$f") | head -20 || true
    failed=1
  fi
done

# The installer (NSIS; 32-bit, so it is made here but not run: Wine here is 64-bit only).
if command -v makensis >/dev/null; then
  (cd build-win && cpack -G NSIS >cpack.log 2>&1) || { cat build-win/cpack.log; failed=1; }
  ls build-win/servoprog-*-win64.exe | sed 's/^/installer: /'
fi

echo "Wine stage: build $((built - started)) s, prefix $((prefixed - built)) s," \
     "tests and comparison $((SECONDS - prefixed)) s, total $((SECONDS - started)) s"
exit "$failed"
