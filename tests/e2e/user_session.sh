#!/usr/bin/env bash
# End to end: a user's session with the demo program (servoprog-sim) in a real X window,
# driven by real mouse and key events (xdotool), the file dialogs answered by typing into them:
#
#   Read; drag the travel slider; Write; a preview word typed into the pane and Shift+Save
#   (the panel shows, no dialog opens); Read; Save to a file; move the slider away; Open the
#   file; Write; in the "Simulated world" window make a sample firmware and plug a servo whose
#   firmware is missing; Read (the servo is unknown now); UPF with the sample, the model
#   warning answered Yes; "Save log..." from the pane's context menu; Exit.
#
# The outcome is checked in the simulated servo's memory and flash, in the files written and
# in the pane's lines, all read from the program's state read-out (SERVOPROG_SIM_STATE), not
# from pixels.
#
# usage: user_session.sh SERVOPROG-SIM SFWPACK
set -euo pipefail
program="$1"
sfwpack="$2"
source "$(dirname "$0")/xsession.sh"
source "$(dirname "$0")/readout.sh"

hex_of() { od -An -tx1 -v "$1" | tr -d ' \n' | tr a-f A-F; }

# The corner buttons of the main window: centres of the row that starts at x 213, y 7.
read_at=265 write_at=370 open_at=475 save_at=580 upf_at=685 exit_at=895 row_y=22

# Drags the travel slider's handle by DX pixels and waits for its new value.
drag_travel() {
  local dx="$1" at
  at="$(latest "slider vgtrckbrAngle ")"
  [ -n "$at" ] || fail "the travel slider is not in the read-out"
  set -- $at
  local x="$4" y="$5"
  xdotool mousemove --window "$main" "$x" "$y" mousedown 1 \
    mousemove --window "$main" "$((x + dx))" "$y" mouseup 1
  wait_for "slider vgtrckbrAngle *"
}
travel() { set -- $(latest "slider vgtrckbrAngle "); echo "$3"; }

# Answers the modal file dialog titled TITLE by typing PATH into it, and waits until the
# dialog that follows it is open (default: none, the handler has returned).
answer_dialog() {
  type_into_dialog "$1" "$2"
  if [ -n "${3:-}" ]; then wait_for "modal $3"; else done_when "modal none"; fi
}

start_program
factory="$(latest "servo block ")"

# Both windows lie on the screen, and the world window covers none of the main window's
# buttons, so that every click below reaches its button.
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/main_/')"
eval "$(xdotool getwindowgeometry --shell "$world" | sed 's/^/world_/')"
for w in main world; do
  x="${w}_X" y="${w}_Y" width="${w}_WIDTH" height="${w}_HEIGHT"
  [ "${!x}" -ge 0 ] && [ "${!y}" -ge 0 ] && [ $((${!x} + ${!width})) -le "$screen_w" ] &&
    [ $((${!y} + ${!height})) -le "$screen_h" ] ||
    fail "the $w window (${!width}x${!height} at ${!x},${!y}) is not inside the ${screen_w}x${screen_h} screen"
done
row_left=$((main_X + 213)) row_right=$((main_X + 947)) row_top=$((main_Y + 7)) row_bottom=$((main_Y + 37))
if [ "$world_X" -lt "$row_right" ] && [ $((world_X + world_WIDTH)) -gt "$row_left" ] &&
  [ "$world_Y" -lt "$row_bottom" ] && [ $((world_Y + world_HEIGHT)) -gt "$row_top" ]; then
  fail "the world window (${world_WIDTH}x${world_HEIGHT} at $world_X,$world_Y) covers a button of the main window at $main_X,$main_Y"
fi

# Read, drag, Write: the servo keeps the new travel.
main_click "$read_at" "$row_y"
done_when "pane Success read parameter!"
travel_read="$(travel)"
drag_travel -60
travel_dragged="$(travel)"
[ "$travel_dragged" != "$travel_read" ] || fail "the drag did not move the travel slider"
main_click "$write_at" "$row_y"
done_when "pane Success write parameter!"
written="$(latest "servo block ")"
[ "$written" != "$factory" ] || fail "Write left the servo's block as it was"

# A preview word in the pane and Shift+Save: the family-855 page shows, no dialog opens; the
# poll brings the servo's page back.
xdotool windowfocus "$main"
main_click 500 200
xdotool type --delay 5 "pvupl"
xdotool mousemove --window "$main" "$save_at" "$row_y" keydown shift click 1 keyup shift
wait_for "page cxtbsht4"
wait_for "page cxtbsht1"
if xdotool search --onlyvisible --name '^Save As' >/dev/null; then
  fail "Shift+Save with a preview word opened a dialog"
fi
grep -q "^modal Save As" <(head -n "$seen" "$log") && fail "Shift+Save with a preview word opened a dialog"

# Read puts the servo's values back on the panel; Save writes them into a file.
main_click "$read_at" "$row_y"
done_when "pane Success read parameter!"
[ "$(travel)" = "$travel_dragged" ] || fail "Read shows travel $(travel), the servo holds $travel_dragged"
main_click "$save_at" "$row_y"
# Typed without an extension: the chosen filter's ".svo" is added.
answer_dialog "Save As" "$work/params"
[ -f "$work/params.svo" ] || fail "Save wrote no file"
[ "$(stat -c %s "$work/params.svo")" = 95 ] || fail "the saved file is not 95 bytes"
[ "servo block $(hex_of "$work/params.svo")" = "$written" ] ||
  fail "the saved file is not the servo's block: $(hex_of "$work/params.svo")"

# Move the slider away, Open the file: the panel shows the file again, and Write sends it.
drag_travel 80
[ "$(travel)" != "$travel_dragged" ] || fail "the second drag did not move the travel slider"
main_click "$open_at" "$row_y"
answer_dialog "Open" "$work/params.svo"
[ "$(travel)" = "$travel_dragged" ] || fail "Open shows travel $(travel), the file holds $travel_dragged"
main_click "$write_at" "$row_y"
done_when "pane Success write parameter!"
[ "$(latest "servo block ")" = "servo block $(hex_of "$work/params.svo")" ] ||
  fail "after Open and Write the servo does not hold the file"

# The demo world: a sample firmware, then a servo whose firmware is missing.
world_click makeSample
answer_dialog "Save As" "$work/sample.sfw"
[ "$(latest "world ")" = "world Sample firmware for SRV850 (bootloader 12 34) written to $work/sample.sfw" ] ||
  fail "no sample firmware: $(latest "world ")"
world_click servoNoFirmware
world_click plugServo
wait_for "world Servo of family 850 plugged, without firmware"
done_when "pane Servo remove!"
main_click "$read_at" "$row_y"
done_when "pane Error 02:Please check connect of module!"
[ "$(latest "link ")" = 'link Family=0 Name="" Ready=1' ] ||
  fail "after a failed Read the servo should be unknown: $(latest "link ")"

# The update: the model cannot be checked, so the warning asks; Yes.
main_click "$upf_at" "$row_y"
answer_dialog "Open" "$work/sample.sfw" "Firmware model"
warning="$(timeout 20 xdotool search --sync --onlyvisible --name '^Firmware model' | head -n 1)" ||
  fail "the firmware-model warning is not on the screen"
xdotool mousemove --window "$warning" 112 154 click 1 # "Yes"
wait_for "pane Update....Don't Remove device!"
wait_for "pane Success Update!"
done_when "pane Servo plug-in!"
# What the bootloader got: the data records of the sample, byte for byte, and its erase lines.
"$sfwpack" open "$work/sample.sfw" "$work/sample.txt" || fail "sfwpack cannot open the sample"
want_flash="$(tr -d '\r' <"$work/sample.txt" | awk '
  function hex(s,   i, v) {
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(toupper(s), i, 1)) - 1
    return v
  }
  /^:/ && substr($0, 8, 2) == "00" {
    n = hex(substr($0, 2, 2)); a = hex(substr($0, 4, 4))
    for (i = 0; i < n; i++) { b[a + i] = substr($0, 10 + 2 * i, 2); if (a + i > top) top = a + i }
  }
  END {
    line = "flash"; next_at = -1
    for (x = 0; x <= top; x++) if (x in b) {
      if (x != next_at) line = line sprintf(" %04X:", x)
      line = line toupper(b[x]); next_at = x + 1
    }
    print line
  }')"
[ "$(latest "flash")" = "$want_flash" ] || fail "the servo's flash does not hold the sample's records"
want_erased="erased$(tr -d '\r' <"$work/sample.txt" | awk '/\$/ { printf " %s", substr($0, 2, 4) }')"
[ "$(latest "erased")" = "$want_erased" ] || fail "erased $(latest erased), want $want_erased"

# "Save log..." from the pane's context menu: the last item.
main_click 500 160 3
wait_for "popup paneMenu"
xdotool key Up Return
answer_dialog "Save As" "$work/pane.txt"
tail -n 2 "$work/pane.txt" | diff - <(printf 'Success Update!\nServo plug-in!\n') >/dev/null ||
  fail "the saved log does not end with the pane's last lines: $(tail -n 2 "$work/pane.txt")"
grep -qE '^[0-9]+%$' "$work/pane.txt" || fail "the saved log lacks the pane's progress line"

# Exit ends the program cleanly.
main_click "$exit_at" "$row_y"
timeout 20 tail --pid="$app" -f /dev/null || fail "the program did not end after Exit"
wait "$app" && status=0 || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
wait_for "exit"

# The whole session in the pane's lines, in this order.
missing="$(grep '^pane ' "$log" | awk '
  BEGIN { n = ARGC - 1; for (i = 1; i <= n; i++) want[i] = "pane " ARGV[i]; ARGC = 1; k = 1 }
  k <= n && $0 == want[k] { k++ }
  END { if (k <= n) { print want[k]; exit 1 } }' \
  "Success read parameter!" "Success write parameter!" "Success read parameter!" \
  "Success write parameter!" "Servo remove!" "Error 02:Please check connect of module!" \
  "Boot Version:V1.2" "Update....Don't Remove device!" "Success Update!" "Servo plug-in!")" ||
  fail "the pane's lines lack, in their order: $missing"
echo "user session: passed"
