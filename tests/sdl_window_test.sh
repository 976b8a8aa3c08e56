#!/usr/bin/env bash
# The window program end to end.
#   (default)     under Xvfb, driven by xdotool, from the title to the results: a window of a
#                 whole scale, keys arriving as the BIOS gives them, exit code 0;
#   --break       Ctrl-C at the trading screen, and SIGTERM at the title, end it with code 255;
#   --no-display  without any display it reports the graphics error and ends with code 1.
# Usage: sdl_window_test.sh KOTIR KOTIR.PCX [--break | --no-display]
set -uo pipefail

kotir=$1
picture=$2
mode=${3:-window}
title="КОТИРОВАЛЬЩИК"

if [ "$mode" != "--no-display" ]; then
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
fi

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
  for f in stdout stderr xvfb; do
    [ -s "$work/$f.txt" ] && { echo "--- $f:" >&2; cat "$work/$f.txt" >&2; }
  done
  exit 1
}
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
# F11 switches fullscreen, which the program keeps in its settings, and a finished game goes
# into the results log: never the user's own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# A sanitizer build: full stacks, so that leaks within the system's libraries are known as such.
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:malloc_context_size=40"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/sdl/lsan_system_libs.supp"

if [ "$mode" = "--no-display" ]; then
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    SDL_AUDIODRIVER=dummy "$kotir" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt")
  status=$?
  [ "$status" -eq 1 ] || fail "exit code $status, not 1"
  grep -qx "Graphics error: Graphics hardware not detected" "$work/stdout.txt" ||
    fail "no graphics error line"
  echo "PASS: no display, graphics error, exit code 1"
  exit 0
fi

. "$here/xvfb.sh"
start_xvfb 1280x1024x24 "$work/xvfb.txt" || fail "Xvfb did not start"

log="$work/events.log"
start_kotir() {
  rm -f "$log"
  (cd "$work" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy KOTIR_BENCH_LOG="$log" \
    "$kotir" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt") &
  kotir_pid=$!
}

# By the exact title; xdotool's --name match reads titles through the locale and misses this one.
find_window() {
  window=""
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ] && window=$id
    done
    [ -n "$window" ] && break
    kill -0 "$kotir_pid" 2>/dev/null || fail "kotir ended before its window appeared"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window titled $title"
  timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  sleep 0.5
}

wait_trading_loop() {
  for _ in $(seq 300); do
    grep -q '^polls ' "$log" 2>/dev/null && return
    sleep 0.1
  done
  fail "the trading screen's key loop never came"
}

wait_exit() {  # sets status
  status=""
  for _ in $(seq 300); do
    if ! kill -0 "$kotir_pid" 2>/dev/null; then
      wait "$kotir_pid"
      status=$?
      kotir_pid=""
      return
    fi
    sleep 0.1
  done
  fail "kotir did not end"
}

if [ "$mode" = "--break" ]; then
  start_kotir
  find_window
  xdotool key Return
  wait_trading_loop
  xdotool key ctrl+c
  wait_exit
  [ "$status" -eq 255 ] || fail "Ctrl-C at the trading screen: exit code $status, not 255"

  start_kotir
  find_window
  kill -TERM "$kotir_pid"
  wait_exit
  [ "$status" -eq 255 ] || fail "SIGTERM at the title: exit code $status, not 255"
  echo "PASS: Ctrl-C and SIGTERM end the program with code 255"
  exit 0
fi

start_kotir
find_window
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
width=${geometry%x*}
height=${geometry#*x}
if [ $((width % 640)) -ne 0 ] || [ $((height % 480)) -ne 0 ] ||
  [ $((width / 640)) -ne $((height / 480)) ] || [ "$width" -eq 0 ]; then
  fail "window $geometry is no whole multiple of 640x480"
fi

xdotool key Return  # past the title picture
wait_trading_loop
# A refused letter, Alt with a letter (which SDL also sends as text), a key the BIOS never
# gives, a cursor key; then F10 and a key for the results screen.
for key in a alt+x F11 Right; do
  xdotool key "$key"
  sleep 0.3
done
xdotool key F10
sleep 1
xdotool key Return
wait_exit
[ "$status" -eq 0 ] || fail "exit code $status, not 0"

keys=$(awk '$1 == "key" { printf "%s,%s ", $3, $4 }' "$log")
expected="13,28 97,30 0,45 0,77 0,68 13,28 "
[ "$keys" = "$expected" ] || fail "keys arrived as '$keys', not '$expected'"
grep -q '^present ' "$log" || fail "nothing was ever presented"
echo "PASS: window $geometry, keys $keys, exit code 0"
