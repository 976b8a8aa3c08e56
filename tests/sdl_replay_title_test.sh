#!/usr/bin/env bash
# A replay in the window says so in the window's title, with its speed, and once the player
# has taken over with Esc, that the game is theirs. Under Xvfb, with a script to replay that
# waits long at the trading screen; every title property carries the same text.
# Usage: sdl_replay_title_test.sh KOTIR KOTIR.PCX
set -uo pipefail

kotir=$(realpath "$1")
picture=$2
name="КОТИРОВАЛЬЩИК"
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool xprop; do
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
  for f in stderr xvfb; do
    [ -s "$work/$f.txt" ] && { echo "--- $f:" >&2; cat "$work/$f.txt" >&2; }
  done
  exit 1
}
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:malloc_context_size=40"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/sdl/lsan_system_libs.supp"
. "$here/xvfb.sh"
start_xvfb 1280x1024x24 "$work/xvfb.txt" || fail "Xvfb did not start"

# Some minutes of polls at the trading screen, at the pace of the recording.
printf '%s\n' '# waits at the trading screen' '--time 12:00:00.00' 'Enter poll:20000000 F10' \
  >"$work/game.txt"
(cd "$work" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$kotir" --play game.txt \
  </dev/null >/dev/null 2>"$work/stderr.txt") &
kotir_pid=$!

# Until the window's title is $1, in every title property.
expect_title() {
  find_window_titled "$1" "$kotir_pid" || {
    [ $? -eq 2 ] && fail "kotir ended before its title was '$1'"
    fail "no window titled '$1'"
  }
  local names
  names=$(LC_ALL=C.UTF-8 xprop -id "$window" WM_NAME _NET_WM_NAME _NET_WM_ICON_NAME)
  for property in WM_NAME _NET_WM_NAME _NET_WM_ICON_NAME; do
    grep -qxF "$property$(sed -n "s/^$property\(([A-Z0-9_]*)\).*/\1/p" <<<"$names") = \"$1\"" \
      <<<"$names" || fail "title properties for '$1': $names"
  done
}

expect_title "$name · replay at 1× (a key: faster, Esc: your game)"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
xdotool key a
expect_title "$name · replay at 2× (a key: faster, Esc: your game)"
xdotool key Escape
expect_title "$name · your game"
echo "PASS: the title says the replay and its speed (1×, 2×), and 'your game' after Esc"
