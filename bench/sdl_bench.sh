#!/usr/bin/env bash
# Measures the window program under Xvfb at the trading screen's key poll loop: its CPU use,
# the time of 20000 key polls, and the time from a key to the present of the frame it changed.
# Usage: bench/sdl_bench.sh [KOTIR [KOTIR.PCX]]   (defaults: build/kotir, build/Kotir.PCX)
# Environment: BENCH_SECONDS (CPU sample, 10), BENCH_SCREEN (Xvfb screen, 1280x1024x24),
# BENCH_KEYS (keys timed, 10), SDL_AUDIODRIVER (dummy).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kotir=$(realpath "${1:-$root/build/kotir}")
picture=$(realpath "${2:-$(dirname "$kotir")/Kotir.PCX}")
seconds=${BENCH_SECONDS:-10}
screen=${BENCH_SCREEN:-1280x1024x24}
key_count=${BENCH_KEYS:-10}
title="КОТИРОВАЛЬЩИК"

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "sdl_bench: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
kotir_pid=""
cleanup() {
  [ -n "$kotir_pid" ] && kill "$kotir_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$root/tests/xvfb.sh"
start_xvfb "$screen" "$work/xvfb.log" || { echo "sdl_bench: Xvfb did not start" >&2; exit 1; }

cp "$picture" "$work/Kotir.PCX"
log="$work/bench.log"
(cd "$work" && SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} KOTIR_BENCH_LOG="$log" \
  exec "$kotir" >"$work/stdout.txt" 2>"$work/stderr.txt") &
kotir_pid=$!

now_ns() { date +%s%N; }
# The window's title is matched exactly; xdotool's own --name match reads the title through
# the locale and misses non-Latin titles.
find_window() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
marks() { grep -c '^polls ' "$log" 2>/dev/null || true; }
last_mark_ns() { grep '^polls ' "$log" | tail -1 | cut -d' ' -f2; }
wait_marks() {  # until at least $1 poll marks are in the log
  for _ in $(seq 300); do
    [ "$(marks)" -ge "$1" ] && return 0
    sleep 0.05
  done
  echo "sdl_bench: the key poll loop never came" >&2
  exit 1
}

window=$(find_window) || { echo "sdl_bench: no window titled $title" >&2; exit 1; }
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
xdotool windowfocus --sync "$window"
sleep 1
xdotool key Return  # past the title picture
wait_marks 3

# CPU use of the whole process (every thread) over the sample.
ticks_per_s=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$kotir_pid/stat"; }
t0=$(now_ns)
c0=$(cpu_ticks)
sleep "$seconds"
c1=$(cpu_ticks)
t1=$(now_ns)
cpu=$(awk -v c="$((c1 - c0))" -v hz="$ticks_per_s" -v ns="$((t1 - t0))" \
  'BEGIN { printf "%.2f", 100 * c / hz / (ns / 1e9) }')
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
poll_times=$(awk -v a="$t0" -v b="$t1" '$1 == "polls" && $2 >= a && $2 <= b {
    if (p) printf "%.3f\n", ($2 - p) / 1e9
    p = $2
  }' "$log" | sort -n)
poll_median=$(median <<<"$poll_times")
poll_min=$(head -1 <<<"$poll_times")
poll_max=$(tail -1 <<<"$poll_times")

# Each key is sent just after a ticker step, so the next present is the key's own frame.
sends=()
for i in $(seq "$key_count"); do
  before=$(marks)
  wait_marks "$((before + 1))"
  sleep 0.03
  key=Right
  [ $((i % 2)) -eq 0 ] && key=Left
  sends+=("$(now_ns)")
  xdotool key "$key"
  sleep 0.05
done
# From the send (xdotool's own start included) and from the key's arrival in the program to
# the first present after it.
latencies=$(for sent in "${sends[@]}"; do
  awk -v s="$sent" '$1 == "key" && $2 >= s && !k { k = $2 }
    $1 == "present" && k && $2 >= k { printf "%.1f %.1f\n", ($2 - s) / 1e6, ($2 - k) / 1e6; exit }
  ' "$log"
done | sort -n)
lat_median=$(cut -d' ' -f1 <<<"$latencies" | median)
lat_max=$(tail -1 <<<"$latencies" | cut -d' ' -f1)
arrive_median=$(cut -d' ' -f2 <<<"$latencies" | median)

xdotool key F10
sleep 1
xdotool key Return
status=0
for _ in $(seq 100); do
  kill -0 "$kotir_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$kotir_pid" || status=$?
kotir_pid=""

echo "window:               $geometry on a $screen screen"
echo "CPU at the key loop:  $cpu % of one core over ${seconds} s"
echo "20000 key polls:      median $poll_median s (min $poll_min, max $poll_max)"
echo "key to its frame:     median $lat_median ms, max $lat_max ms over" \
  "$(wc -l <<<"$latencies") keys (from its arrival in the program: median $arrive_median ms)"
echo "drawn by:             $(sed -n 's/^# //p' "$log" | head -1)"
echo "exit code:            $status"
