#!/usr/bin/env bash
# End-to-end: starts the built game from its bundle in a real X server (Xvfb),
# waits for its window, checks the content size and a screenshot's pixels,
# plays the opening, starts a game with the New Game button, and checks that
# sound really came out (SDL's disk audio driver writes what it plays).
# Usage: run_e2e.sh <path to the memgame executable inside the bundle> <work folder>
set -euo pipefail
exe=$1
work=$2
rm -rf "$work" && mkdir -p "$work"

fail() { echo "e2e: FAIL: $*" >&2; exit 1; }

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
game=""
cleanup() {
  [[ -n "$game" ]] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$work/audio.raw"
export QT_QPA_PLATFORM=xcb
"$exe" >"$work/game.out" 2>"$work/game.err" &
game=$!

# The game window: the one window of the game's process.
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -n 1 || true)
  [[ -n "$win" ]] && break
  kill -0 "$game" 2>/dev/null || fail "the game exited early: $(cat "$work/game.err")"
  sleep 0.1
done
[[ -n "$win" ]] || fail "no game window appeared"

# Content 969 x 700 under the menu bar: the window is 969 wide and a menu bar taller.
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "e2e: window $WIDTH x $HEIGHT"
[[ "$WIDTH" -eq 969 ]] || fail "window width $WIDTH, expected 969"
(( HEIGHT > 700 && HEIGHT < 760 )) || fail "window height $HEIGHT, expected 700 plus a menu bar"
menubar=$((HEIGHT - 700))

pixel() {  # pixel X Y of the shot, in window content coordinates, as "r,g,b"
  convert "$work/shot.png" -format "%[fx:int(255*p{$(($1)),$(($2 + menubar))}.r)],%[fx:int(255*p{$(($1)),$(($2 + menubar))}.g)],%[fx:int(255*p{$(($1)),$(($2 + menubar))}.b)]" info:
}
shoot() { import -window "$win" "$work/shot.png" 2>/dev/null; }
# Takes screenshots until the check passes (a busy machine may paint late).
until_shown() {  # until_shown SECONDS CHECK...
  local tries=$(( $1 * 10 )); shift
  for _ in $(seq "$tries"); do
    shoot && "$@" && return 0
    sleep 0.1
  done
  return 1
}
opening_drawn() {
  [[ $(pixel 5 690) == "255,255,255" && $(pixel 292 18) == "0,0,0" && $(pixel 428 200) != "255,255,255" ]]
}
word_ink() {
  convert "$work/shot.png" -crop "266x28+299+$((260 + menubar))" -colorspace Gray -threshold 50% -format "%[fx:1-mean]" info:
}
words_dealt() { awk -v ink="$(word_ink)" 'BEGIN { exit !(ink > 0.02) }'; }

# Opening animation: white background, black top-left frame borders, a block on slot 1.
until_shown 10 opening_drawn || fail "opening not drawn: background $(pixel 5 690), frame $(pixel 292 18), slot $(pixel 428 200)"
echo "e2e: slot 1 shows $(pixel 428 200) during the opening"

# After the opening (about 2.7 s) New Game can be pressed; until then the
# button shows but does nothing, so press it until a game starts. A dealt
# card has its word written under it: dark pixels in slot 1's word label.
sleep 2.5
dealt=no
for _ in $(seq 20); do
  xdotool mousemove --window "$win" 129 $((453 + menubar)) click 1
  until_shown 1 words_dealt && { dealt=yes; break; }
done
[[ $dealt == yes ]] || fail "no word under the first card after New Game"
cp "$work/shot.png" "$work/game.png"
echo "e2e: word label of slot 1 is $(word_ink) dark"

# Sound: the disk driver wrote what was played; some of it is not silence.
sleep 0.5
[[ -s "$work/audio.raw" ]] || fail "no audio was written"
loud=$(od -An -v -t d2 -w2 "$work/audio.raw" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > 1000) n++ } END { print n + 0 }')
echo "e2e: $loud loud samples in $(stat -c %s "$work/audio.raw") bytes of audio"
(( loud > 1000 )) || fail "the audio is silent"

# Quit with Ctrl+Q: the process ends by itself with status 0.
xdotool key --window "$win" ctrl+q
for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game" 2>/dev/null; then fail "Ctrl+Q did not end the game"; fi
wait "$game" && status=0 || status=$?
game=""
[[ $status -eq 0 ]] || fail "the game exited with $status"
echo "e2e: PASS"
