#!/usr/bin/env bash
# The window program on a desktop, end to end:
#   --command-line  --help and --version answer on standard output with 0, a bad option gets one
#                   line on standard error and 2;
#   --quiet         with no display and no sound device it prints the game's lines and the port's
#                   own "kotir:" lines, nothing else (no ALSA, libwayland, ... chatter), with
#                   and without --mute; under Xvfb, a whole game without a sound device prints
#                   only the port's lines;
#   --settings      under Xvfb and openbox (fullscreen wants a window manager): F11 switches
#                   fullscreen and the next run starts so; Ctrl+0 switches the sound, saved,
#                   and is no key of the game's; a hand-made scale holds, the command
#                   line wins for its run without being saved, the language of --lang holds
#                   for the next plain run, and a damaged file means the defaults and one
#                   warning;
#   --screenshot    under Xvfb: F12 saves a PNG of the screen into the pictures folder's kotir
#                   folder past planted links, shows its name in the title for about two seconds,
#                   and --time gives the market the harness gives at that time; the benchmark log
#                   never truncates an existing file;
#   --signals       under Xvfb: SIGHUP ends the program with 255, as SIGTERM does, unless it was
#                   ignored from the start (nohup).
#   --locked-log    under Xvfb: with the results log's lock held by another program, the game
#                   still takes its keys to its end, its result waits beside the log with one
#                   line that says so, and the next start adds it to the log.
# Usage: sdl_desktop_test.sh KOTIR KOTIR.PCX MODE [PNG_ROWS_EQUAL GOLDEN_DAY1.PNG]
set -uo pipefail

kotir=$1
picture=$2
mode=$3
rows_equal=${4:-}
golden=${5:-}
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
if [ "$mode" != "--command-line" ] && [ "$mode" != "--quiet" ]; then
  skip_without Xvfb xdotool
  [ "$mode" = "--settings" ] && skip_without openbox xprop
  [ "$mode" = "--locked-log" ] && skip_without flock
fi
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
# A home of the test's own: the program's settings and pictures must never be the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset XDG_PICTURES_DIR
mkdir -p "$HOME"
settings="$XDG_CONFIG_HOME/kotir/settings"

# Runs kotir in the work folder with no input; the exit code in $status.
run_kotir() {
  (cd "$work" && exec "$kotir" "$@" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt")
  status=$?
}

# Every line of standard error is the port's own.
only_own_lines() {
  if grep -qv '^kotir: ' "$work/stderr.txt"; then
    fail "$1: standard error holds more than the port's lines"
  fi
}

if [ "$mode" = "--command-line" ]; then
  run_kotir --help
  [ "$status" -eq 0 ] || fail "--help: exit code $status, not 0"
  head -1 "$work/stdout.txt" | grep -q '^usage: kotir' || fail "--help: no usage on standard output"
  [ -s "$work/stderr.txt" ] && fail "--help wrote to standard error"
  run_kotir --version
  [ "$status" -eq 0 ] || fail "--version: exit code $status, not 0"
  grep -qxE 'kotir [0-9]+\.[0-9]+\.[0-9]+([-+~.][0-9A-Za-z.+~-]*)?' "$work/stdout.txt" ||
    fail "--version: no version line on standard output"
  [ "$(wc -l <"$work/stdout.txt")" -eq 1 ] || fail "--version: more than one line"
  for bad in --frobnicate -x extra "--scale 0" "--scale" "--time 25:00:00.00" "--mute=yes"; do
    # shellcheck disable=SC2086 # each case is split into its words on purpose
    run_kotir $bad
    [ "$status" -eq 2 ] || fail "'$bad': exit code $status, not 2"
    [ -s "$work/stdout.txt" ] && fail "'$bad' wrote to standard output"
    [ "$(wc -l <"$work/stderr.txt")" -eq 1 ] || fail "'$bad': not one line on standard error"
    only_own_lines "'$bad'"
  done
  # Values a terminal would act on, and one of 100,000 letters: shown escaped and cut.
  long=$(printf 'a%.0s' $(seq 100000))
  for bad in $'--lang=A\e[2J' $'--x\e[2J' $'--scale=\u009b2J' $'--time=\u202e1' "--lang=$long" \
    "--scale=$long" "--time=$long"; do
    run_kotir "$bad"
    [ "$status" -eq 2 ] || fail "a hostile value: exit code $status, not 2"
    LC_ALL=C grep -q $'[\x01-\x1f\x7f]\|\xc2\x9b\|\xe2\x80\xae' "$work/stderr.txt" &&
      fail "a control reached the terminal: $(od -c "$work/stderr.txt" | head -n 3)"
    [ "$(wc -c <"$work/stderr.txt")" -lt 300 ] ||
      fail "a value of 100,000 letters gave $(wc -c <"$work/stderr.txt") bytes of messages"
  done
  [ -e "$settings" ] && fail "the command line alone wrote settings"
  echo "PASS: --help and --version give 0, bad command lines 2 with one line, shown escaped and cut"
  exit 0
fi

if [ "$mode" = "--quiet" ]; then
  # No display of any kind, and ALSA with no configuration, which finds no device and says so
  # at length; libwayland complains without XDG_RUNTIME_DIR.
  : >"$work/no-alsa.conf"
  export SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/no-alsa.conf"
  unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER XDG_RUNTIME_DIR
  expected_stdout=$'pcxSetMode error: -5\nGraphics error: Graphics hardware not detected'
  run_kotir
  [ "$status" -eq 1 ] || fail "exit code $status, not 1"
  [ "$(cat "$work/stdout.txt")" = "$expected_stdout" ] ||
    fail "standard output is not the game's two lines"
  only_own_lines "no display, no sound"
  grep -qx 'kotir: no display' "$work/stderr.txt" || fail "no 'kotir: no display' line"
  grep -q '^kotir: no sound' "$work/stderr.txt" || fail "no 'kotir: no sound' line"
  run_kotir --mute
  [ "$status" -eq 1 ] || fail "--mute: exit code $status, not 1"
  [ "$(cat "$work/stdout.txt")" = "$expected_stdout" ] ||
    fail "--mute: standard output is not the game's two lines"
  # Muted, no sound device is even looked for.
  [ "$(cat "$work/stderr.txt")" = "kotir: no display" ] || fail "--mute: more than 'no display'"
  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "PASS: without display and sound only the game's lines and the port's own" \
      "(no Xvfb or xdotool for the game with a display)"
    exit 0
  fi
fi

# Room for a window twice the picture's size with a window manager's frame around it.
screen_geometry=1920x1200
start_xvfb "${screen_geometry}x24"
[ "$mode" = "--quiet" ] || export SDL_AUDIODRIVER=dummy

geometry() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# Until the window has the size $1 (a window manager under load may take its time).
wait_geometry() {
  has_geometry() { [ "$(geometry)" = "$1" ]; }
  poll_until 10 has_geometry "$1" ||
    fail "${step:-}: window $(geometry), not $1 [$(grep fullscreen "$settings" 2>/dev/null)]" \
      "[$(xprop -id "$window" _NET_WM_STATE 2>&1)]"
}

# From the trading screen to the end of the game, which then must end with 0.
finish_game() {
  xdotool key F10 Return
  wait_exit "$1"
  [ "$status" -eq 0 ] || fail "$1: exit code $status, not 0"
  only_own_lines "$1"
}

if [ "$mode" = "--quiet" ]; then
  start_kotir
  find_window
  xdotool key Return
  wait_trading_loop
  finish_game "a game without a sound device"
  [ -s "$work/stdout.txt" ] && fail "a whole game wrote to standard output"
  grep -q '^kotir: no sound' "$work/stderr.txt" || fail "no 'kotir: no sound' line"
  echo "PASS: without display and sound, and in a game without sound, only the game's lines" \
    "and the port's own"
  exit 0
fi

if [ "$mode" = "--settings" ]; then
  start_openbox
  step="a first run"
  start_kotir
  find_window "$step"
  wait_geometry 1280x960
  xdotool key F11
  # Saved at once; how soon the window manager makes the window fullscreen is its own
  # business, and the next run shows that the state was kept.
  saved_fullscreen() { grep -qx 'fullscreen=true' "$settings" 2>/dev/null; }
  wait_until 10 "fullscreen was not saved" saved_fullscreen
  xdotool key Return
  wait_trading_loop
  finish_game "switching to fullscreen"
  # The first run tells, once, how to play in English.
  english_hint="kotir: the game is in Russian, as the original; kotir --lang en plays it in English"
  [ "$(grep -c -- '--lang en' "$work/stderr.txt")" -eq 1 ] && grep -qxF "$english_hint" "$work/stderr.txt" ||
    fail "the first run did not tell once how to play in English"

  # Ctrl+0 switches the sound and is saved at once, says so in the title for a moment, and is
  # no key of the game's: the game then reads the Return as its first key.
  step="the sound's key"
  start_kotir --record "$work/sound.rec"
  find_window "$step"
  grep -q -- '--lang en' "$work/stderr.txt" && fail "$step: the first run's line came again"
  xdotool key ctrl+0
  saved_mute() { grep -qx "mute=$1" "$settings" 2>/dev/null; }
  wait_until 10 "Ctrl+0 did not save mute=true" saved_mute true
  find_window_titled "sound off" "$kotir_pid" 10 || fail "$step: no 'sound off' in the title: $(window_names)"
  xdotool key ctrl+0
  wait_until 10 "the second Ctrl+0 did not save mute=false" saved_mute false
  xdotool key Return
  wait_trading_loop
  finish_game "$step"
  first_key=$(sed 1d "$work/sound.rec" | grep -v '^--' | grep -o '[^ ]*' | grep -v '^poll:\|^~' | head -n 1)
  [ "$first_key" = Enter ] || fail "$step: the recording's first key is '$first_key', not Enter"

  step="a run that starts in fullscreen"
  start_kotir
  find_window "$step"
  wait_geometry "$screen_geometry"
  xdotool key F11
  wait_geometry 1280x960
  xdotool key Return
  wait_trading_loop
  finish_game "starting in fullscreen"
  grep -qx 'fullscreen=false' "$settings" || fail "windowed was not saved"

  printf 'fullscreen=false\nscale=1\nmute=true\n' >"$settings"
  step="a scale from the settings"
  start_kotir
  find_window "$step"
  wait_geometry 640x480
  xdotool key Return
  wait_trading_loop
  finish_game "a scale from the settings"

  cp "$settings" "$work/saved"
  step="a scale from the command line"
  start_kotir --scale 2
  find_window "$step"
  wait_geometry 1280x960
  xdotool key Return
  wait_trading_loop
  finish_game "a scale from the command line"
  cmp -s "$settings" "$work/saved" || fail "the command line's scale was saved"

  cp "$(dirname "$picture")/Kotir-en.PCX" "$work/" || fail "no English title picture"
  step="a game in English"
  start_kotir --lang en
  find_window "$step"
  xdotool key Return
  wait_trading_loop
  finish_game "$step"
  # The next game without --lang: its help line, as the game's state log has it, is English.
  step="the next plain run"
  kotir_env=(KOTIR_STATE_LOG="$work/plain.jsonl")
  start_kotir
  kotir_env=()
  find_window "$step"
  xdotool key Return
  wait_trading_loop
  finish_game "$step"
  grep -q '"TickerText":"Use the arrow keys' "$work/plain.jsonl" ||
    fail "$step was not in English [$(grep "^language=" "$settings")]"

  printf 'fullscreen=true\nscale=lots\n' >"$settings"
  step="damaged settings"
  start_kotir
  find_window "$step"
  wait_geometry 1280x960
  xdotool key Return
  wait_trading_loop
  finish_game "damaged settings"
  [ "$(grep -c . "$work/stderr.txt")" -eq 1 ] &&
    grep -q "^kotir: damaged settings $settings (line 2: bad scale 'lots'); the defaults hold$" \
      "$work/stderr.txt" || fail "damaged settings: not the one warning line"
  echo "PASS: fullscreen kept, scale from the settings, the command line for its run only," \
    "the language of --lang kept"
  exit 0
fi

if [ "$mode" = "--screenshot" ]; then
  pictures="$HOME/Bilder"
  mkdir -p "$XDG_CONFIG_HOME" "$pictures/kotir"
  # shellcheck disable=SC2016 # $HOME is for the program to expand
  echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
  # Links under every name a screenshot may take in the next minute, planted to catch a
  # program that writes wherever they point.
  mkdir "$work/through"
  now=$(date +%s)
  for t in $(seq "$now" $((now + 60))); do
    name=kotir-$(date -d "@$t" +%Y%m%d-%H%M%S).png
    ln -s "$work/through/$name" "$pictures/kotir/$name"
  done

  start_kotir --time 12:00:00.00
  find_window
  xdotool key Return
  wait_trading_loop
  xdotool key F12
  shot=""
  shot_saved() { shot=$(find "$pictures/kotir" -type f -name 'kotir-*.png' | head -1); [ -n "$shot" ]; }
  wait_until 10 "no screenshot in $pictures/kotir" shot_saved
  name=$(basename "$shot")
  [[ $name =~ ^kotir-[0-9]{8}-[0-9]{6}-1\.png$ ]] || fail "screenshot named $name"
  find_window_titled "$name" "$kotir_pid" || fail "the title never showed $name"
  title_back() { [ "$(xdotool getwindowname "$window")" = "$title" ]; }
  wait_until 10 "the title did not come back" title_back
  finish_game "screenshot"
  [ -z "$(ls -A "$work/through")" ] || fail "a screenshot was written through a link"
  [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] ||
    fail "$name is no PNG"
  # The prices below the running help line are those the harness shows at that time.
  if [ -n "$rows_equal" ]; then
    "$rows_equal" "$shot" "$golden" 80 480 || fail "--time 12:00:00.00 gave another market"
  fi

  cp "$work/Kotir.PCX" "$work/title.pcx"
  (cd "$work" && KOTIR_BENCH_LOG="$work/Kotir.PCX" exec "$kotir" </dev/null \
    >"$work/stdout.txt" 2>"$work/stderr.txt") &
  kotir_pid=$!
  find_window
  kill -TERM "$kotir_pid"
  wait_exit
  cmp -s "$work/Kotir.PCX" "$work/title.pcx" || fail "KOTIR_BENCH_LOG truncated the title picture"
  grep -q '^kotir: no benchmark log: ' "$work/stderr.txt" || fail "no word on the refused log"
  echo "PASS: screenshot $name past planted links, its name in the title, the market of --time"
  exit 0
fi

if [ "$mode" = "--signals" ]; then
  start_kotir
  find_window
  kill -HUP "$kotir_pid"
  wait_exit
  [ "$status" -eq 255 ] || fail "SIGHUP at the title: exit code $status, not 255"

  start_kotir
  find_window
  xdotool key Return
  wait_trading_loop
  kill -HUP "$kotir_pid"
  wait_exit
  [ "$status" -eq 255 ] || fail "SIGHUP at the trading screen: exit code $status, not 255"
  only_own_lines "SIGHUP"

  # As under nohup: ignored from the start, a hang-up stays ignored.
  rm -f "$bench_log"
  (trap '' HUP && cd "$work" && KOTIR_BENCH_LOG="$bench_log" exec "$kotir" </dev/null \
    >"$work/stdout.txt" 2>"$work/stderr.txt") &
  kotir_pid=$!
  find_window
  kill -HUP "$kotir_pid"
  # The game goes on past the hang-up: to its trading screen.
  xdotool key Return
  wait_trading_loop
  process_ended "$kotir_pid" && fail "an ignored SIGHUP ended the program"
  kill -TERM "$kotir_pid"
  wait_exit
  [ "$status" -eq 255 ] || fail "SIGTERM after an ignored SIGHUP: exit code $status, not 255"
  echo "PASS: SIGHUP ends the program with 255, and stays ignored under nohup"
  exit 0
fi

if [ "$mode" = "--locked-log" ]; then
  log="$XDG_DATA_HOME/kotir/results"
  pending="$log.pending"
  mkdir -p "$(dirname "$log")"
  # One process that holds the lock, as a stopped program or a stuck network lock would.
  (exec 9>>"$log" && flock 9 && exec sleep 50) &
  holder_pid=$!
  trap 'stop_process "$holder_pid"; lib_cleanup' EXIT
  lock_held() { ! flock -n "$log" true; }
  wait_until 10 "the lock of $log was never taken" lock_held
  start_kotir
  find_window
  xdotool key Return
  wait_trading_loop
  # The results screen's key, and the end, come while the lock is still held.
  finish_game "a game ended on a locked log"
  process_ended "$holder_pid" && fail "the lock was let go before the game ended"
  grep -qx "kotir: the results log $log is locked by another program; the game is kept in $pending until the log is free" \
    "$work/stderr.txt" || fail "no line saying the result waits in $pending"
  [ "$(grep -c . "$pending")" -eq 1 ] || fail "$pending does not hold the one game"
  [ -s "$log" ] && fail "the locked log was written"
  stop_process "$holder_pid"
  start_kotir
  find_window "the next start"
  kill -TERM "$kotir_pid"
  wait_exit "the next start"
  grep -qx "kotir: the games kept in $pending while the log was locked are now in it: 1" \
    "$work/stderr.txt" || fail "the next start did not say it added the pending game"
  [ "$(grep -c . "$log")" -eq 1 ] || fail "the log does not hold the one game"
  [ -e "$pending" ] && fail "$pending is still there"
  echo "PASS: a locked results log holds no game at its end; the next start adds its result"
  exit 0
fi

echo "unknown mode $mode" >&2
exit 2
