#!/usr/bin/env bash
# The window program with its standard streams closed or leading nowhere.
#   (default)     under Xvfb: stdout closed and no title picture (whose error lines are console
#                 text), then stderr closed and no sound device (whose complaint goes to
#                 stderr); each time the display connection must not take the closed number,
#                 so the program still ends with code 255 on SIGTERM at the title;
#   --no-display  without any display and with stdout a pipe nobody reads: exit code 1, as
#                 with a terminal, not death by SIGPIPE.
# Usage: standard_streams_test.sh KOTIR KOTIR.PCX [--no-display]
set -uo pipefail

kotir=$1
picture=$2
mode=${3:-window}

if [ "$mode" != "--no-display" ]; then
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
fi

work=$(mktemp -d)
# The player's settings (a saved fullscreen, say) have no say in the test.
export XDG_CONFIG_HOME="$work/config"
xvfb_pid=""
kotir_pid=""
cleanup() {
  [ -n "$kotir_pid" ] && kill -KILL "$kotir_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in text xvfb; do
    [ -s "$work/$f.txt" ] && { echo "--- $f:" >&2; cat "$work/$f.txt" >&2; }
  done
  exit 1
}

here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:malloc_context_size=40"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/sdl/lsan_system_libs.supp"

if [ "$mode" = "--no-display" ]; then
  # A pipe with a writer and no reader: open it both ways, then close the reading side.
  mkfifo "$work/pipe"
  exec {both}<>"$work/pipe"
  exec {broken}>"$work/pipe"
  exec {both}<&-
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    SDL_AUDIODRIVER=dummy timeout -s KILL 30 "$kotir" </dev/null >&"$broken" 2>/dev/null)
  status=$?
  exec {broken}>&-
  [ "$status" -eq 1 ] || fail "no display, stdout a broken pipe: exit code $status, not 1"
  echo "PASS: no display, stdout a broken pipe, exit code 1"
  exit 0
fi

. "$here/xvfb.sh"
start_xvfb 1280x1024x24 "$work/xvfb.txt" || fail "Xvfb did not start"

# start CLOSED AUDIO-DRIVER: starts the program in $work with descriptor CLOSED (1 or 2) closed;
# the other one's text goes to $work/text.txt.
start() {
  local closed=$1 audio=$2
  rm -f "$work/text.txt"
  if [ "$closed" -eq 1 ]; then
    (cd "$work" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER="$audio" "$kotir" \
      </dev/null >&- 2>"$work/text.txt") &
  else
    (cd "$work" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER="$audio" "$kotir" \
      </dev/null >"$work/text.txt" 2>&-) &
  fi
  kotir_pid=$!
}

# run_to_title CLOSED WHAT AUDIO-DRIVER: starts the program, waits for its window, sends
# SIGTERM and expects code 255 within 10 s.
run_to_title() {
  local closed=$1 what=$2 audio=$3 window="" attempt
  # Under a heavily loaded machine a connection to a fresh Xvfb now and then fails at once;
  # that is the test's surroundings, not the program, so it is tried again.
  for attempt in 1 2 3; do
    start "$closed" "$audio"
    for _ in $(seq 300); do
      window=$(xdotool search --onlyvisible --class kotir 2>/dev/null | head -n 1)
      [ -n "$window" ] && break
      kill -0 "$kotir_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$window" ] && break
    wait "$kotir_pid" 2>/dev/null
    kotir_pid=""
    grep -qE "no display|Graphics error" "$work/text.txt" 2>/dev/null ||
      fail "$what: the program ended before its window appeared"
  done
  [ -n "$window" ] || fail "$what: no window"
  sleep 0.5
  kill -TERM "$kotir_pid"
  for _ in $(seq 100); do
    if ! kill -0 "$kotir_pid" 2>/dev/null; then
      wait "$kotir_pid"
      local status=$?
      kotir_pid=""
      [ "$status" -eq 255 ] || fail "$what: exit code $status on SIGTERM, not 255"
      return
    fi
    sleep 0.1
  done
  fail "$what: SIGTERM at the title did not end the program (hung on its display connection?)"
}

run_to_title 1 "stdout closed, no title picture" dummy
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
run_to_title 2 "stderr closed, no sound device" no-such-audio-driver
echo "PASS: with stdout or stderr closed the program still ends with code 255 on SIGTERM"
