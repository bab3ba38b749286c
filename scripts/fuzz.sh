#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# them: one target or all, each for SECONDS, starting from the seeds in fuzz/corpus/<name>.
#
#   bash scripts/fuzz.sh all 10              # every target for 10 s (what CI runs)
#   bash scripts/fuzz.sh adapter 3600        # one target for an hour
#   FUZZ_OPTIONS=-runs=10000000 bash scripts/fuzz.sh config_text 0   # a count, no time limit
#
# New inputs collect in BUILD/fuzz/corpus-run/<name>; a finding is saved in
# BUILD/fuzz/findings/<name>/ and makes the script exit 1 after the other targets ran.
# BUILD is build-fuzz unless FUZZ_BUILD_DIR says otherwise; FUZZ_CXX picks the compiler.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS" >&2
  echo "targets: $(cd fuzz && ls *.cpp | sed 's/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
what="$1"
seconds="$2"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
cxx="${FUZZ_CXX:-clang++-14}"

if [ "$what" = all ]; then
  names=$(cd fuzz && ls *.cpp | sed 's/\.cpp$//')
elif [ -f "fuzz/$what.cpp" ]; then
  names="$what"
else
  echo "scripts/fuzz.sh: no target \"$what\"" >&2
  exit 2
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSERVOPROG_SANITIZE=ON -DSERVOPROG_FUZZ=ON -DSERVOPROG_TESTS=OFF -DSERVOPROG_WERROR=ON
else
  cmake -S . -B "$build" -DSERVOPROG_SANITIZE=ON -DSERVOPROG_FUZZ=ON -DSERVOPROG_WERROR=ON
fi
targets=()
for n in $names; do targets+=("fuzz_$n"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

passed=0
failed=()
for n in $names; do
  corpus="$build/fuzz/corpus-run/$n"
  findings="$build/fuzz/findings/$n"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz_$n for ${seconds}s"
  # New inputs go to the first folder; the seeds in the source tree are only read.
  # shellcheck disable=SC2086
  if ! "$build/fuzz/fuzz_$n" "$corpus" "fuzz/corpus/$n" -max_total_time="$seconds" \
      -timeout=20 -artifact_prefix="$findings/" -print_final_stats=1 ${FUZZ_OPTIONS:-}; then
    failed+=("$n")
  else
    passed=$((passed + 1))
  fi
done

echo "fuzz: $passed passed, ${#failed[@]} failed"

if [ "${#failed[@]}" -gt 0 ]; then
  echo "scripts/fuzz.sh: findings in: ${failed[*]} (see $build/fuzz/findings/)" >&2
  exit 1
fi
