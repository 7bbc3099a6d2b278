# Sourced by the end-to-end scripts: an X server of the test's own, and the
# game's window on it. Xvfb picks
# a free display number itself (-displayfd) and writes it once it accepts
# clients, so scripts that run side by side never reach for the same one.
# The server never resets (-noreset): by default an X server resets when its
# last client leaves, and refuses whoever connects during the reset, so the
# game started right after the previous one quit would find no display (on a
# busy machine, several times in 32 runs). It lives for the whole script.
# start_xvfb LOGFILE: starts it, exports DISPLAY, sets xvfb to its pid;
# false when it does not come up within 10 s.
start_xvfb() {
  local number="$1.display"
  : >"$number"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number" >"$1" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [[ -s "$number" ]] && break
    kill -0 "$xvfb" 2>/dev/null || return 1
    sleep 0.1
  done
  [[ -s "$number" ]] || return 1
  export DISPLAY=":$(head -n 1 "$number")"
  xdpyinfo >/dev/null 2>&1 || return 1
  # A mark on the root window, which a reset would wipe: see same_server.
  xprop -root -f _MEMGAME_TEST_SERVER 8s -set _MEMGAME_TEST_SERVER "$xvfb"
}
# same_server: fails (the script's fail) unless the server is the one
# start_xvfb started, never reset since.
same_server() {
  [[ $(xprop -root _MEMGAME_TEST_SERVER 2>&1) == *"= \"$xvfb\""* ]] ||
    fail "the X server has reset since the script started it (root window: $(xprop -root _MEMGAME_TEST_SERVER 2>&1))"
}

# wait_for_window PID ERRFILE: sets win to the one visible window of the
# process, once it shows; fails (the script's fail) when the process ends
# first, saying what it wrote, or when no window comes within 10 s, or when
# the server has reset since the script started it.
wait_for_window() {
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 || true)
    [[ -n "$win" ]] && { same_server; return 0; }
    kill -0 "$1" 2>/dev/null || fail "the game exited early: $(cat "$2")"
    sleep 0.1
  done
  fail "no game window appeared"
}

# keys WINDOW KEY...: types the keys (xdotool's names, chords as "ctrl+q")
# into the window, or wherever the focus is when WINDOW is empty, lets go of
# every key of them in the server, and fails if any key is still down.
# xdotool presses into the focused window through the server but releases
# through a sent event once the focus has moved on (a chord that closes its
# window or opens another), so the server keeps those keys down. As the
# server never resets, nothing else would ever let go of them: the next game
# started here would see Ctrl+Q held and quit at once. Letting go of a key
# that is not down does nothing.
keys() {
  local window=$1; shift
  if [[ -n "$window" ]]; then xdotool key --window "$window" "$@"; else xdotool key "$@"; fi
  xdotool keyup ${*//+/ }
  local held; held=$(held_keys)
  [[ -z "$held" ]] || fail "keys held down in the X server after $*: key codes $held"
}
# held_keys: the key codes the X server has down, separated by spaces.
held_keys() {
  python3 - <<'PY'
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
keymap = ctypes.create_string_buffer(32)
x11.XQueryKeymap(display, keymap)
print(" ".join(str(8 * i + bit) for i, byte in enumerate(keymap.raw) for bit in range(8) if byte >> bit & 1))
PY
}
