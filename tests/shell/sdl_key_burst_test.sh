#!/usr/bin/env bash
# The window keeps up with keys at key-repeat speed: under Xvfb, a held arrow key (keys 33 ms
# apart, as a keyboard repeats them) and a digit at the trading screen, then the window's
# pixels, read back from the X server, must show the harness's picture after the same keys
# (outside the help ticker's box, which runs on the clock) within WITHIN_MS of the last key:
# its click (9 ms) and a frame or two, with room for a busy machine. A window that fell
# behind the keys showed that picture only seconds later. The window puts its picture from
# memory it shares with the X server; --no-shared-memory runs on a server without MIT-SHM (as
# a remote display is), where it goes through the connection and SDL's update instead.
# Usage: sdl_key_burst_test.sh KOTIR KOTIR-REPLAY KOTIR.PCX WINDOW_PIXELS [--no-shared-memory]
# Environment: BURST_KEYS (40), WITHIN_MS (100).
set -uo pipefail

kotir=$(realpath "$1")
replay=$(realpath "$2")
picture=$3
window_pixels=$4
mode=${5:-}
burst_keys=${BURST_KEYS:-40}
within_ms=${WITHIN_MS:-100}
# x1 y1 x2 y2, inclusive
ticker_box=(100 60 540 90)
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
skip_without Xvfb xdotool
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# The held key, and a digit that lands where the cursor has got to.
burst=()
for _ in $(seq $((burst_keys - 1))); do burst+=(Right); done
burst+=(5)
mkdir "$work/shots"
(cd "$work" && exec "$replay" --time 12:00:00.00 --keys "Enter Right*$((burst_keys - 1)) 5 shot:s" \
  --shots "$work/shots" </dev/null >"$work/harness.txt" 2>&1)
[ -s "$work/shots/s.png" ] || fail "the harness made no picture"

xvfb_options=()
[ "$mode" = "--no-shared-memory" ] && xvfb_options=(-extension MIT-SHM)
start_xvfb 1280x1024x24 "${xvfb_options[@]}"
kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy)
start_kotir --scale 1 --time 12:00:00.00
find_window
xdotool key Return
wait_trading_loop
xdotool key --delay 33 "${burst[@]}"
result=$("$window_pixels" shows "$window" "$work/shots/s.png" "$within_ms" "${ticker_box[@]}")
status=$?
[ "$status" -eq 2 ] && fail "the window could not be read"
[ "$status" -eq 0 ] ||
  fail "$burst_keys keys 33 ms apart: $result (keys arrived: $(($(log_lines key) - 1)))"
[ "$(log_lines key)" -eq $((burst_keys + 1)) ] ||
  fail "$(($(log_lines key) - 1)) keys arrived, not $burst_keys"
shown=${result#shown after }
echo "PASS${mode:+ ($mode)}: $burst_keys keys 33 ms apart, the harness's picture on the screen ${shown% ms} ms after" \
  "the last key was sent"
