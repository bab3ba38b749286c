#!/usr/bin/env bash
# End to end: the demo program (servoprog-sim, 2 ms per report exchange as on a USB link) in a
# real X window keeps answering while it works and while the adapter is silent:
#
#   - through a firmware update of the sample firmware (16 KB, seconds long) it answers the
#     window manager's _NET_WM_PING within 100 ms, and a part of the window that another
#     window covered and left is painted again while the update runs;
#   - with the adapter silent (every read waits out its time-out) it answers the ping within
#     100 ms, and a click on Exit made while Default waits for the silent adapter ends it.
#
# usage: window_alive.sh SERVOPROG-SIM XPROBE
set -euo pipefail
program="$1"
xprobe="$2"
source "$(dirname "$0")/xsession.sh"
source "$(dirname "$0")/readout.sh"

# The corner buttons of the main window: centres of the row that starts at x 213, y 7.
upf_at=685 default_at=790 exit_at=895 row_y=22

start_program

world_click makeSample
type_into_dialog "Save As" "$work/sample.sfw"
done_when "modal none"

# The update, pinged from the file dialog's answer to its end.
main_click "$upf_at" "$row_y"
type_into_dialog "Open" "$work/sample.sfw"
"$xprobe" ping "$main" 100 "$log" "pane Success Update!" >"$work/ping-update.txt" 2>&1 &
ping_pid=$!
wait_for "pane Update....Don't Remove device!"
# Cover part of the panel and take the cover away again while the update runs.
"$xprobe" cover "$main" 100 300 300 150 >"$work/cover.txt" 2>&1 && covered=0 || covered=$?
grep -q "^pane Success Update!" "$log" &&
  fail "the update ended before the cover was taken away: nothing shown about the update"
[ "$covered" = 0 ] || fail "the covered part was not painted again during the update: $(cat "$work/cover.txt")"
wait_for "pane Success Update!"
wait "$ping_pid" && pinged=0 || pinged=$?
[ "$pinged" = 0 ] || fail "during the update: $(cat "$work/ping-update.txt")"
echo "update: $(cat "$work/ping-update.txt"); $(cat "$work/cover.txt")"
done_when "pane Servo plug-in!"

# The adapter goes silent: every poll tick waits out its read's time-out.
world_click adapterSilent
wait_for "world Adapter silent"
(sleep 4; echo "stop" >>"$work/stop") &
"$xprobe" ping "$main" 100 "$work/stop" "stop" >"$work/ping-silent.txt" 2>&1 ||
  fail "with the adapter silent: $(cat "$work/ping-silent.txt")"
echo "silent adapter: $(cat "$work/ping-silent.txt")"

# Exit clicked while Default waits for the silent adapter. The adapter answers again first,
# so that the poll clears its failed tick and Default may talk to the servo; then it falls
# silent, Default starts its two-second wait, and Exit is clicked in the middle of it.
world_click adapterSilent
wait_for "world Adapter answers again"
sleep 3 # the poll's next tick, up to its longest interval away, clears the failed one
# Both clicks in one go, so that no poll tick (which would fail and make Default refuse) can
# come between them.
set -- $(grep "^control adapterSilent " "$log" | tail -n 1)
xdotool mousemove --window "$world" "$3" "$4" click 1 \
  mousemove --window "$main" "$default_at" "$row_y" click 1
sleep 0.5
main_click "$exit_at" "$row_y"
timeout 10 tail --pid="$app" -f /dev/null || fail "the program did not end after Exit"
wait "$app" && status=0 || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "window alive: passed"
