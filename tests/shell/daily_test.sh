#!/usr/bin/env bash
# A date's market in the window is the harness's: kotir --daily DATE, played under Xvfb with
# real keys (xdotool), reads the same states at every key as kotir-replay --daily DATE given
# the same keys with none of the window's time, so that both programs make the market from the
# date alone. The window's title names the date, the recording says it, the share line comes
# on standard output with the title saying it was copied, and --results shows the date. A date
# that is none, or a date's market with a time, is refused with its reason and exit code 2.
# Usage: daily_test.sh KOTIR KOTIR-REPLAY KOTIR.PCX DATE
set -uo pipefail

kotir=$1
replay=$2
picture=$3
date=$4
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
skip_without Xvfb xdotool
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# Refused before any window, with the reason: no such date, and a date's market with a time.
for args in "--daily 2027-02-29" "--daily=$date --time 10:20:30.40"; do
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$work" && exec env -u DISPLAY LC_ALL=C.UTF-8 LANGUAGE= "$kotir" $args </dev/null \
    >"$work/stdout.txt" 2>"$work/stderr.txt")
  status=$?
  [ "$status" -eq 2 ] || fail "kotir $args: exit code $status, not 2"
  grep -q "^kotir: --daily " "$work/stderr.txt" || fail "kotir $args: no reason given"
done

start_xvfb 1280x1024x24

# The program's own words in English, as the checks below read them; the game in Russian.
kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8 LANGUAGE=
  KOTIR_STATE_LOG="$work/window.jsonl")
start_kotir --daily "$date" --record game.rec
find_window_titled "$title · the market of $date" "$kotir_pid" ||
  fail "no window titled for the market of $date; windows: $(window_names)"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
xdotool key Return
wait_trading_loop
# Each group read before the next is typed, the ticker running between them.
for group in "Escape 7 Return" F2 "Down Escape 3 Return" F2 F2; do
  # shellcheck disable=SC2086 # a group is its keys
  xdotool key $group
  wait_next_poll_mark
done
xdotool key F10
find_window_titled "$title · the market of $date · the share line is copied" "$kotir_pid" ||
  fail "the title never said the share line was copied; windows: $(window_names)"
xdotool key Return
wait_exit "the daily game"
[ "$status" -eq 0 ] || fail "the daily game: exit code $status, not 0"
grep -q "^--daily $date ~" "$work/game.rec" || fail "the recording does not say the date"

# The same keys, polls and all, as a script of the harness's own, which has no time in it.
sed -n '/^--daily /,/^end /{/^--daily /d;/^end /d;s/ ~[0-9a-f]*$//;p}' "$work/game.rec" \
  >"$work/keys.txt"
[ -s "$work/keys.txt" ] || fail "no keys in the recording"
(cd "$work" && "$replay" --daily "$date" --script keys.txt --log replay.jsonl >/dev/null \
  2>"$work/replay-err.txt") || fail "kotir-replay --daily $date: $(cat "$work/replay-err.txt")"
cmp -s "$work/replay.jsonl" "$work/window.jsonl" ||
  fail "the harness's states of the market of $date differ from the window's"

days=$(tail -n 1 "$work/window.jsonl" | sed -n 's/.*"DaysPlayed":\([0-9]*\).*/\1/p')
grep -q "^КОТИРОВАЛЬЩИК · $date · $days д" "$work/stdout.txt" ||
  fail "no share line of $days days of $date on standard output"
(cd "$work" && env LC_ALL=C.UTF-8 LANGUAGE= "$kotir" --results >"$work/results.txt" 2>&1) ||
  fail "kotir --results"
{ grep -q "Day's market" "$work/results.txt" && grep -q " $date " "$work/results.txt"; } ||
  fail "--results does not show the date of the game"
echo "PASS: the market of $date is the same in the window and the harness; title, recording," \
  "share line and results name the date"
