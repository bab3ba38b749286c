#!/usr/bin/env bash
# The figures of docs/PERFORMANCE.md: installs what is missing, makes a Release build in
# build-release/ and runs servobench with the windows drawn offscreen. Options are passed on
# to servobench (bench/run.sh --help lists them).
#
# Where it may (as root), it runs at real-time priority (chrt -f 1), so that other work on the
# machine does not stretch the wall-clock figures; SERVOBENCH_RT=0 runs it at normal priority.
# QT_QPA_PLATFORM=xcb with a DISPLAY measures on a real X server instead of offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSERVOPROG_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target servobench
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
fi
bench=(./build-release/bench/servobench "$@")
if [ "${SERVOBENCH_RT:-1}" != 0 ] && chrt -f 1 true 2>/dev/null; then
  exec chrt -f 1 "${bench[@]}"
fi
exec "${bench[@]}"
