#!/usr/bin/env bash
# A replay in the window says so in the window's title, with its speed, and once the player
# has taken over with Esc, that the game is theirs. Under Xvfb, with a script to replay that
# waits long at the trading screen, recorded by the harness; every title property carries the
# same text.
# Usage: sdl_replay_title_test.sh KOTIR KOTIR.PCX KOTIR_REPLAY
set -uo pipefail

kotir=$(realpath "$1")
picture=$2
replay=$(realpath "$3")
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
skip_without Xvfb xdotool xprop
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
start_xvfb 1280x1024x24

# Some minutes of polls at the trading screen, at the pace of the recording; kotir --play
# takes recordings only.
"$replay" --time 12:00:00.00 --keys 'Enter poll:20000000 F10' --record "$work/game.rec" \
  >"$work/replay.txt" 2>&1
[ -s "$work/game.rec" ] || fail "the harness wrote no recording"
kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy)
start_kotir --play game.rec

# Until the window's title is $1, in every title property.
expect_title() {
  find_window_titled "$1" "$kotir_pid" || {
    [ $? -eq 2 ] && fail "kotir ended before its title was '$1'"
    fail "no window titled '$1' within 30 s; windows: $(window_names)"
  }
  local names property
  names=$(LC_ALL=C.UTF-8 xprop -id "$window" WM_NAME _NET_WM_NAME _NET_WM_ICON_NAME)
  for property in WM_NAME _NET_WM_NAME _NET_WM_ICON_NAME; do
    grep -qxF "$property$(sed -n "s/^$property\(([A-Z0-9_]*)\).*/\1/p" <<<"$names") = \"$1\"" \
      <<<"$names" || fail "title properties for '$1': $names"
  done
}

expect_title "$title · replay at 1× (a key: faster, Esc: your game)"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
xdotool key a
expect_title "$title · replay at 2× (a key: faster, Esc: your game)"
xdotool key Escape
expect_title "$title · your game"
echo "PASS: the title says the replay and its speed (1×, 2×), and 'your game' after Esc"
