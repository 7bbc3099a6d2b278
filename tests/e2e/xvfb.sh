# Sourced by the end-to-end scripts: an X server of the test's own, and the
# game's window on it. Xvfb picks
# a free display number itself (-displayfd) and writes it once it accepts
# clients, so scripts that run side by side never reach for the same one.
# start_xvfb LOGFILE: starts it, exports DISPLAY, sets xvfb to its pid;
# false when it does not come up within 10 s.
start_xvfb() {
  local number="$1.display"
  : >"$number"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >"$1" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [[ -s "$number" ]] && break
    kill -0 "$xvfb" 2>/dev/null || return 1
    sleep 0.1
  done
  [[ -s "$number" ]] || return 1
  export DISPLAY=":$(head -n 1 "$number")"
  xdpyinfo >/dev/null 2>&1
}

# wait_for_window PID ERRFILE: sets win to the one visible window of the
# process, once it shows; fails (the script's fail) when the process ends
# first, saying what it wrote, or when no window comes within 10 s.
wait_for_window() {
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 || true)
    [[ -n "$win" ]] && return 0
    kill -0 "$1" 2>/dev/null || fail "the game exited early: $(cat "$2")"
    sleep 0.1
  done
  fail "no game window appeared"
}
