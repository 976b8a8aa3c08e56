#!/usr/bin/env bash
# Recorded games through the window program.
#   (default)   a game played in the window under Xvfb with real keys (xdotool) and recorded:
#               the harness replays the recording with the same state at every key read and
#               the same results, the results log and --results show the game, and --play
#               replays it in the window with the same states again;
#   --killed    the window program killed mid-game: the harness replays what was written, the
#               same states up to the last key, and says the recording was cut;
#   --refusals  no window at all: an existing file is never recorded over, and damaged or
#               other versions' recordings are refused before anything is shown;
#   --english   a game played in English: the recording says so, the choice is kept in the
#               settings, the harness replays it in English with the window's states, and in
#               Russian with the same states but for the help line's text.
# Usage: record_test.sh KOTIR KOTIR-REPLAY KOTIR.PCX [--killed | --refusals | --english]
set -uo pipefail

kotir=$1
replay=$2
picture=$3
mode=${4:-window}
title="КОТИРОВАЛЬЩИК"

if [ "$mode" != "--refusals" ]; then
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
fi

work=$(mktemp -d)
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
  for f in stdout stderr replay-err xvfb; do
    [ -s "$work/$f.txt" ] && { echo "--- $f:" >&2; head -c 4000 "$work/$f.txt" >&2; }
  done
  exit 1
}
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
cp "$(dirname "$picture")/Kotir-en.PCX" "$work/Kotir-en.PCX" || fail "no English title picture"
# Never the user's own settings or results.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:malloc_context_size=40"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/sdl/lsan_system_libs.supp"

# run_kotir EXPECTED-STATUS ARGS...: a run that ends before any window opens.
run_kotir() {
  local expected=$1
  shift
  (cd "$work" && exec env -u DISPLAY "$kotir" "$@" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt")
  status=$?
  [ "$status" -eq "$expected" ] || fail "kotir $*: exit code $status, not $expected"
}

if [ "$mode" = "--refusals" ]; then
  echo "keep" >"$work/taken.rec"
  run_kotir 2 --record taken.rec
  grep -q "exists already" "$work/stderr.txt" || fail "no word of the existing recording"
  [ "$(cat "$work/taken.rec")" = "keep" ] || fail "an existing file was written over"
  ln -s "$work/planted" "$work/link.rec"
  run_kotir 2 --record link.rec
  [ ! -e "$work/planted" ] || fail "a recording was written through a link"

  # A recording of another version, with right checks: made by hand from a real one's lines.
  "$replay" --version >/dev/null || fail "kotir-replay --version"
  printf 'kotir-recording 1 0.0.1-elsewhere ~00000000\n' >"$work/other.rec"
  run_kotir 2 --play other.rec
  grep -q "refused" "$work/stderr.txt" || fail "another version's recording was not refused"
  printf 'kotir-recording 1 x\n--time 1\n' >"$work/damaged.rec"
  run_kotir 2 --play damaged.rec
  grep -q "refused: .*damaged.rec: line 1" "$work/stderr.txt" ||
    fail "a damaged recording was not refused by line"
  run_kotir 2 --play missing.rec
  grep -q "refused: cannot open" "$work/stderr.txt" || fail "a missing recording was not refused"
  run_kotir 2 --play taken.rec --time 01:02:03.04
  run_kotir 0 --results
  grep -q "No games played yet" "$work/stdout.txt" || fail "--results of no games"
  echo "PASS: recordings never written over a file or through a link; bad ones refused"
  exit 0
fi

. "$here/xvfb.sh"
start_xvfb 1280x1024x24 "$work/xvfb.txt" || fail "Xvfb did not start"

bench="$work/events.log"
# start_kotir STATE-LOG ARGS...
start_kotir() {
  local state_log=$1
  shift
  rm -f "$bench"
  (cd "$work" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy KOTIR_BENCH_LOG="$bench" \
    KOTIR_STATE_LOG="$state_log" "$kotir" "$@" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt") &
  kotir_pid=$!
}

find_window() {  # [TITLE]
  find_window_titled "${1:-$title}" "$kotir_pid" || {
    [ $? -eq 2 ] && fail "kotir ended before its window appeared"
    fail "no window titled ${1:-$title}"
  }
  timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  sleep 0.5
}

wait_trading_loop() {
  wait_for_poll_loop "$bench" || fail "the trading screen's key loop never came"
}

wait_exit() {  # sets status
  status=""
  for _ in $(seq 400); do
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

# keys KEY...: each a moment apart, so that the ticker runs between them.
keys() {
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.25
  done
}

# replay_recording EXPECTED-STATUS: the harness on the recording, its state log in replay.jsonl.
replay_recording() {
  (cd "$work" && "$replay" --script game.rec --log replay.jsonl >/dev/null 2>"$work/replay-err.txt")
  local got=$?
  [ "$got" -eq "$1" ] || fail "kotir-replay --script: exit code $got, not $1"
}

if [ "$mode" = "--english" ]; then
  start_kotir "$work/window.jsonl" --lang en --record game.rec
  find_window
  xdotool key Return
  wait_trading_loop
  keys Escape 3 Return F2 Down Escape 9 F2 Escape 3 Return F2 F10
  sleep 0.5
  xdotool key Return
  wait_exit
  [ "$status" -eq 0 ] || fail "the game in English: exit code $status, not 0"
  grep -q '^--lang en ~' "$work/game.rec" || fail "the recording does not say it is in English"
  grep -qx 'language=en' "$work/config/kotir/settings" || fail "the choice of English was not kept"
  grep -q '"TickerText":"With the cursor keys' "$work/window.jsonl" ||
    fail "the window's game was not in English"
  replay_recording 0
  cmp -s "$work/replay.jsonl" "$work/window.jsonl" ||
    fail "the harness's states of the English game differ from the window's"
  (cd "$work" && "$replay" --script game.rec --lang ru --log russian.jsonl >/dev/null \
    2>"$work/replay-err.txt") || fail "kotir-replay --lang ru"
  # The help line is the only text of the game's state.
  help='"TickerText":"([^"\\]|\\.)*"'
  cmp -s <(sed -E "s/$help//" "$work/window.jsonl") <(sed -E "s/$help//" "$work/russian.jsonl") ||
    fail "in Russian the same keys and market gave other states"
  cmp -s "$work/window.jsonl" "$work/russian.jsonl" && fail "the Russian replay kept the English texts"
  echo "PASS: a game in English recorded, kept and replayed in both languages with the same states"
  exit 0
fi

if [ "$mode" = "--killed" ]; then
  start_kotir "$work/window.jsonl" --record game.rec
  find_window
  xdotool key Return
  wait_trading_loop
  keys Escape 4 Return F2 Tab Escape 2 Return
  sleep 0.5
  kill -KILL "$kotir_pid"
  wait "$kotir_pid" 2>/dev/null
  kotir_pid=""
  grep -q '^end ' "$work/game.rec" && fail "a killed game's recording has an end line"
  replay_recording 3
  grep -q "has no end line" "$work/replay-err.txt" || fail "the harness did not say the file was cut"
  window_lines=$(wc -l <"$work/window.jsonl")
  [ "$window_lines" -ge 10 ] || fail "only $window_lines key reads in the window"
  # Every state the window showed, the replay shows; then only the harness's own end.
  head -n "$window_lines" "$work/replay.jsonl" | cmp -s - "$work/window.jsonl" ||
    fail "the replay's states differ from the window's"
  [ "$(wc -l <"$work/replay.jsonl")" -eq $((window_lines + 1)) ] ||
    fail "the replay read keys the window never did"
  echo "PASS: killed after $window_lines key reads; the replay matches them all"
  exit 0
fi

start_kotir "$work/window.jsonl" --record game.rec
find_window
xdotool key Return  # past the title picture
wait_trading_loop
# Buy, close the day, sell more than is held (refused), then sell what is held and end.
keys Escape 3 Return
sleep 1.5  # so that the replay below is taken over well before this day ends
keys F2 Down Escape 9 F2 Escape 3 Return F2 F10
sleep 1
xdotool key Return
wait_exit
[ "$status" -eq 0 ] || fail "the recorded game: exit code $status, not 0"
grep -q '^end ' "$work/game.rec" || fail "the recording has no end line"

replay_recording 0
cmp -s "$work/replay.jsonl" "$work/window.jsonl" || {
  diff <(cut -c1-300 "$work/window.jsonl") <(cut -c1-300 "$work/replay.jsonl") | head -20 >&2
  fail "the harness's states differ from the window's"
}
lines=$(wc -l <"$work/window.jsonl")
[ "$lines" -ge 20 ] || fail "only $lines states logged"

# The results: one line in the log, and the table shows it with the recording's name.
[ "$(wc -l <"$work/data/kotir/results")" -eq 1 ] || fail "not one line in the results log"
profit=$(tail -n 1 "$work/replay.jsonl" | sed -n 's/.*"Profit":\([-0-9.e+]*\).*/\1/p')
(cd "$work" && "$kotir" --results >"$work/stdout.txt" 2>"$work/stderr.txt") || fail "--results"
balance=$(tail -n 1 "$work/replay.jsonl" | sed -n 's/.*"Balance":\([-0-9.e+]*\).*/\1/p')
printf -v profit_text "%.2f" "$profit"
printf -v balance_text "%.2f" "$balance"
grep -q "  $balance_text  *$profit_text  $work/game.rec\$" "$work/stdout.txt" ||
  fail "--results does not show cash $balance_text, profit $profit_text and the recording"
# The recording is a script a person reads: the ticker's empty polls before the keys.
grep -q "^poll:[0-9]* F2 ~" "$work/game.rec" || fail "no polls before a key in the recording"
grep -q "^Date  *Market  *Days  *Cash/debt  *Profit  *Recording$" "$work/stdout.txt" ||
  fail "--results lacks its column titles"

# The window replays it: the same states again, and no new result.
start_kotir "$work/played.jsonl" --play game.rec
wait_exit
[ "$status" -eq 0 ] || fail "--play: exit code $status, not 0"
cmp -s "$work/played.jsonl" "$work/window.jsonl" || fail "--play gave other states"
[ "$(wc -l <"$work/data/kotir/results")" -eq 1 ] || fail "a replay was kept as a new game"
# Esc at the replay's trading screen hands the game to the player, whose game is kept.
start_kotir "$work/taken.jsonl" --play game.rec
find_window "$title · replay at 1× (a key: faster, Esc: your game)"
wait_trading_loop
xdotool key Escape
sleep 0.5
xdotool key F10
sleep 1
xdotool key Return
wait_exit
[ "$status" -eq 0 ] || fail "--play taken over: exit code $status, not 0"
[ "$(wc -l <"$work/data/kotir/results")" -eq 2 ] || fail "the game taken over was not kept"
taken_days=$(tail -n 1 "$work/taken.jsonl" | sed -n 's/.*"DaysPlayed":\([0-9]*\).*/\1/p')
[ "$taken_days" = 1 ] || fail "the player's F10 did not end the first day ($taken_days days)"
echo "PASS: $lines states in the window, the harness and the window's replay alike;" \
  "cash $balance_text, profit $profit_text"
