#!/usr/bin/env bash
# The built game started where it cannot run as it should:
#  - with no display (DISPLAY unset, or naming a display that is not there):
#    one line on stderr saying so, exit status 1, no signal, nothing from the
#    toolkit;
#  - with its application resource file missing or damaged: the game still
#    starts (here on the offscreen platform) and one line on stderr names the
#    file.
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

no_display() {  # no_display NAME EXPECTED-LINE ENV-ARGS...
  local name=$1 expected=$2; shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$exe" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local status=$?
  [[ $status -eq 1 ]] || fail "$name: exit status $status, expected 1 (above 128 is a signal)"
  [[ "$(cat "$work/$name.err")" == "$expected" ]] || fail "$name: stderr was: $(cat "$work/$name.err")"
  [[ ! -s "$work/$name.out" ]] || fail "$name: stdout was: $(cat "$work/$name.out")"
}
no_display unset "memgame: no display to show the game on (DISPLAY is not set); the game needs a graphical desktop"
no_display absent "memgame: no display to show the game on (cannot connect to the X display \":$free\"); the game needs a graphical desktop" \
  DISPLAY=":$free"

# --- the application resource file missing or damaged
contents=$(dirname "$(dirname "$exe")")
bundle=$(dirname "$contents")
rsrc_name="$(basename "$bundle" .app).rsrc"

damaged_resources() {  # damaged_resources NAME DAMAGE-COMMAND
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
  local expected="memgame: the application's resource file \"$file\" is missing or damaged; playing without its sounds, pictures and help texts"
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
    fail "$name: expected the line naming the file once; stderr was: $(cat "$work/$name.err")"
  rm -rf "$work/$name"
}
damaged_resources missing 'rm -- "$file"'
damaged_resources cut-short 'truncate -s -1 -- "$file"'

[[ $failures -eq 0 ]] || exit 1
echo "start faults: all cases passed"
