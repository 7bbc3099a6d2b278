#!/usr/bin/env bash
# The built game started where it cannot run as it should:
#  - with no display (DISPLAY unset, or naming a display that is not there,
#    or one that takes the connection and never answers): one line on stderr
#    saying so, exit status 1, no signal, nothing from the toolkit; the
#    silent one given up on within seconds;
#  - with the toolkit's "-platform offscreen" option and no display: it starts;
#  - with its application resource file missing or damaged: the game still
#    starts (here on the offscreen platform) and one line on stderr names the
#    file; with one sound of it damaged, one line names that sound.
# Usage: run_start_faults.sh <path to the memgame executable inside the bundle> <work folder>
set -uo pipefail
exe=$1
work=$2
rm -rf "$work" && mkdir -p "$work"

failures=0
fail() { echo "start faults: FAIL: $*" >&2; failures=$((failures + 1)); }

# --- no display
# A display number with no server behind it.
free=999
while [[ -e /tmp/.X11-unix/X$free ]]; do free=$((free + 1)); done

no_display() {  # no_display NAME EXPECTED-LINE [VAR=VALUE...] [-- GAME-ARGUMENTS...]
  local name=$1 expected=$2; shift 2
  local -a vars=()
  while (( $# )) && [[ $1 != -- ]]; do vars+=("$1"); shift; done
  (( $# )) && shift
  # A check that hangs ends here, with status 124.
  timeout -k 5 30 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${vars[@]}" "$exe" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local status=$?
  [[ $status -eq 1 ]] || fail "$name: exit status $status, expected 1 (above 128 is a signal)"
  [[ "$(cat "$work/$name.err")" == "$expected" ]] || fail "$name: stderr was: $(cat "$work/$name.err")"
  [[ ! -s "$work/$name.out" ]] || fail "$name: stdout was: $(cat "$work/$name.out")"
}
no_display unset "memgame: no display to show the game on (DISPLAY is not set); the game needs a graphical desktop"
no_display absent "memgame: no display to show the game on (cannot connect to the X display \":$free\"); the game needs a graphical desktop" \
  DISPLAY=":$free"
# The X platform's -display option names the display in place of DISPLAY.
no_display absent-option "memgame: no display to show the game on (cannot connect to the X display \":$free\"); the game needs a graphical desktop" \
  -- -display ":$free"

# An X server that takes connections and never answers: a listener on the X
# port of a free display number on the loopback address.
silent_log="$work/silent-server.log"
python3 -u - "$work/silent.display" >"$silent_log" 2>&1 <<'PY' &
import socket, sys
for number in range(50, 200):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        listener.bind(("127.0.0.1", 6000 + number))
    except OSError:
        listener.close()
        continue
    break
else:
    sys.exit("no free X port")
listener.listen(8)
with open(sys.argv[1], "w") as f:
    f.write(f"{number}\n")
held = []
while True:
    connection, _ = listener.accept()
    held.append(connection)  # kept open, never answered
PY
silent_server=$!
for _ in $(seq 50); do [[ -s "$work/silent.display" ]] && break; sleep 0.1; done
if [[ -s "$work/silent.display" ]]; then
  silent="127.0.0.1:$(cat "$work/silent.display")"
  started=$(date +%s%N)
  no_display silent "memgame: no display to show the game on (the X display \"$silent\" does not answer); the game needs a graphical desktop" \
    DISPLAY="$silent"
  ms=$(( ($(date +%s%N) - started) / 1000000 ))
  echo "start faults: a silent X display was given up on after $ms ms"
  # It gives up after 5 s; far beyond that it hangs.
  (( ms < 15000 )) || fail "silent: it took $ms ms to give up on the silent X display"
else
  fail "the silent X server did not start: $(cat "$silent_log")"
fi
kill "$silent_server" 2>/dev/null; wait "$silent_server" 2>/dev/null

# --- the toolkit told on its command line to draw off screen: no display needed
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM MEMGAME_TRACE_STARTUP=1 SDL_AUDIODRIVER=dummy \
  "$exe" -platform offscreen >"$work/offscreen.out" 2>"$work/offscreen.err" </dev/null &
game=$!
for _ in $(seq 300); do
  grep -q "first paint" "$work/offscreen.err" && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$game" 2>/dev/null; then
  kill "$game"; wait "$game" 2>/dev/null
  grep -q "first paint" "$work/offscreen.err" || fail "offscreen: no window painted: $(cat "$work/offscreen.err")"
else
  wait "$game"; fail "offscreen: the game ended by itself with status $?: $(cat "$work/offscreen.err")"
fi

# --- the application resource file missing or damaged
contents=$(dirname "$(dirname "$exe")")
bundle=$(dirname "$contents")
rsrc_name="$(basename "$bundle" .app).rsrc"

# bad_length FILE TYPE ID: sets the length word of that resource past the end
# of the file's data area.
bad_length() {
  python3 - "$@" <<'PY'
import struct, sys
path, kind, wanted = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])
data = bytearray(open(path, "rb").read())
data_offset, map_offset, data_length, map_length = struct.unpack(">IIII", data[:16])
resource_map = data[map_offset:map_offset + map_length]
type_list = struct.unpack(">H", resource_map[24:26])[0]
for t in range(struct.unpack(">h", resource_map[28:30])[0] + 1):
    code, count, refs = struct.unpack(">4sHH", resource_map[30 + 8 * t:38 + 8 * t])
    for r in range(count + 1 if code == kind else 0):
        ref = resource_map[type_list + refs + 12 * r:type_list + refs + 12 * r + 12]
        if struct.unpack(">h", ref[:2])[0] == wanted:
            block = data_offset + int.from_bytes(ref[5:8], "big")
            data[block:block + 4] = struct.pack(">I", data_length + 100)
            open(path, "wb").write(data)
            sys.exit(0)
sys.exit(f"no {kind.decode()} {wanted} in {path}")
PY
}

damaged_resources() {  # damaged_resources NAME DAMAGE-COMMAND [EXPECTED-LINE]
  local name=$1 damage=$2
  local copy="$work/$name/$(basename "$bundle")"
  mkdir -p "$work/$name"
  cp -a "$bundle" "$copy"
  local file="$copy/Contents/Resources/$rsrc_name"
  eval "$damage"
  local copied_exe="$copy/${exe#"$bundle"/}"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
    "$copied_exe" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
  local game=$!
  local expected=${3:-"memgame: the application's resource file \"$file\" is missing or damaged; playing without its sounds, pictures and help texts"}
  # The line comes as the game window is built; wait for it (a busy machine may be slow).
  for _ in $(seq 300); do
    grep -qF -- "$expected" "$work/$name.err" && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game" 2>/dev/null; then
    kill "$game"; wait "$game" 2>/dev/null
  else
    wait "$game"; fail "$name: the game ended by itself with status $?"
  fi
  [[ $(grep -cF -- "$expected" "$work/$name.err") -eq 1 ]] ||
    fail "$name: expected this line once: $expected; stderr was: $(cat "$work/$name.err")"
  rm -rf "$work/$name"
}
damaged_resources missing 'rm -- "$file"'
damaged_resources cut-short 'truncate -s -1 -- "$file"'
# One sound's length runs past the data: that sound is named, at the start,
# though the game would play it only on a wrong answer.
damaged_resources bad-length-sound 'bad_length "$file" "snd " 173' \
  "memgame: the application's sound 173 is missing or damaged; playing without it"

[[ $failures -eq 0 ]] || exit 1
echo "start faults: all cases passed"
