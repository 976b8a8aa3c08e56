#!/usr/bin/env bash
# Measures the window program under Xvfb:
#   - from the program's start to the title picture presented (median of BENCH_STARTS runs);
#   - at the trading screen's key poll loop, in a window at each scale of BENCH_SCALES: the CPU
#     of the program and of the X server while the game waits there, the program's wakes (its
#     threads' voluntary context switches), the time of 20000 key polls and between the ticker's
#     frames, the time from a key to the present of the frame it changed, alone and at the end
#     of a burst at key-repeat speed (keys 33 ms apart), resident memory (VmHWM);
#   - the same loop in fullscreen on a large screen (BENCH_BIG_SCREEN), where every changed
#     rectangle is scaled up the most (under openbox: fullscreen needs a window manager).
# Usage: bench/sdl_bench.sh [KOTIR [KOTIR.PCX]]   (defaults: build/kotir, build/Kotir.PCX)
# Environment: BENCH_SECONDS (CPU sample, 10), BENCH_SCREEN (Xvfb screen, 1280x1024x24),
# BENCH_BIG_SCREEN (3840x2160x24; empty skips the fullscreen case), BENCH_SCALES (the window's
# --scale for each windowed case, "1 2"), BENCH_STARTS (10),
# BENCH_KEYS (keys timed, 10), BENCH_BURSTS (bursts timed, 5), BENCH_BURST_KEYS (keys in a
# burst, 40), SDL_AUDIODRIVER (dummy).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kotir=$(realpath "${1:-$root/build/kotir}")
picture=$(realpath "${2:-$(dirname "$kotir")/Kotir.PCX}")
seconds=${BENCH_SECONDS:-10}
screen=${BENCH_SCREEN:-1280x1024x24}
big_screen=${BENCH_BIG_SCREEN-3840x2160x24}
read -r -a scales <<<"${BENCH_SCALES:-1 2}"
start_count=${BENCH_STARTS:-10}
key_count=${BENCH_KEYS:-10}
burst_count=${BENCH_BURSTS:-5}
burst_keys=${BENCH_BURST_KEYS:-40}

tools=(Xvfb xdotool)
[ -n "$big_screen" ] && tools+=(openbox xprop)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "sdl_bench: $tool is missing" >&2; exit 1; }
done

# The tests' helpers: the run's own folder, display and window manager, and bounded waits.
# shellcheck source=tests/shell/lib.sh
. "$root/tests/shell/lib.sh"
fail() { echo "sdl_bench: $*" >&2; exit 1; }
cp "$picture" "$work/Kotir.PCX"
# Switching fullscreen is kept in the program's settings: those of the run, never the user's.
export XDG_CONFIG_HOME="$work/config"
bench_log="$work/bench.log"
log=$bench_log

# The start is stamped by the shell that then becomes the program, so the time counts the
# program's loading too.
start_kotir() {  # [OPTION...]
  rm -f "$log" "$work/start_us"
  (cd "$work" && echo "${EPOCHREALTIME/./}" >"$work/start_us" &&
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} KOTIR_BENCH_LOG="$log" \
      exec "$kotir" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt") &
  kotir_pid=$!
}

now_ns() { date +%s%N; }
marks() { log_lines polls; }
wait_marks() { wait_log_lines polls "$1" "the key poll loop never came"; }  # at least $1 marks
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
memory_kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$kotir_pid/status"; }

# Program start to the first present, which is the title picture's.
measure_starts() {
  local starts=() i first
  for i in $(seq "$start_count"); do
    start_kotir
    wait_log_lines present 1 "the title was never presented"
    first=$(awk '$1 == "present" { print $2; exit }' "$log")
    starts+=("$(awk -v p="$first" -v s="$(cat "$work/start_us")" \
      'BEGIN { printf "%.1f\n", (p / 1000 - s) / 1000 }')")
    stop_kotir
  done
  start_times=$(printf '%s\n' "${starts[@]}" | sort -n)
}

# The trading screen's key poll loop: sets cpu, x_cpu, poll_*, lat_*, arrive_median, burst_*,
# hwm_kb, rss_kb, geometry, drawn_by, wakes and main_wakes. $1 = "fullscreen" toggles
# fullscreen first (Alt+Enter); the options after it go to the program.
measure_loop() {
  local screen_size
  start_kotir "${@:2}"
  find_window
  xdotool key Return  # past the title picture
  wait_marks 3
  screen_size=$(xdotool getdisplaygeometry | tr ' ' x)
  if [ "${1:-}" = fullscreen ]; then
    xdotool key alt+Return
    filled() {
      [ "$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')" = "$screen_size" ]
    }
    poll_until 10 filled || true
  fi
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  if [ "${1:-}" = fullscreen ] && [ "$geometry" != "$screen_size" ]; then
    echo "sdl_bench: fullscreen gave $geometry on a $screen_size screen" >&2
    exit 1
  fi
  wait_marks "$(($(marks) + 1))"

  # CPU use of the whole process over the sample: every thread's run time, in ns (the
  # clock ticks of /proc/PID/stat are too coarse for a fraction of a percent).
  # The X server's, which draws what the program sends, is counted beside it.
  # Its wakes: every time one of its threads slept and woke (a voluntary context switch), and
  # those of its main thread, which runs the game, apart.
  local t0 t1 c0 c1 x0 x1 w0 w1 m0 m1
  cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
  switches() {  # PID [THREAD]
    local files=(/proc/"$1"/task/*/status)
    [ -n "${2:-}" ] && files=(/proc/"$1"/task/"$2"/status)
    awk '$1 == "voluntary_ctxt_switches:" { s += $2 } END { print s }' "${files[@]}"
  }
  t0=$(now_ns)
  c0=$(cpu_ns "$kotir_pid")
  x0=$(cpu_ns "$xvfb_pid")
  w0=$(switches "$kotir_pid")
  m0=$(switches "$kotir_pid" "$kotir_pid")
  sleep "$seconds"
  c1=$(cpu_ns "$kotir_pid")
  x1=$(cpu_ns "$xvfb_pid")
  w1=$(switches "$kotir_pid")
  m1=$(switches "$kotir_pid" "$kotir_pid")
  t1=$(now_ns)
  cpu=$(awk -v c="$((c1 - c0))" -v ns="$((t1 - t0))" 'BEGIN { printf "%.3f", 100 * c / ns }')
  x_cpu=$(awk -v c="$((x1 - x0))" -v ns="$((t1 - t0))" 'BEGIN { printf "%.3f", 100 * c / ns }')
  wakes=$(awk -v w="$((w1 - w0))" -v ns="$((t1 - t0))" 'BEGIN { printf "%.1f", w * 1e9 / ns }')
  main_wakes=$(awk -v w="$((m1 - m0))" -v ns="$((t1 - t0))" 'BEGIN { printf "%.1f", w * 1e9 / ns }')
  # The polls run in bursts, so a 20000th poll is logged when its burst ran: their mean is the
  # pace. The ticker's frames, all that is presented meanwhile, show when the player sees it.
  poll_mean=$(awk -v a="$t0" -v b="$t1" '$1 == "polls" && $2 >= a && $2 <= b {
      if (!first) first = $2
      last = $2; n++
    } END { if (n > 1) printf "%.4f", (last - first) / 1e9 / (n - 1) }' "$log")
  frame_times=$(awk -v a="$t0" -v b="$t1" '$1 == "present" && $2 >= a && $2 <= b {
      if (p) printf "%.4f\n", ($2 - p) / 1e9
      p = $2
    }' "$log" | sort -n)
  frame_median=$(median <<<"$frame_times")
  frame_min=$(head -1 <<<"$frame_times")
  frame_max=$(tail -1 <<<"$frame_times")

  # Each key is sent just after a ticker step, so the next present is the key's own frame.
  local sends=() i before key latencies
  for i in $(seq "$key_count"); do
    before=$(marks)
    wait_marks "$((before + 1))"
    sleep 0.03
    key=Right
    [ $((i % 2)) -eq 0 ] && key=Left
    sends+=("$(now_ns)")
    xdotool key "$key"
    sleep 0.05
  done
  # From the send (xdotool's own start included) and from the key's arrival in the program
  # to the first present after it.
  latencies=$(for sent in "${sends[@]}"; do
    awk -v s="$sent" '$1 == "key" && $2 >= s && !k { k = $2 }
      $1 == "present" && k && $2 >= k { printf "%.1f %.1f\n", ($2 - s) / 1e6, ($2 - k) / 1e6; exit }
    ' "$log"
  done | sort -n)
  lat_median=$(cut -d' ' -f1 <<<"$latencies" | median)
  lat_max=$(tail -1 <<<"$latencies" | cut -d' ' -f1)
  lat_count=$(wc -l <<<"$latencies")
  arrive_median=$(cut -d' ' -f2 <<<"$latencies" | median)

  # Bursts as a held key sends them: from the last key's arrival in the program to the present
  # of the game's answer to it (the last answer drawn). A ticker step after the last key, some
  # 20000 polls on, says the game is back at its loop with the answer long drawn.
  local burst burst_latencies=() arrived last
  for _ in $(seq "$burst_count"); do
    burst=()
    for _ in $(seq "$burst_keys"); do burst+=(Right); done
    wait_marks "$(($(marks) + 1))"
    arrived=$(grep -c '^key ' "$log")
    xdotool key --delay 33 "${burst[@]}"
    last=""
    for _ in $(seq 100); do
      last=$(awk -v n="$((arrived + burst_keys))" '
        $1 == "key" && ++k == n { t = $2 }
        t && $1 == "answer" { a = $3 }
        t && $1 == "polls" && $2 > t && a { quiet = 1 }
        END { if (quiet) print t, a }' "$log")
      [ -n "$last" ] && break
      sleep 0.05
    done
    [ -n "$last" ] || { echo "sdl_bench: a burst's last key was never answered" >&2; exit 1; }
    burst_latencies+=("$(awk -v t="${last% *}" -v a="${last#* }" '
      $1 == "present" && $2 >= t && $3 >= a { printf "%.1f\n", ($2 - t) / 1e6; exit }' "$log")")
  done
  burst_median=$(printf '%s\n' "${burst_latencies[@]}" | median)
  burst_max=$(printf '%s\n' "${burst_latencies[@]}" | sort -n | tail -1)
  hwm_kb=$(memory_kb VmHWM)
  rss_kb=$(memory_kb VmRSS)
  drawn_by=$(sed -n 's/^# //p' "$log" | head -1)

  xdotool key F10 Return
  wait_exit "after F10 and Enter"
}

report_loop() {
  echo "window:               $geometry on a $1 screen, drawn by $drawn_by"
  echo "CPU waiting at the trading screen: program $cpu %, X server $x_cpu % of one core over" \
    "${seconds} s"
  echo "wakes waiting there:  $wakes a second (the main thread $main_wakes)"
  echo "20000 key polls:      $poll_mean s on average"
  echo "ticker frames:        every $frame_median s (min $frame_min, max $frame_max)"
  echo "key to its frame:     median $lat_median ms, max $lat_max ms over $lat_count keys" \
    "(from its arrival in the program: median $arrive_median ms)"
  echo "burst to its frame:   median $burst_median ms, max $burst_max ms over $burst_count" \
    "bursts of $burst_keys keys 33 ms apart (from the last key's arrival in the program)"
  echo "resident memory:      VmHWM $((hwm_kb / 1024)) MiB ($hwm_kb kB), VmRSS $((rss_kb / 1024)) MiB"
  echo "exit code:            $status"
}

# start_xvfb's servers never reset (-noreset), as a desktop's, which always has clients:
# otherwise each start would wait for the server to compile its keymap again.
start_xvfb "$screen"
measure_starts
echo "start to the title:   median $(median <<<"$start_times") ms over $start_count runs" \
  "(min $(head -1 <<<"$start_times"), max $(tail -1 <<<"$start_times"))"
for scale in "${scales[@]}"; do
  measure_loop window --scale "$scale"
  echo "-- scale $scale:"
  report_loop "$screen"
done
stop_display

if [ -n "$big_screen" ]; then
  start_xvfb "$big_screen"
  start_openbox
  measure_loop fullscreen
  stop_display
  echo "-- fullscreen:"
  report_loop "$big_screen"
fi
