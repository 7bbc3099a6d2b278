#!/usr/bin/env bash
# Measures the real game under Xvfb: time from process start to the first
# painted window, beside a bare Qt window of the same size started the same
# way in the same run; peak memory while a game runs; CPU while it sits idle.
# Usage: bench/desktop/measure.sh <memgame executable in its bundle> [runs] [bare window program]
# The bare window program is bare_window_bench of the same build; by default
# it is looked for in the build folder that holds the bundle.
set -euo pipefail
exe=$1
runs=${2:-21}
bare=${3:-$(dirname "$exe")/../../../../bench/desktop/bare_window_bench}
[[ -x "$bare" ]] || { echo "measure: no bare window program at $bare" >&2; exit 1; }
work=$(mktemp -d)
fail() { echo "measure: $*" >&2; exit 1; }
source "$(dirname "$0")/../../tests/e2e/xvfb.sh"
xvfb=""
trap '[[ -n "$xvfb" ]] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
start_xvfb "$work/xvfb.log" || fail "Xvfb did not start"

# 1. Start-up: process start to first paint, over several runs, the game and
#    the bare window taking turns so that both meet the same machine.
first_paint_us() {  # first_paint_us PROGRAM: microseconds from start to its first paint
  local start painted pid
  : >"$work/err"
  start=$(date +%s%N)
  MEMGAME_TRACE_STARTUP=1 "$1" 2>"$work/err" &
  pid=$!
  for _ in $(seq 500); do grep -q "first paint" "$work/err" 2>/dev/null && break; sleep 0.01; done
  painted=$(sed -n 's/.*first paint at \([0-9]*\) ns.*/\1/p' "$work/err" | head -n 1)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  [[ -n "$painted" ]] && echo $(( (painted - start) / 1000 ))
}
game_times=() bare_times=()
for i in $(seq "$runs"); do
  t=$(first_paint_us "$exe") && game_times+=("$t")
  t=$(first_paint_us "$bare") && bare_times+=("$t")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
summary() {  # summary LABEL TIMES...
  local label=$1; shift
  printf '%s\n' "$@" | sort -n | awk -v label="$label" '{ a[NR] = $1 } END {
    printf "%s: median %.1f ms, min %.1f ms, max %.1f ms over %d runs\n",
           label, a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000, NR }'
}
summary "start-up to first paint, game" "${game_times[@]}"
summary "start-up to first paint, bare Qt window" "${bare_times[@]}"
awk -v g="$(median "${game_times[@]}")" -v b="$(median "${bare_times[@]}")" \
  'BEGIN { printf "start-up ratio game / bare window (medians): %.2f\n", g / b }'

# 2. Idle: after the opening, with no timer running and nothing playing; CPU over 20 s.
"$exe" 2>/dev/null &
pid=$!
win=""
wait_for_window "$pid" /dev/null
eval "$(xdotool getwindowgeometry --shell "$win")"
menubar=$((HEIGHT - 700))
sleep 9   # the opening (2.7 s), then the sound device closes after 5 quiet seconds
# The game and its speech worker together.
cpu_ns() {
  for p in $pid $(pgrep -P "$pid"); do cat /proc/$p/task/*/schedstat 2>/dev/null; done | awk '{ s += $1 } END { print s }'
}
before=$(cpu_ns)
sleep 20
after=$(cpu_ns)
awk -v ns=$((after - before)) 'BEGIN { printf "idle CPU: %.4f %% of one core (%.2f ms in 20 s)\n", 100 * ns / 1e9 / 20, ns / 1e6 }'

# 3. A running game: start a game and present a turn; then peak memory.
xdotool mousemove --window "$win" 129 $((453 + menubar)) click 1   # New Game
sleep 0.5
xdotool mousemove --window "$win" 615 $((345 + menubar)) click 1   # Tell Me The Pattern
sleep 2.5
hwm=$(awk '/VmHWM/ { print $2 }' /proc/$pid/status)
echo "peak memory of a running game: $((hwm / 1024)) MB (VmHWM ${hwm} kB)"
worker=$(pgrep -P "$pid" -x memgame-speech || true)
if [[ -n "$worker" ]]; then
  hwm=$(awk '/VmHWM/ { print $2 }' /proc/$worker/status)
  echo "peak memory of its speech worker: $((hwm / 1024)) MB (VmHWM ${hwm} kB)"
fi
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
