#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build (its scenarios
# again under a German and a Turkish locale), once in a build with the address and
# undefined-behaviour sanitizers; then the Windows cross build's tests under Wine; then runs
# every fuzz target for a short while in a further build (clang, libFuzzer, both sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs="$(nproc)"

# The prefix is the Debian package's: the programs' data folder is then /usr/share/servoprog.
# Warnings are errors in every build here (-Wall -Wextra -Wshadow -Wpedantic).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DSERVOPROG_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The scenarios once more under locales that write numbers with a decimal comma and case the
# letter i the Turkish way: the window must show and compare exactly as in the C locale.
# The system's own error texts stay English (LC_MESSAGES=C), since scenarios quote them.
for l in de_DE.UTF-8 tr_TR.UTF-8; do
  env -u LC_ALL LANG="$l" LC_MESSAGES=C \
    ctest --test-dir build --output-on-failure -j"$jobs" -R '^scenario\.'
done
# The Debian package of that build: its files, dependencies, and the program starting from it.
bash packaging/check-deb.sh build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSERVOPROG_SANITIZE=ON -DSERVOPROG_WERROR=ON
cmake --build build-sanitize -j"$jobs"
# Leak reports from the toolkit's own caches are not ours to fix.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The Windows cross build (MinGW-w64): its test programs under Wine, and the command line's
# output compared with this build's (scripts/wine-test.sh, build-win).
bash scripts/wine-test.sh build

# Every fuzz target for 10 s, from its seeds (scripts/fuzz.sh, build-fuzz).
bash scripts/fuzz.sh all 10
