#!/usr/bin/env bash
# Which game the window plays on, and how it says so, with the games kept in the state folder:
#   - a plain start tells of the newest unfinished game on the terminal and in the window's
#     title until the title's key, and plays a new game;
#   - --continue passes over a game another window holds, and sets a damaged newer one aside
#     (renamed, never removed) with its reason, then plays the older good one on;
#   - --resume (the desktop's "Continue the last game") plays on where there is a game to,
#     and starts a new game where there is none, where --continue refuses.
# Usage: continue_choices_test.sh KOTIR KOTIR-REPLAY KOTIR.PCX
set -uo pipefail

kotir=$1
replay=$2
picture=$3
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
skip_without Xvfb xdotool flock
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
saves="$XDG_STATE_HOME/kotir"
mkdir -p "$saves"
start_xvfb 1280x1024x24
kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy)

# cut_game NAME MINUTES-AGO KEYS: a game cut off after KEYS, kept under NAME.
cut_game() {
  (cd "$work" && "$replay" --time 10:20:30.40 --keys "$3" --record "$saves/$1" >/dev/null 2>&1)
  [ $? -eq 3 ] || fail "kotir-replay could not make $1"
  touch -d "-$2 minutes" "$saves/$1"
}
cut_game game-20270101-100000.rec 30 "Enter poll:40000 5 Enter"
cut_game game-20270101-110000.rec 20 "Enter poll:40000 F2 poll:1000 7 Enter"
cut_game game-20270101-120000.rec 10 "Enter F2 F2"
good=$(cat "$saves/game-20270101-110000.rec")

# A plain start: the line, and the note in the title until the title's key.
start_kotir
find_window "a plain start"
name=$(xdotool getwindowname "$window")
[[ "$name" == "$title · an unfinished game of "*": kotir --continue plays it on" ]] ||
  fail "the title does not tell of the unfinished game: $name"
grep -q "^kotir: an unfinished game of .*: kotir --continue plays it on$" "$work/stderr.txt" ||
  fail "the terminal was not told of the unfinished game"
xdotool key Return
wait_trading_loop
title_plain() { [ "$(xdotool getwindowname "$window")" = "$title" ]; }
wait_until 10 "the title kept its note after the title's key" title_plain
xdotool key ctrl+c
wait_exit "the plain start"

# The newest game is played in another window; the one before it is damaged.
# -o: the lock is the holder's own, not its command's, and ends with it.
flock -o "$saves/game-20270101-120000.rec" sleep 30 &
holder=$!
sed -i '0,/F2 ~/s//F3 ~/' "$saves/game-20270101-110000.rec"
damaged=$(cat "$saves/game-20270101-110000.rec")
start_kotir --continue
find_window_titled "$title · your game" "$kotir_pid" ||
  fail "no game was played on: $(cat "$work/stderr.txt")"
grep -q "^kotir: refused: .*game-20270101-110000.rec: line [0-9]*: .*; it is set aside as game-20270101-110000.rec.damaged$" \
  "$work/stderr.txt" || fail "the damaged game was not refused and set aside: $(cat "$work/stderr.txt")"
grep -q "game-20270101-100000.rec: replaying its 3 keys" "$work/stderr.txt" ||
  fail "the older good game was not the one played on: $(cat "$work/stderr.txt")"
[ "$(cat "$saves/game-20270101-110000.rec.damaged")" = "$damaged" ] ||
  fail "the damaged game set aside is not as it was"
[ -e "$saves/game-20270101-120000.rec" ] || fail "the game in another window was touched"
xdotool key ctrl+c
wait_exit "the continued game"
pkill -P "$holder" sleep
wait "$holder" 2>/dev/null

# --continue plays the game the other window let go of; then none is left (Ctrl+C ended the
# oldest one as Ctrl-Break does, at its end line).
start_kotir --continue
find_window_titled "$title · your game" "$kotir_pid" || fail "the game let go was not played on"
grep -q "game-20270101-120000.rec: replaying its 3 keys" "$work/stderr.txt" ||
  fail "not the newest game: $(cat "$work/stderr.txt")"
xdotool key F10 Return
wait_exit "the newest game"
(cd "$work" && env -u DISPLAY "$kotir" --continue </dev/null >/dev/null 2>"$work/none.txt")
[ $? -eq 2 ] || fail "--continue with no game left did not refuse"

# --resume: with none to play on, a new game, recorded anew.
before=$(find "$saves" -name 'game-*.rec' | wc -l)
start_kotir --resume
find_window "--resume with nothing to play on"
[ "$(xdotool getwindowname "$window")" = "$title" ] || fail "--resume did not start a new game"
xdotool key Return
wait_trading_loop
[ "$(find "$saves" -name 'game-*.rec' | wc -l)" -eq $((before + 1)) ] ||
  fail "the new game is not recorded"
xdotool key ctrl+c
wait_exit "--resume's new game"
[ "$(cat "$saves/game-20270101-110000.rec.damaged")" = "$damaged" ] ||
  fail "the damaged game set aside was lost"
[ "$good" != "$damaged" ] || fail "the damage was never made"
echo "PASS: the unfinished game told of, one in another window passed over, a damaged one set" \
  "aside, --resume playing on or starting anew"
