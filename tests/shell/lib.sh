# Sourced by the shell tests and the window benchmark: a folder of the test's own, removed at
# the end with every process the test started; failures that show the logs; bounded waits for
# events; a virtual display and a window manager of the test's own; the window program and its
# window.
#
# Sourcing sets `work` (the folder) and `tests_dir`, and traps EXIT. A test then sets `kotir`
# (the program) and, where it wants them, `kotir_env` (VAR=VALUE words for start_kotir) and
# `bench_log` (the program's benchmark log, $work/events.log unless set). Logs are the files
# $work/*.txt: a failure prints each of them, cut at 4000 bytes. Every wait is bounded and
# says what it waited for when it fails.
# shellcheck shell=bash

tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
# The window keeps every game it plays in the state folder: never in the user's own.
export XDG_STATE_HOME="$work/state"
xvfb_pid=""
wm_pid=""
kotir_pid=""
kotir_env=()
bench_log="$work/events.log"
title="КОТИРОВАЛЬЩИК"

# Waits for a process of ours to end, after a signal; SIGKILL when it outlives 10 s.
stop_process() {  # PID [SIGNAL]
  [ -n "$1" ] || return 0
  kill "-${2:-TERM}" "$1" 2>/dev/null || return 0
  poll_until 10 process_ended "$1" || kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null || true
}
stop_kotir() { stop_process "$kotir_pid" "$@"; kotir_pid=""; }
stop_display() {  # the window manager and the virtual display
  stop_process "$wm_pid"
  wm_pid=""
  stop_process "$xvfb_pid"
  xvfb_pid=""
}
lib_cleanup() {
  stop_kotir KILL
  stop_display
  rm -rf "$work"
}
trap lib_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  local f
  for f in "$work"/*.txt; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; head -c 4000 "$f" >&2; echo >&2; }
  done
  exit 1
}

# Skips the test (CTest's code 77) when a tool is missing.
skip_without() {  # TOOL...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

process_ended() { ! kill -0 "$1" 2>/dev/null; }

# Runs COMMAND until it succeeds, looking every 50 ms; 1 when SECONDS of wall time pass first.
poll_until() {  # SECONDS COMMAND...
  local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# As poll_until, but a timeout fails the test, naming what did not come.
wait_until() {  # SECONDS WHAT COMMAND...
  local seconds=$1 what=$2
  shift 2
  poll_until "$seconds" "$@" || fail "$what (not within $seconds s)"
}

# A virtual display of the test's own: Xvfb picks a free number itself (-displayfd) and says
# it only once it listens under that number, whose abstract socket no other server can then
# take; Xlib connects there first. -noreset: a server resets when its last client leaves,
# and a program connecting just then is refused. Sets DISPLAY and xvfb_pid.
start_xvfb() {  # SCREEN [XVFB OPTION...]
  local screen=$1 number
  shift
  : >"$work/display-number"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$work/display-number" \
    >"$work/xvfb.txt" 2>&1 &
  xvfb_pid=$!
  display_known() { grep -q '^[0-9][0-9]*$' "$work/display-number" || process_ended "$xvfb_pid"; }
  wait_until 30 "Xvfb never said its display number" display_known
  number=$(cat "$work/display-number")
  [ -n "$number" ] || fail "Xvfb ended without a display"
  export DISPLAY=":$number"
}

# openbox as the window manager, once it handles events: it names itself on the root window
# before that, and a window mapped in between waits for openbox's next event (openbox 3.6).
# The command given with --startup runs only when openbox is about to take events.
start_openbox() {  # [OPENBOX OPTION...]
  skip_without openbox
  rm -f "$work/openbox-running"
  openbox --sm-disable --startup "touch $work/openbox-running" "$@" >"$work/openbox.txt" 2>&1 &
  wm_pid=$!
  openbox_running() { [ -e "$work/openbox-running" ] || process_ended "$wm_pid"; }
  wait_until 30 "openbox never started" openbox_running
  process_ended "$wm_pid" && fail "openbox ended at its start"
  return 0
}

# The program, started in $kotir_dir ($work unless set) with no input, its output in
# $work/stdout.txt and stderr.txt, its benchmark log in $bench_log (made anew); sets kotir_pid.
start_kotir() {  # [OPTION...]
  rm -f "$bench_log"
  (cd "${kotir_dir:-$work}" && exec env "${kotir_env[@]}" KOTIR_BENCH_LOG="$bench_log" "$kotir" "$@" \
    </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt") &
  kotir_pid=$!
}

# The visible window whose title matches TITLE, a shell pattern (xdotool's own --name match
# reads titles through the locale and misses this one): its id in `window`. 0 when found, 2 as soon as the
# process PID (when given) has ended, 1 when none came within SECONDS.
find_window_titled() {  # TITLE [PID [SECONDS]]
  local want=$1 pid=${2:-} id
  window=""
  window_titled() {
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      # shellcheck disable=SC2053
      [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == $want ]] && window=$id && return 0
    done
    [ -n "$pid" ] && process_ended "$pid" && return 0
    return 1
  }
  poll_until "${3:-30}" window_titled || return 1
  [ -n "$window" ] || return 2
}

# Every named window and its title, for a failure message.
window_names() {
  local id
  for id in $(xdotool search --name . 2>/dev/null); do
    printf '%s "%s" %s; ' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)" \
      "$(xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Map State: //p')"
  done
}

# The program's window, visible and focused, in `window`; fails naming what was missing.
# WHAT, when given, starts the failure message. Its title may carry a note after the name.
find_window() {  # [WHAT]
  local what=${1:+$1: }
  find_window_titled "$title*" "$kotir_pid" || {
    [ $? -eq 2 ] && fail "${what}kotir ended before its window appeared"
    fail "${what}no visible window titled $title within 30 s; windows: $(window_names)"
  }
  timeout 10 xdotool windowfocus --sync "$window" || fail "${what}cannot focus the window"
}

# Until the benchmark log holds at least COUNT lines that start with WORD.
log_lines() {
  local count
  count=$(grep -c "^$1 " "$bench_log" 2>/dev/null)
  echo "${count:-0}"
}
wait_log_lines() {  # WORD COUNT WHAT
  log_holds() { [ "$(log_lines "$1")" -ge "$2" ]; }
  wait_until 30 "$3" log_holds "$1" "$2"
}

# Until the trading screen's key poll loop has run: its first mark of 20000 polls.
wait_trading_loop() {
  wait_log_lines polls 1 "the trading screen's key loop never came"
}

# Until the key loop has marked another 20000 polls: what the program read meanwhile is read.
wait_next_poll_mark() {
  wait_log_lines polls $(($(log_lines polls) + 1)) "the key loop stopped"
}

# Until the program ends: its exit code in `status`.
wait_exit() {  # [WHAT]
  status=""
  wait_until 30 "${1:+$1: }kotir did not end" process_ended "$kotir_pid"
  status=0
  wait "$kotir_pid" || status=$?
  kotir_pid=""
}

# A sanitizer build: full stacks, and the system libraries' own leaks known as such.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:malloc_context_size=40"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$tests_dir/sdl/lsan_system_libs.supp"
