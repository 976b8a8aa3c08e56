#!/usr/bin/env bash
# The window program end to end.
#   (default)     under Xvfb, driven by xdotool, from the title to the results: a window of a
#                 whole scale with its title right in every title property and a minimum
#                 size, keys arriving as the BIOS gives them, exit code 0;
#   --break       Ctrl-C at the trading screen, and SIGTERM at the title, end it with code 255;
#   --bounds      a window stretched to 16000 x 16000 shrinks back within the screen and never
#                 takes the memory such a window surface would;
#   --fullscreen  under a window manager (openbox), Alt+Enter fills the screen and gives the
#                 window back, drawn anew each time;
#   --sound       the tones as the sound device receives them (SDL's disk driver): the title's
#                 falling tone, the refusal (while the program is kept from running) and the
#                 clicks last exactly their time, and the title is on screen as its tone starts;
#   --no-display  without any display it reports the graphics error and ends with code 1.
# Usage: sdl_window_test.sh KOTIR KOTIR.PCX [--break | --bounds | --fullscreen | --sound |
#                                            --no-display]
set -uo pipefail

kotir=$1
picture=$2
mode=${3:-window}

# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
[ "$mode" != "--no-display" ] && skip_without Xvfb xdotool xprop
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
# F11 switches fullscreen, which the program keeps in its settings, and a finished game goes
# into the results log: never the user's own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

if [ "$mode" = "--no-display" ]; then
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    SDL_AUDIODRIVER=dummy "$kotir" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt")
  status=$?
  [ "$status" -eq 1 ] || fail "exit code $status, not 1"
  grep -qx "Graphics error: Graphics hardware not detected" "$work/stdout.txt" ||
    fail "no graphics error line"
  echo "PASS: no display, graphics error, exit code 1"
  exit 0
fi

start_xvfb 1280x1024x24
audio=dummy
set_audio() {
  audio=$1
  kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER="$audio" SDL_DISKAUDIOFILE="$work/audio.raw")
}
set_audio dummy

geometry_of() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
presents() { log_lines present; }
# Until something is presented after the first BEFORE presents.
wait_present_after() {  # BEFORE WHAT
  wait_log_lines present $(($1 + 1)) "$2: nothing presented after $1 presents"
}
# Until the window has the size EXPECTED; the size it has then in `geometry`.
geometry_is() { geometry=$(geometry_of); [ "$geometry" = "$1" ]; }
within_screen() {
  geometry=$(geometry_of)
  [ "${geometry%x*}" -le 1280 ] && [ "${geometry#*x}" -le 1024 ]
}
# F10 ends the game from the trading screen, and any key then ends the program with 0.
quit_from_trading() {
  xdotool key F10 Return
  wait_exit "after F10 and Enter"
  [ "$status" -eq 0 ] || fail "exit code $status, not 0"
}

if [ "$mode" = "--break" ]; then
  start_kotir
  find_window
  xdotool key Return
  wait_trading_loop
  xdotool key ctrl+c
  wait_exit "Ctrl-C at the trading screen"
  [ "$status" -eq 255 ] || fail "Ctrl-C at the trading screen: exit code $status, not 255"

  start_kotir
  find_window
  kill -TERM "$kotir_pid"
  wait_exit "SIGTERM at the title"
  [ "$status" -eq 255 ] || fail "SIGTERM at the title: exit code $status, not 255"
  echo "PASS: Ctrl-C and SIGTERM end the program with code 255"
  exit 0
fi

if [ "$mode" = "--late-wm" ]; then
  # A window manager that answers the window's first map request only at its next event: the
  # window must show all the same, and the program stay in hand meanwhile.
  [ -x "${4:-}" ] || fail "no late window manager at '${4:-}'"
  "$4" >"$work/wm.txt" 2>&1 &
  wm_pid=$!
  wm_ready() { grep -qx ready "$work/wm.txt" || process_ended "$wm_pid"; }
  wait_until 30 "the late window manager never started" wm_ready
  grep -qx ready "$work/wm.txt" || fail "the late window manager ended at its start"
  start_kotir
  find_window "under a window manager that answers late"
  xdotool key Return
  wait_trading_loop
  quit_from_trading
  echo "PASS: under a window manager that answers the first map request late, the window" \
    "shows and the game runs"
  exit 0
fi

if [ "$mode" = "--bounds" ]; then
  start_kotir
  find_window
  xdotool key Return
  wait_trading_loop
  before=$(presents)
  xdotool windowsize "$window" 16000 16000
  geometry=""
  poll_until 10 within_screen ||
    fail "stretched to 16000x16000, the window stayed $geometry"
  wait_present_after "$before" "after the stretch"
  hwm_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$kotir_pid/status")
  # A 16000 x 16000 window surface alone is 1000 MB.
  [ "$hwm_kb" -lt 200000 ] || fail "VmHWM $hwm_kb kB after the stretch"
  quit_from_trading
  echo "PASS: stretched to 16000x16000, back to $geometry, VmHWM $((hwm_kb / 1024)) MB"
  exit 0
fi

if [ "$mode" = "--fullscreen" ]; then
  start_openbox
  # Each scale mode: the largest whole scale, as large as fits (a maximised window), and a
  # scale of 3, more than the screen holds.
  passed=""
  for scale in auto fit 3; do
    start_kotir --scale "$scale"
    find_window "--scale $scale"
    xdotool key Return
    wait_trading_loop
    windowed=$(geometry_of)
    geometry=$windowed
    [ "${windowed%x*}" -le 1280 ] && [ "${windowed#*x}" -le 1024 ] ||
      fail "--scale $scale: a window of $windowed on a 1280x1024 screen"
    for switch in F11 alt+Return alt+Return F11; do
      expected=1280x1024
      [ "$geometry" = 1280x1024 ] && expected=$windowed
      before=$(presents)
      xdotool key "$switch"
      poll_until 10 geometry_is "$expected" ||
        fail "--scale $scale: $switch gave $geometry, not $expected"
      wait_present_after "$before" "--scale $scale: $switch"
    done
    quit_from_trading
    passed+=" $scale:$windowed"
  done
  echo "PASS: F11 and Alt+Enter between the window and the full 1280x1024 screen, drawn each" \
    "time, at scales$passed"
  exit 0
fi

if [ "$mode" = "--sound" ]; then
  skip_without od
  set_audio disk
  start_kotir
  find_window
  # The disk driver writes a buffer of some 20 ms at a time while the audio thread runs: a
  # file that grew by nothing over two looks 50 ms apart is held, which the device does after
  # a second of silence.
  audio_size=-1
  audio_unchanged=0
  audio_bytes() { stat -c %s "$work/audio.raw" 2>/dev/null || echo 0; }
  audio_held() {
    local size
    size=$(audio_bytes)
    if [ "$size" -gt 0 ] && [ "$size" = "$audio_size" ]; then
      audio_unchanged=$((audio_unchanged + 1))
    else
      audio_unchanged=0
    fi
    audio_size=$size
    [ "$audio_unchanged" -ge 2 ]
  }
  audio_grown_to() { [ "$(audio_bytes)" -ge "$1" ]; }
  # A key's click is over, as the program sees it, once its answer is drawn; it is heard out
  # once the device has played on past the program's longest lead on it (8 buffers of 512
  # frames) and another buffer, some 100 ms of 2-byte frames at 48 kHz. Only then does the
  # next key come, so that its click is a tone of its own, not one typed ahead.
  wait_click_heard() {  # ANSWERS_BEFORE
    wait_log_lines answer $(($1 + 1)) "the key was never answered"
    wait_until 30 "the audio stopped after the click" audio_grown_to $(($(audio_bytes) + 9600))
  }
  # The program kept from running, as on a busy machine: its main thread, in the scheduler's
  # idle class, shares one core with three processes that never wait, while the sound
  # device's threads run on the others. Only where the thread can be given its class back
  # (an unprivileged user cannot leave the idle class), and with a core to spare.
  hogs=()
  starved=""
  starve_program() {
    sh -c 'chrt -i -p 0 $$ && chrt -o -p 0 $$' >/dev/null 2>&1 || return 0
    cpus=$(taskset -p -c "$kotir_pid" | sed 's/.*: //')
    # The cores allowed, one by one: the first for the program's main thread, the rest for
    # the sound.
    local list=() part task
    for part in ${cpus//,/ }; do
      if [[ $part == *-* ]]; then
        mapfile -t -O "${#list[@]}" list < <(seq "${part%-*}" "${part#*-}")
      else
        list+=("$part")
      fi
    done
    [ "${#list[@]}" -ge 2 ] || return 0
    local rest="${list[*]:1}"
    for task in /proc/"$kotir_pid"/task/*; do
      [ "${task##*/}" = "$kotir_pid" ] || taskset -p -c "${rest// /,}" "${task##*/}" >/dev/null
    done
    taskset -p -c "${list[0]}" "$kotir_pid" >/dev/null && chrt -i -p 0 "$kotir_pid" ||
      fail "the program's main thread could not be put aside"
    for _ in 1 2 3; do
      timeout 20 taskset -c "${list[0]}" sh -c 'while :; do :; done' &
      hogs+=($!)
    done
    starved=" (the refusal's while the program was kept from running)"
  }
  feed_program() {
    [ "${#hogs[@]}" -gt 0 ] || return 0
    kill "${hogs[@]}" 2>/dev/null
    wait "${hogs[@]}" 2>/dev/null
    hogs=()
    chrt -o -p 0 "$kotir_pid"
    local task
    for task in /proc/"$kotir_pid"/task/*; do taskset -p -c "$cpus" "${task##*/}" >/dev/null; done
  }
  wait_until 30 "the audio thread was never held after the title's tone" audio_held
  xdotool key Return
  wait_trading_loop
  # A refused letter while the program is kept from running; a cursor key's click after the
  # audio thread was held for silence, and another one straight after, with the device still
  # playing.
  starve_program
  refused_from=$(audio_bytes)
  xdotool key a
  # The held device goes on only with the refusal; it is held again a second after it.
  wait_until 30 "the refusal was never heard" audio_grown_to $((refused_from + 200 * 96))
  audio_unchanged=0
  wait_until 30 "the audio thread was never held in the silence after the refusal" audio_held
  feed_program
  answers=$(log_lines answer)
  xdotool key Right
  wait_click_heard "$answers"
  answers=$(log_lines answer)
  xdotool key Left
  wait_click_heard "$answers"
  quit_from_trading
  # The title is on the screen when its tone starts, however late the sound device opened.
  read -r _ _ _ shown drawn < <(grep -m1 '^tone ' "$bench_log") ||
    fail "no tone in the benchmark log"
  [ "$drawn" -gt 0 ] && [ "$shown" = "$drawn" ] ||
    fail "the title's tone started with picture $shown on the screen, not $drawn"
  # Tones as runs of sound between at least 2 ms of silence: where they start, their frames
  # from the first to the last sound (the fade after the stop adds 24 frames), and their
  # frequency.
  runs=$(od -An -v -td2 -w2 "$work/audio.raw" | awk '
    { v = $1 + 0; n = NR - 1
      if (v != 0) {
        if (!on) { on = 1; start = n; cross = 0 } else if ((v > 0) != (prev > 0)) cross++
        last = n; prev = v
      } else if (on && n - last > 96) {
        printf "%d:%d:%d ", start, last - start + 1, cross * 48000 / 2 / (last - start + 1); on = 0
      }
    }')
  read -r -a run <<<"$runs"
  [ "${#run[@]}" -ge 1 ] || fail "no sound at all"
  # A program kept from running may leave gaps in a sweep of 200 tones of 1 ms, but no more
  # sound than it asked for: the title's runs up to the second of silence that held the
  # device are one tone, and the results' runs after the clicks another, each lasting 200 ms
  # without its runs' fades. The refusal and the clicks are one run each.
  sounds=(0 0 0 0 0)
  pieces=(0 0 0 0 0)
  hzs=("" "" "" "" "")
  tone=0
  end=0
  for r in "${run[@]}"; do
    IFS=: read -r start frames hz <<<"$r"
    if [ "$tone" -eq 0 ] && [ "${pieces[0]}" -gt 0 ] && [ $((start - end)) -ge 24000 ]; then
      tone=1
    elif [ "$tone" -ge 1 ] && [ "$tone" -le 3 ] && [ "${pieces[$tone]}" -gt 0 ]; then
      tone=$((tone + 1))
    fi
    sounds[tone]=$((sounds[tone] + frames - 24))
    pieces[tone]=$((pieces[tone] + 1))
    hzs[tone]=$hz
    end=$((start + frames))
  done
  tones=()
  for i in 0 1 2 3 4; do tones+=("$((sounds[i] + 24)):${hzs[i]}/${pieces[i]}"); done
  near() { [ $(($1 - $2)) -le $3 ] && [ $(($2 - $1)) -le $3 ]; }
  for i in 0 1 2 3 4; do
    case $i in
      0 | 4) want=$((200 * 48)) want_hz="" ;;     # 200 steps of 1 ms, falling and rising
      1) want=$((200 * 48)) want_hz=100 ;;        # the refusal
      *) want=$((9 * 48)) want_hz=1200 ;;         # the clicks
    esac
    [ "${pieces[$i]}" -ge 1 ] && { [ "${pieces[$i]}" -eq 1 ] || [ -z "$want_hz" ]; } ||
      fail "tone $i in ${pieces[$i]} runs (frames+fade:Hz/runs ${tones[*]}; runs $runs)"
    near "${sounds[$i]}" "$want" $((2 * pieces[i])) ||
      fail "tone $i sounded ${sounds[$i]} frames, not $want (${tones[*]}; runs $runs)"
    [ -z "$want_hz" ] || near "${hzs[$i]}" "$want_hz" $((want_hz / 10)) ||
      fail "tone $i at ${hzs[$i]} Hz, not $want_hz (${tones[*]}; runs $runs)"
  done
  echo "PASS: tones (frames+fade:Hz/runs) ${tones[*]}$starved"
  exit 0
fi

start_kotir
find_window
# Every title property, WM_NAME included, reads the title in a UTF-8 locale.
names=$(LC_ALL=C.UTF-8 xprop -id "$window" WM_NAME WM_ICON_NAME _NET_WM_NAME _NET_WM_ICON_NAME)
for property in WM_NAME WM_ICON_NAME _NET_WM_NAME _NET_WM_ICON_NAME; do
  grep -qx "$property([A-Z0-9_]*) = \"$title\"" <<<"$names" ||
    fail "title properties: $names"
done
xprop -id "$window" WM_NORMAL_HINTS | grep -q 'minimum size: 640 by 480' ||
  fail "no minimum size of 640x480: $(xprop -id "$window" WM_NORMAL_HINTS)"
geometry=$(geometry_of)
width=${geometry%x*}
height=${geometry#*x}
if [ $((width % 640)) -ne 0 ] || [ $((height % 480)) -ne 0 ] ||
  [ $((width / 640)) -ne $((height / 480)) ] || [ "$width" -eq 0 ]; then
  fail "window $geometry is no whole multiple of 640x480"
fi

xdotool key Return  # past the title picture
wait_trading_loop
# A refused letter, Alt with a letter (which SDL also sends as text), a key the BIOS never
# gives, a cursor key; then F10 and a key for the results screen, all typed ahead.
xdotool key a alt+x F11 Right F10 Return
wait_exit "after the keys"
[ "$status" -eq 0 ] || fail "exit code $status, not 0"

keys=$(awk '$1 == "key" { printf "%s,%s ", $3, $4 }' "$bench_log")
expected="13,28 97,30 0,45 0,77 0,68 13,28 "
[ "$keys" = "$expected" ] || fail "keys arrived as '$keys', not '$expected'"
grep -q '^present ' "$bench_log" || fail "nothing was ever presented"
echo "PASS: window $geometry, keys $keys, exit code 0"
