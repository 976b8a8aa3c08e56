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

# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
[ "$mode" != "--no-display" ] && skip_without Xvfb xdotool
# The player's settings (a saved fullscreen, say) have no say in the test.
export XDG_CONFIG_HOME="$work/config"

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

start_xvfb 1280x1024x24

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

# run_to_title CLOSED WHAT AUDIO-DRIVER: starts the program, waits for its window (found by
# its class: with stdout closed there is no title to read), sends SIGTERM and expects 255.
run_to_title() {
  local closed=$1 what=$2 audio=$3
  window=""
  shown_or_ended() {
    window=$(xdotool search --onlyvisible --class kotir 2>/dev/null | head -n 1)
    [ -n "$window" ] || process_ended "$kotir_pid"
  }
  start "$closed" "$audio"
  poll_until 30 shown_or_ended || fail "$what: no window within 30 s"
  [ -n "$window" ] || fail "$what: the program ended before its window appeared"
  kill -TERM "$kotir_pid"
  wait_exit "$what: SIGTERM at the title (hung on its display connection?)"
  [ "$status" -eq 255 ] || fail "$what: exit code $status on SIGTERM, not 255"
}

run_to_title 1 "stdout closed, no title picture" dummy
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
run_to_title 2 "stderr closed, no sound device" no-such-audio-driver
echo "PASS: with stdout or stderr closed the program still ends with code 255 on SIGTERM"
