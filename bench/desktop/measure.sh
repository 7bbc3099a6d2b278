#!/usr/bin/env bash
# Measures the real game under Xvfb: time from process start to the first
# painted window, peak memory while a game runs, and CPU while it sits idle.
# Usage: bench/desktop/measure.sh <memgame executable in its bundle> [runs]
set -euo pipefail
exe=$1
runs=${2:-21}
work=$(mktemp -d)
display=":$((500 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# 1. Start-up: process start to first paint, over several runs.
times=()
for i in $(seq "$runs"); do
  start=$(date +%s%N)
  MEMGAME_TRACE_STARTUP=1 "$exe" 2>"$work/err" &
  pid=$!
  for _ in $(seq 200); do grep -q "first paint" "$work/err" 2>/dev/null && break; sleep 0.01; done
  painted=$(sed -n 's/.*first paint at \([0-9]*\) ns.*/\1/p' "$work/err" | head -n 1)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  [[ -n "$painted" ]] && times+=($(( (painted - start) / 1000 )))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END {
  printf "start-up to first paint: median %.1f ms, min %.1f ms, max %.1f ms over %d runs\n",
         a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000, NR }'

# 2. Idle: after the opening, with no timer running and nothing playing; CPU over 20 s.
"$exe" 2>/dev/null &
pid=$!
win=""
for _ in $(seq 100); do win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true); [[ -n "$win" ]] && break; sleep 0.05; done
eval "$(xdotool getwindowgeometry --shell "$win")"
menubar=$((HEIGHT - 700))
sleep 9   # the opening (2.7 s), then the sound device closes after 5 quiet seconds
cpu_ns() { cat /proc/$pid/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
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
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
