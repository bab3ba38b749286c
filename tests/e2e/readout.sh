# Sourced by the end-to-end tests after xsession.sh: reading the demo program's state
# read-out (SERVOPROG_SIM_STATE, see src/app/SimStateLog.h) as the program writes it.
#
# start_program starts it with SERVOPROG_SIM_STATE="$log" and its output in $work/out.log.
log="$work/state.log"
seen=0 # lines of the read-out already looked at

fail() {
  echo "FAILED: $*"
  echo "--- read-out (last 40 lines) ---"
  tail -n 40 "$log" 2>/dev/null | cut -c1-200
  echo "--- program output ---"
  cat "$work/out.log" 2>/dev/null
  exit 1
}

# Waits until a line of the read-out, after those already seen, matches the glob pattern.
wait_for() {
  local want="$1" line n=0 found=
  exec {fd}< <(exec timeout 30 tail -n +"$((seen + 1))" -F "$log" 2>/dev/null)
  local reader=$!
  while IFS= read -r -u "$fd" line; do
    n=$((n + 1))
    if [[ "$line" == $want ]]; then
      found=1
      break
    fi
  done
  kill "$reader" 2>/dev/null || true
  exec {fd}<&-
  seen=$((seen + n))
  [ -n "$found" ] || fail "waited in vain for a line: $want"
}

# Waits for the line, then for the event loop to run again: the handler that wrote the line
# has returned, and a click made now is not one made while it blocked.
done_when() {
  wait_for "$1"
  wait_for "idle"
}

# Starts the demo program ($program), writing its read-out to $log, and waits until its main
# window ($main) and the Simulated world window ($world) are on the screen and the servo is
# announced. $app is its process.
start_program() {
  SERVOPROG_SIM_STATE="$log" "$program" >"$work/out.log" 2>&1 &
  app=$!
  cleanup_pids+=("$app")
  main="$(timeout 20 xdotool search --sync --onlyvisible --name '^Program Software$' | head -n 1)" ||
    fail "the main window did not appear"
  world="$(timeout 20 xdotool search --sync --onlyvisible --name '^Simulated world' | head -n 1)" ||
    fail "the Simulated world window did not appear"
  done_when "pane Servo plug-in!"
}

# The newest line seen so far that starts with the prefix.
latest() {
  head -n "$seen" "$log" | awk -v p="$1" 'index($0, p) == 1' | tail -n 1
}

# The user's hand on the two windows ($main, $world).
main_click() { xdotool mousemove --window "$main" "$1" "$2" click "${3:-1}"; }
# A control of the world window, where the read-out last placed it.
world_click() {
  local at
  at="$(grep "^control $1 " "$log" | tail -n 1)"
  [ -n "$at" ] || fail "no control $1 in the read-out"
  set -- $at
  xdotool mousemove --window "$world" "$3" "$4" click 1
}
# Types PATH into the modal file dialog titled TITLE and presses Enter.
type_into_dialog() {
  wait_for "modal $1"
  local dialog
  dialog="$(timeout 20 xdotool search --sync --onlyvisible --name "^$1" | head -n 1)" ||
    fail "the dialog \"$1\" is not on the screen"
  xdotool windowfocus "$dialog"
  xdotool type --delay 5 "$2"
  xdotool key Return
}
