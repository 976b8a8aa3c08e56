#!/usr/bin/env bash
# The window opens large on the common screens, under Xvfb with and without a window manager
# (openbox, given a 40-pixel panel's margin at the bottom, so that its work area,
# _NET_WORKAREA, is smaller than the screen): by default the picture fills at least three
# quarters of the work area's height, whole multiples where they do so and the sharp fit
# elsewhere, the whole frame within the work area; fullscreen and a resized window fill the
# same way; --scale N is exact, and a scale that does not fit is cut down with one line.
# What the window shows is read back from the X server.
# Usage: sdl_window_size_test.sh KOTIR KOTIR.PCX WINDOW_PIXELS
set -uo pipefail

kotir=$(realpath "$1")
picture=$2
window_pixels=$3
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
skip_without Xvfb xdotool xprop xwininfo openbox
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy)
# A 40-pixel panel's margin at the bottom of openbox's screen.
sed 's|<bottom>0</bottom>|<bottom>40</bottom>|' /etc/xdg/openbox/rc.xml >"$work/rc.xml"
grep -q '<bottom>40</bottom>' "$work/rc.xml" || fail "no bottom margin to set in openbox's rc.xml"
case_name=""

# SCREEN wm|none [OPTION...]: a display, perhaps a window manager, and the game at its trading
# screen; sets window, area (the work area: x y w h) and frame (left right top bottom).
start_case() {
  local screen=$1 manager=$2
  shift 2
  stop_kotir
  stop_display
  start_xvfb "${screen}x24"
  area="0 0 ${screen%x*} ${screen#*x}"
  if [ "$manager" = wm ]; then
    start_openbox --config-file "$work/rc.xml"
    workarea_set() {
      area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' | tr -d ',' |
        cut -d' ' -f1-4)
      [ -n "$area" ]
    }
    wait_until 10 "$case_name: openbox set no work area" workarea_set
  fi
  # Fullscreen, once switched, is kept in the settings: each case starts from none.
  rm -rf "$XDG_CONFIG_HOME"
  start_kotir "$@"
  find_window "$case_name"
  xdotool key Return
  wait_trading_loop
  frame="0 0 0 0"
  if [ "$manager" = wm ]; then
    frame=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
    [ -n "$frame" ] || fail "$case_name: openbox gave the window no frame"
  fi
}

size_of() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
# Until the window is WIDTHxHEIGHT and the picture drawn in it covers what EXTENT says
# ("W H" of the picture, centred), after a change of size.
wait_for_picture() {  # WIDTHxHEIGHT "W H" WHAT
  local got="" extent=""
  shows_picture() {
    got=$(size_of)
    extent=$("$window_pixels" extent "$window" | cut -d' ' -f3-4)
    [ "$got" = "$1" ] && [ "$extent" = "$2" ]
  }
  poll_until 10 shows_picture "$1" "$2" ||
    fail "$case_name: $3: a window of $got showing a picture of ${extent/ /x}," \
      "not $1 with ${2/ /x} (not within 10 s)"
}

# The picture as the default opens it: at least three quarters of the work area's height,
# whole or 4:3, the frame within the work area.
check_opening() {  # whole|fit
  local size width height ax ay aw ah fl fr ft fb x y
  read -r ax ay aw ah <<<"$area"
  read -r fl fr ft fb <<<"$frame"
  size=""
  # The window manager may place and size the window after it shows.
  opened_large() {
    size=$(size_of)
    width=${size%x*} height=${size#*x}
    [ $((4 * height)) -ge $((3 * ah)) ]
  }
  poll_until 10 opened_large ||
    fail "$case_name: a window of $size in a work area of $aw x $ah (not within 10 s)"
  if [ "$1" = whole ]; then
    [ $((width % 640)) -eq 0 ] && [ $((width / 640 * 480)) -eq "$height" ] ||
      fail "$case_name: a window of $size, not a whole multiple of 640 x 480"
  else
    [ $((width % 640)) -ne 0 ] && [ $(((height * 640 + 240) / 480)) -eq "$width" ] ||
      fail "$case_name: a window of $size, not the sharp fit"
  fi
  wait_for_picture "$size" "$width $height" "the opening picture"
  x=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
  [ $((x - fl)) -ge "$ax" ] && [ $((y - ft)) -ge "$ay" ] &&
    [ $((x + width + fr)) -le $((ax + aw)) ] && [ $((y + height + fb)) -le $((ay + ah)) ] ||
    fail "$case_name: the frame around $size at $x,$y leaves the work area $area"
  passed+=" $case_name:$size"
}

# Each case's settings are new, so each is a first run with its one line on English.
other_errors() {
  grep -vxF "kotir: the game is in Russian, as the original; kotir --lang en plays it in English" \
    "$work/stderr.txt"
}

passed=""
for screen in 1366x768 1920x1080; do
  for manager in none wm; do
    case_name="$screen ${manager/none/bare}"
    case_name=${case_name/wm/openbox}
    start_case "$screen" "$manager"
    if [ "$screen" = 1366x768 ]; then check_opening fit; else check_opening whole; fi
    [ -n "$(other_errors)" ] && fail "$case_name: standard error: $(cat "$work/stderr.txt")"

    if [ "$manager" = wm ]; then
      # Fullscreen fills the same way: 1 x would be 480 of 768 lines, 2 x is 960 of 1080.
      case_name="$screen fullscreen"
      xdotool key F11
      if [ "$screen" = 1366x768 ]; then want="1024 768"; else want="1280 960"; fi
      wait_for_picture "$screen" "$want" "fullscreen"
      passed+=" $case_name:${want/ /x}"
    else
      # So does a window resized by the player: 1 x would be 480 of 700 or 800 lines.
      if [ "$screen" = 1366x768 ]; then
        resized=(1000 700) want="933 700"
      else
        resized=(1100 800) want="1067 800"
      fi
      case_name="$screen resized to ${resized[0]}x${resized[1]}"
      xdotool windowsize "$window" "${resized[@]}"
      wait_for_picture "${resized[0]}x${resized[1]}" "$want" "resized"
      passed+=" $case_name:${want/ /x}"
    fi
  done
done

# --scale N is exact, and a scale the work area does not hold says so in one line.
case_name="--scale 1 on 1920x1080"
start_case 1920x1080 wm --scale 1
wait_for_picture 640x480 "640 480" "--scale 1"
[ -n "$(other_errors)" ] && fail "$case_name: standard error: $(cat "$work/stderr.txt")"
case_name="--scale 2 on 1366x768"
start_case 1366x768 wm --scale 2
wait_for_picture 640x480 "640 480" "--scale 2"
[ "$(other_errors | wc -l)" -eq 1 ] &&
  other_errors | grep -qx 'kotir: a scale of 2 does not fit the desktop.s [0-9]* x [0-9]*; scale 1' ||
  fail "$case_name: not one line on the cut scale: $(cat "$work/stderr.txt")"
echo "PASS:$passed; --scale 1 exact, --scale 2 on 1366x768 cut to 1 with one line"
