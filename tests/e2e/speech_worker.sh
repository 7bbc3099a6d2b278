#!/usr/bin/env bash
# End-to-end, the speech worker of the real game under Xvfb:
#  1. With a damaged English dictionary (a copy of the speech data whose
#     en_dict is bytes of the same size from a seeded generator, the same on
#     every run and the same as the unit test's; the heap filled with a pattern
#     so that the speech library's crash on it happens every time), a spoken
#     pattern crashes only the worker: the game says in one line that speech
#     is off, and plays on: the turn goes on to its prompt, and Ctrl+Q ends
#     the game normally.
#  2. However the game ends (Ctrl+Q, SIGTERM in the middle of a spoken
#     pattern, SIGINT), its worker does not outlive it.
# Usage: speech_worker.sh <memgame executable in its bundle> <work folder> <espeak-ng-data folder>
set -euo pipefail
exe=$1
work=$2
voice=$3
rm -rf "$work" && mkdir -p "$work"

fail() { echo "speech: FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/xvfb.sh"
xvfb="" game=""
cleanup() {
  [[ -n "$game" ]] && kill -KILL "$game" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
start_xvfb "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# start_game [ENV=VALUE...]: starts the game (SIGINT at its default, as in a
# terminal) and waits for its window; sets game, win, menubar.
start_game() {
  env --default-signal=INT "$@" "$exe" >"$work/game.out" 2>"$work/game.err" &
  game=$!
  wait_for_window "$game" "$work/game.err"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  menubar=$((HEIGHT - 700))
}
# The speech worker: the game's child, started once its window shows.
worker_of() {
  local pid=""
  for _ in $(seq 50); do
    pid=$(pgrep -P "$1" -x memgame-speech || true)
    [[ -n "$pid" ]] && break
    sleep 0.1
  done
  echo "$pid"
}
# Gone, or a zombie waiting for whoever reaps orphans here: not running.
ended() { [[ ! -e /proc/$1 ]] || [[ $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) == Z ]]; }
shot() { import -window "$win" "$work/shot.png" 2>/dev/null; }
# Share of dark pixels in a box of the window's content: X Y W H.
ink() {
  convert "$work/shot.png" -crop "$3x$4+$1+$(($2 + menubar))" -colorspace Gray -threshold 50% -format "%[fx:1-mean]" info:
}
inked() { shot && awk -v ink="$(ink "$@")" 'BEGIN { exit !(ink > 0.02) }'; }
until_true() {  # until_true SECONDS COMMAND...
  local tries=$(( $1 * 10 )); shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# New Game (pressed until a card's word shows; the opening lets it act only
# once it is over), then "Tell Me The Pattern".
ask_for_a_pattern() {
  local dealt=no
  for _ in $(seq 60); do
    xdotool mousemove --window "$win" 129 $((453 + menubar)) click 1
    if until_true 1 inked 299 260 266 28; then dealt=yes; break; fi
  done
  [[ $dealt == yes ]] || fail "no game started"
  xdotool mousemove --window "$win" 615 $((345 + menubar)) click 1
}
quit_game() {
  keys "$win" ctrl+q
  for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null && fail "Ctrl+Q did not end the game"
  local status=0
  wait "$game" || status=$?
  game=""
  return "$status"
}

# ---- 1. a damaged dictionary
mkdir -p "$work/damaged"
cp -r "$voice" "$work/damaged/espeak-ng-data"
dict="$work/damaged/espeak-ng-data/en_dict"
python3 "$(dirname "$0")/seeded_bytes.py" 5 "$(stat -c %s "$dict")" >"$dict.damaged"
mv "$dict.damaged" "$dict"

start_game ESPEAK_DATA_PATH="$work/damaged" MALLOC_PERTURB_=165
worker=$(worker_of "$game")
[[ -n "$worker" ]] || fail "no speech worker started"
ask_for_a_pattern
until_true 10 grep -q "speech is off" "$work/game.err" || fail "no word that speech is off: $(cat "$work/game.err")"
kill -0 "$game" 2>/dev/null || fail "the game died with the speech worker: $(cat "$work/game.err")"
lines=$(grep -c "^memgame: speech is off for the rest of this run: " "$work/game.err" || true)
[[ $lines -eq 1 ]] || fail "$lines lines say speech is off: $(cat "$work/game.err")"
grep -q "speech is off for the rest of this run: the speech worker crashed" "$work/game.err" ||
  fail "the worker did not crash: $(cat "$work/game.err")"
echo "speech: $(grep "speech is off" "$work/game.err")"
ended "$worker" || fail "the crashed worker $worker is still there"
# The turn goes on without speech: its prompt appears under the cards.
until_true 10 inked 14 405 500 30 || fail "the turn did not go on to its prompt"
echo "speech: the game played on to the prompt"
quit_game || fail "the game exited with $? after its worker crashed"
echo "speech: Ctrl+Q ended the game normally"

# ---- 2. the worker ends with the game
for how in quit TERM INT; do
  start_game
  worker=$(worker_of "$game")
  [[ -n "$worker" ]] || fail "no speech worker started"
  case $how in
    quit) quit_game || fail "the game exited with $?" ;;
    TERM)
      ask_for_a_pattern
      sleep 0.05
      kill -TERM "$game"; wait "$game" || true; game="" ;;
    INT) kill -INT "$game"; wait "$game" || true; game="" ;;
  esac
  until_true 5 ended "$worker" || fail "the worker $worker outlived the game ended by $how"
  echo "speech: the worker ended with the game ($how)"
done
echo "speech: PASS"
