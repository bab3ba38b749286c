# Sourced by the end-to-end tests: a scratch folder and a virtual X display (Xvfb) for the real
# window. Where Xvfb or xdotool is missing or no X server starts, the test is skipped: exit 77,
# which CTest reports as skipped (SKIP_RETURN_CODE), with the reason printed.
#
# After sourcing: $work (removed at exit), DISPLAY, and `cleanup_pids` to add processes to end.
# The window goes to that display whatever platform the caller's environment names.
export QT_QPA_PLATFORM=xcb
work="$(mktemp -d)"
chmod 700 "$work"
cleanup_pids=()
cleanup() {
  local pid
  for pid in "${cleanup_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

skip() {
  echo "SKIPPED: $*"
  exit 77
}

command -v Xvfb >/dev/null || skip "Xvfb is not installed (Debian package xvfb)"
command -v xdotool >/dev/null || skip "xdotool is not installed (Debian package xdotool)"

# Xvfb picks a free display and writes its number to the pipe. XVFB_SCREEN chooses the screen;
# the default is wide enough for the main window and the "Simulated world" window side by side.
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1920x1080x24}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
if ! read -r -t 20 display <&3; then
  skip "no X server could be started here (Xvfb: $(tail -n 1 "$work/xvfb.log"))"
fi
export DISPLAY=":$display"
export XDG_RUNTIME_DIR="$work"
# The file dialogs start in the home folder and keep their state there.
export HOME="$work"
export XDG_DATA_HOME="$work/data"
