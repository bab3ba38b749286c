#!/usr/bin/env bash
# The figures of docs/PERFORMANCE.md: installs what is missing, makes a Release build in
# build-release/ and runs servobench with the windows drawn offscreen. Start-up is measured
# twice: on an X server (a private Xvfb, started here, as the user's desktop would have one)
# and offscreen. Options are passed on to servobench (bench/run.sh --help lists them).
#
# Where it may (as root), it runs at real-time priority (chrt -f 1), so that other work on the
# machine does not stretch the wall-clock figures; SERVOBENCH_RT=0 runs it at normal priority.
# SERVOBENCH_X=0 leaves the X server out.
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

rt=()
if [ "${SERVOBENCH_RT:-1}" != 0 ] && chrt -f 1 true 2>/dev/null; then
  rt=(chrt -f 1)
fi

bench=(./build-release/bench/servobench)
xvfb=
if [ "${SERVOBENCH_X:-1}" != 0 ] && command -v Xvfb >/dev/null; then
  # Xvfb picks a free display and writes its number to the pipe.
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  exec 3<>"$fifo"
  rm -f "$fifo"
  "${rt[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  if read -r -t 20 display <&3; then
    bench+=(--x-display ":$display")
  else
    echo "bench/run.sh: Xvfb did not start; start-up is measured offscreen only" >&2
  fi
fi
"${rt[@]}" "${bench[@]}" "$@"
