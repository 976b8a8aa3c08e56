#!/usr/bin/env bash
# The window keeps up with keys at key-repeat speed: under Xvfb, a held arrow key (keys 33 ms
# apart, as a keyboard repeats them) and a digit at the trading screen, then the window's
# pixels, read back from the X server, must show the harness's picture after the same keys
# (outside the help ticker's box, which runs on the clock) within WITHIN_MS of the last key:
# its click (9 ms) and a frame or two, with room for a busy machine. A window that fell
# behind the keys showed that picture only seconds later.
# Usage: sdl_key_burst_test.sh KOTIR KOTIR-REPLAY KOTIR.PCX WINDOW_PIXELS
# Environment: BURST_KEYS (40), WITHIN_MS (100).
set -uo pipefail

kotir=$(realpath "$1")
replay=$(realpath "$2")
picture=$3
window_pixels=$4
burst_keys=${BURST_KEYS:-40}
within_ms=${WITHIN_MS:-100}
title="КОТИРОВАЛЬЩИК"
here=$(cd "$(dirname "$0")" && pwd)
# x1 y1 x2 y2, inclusive
ticker_box=(100 60 540 90)

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
kotir_pid=""
cleanup() {
  [ -n "$kotir_pid" ] && kill "$kotir_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in stdout stderr xvfb harness; do
    [ -s "$work/$f.txt" ] && { echo "--- $f:" >&2; cat "$work/$f.txt" >&2; }
  done
  exit 1
}
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:malloc_context_size=40"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/sdl/lsan_system_libs.supp"

# The held key, and a digit that lands where the cursor has got to.
burst=()
for _ in $(seq $((burst_keys - 1))); do burst+=(Right); done
burst+=(5)
mkdir "$work/shots"
(cd "$work" && exec "$replay" --time 12:00:00.00 --keys "Enter Right*$((burst_keys - 1)) 5 shot:s" \
  --shots "$work/shots" </dev/null >"$work/harness.txt" 2>&1)
[ -s "$work/shots/s.png" ] || fail "the harness made no picture"

. "$here/xvfb.sh"
start_xvfb 1280x1024x24 "$work/xvfb.txt" || fail "Xvfb did not start"

log="$work/events.log"
(cd "$work" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy KOTIR_BENCH_LOG="$log" \
  "$kotir" --scale 1 --time 12:00:00.00 </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt") &
kotir_pid=$!
find_window_titled "$title" "$kotir_pid" || {
  [ $? -eq 2 ] && fail "kotir ended before its window appeared"
  fail "no window titled $title"
}
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"

key_count() { grep -c '^key ' "$log" 2>/dev/null || true; }
# Until the log shows $1 keys arrived and the key loop's polls after them.
wait_keys_and_polls() {
  for _ in $(seq 300); do
    [ "$(key_count)" -ge "$1" ] && awk -v n="$1" '$1 == "key" { k++ } $1 == "polls" && k >= n {
        found = 1 } END { exit !found }' "$log" && return 0
    sleep 0.1
  done
  fail "waiting for $1 keys and the trading screen's key loop after them"
}

xdotool key Return
wait_keys_and_polls 1
xdotool key --delay 33 "${burst[@]}"
result=$("$window_pixels" shows "$window" "$work/shots/s.png" "$within_ms" "${ticker_box[@]}")
status=$?
[ "$status" -eq 2 ] && fail "the window could not be read"
[ "$status" -eq 0 ] || fail "$burst_keys keys 33 ms apart: $result (keys arrived: $(($(key_count) - 1)))"
[ "$(key_count)" -eq $((burst_keys + 1)) ] ||
  fail "$(($(key_count) - 1)) keys arrived, not $burst_keys"
shown=${result#shown after }
echo "PASS: $burst_keys keys 33 ms apart, the harness's picture on the screen ${shown% ms} ms after" \
  "the last key was sent"
