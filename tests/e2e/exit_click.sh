#!/usr/bin/env bash
# End to end: the real program with the simulated adapter in a real X window (Xvfb), driven
# by real mouse events. A Shift-click on Read leaves the program running; a click on Exit
# ends it cleanly.
set -euo pipefail
program="$1"
work="$(mktemp -d)"
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the pipe.
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <&3 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$display"
export XDG_RUNTIME_DIR="$work"

"$program" >"$work/out.log" 2>&1 &
app=$!
win="$(timeout 20 xdotool search --sync --onlyvisible --name '^Program Software$' | head -n 1)" ||
  { echo "the window did not appear"; cat "$work/out.log"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 995 ] && [ "$HEIGHT" = 720 ] || { echo "window is ${WIDTH}x${HEIGHT}, not 995x720"; exit 1; }

# Shift-click on Read (x 213..317, y 7..37 in the window).
xdotool mousemove --window "$win" 260 20 keydown shift click 1 keyup shift
kill -0 "$app" || { echo "the program ended after a Shift-click on Read"; exit 1; }

# Click on Exit (x 843..947).
xdotool mousemove --window "$win" 890 20 click 1
if ! timeout 20 tail --pid="$app" -f /dev/null; then
  echo "the program did not end after a click on Exit"
  exit 1
fi
wait "$app" && status=0 || status=$?
app=
[ "$status" = 0 ] || { echo "the program ended with status $status"; cat "$work/out.log"; exit 1; }
echo "exit click: passed"
