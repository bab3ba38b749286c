#!/usr/bin/env bash
# End to end: the real program with the simulated adapter in a real X window (Xvfb), driven
# by real mouse and key events. A Shift-click on Read reaches the handler with Shift held: it
# reads, then offers the encrypted save, whose dialog Escape cancels; the program keeps
# running, and a click on Exit ends it cleanly.
set -euo pipefail
program="$1"
source "$(dirname "$0")/xsession.sh"
source "$(dirname "$0")/readout.sh"

start_program
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" = 995 ] && [ "$HEIGHT" = 720 ] || fail "window is ${WIDTH}x${HEIGHT}, not 995x720"

# Shift-click on Read (x 213..317, y 7..37 in the window).
xdotool mousemove --window "$main" 260 20 keydown shift click 1 keyup shift
wait_for "pane High Level Read Mode!"
wait_for "modal Save As"
dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '^Save As' | head -n 1)" ||
  fail "the encrypted save's dialog is not on the screen"
xdotool windowfocus "$dialog"
xdotool key Escape
done_when "modal none"
kill -0 "$app" || fail "the program ended after a Shift-click on Read"

# Click on Exit (x 843..947).
xdotool mousemove --window "$main" 890 20 click 1
timeout 20 tail --pid="$app" -f /dev/null || fail "the program did not end after a click on Exit"
wait "$app" && status=0 || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "exit click: passed"
