#!/usr/bin/env bash
# End-to-end: starts the built game from its bundle in a real X server (Xvfb),
# waits for its window, checks the content size and a screenshot's pixels,
# plays the opening, starts a game with the New Game button, checks that
# sound really came out (SDL's disk audio driver writes what it plays), then
# plays spoken turns into round 3, ends the game with a wrong answer and quits
# with Ctrl+Q. A second run plays a coloured game clicked quickly into round 3
# and quits through the File menu. The sound of both runs is measured
# (audio_check.py): speech above the effects, the words clear of the press
# sound, nothing at full scale.
# Usage: run_e2e.sh <path to the memgame executable inside the bundle> <work folder> <folder of the built sounds>
set -euo pipefail
exe=$1
work=$2
sounds=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"

fail() {
  echo "e2e: FAIL: $*" >&2
  [[ -n "${DISPLAY:-}" ]] && import -window root "$work/fail.png" 2>/dev/null
  exit 1
}

source "$here/xvfb.sh"
xvfb="" game=""
cleanup() {
  [[ -n "$game" ]] && kill "$game" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

export SDL_AUDIODRIVER=disk
export QT_QPA_PLATFORM=xcb
# Every sound and speech start with its frame in the output, and the spoken texts.
export MEMGAME_TRACE_AUDIO=1
start_game() {  # start_game NAME: sound to NAME.raw, stderr to NAME.err
  err="$work/$1.err"
  SDL_DISKAUDIOFILE="$work/$1.raw" "$exe" >"$work/$1.out" 2>"$err" &
  game=$!
  wait_for_window "$game" "$err"
}
# The process ends by itself with status 0.
ended() {
  for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$game" 2>/dev/null; then fail "$1 did not end the game"; fi
  wait "$game" && status=0 || status=$?
  game=""
  [[ $status -eq 0 ]] || fail "the game exited with $status"
}
start_game game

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
new_game() {
  local dealt=no
  for _ in $(seq 20); do
    xdotool mousemove --window "$win" 129 $((453 + menubar)) click 1
    until_shown 1 words_dealt && { dealt=yes; break; }
  done
  [[ $dealt == yes ]] || fail "no word under the first card after New Game"
}
new_game
cp "$work/shot.png" "$work/game.png"
echo "e2e: word label of slot 1 is $(word_ink) dark"

# Sound: the disk driver wrote what was played; some of it is not silence.
sleep 0.5
[[ -s "$work/game.raw" ]] || fail "no audio was written"
loud=$(od -An -v -t d2 -w2 "$work/game.raw" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > 1000) n++ } END { print n + 0 }')
echo "e2e: $loud loud samples in $(stat -c %s "$work/game.raw") bytes of audio"
(( loud > 1000 )) || fail "the audio is silent"

# ---- A spoken game. The trace says what is spoken and when each sound starts.
lines() { grep -c -- "$1" "$err" || true; }
wait_lines() {  # wait_lines PATTERN COUNT SECONDS
  for _ in $(seq $(( $3 * 10 ))); do
    (( $(lines "$1") >= $2 )) && return 0
    sleep 0.1
  done
  return 1
}
click() { xdotool mousemove --window "$win" "$1" $(( $2 + menubar )) click 1; }
listen_x=(0 339 703 339 703); listen_y=(0 44 44 413 413)  # the Listen buttons
card_x=(0 428 792 428 792); card_y=(0 150 150 519 519)    # the pictures, below those buttons
declare -A slot_of
# Each Listen button speaks its card's word: the word -> slot table of this round.
learn_words() {
  local before; before=$(lines "audio speak ")
  for n in 1 2 3 4; do click "${listen_x[n]}" "${listen_y[n]}"; sleep 0.15; done
  wait_lines "audio speak " $(( before + 4 )) 5 || fail "the Listen buttons spoke no words"
  local -a words
  mapfile -t words < <(grep -- "audio speak " "$err" | tail -n 4 | sed 's/^memgame: audio speak //')
  slot_of=()
  for n in 1 2 3 4; do slot_of["${words[n - 1]}"]=$n; done
  sleep 2.5  # until the four words have been spoken
}
# Presses "Tell Me The Pattern", waits for the prompt and clicks the spoken
# cards: "quick" right after the prompt (its sound and the card tones
# overlap), "slow" one by one after it (each sound alone), "wrong" quickly
# with every click on another card.
play_turn() {
  local spoken prompts rounds
  spoken=$(lines "audio speak .*, $"); prompts=$(lines " play 179 "); rounds=$(lines " play 176 ")
  click 615 345
  wait_lines "audio speak .*, $" $(( spoken + 1 )) 5 || fail "no pattern was spoken after Tell Me The Pattern"
  local text; text=$(grep -- "audio speak .*, $" "$err" | tail -n 1 | sed -e 's/^memgame: audio speak //' -e 's/, $//')
  local -a steps
  mapfile -t steps < <(sed 's/, /\n/g' <<<"$text")
  wait_lines " play 179 " $(( prompts + 1 )) $(( ${#steps[@]} + 5 )) || fail "no prompt after the pattern"
  local gap=0.08
  [[ $1 == slow ]] && { gap=0.5; sleep 0.7; }
  for word in "${steps[@]}"; do
    local n=${slot_of[$word]:-}
    [[ -n $n ]] || fail "the spoken word '$word' is on no card"
    [[ $1 == wrong ]] && n=$(( n % 4 + 1 ))
    click "${card_x[n]}" "${card_y[n]}"
    sleep "$gap"
  done
  sleep 1.5  # the judgement, its flashes and sounds
  if (( $(lines " play 176 ") > rounds )); then learn_words; fi
}
learn_words
# Round 1 asks for 2 turns, round 2 for 4: six right turns reach round 3.
for pace in quick quick quick slow quick slow; do play_turn "$pace"; done
play_turn wrong
wait_lines " play 174 " 1 3 || fail "no game-over sound after a wrong answer"
sleep 1.2
echo "e2e: 6 spoken turns played, then a wrong answer"

# Quit with Ctrl+Q.
keys "$win" ctrl+q
ended "Ctrl+Q"
python3 "$here/audio_check.py" "$work/game.raw" "$err" "$sounds" || fail "the sound of the spoken game"

# ---- A coloured game, clicked quickly: the press sound under the first tones,
# the prompt under the card tones, the round-end sounds. The tones traced
# between the press and the prompt are the pattern (sounds 168..171: slots 1..4).
start_game colour
sleep 3  # the opening
new_game
keys "$win" ctrl+comma
prefs=""
for _ in $(seq 50); do
  prefs=$(xdotool search --all --onlyvisible --pid "$game" --name "^Preferences$" 2>/dev/null | head -n 1 || true)
  [[ -n "$prefs" ]] && break
  sleep 0.1
done
[[ -n "$prefs" ]] || fail "no Preferences window"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool windowmove "$prefs" $(( X + WIDTH + 10 )) "$Y"  # beside the game, not over it
sleep 0.3
xdotool mousemove --window "$prefs" 80 214 click 1  # Speech: Off, so the pattern is shown in colour
sleep 0.3
play_colour_turn() {  # right | wrong
  local presses prompts rounds
  presses=$(lines " play 178 "); prompts=$(lines " play 179 "); rounds=$(lines " play 176 ")
  click 615 345
  wait_lines " play 178 " $(( presses + 1 )) 3 || fail "no press sound after Show Me The Pattern"
  wait_lines " play 179 " $(( prompts + 1 )) 10 || fail "no prompt after the coloured pattern"
  local -a slots
  mapfile -t slots < <(grep -E " play (178|16[89]|17[01]) " "$err" |
    awk '/ play 178 / { n = 0; delete s } / play 1(6[89]|7[01]) / { s[n++] = $5 - 167 } END { for (i = 0; i < n; i++) print s[i] }')
  (( ${#slots[@]} > 0 )) || fail "no tones in the coloured pattern"
  for n in "${slots[@]}"; do
    [[ $1 == wrong ]] && n=$(( n % 4 + 1 ))
    click "${card_x[n]}" "${card_y[n]}"
    sleep 0.05
  done
  sleep 1.5
}
# Rounds 1 and 2, then the first turns of round 3 at its quicker pace.
for _ in 1 2 3 4 5 6 7 8; do play_colour_turn right; done
play_colour_turn wrong
wait_lines " play 174 " 1 3 || fail "no game-over sound in colour mode"
sleep 1.2
echo "e2e: 8 coloured turns played quickly, then a wrong answer"

# The menu shortcuts act while the game window is in front, and the
# Preferences window now is: quit through the game window's File menu.
xdotool mousemove --window "$win" 20 $(( menubar / 2 )) click 1
sleep 0.5
keys "" Down Down Return  # New Game, Quit
ended "File > Quit"
python3 "$here/audio_check.py" --no-speech "$work/colour.raw" "$err" "$sounds" || fail "the sound of the coloured game"
echo "e2e: PASS"
