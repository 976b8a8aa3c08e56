#!/usr/bin/env bash
# Measures how soon a game cut off is back in its window, and what recording a game costs:
#   - from the program's start to the continued game shown, `kotir --continue FILE` under Xvfb,
#     for cut recordings of BENCH_DAYS trading days (the last one in progress), median of
#     BENCH_RUNS runs, with the program's CPU time by then; a new game's start to its title
#     beside them. The continued game is shown at the program's first present: a game played
#     on is replayed without a look at the device, which presents only once the replay has
#     handed the game over. The recordings are made by the harness with a player's waits
#     between keys (poll:N, some 200,000 polls a day, about 1.8 s at the window's pace);
#   - the cost of recording, through the harness: a day of BENCH_KEYS keys (each written as the
#     game reads it) and a game of 499 days each closed with F2 (each close also synced to the
#     disk), each with and without --record, median of BENCH_RUNS runs, the recordings in a
#     folder on the disk (BENCH_DISK_DIR, by default a new folder beside the program).
# Usage: bench/continue_bench.sh [KOTIR [KOTIR-REPLAY [KOTIR.PCX]]]
#          (defaults: build/kotir, kotir-replay and Kotir.PCX beside it)
# Environment: BENCH_DAYS ("10 100 499"), BENCH_RUNS (7), BENCH_KEYS (200000), BENCH_DISK_DIR,
# BENCH_SCREEN (Xvfb screen, 1280x1024x24), SDL_AUDIODRIVER (dummy).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kotir=$(realpath "${1:-$root/build/kotir}")
replay=$(realpath "${2:-$(dirname "$kotir")/kotir-replay}")
picture=$(realpath "${3:-$(dirname "$kotir")/Kotir.PCX}")
days_list=${BENCH_DAYS:-10 100 499}
runs=${BENCH_RUNS:-7}
key_count=${BENCH_KEYS:-200000}
screen=${BENCH_SCREEN:-1280x1024x24}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "continue_bench: $tool is missing" >&2; exit 1; }
done

# The tests' helpers: the run's own folder (and state folder), display, and bounded waits.
# shellcheck source=tests/shell/lib.sh
. "$root/tests/shell/lib.sh"
fail() { echo "continue_bench: $*" >&2; exit 1; }
cp "$picture" "$work/Kotir.PCX"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
bench_log="$work/bench.log"
disk_dir=$(mktemp -d "${BENCH_DISK_DIR:-$(dirname "$kotir")}/continue-bench.XXXXXX")
trap 'rm -rf "$disk_dir"; lib_cleanup' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }

# One trading day as a player keys it, with the polls of the waits between the keys: a share
# bought on odd days and sold on even ones, so that no game goes bankrupt.
day_keys() {  # DAY
  if [ $(($1 % 2)) -eq 1 ]; then
    echo "poll:40000 Esc poll:20000 1 poll:30000 Enter"
  else
    echo "poll:40000 Down poll:20000 Esc poll:20000 1 poll:30000 Enter poll:20000 Up"
  fi
}

# A game cut off on day DAYS, its last day's keys typed and the day not closed: as the harness
# writes it, a recording with no end line. Its states' last line must be that day's.
make_cut_game() {  # DAYS FILE
  local day
  {
    echo "--time 10:20:30.40"
    echo "Enter"
    for day in $(seq $(($1 - 1))); do echo "$(day_keys "$day") poll:60000 F2"; done
    day_keys "$1"
  } >"$work/cut-$1.txt"
  local status=0
  (cd "$work" && "$replay" --script "cut-$1.txt" --record "$2" --log "cut-$1.jsonl" \
    >/dev/null 2>&1) || status=$?
  [ "$status" -eq 3 ] || fail "kotir-replay made no cut game of $1 days (exit code $status)"
  grep -q "\"Day\":$1," <(tail -n 1 "$work/cut-$1.jsonl") || fail "the cut game is not on day $1"
}

# The start is stamped by the shell that then becomes the program, so the time counts the
# program's loading too. Sets shown_ms (to the first present) and cpu_ms (the program's CPU
# time by then).
timed_start() {  # ARGS...
  rm -f "$bench_log" "$work/start_us"
  (cd "$work" && echo "${EPOCHREALTIME/./}" >"$work/start_us" &&
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} KOTIR_BENCH_LOG="$bench_log" \
      exec "$kotir" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt") &
  kotir_pid=$!
  first_present() { grep -q '^present ' "$bench_log" 2>/dev/null; }
  # Looked for often: the program's CPU is read once it has shown the game, and then waits.
  local deadline=$((${EPOCHREALTIME/./} + 30000000))
  until first_present; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || fail "nothing presented within 30 s"
    process_ended "$kotir_pid" && fail "kotir ended: $(cat "$work/stderr.txt")"
    sleep 0.002
  done
  local cpu
  cpu=$(cpu_ns "$kotir_pid")
  shown_ms=$(awk -v s="$(cat "$work/start_us")" '$1 == "present" {
      printf "%.1f\n", ($2 / 1000 - s) / 1000; exit }' "$bench_log")
  cpu_ms=$(awk -v c="$cpu" 'BEGIN { printf "%.1f\n", c / 1e6 }')
  stop_kotir
}

start_xvfb "$screen"
echo "continue_bench: $(basename "$kotir") $("$kotir" --version | cut -d' ' -f2), Xvfb $screen," \
  "SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}, $runs runs each"

starts=() cpus=()
for _ in $(seq "$runs"); do
  timed_start --time 10:20:30.40
  starts+=("$shown_ms")
  cpus+=("$cpu_ms")
done
printf '%-30s start to shown: median %6s ms (%s to %s), CPU %s ms\n' "a new game's title" \
  "$(printf '%s\n' "${starts[@]}" | median)" "$(printf '%s\n' "${starts[@]}" | sort -n | head -1)" \
  "$(printf '%s\n' "${starts[@]}" | sort -n | tail -1)" "$(printf '%s\n' "${cpus[@]}" | median)"

for days in $days_list; do
  make_cut_game "$days" "$work/cut-$days.rec"
  # Its lines but the header's and those of polls alone.
  keys=$(($(grep -cv '^poll:[0-9]* ~' "$work/cut-$days.rec") - 2))
  starts=() cpus=()
  for run in $(seq "$runs"); do
    # A fresh copy each time: a game played on goes on its own recording.
    cp "$work/cut-$days.rec" "$work/game-$run.rec"
    timed_start --continue "game-$run.rec"
    grep -q "replaying its $keys keys" "$work/stderr.txt" ||
      fail "the cut game of $days days was not played on: $(cat "$work/stderr.txt")"
    starts+=("$shown_ms")
    cpus+=("$cpu_ms")
  done
  printf '%-30s start to shown: median %6s ms (%s to %s), CPU %s ms\n' \
    "$days days ($keys keys, $(($(stat -c %s "$work/cut-$days.rec") / 1024)) KiB)" \
    "$(printf '%s\n' "${starts[@]}" | median)" \
    "$(printf '%s\n' "${starts[@]}" | sort -n | head -1)" \
    "$(printf '%s\n' "${starts[@]}" | sort -n | tail -1)" "$(printf '%s\n' "${cpus[@]}" | median)"
done
stop_display

# The cost of recording: the same scripted game with and without --record, by turns.
harness_us() {  # OUTPUT-FILE-OR-EMPTY KEYS
  local begin end status=0
  begin=${EPOCHREALTIME/./}
  if [ -n "$1" ]; then
    (cd "$work" && "$replay" --time 10:20:30.40 --keys "$2" --record "$1" >/dev/null 2>&1) ||
      status=$?
  else
    (cd "$work" && "$replay" --time 10:20:30.40 --keys "$2" >/dev/null 2>&1) || status=$?
  fi
  end=${EPOCHREALTIME/./}
  [ "$status" -eq 0 ] || fail "kotir-replay --keys '${2:0:40}…': exit code $status"
  echo $((end - begin))
}
# Prints the cost per UNIT of recording KEYS, in µs, and the recording's bytes per UNIT.
recording_cost() {  # UNITS KEYS
  local plain=() recorded=() run bytes
  for run in $(seq "$runs"); do
    plain+=("$(harness_us "" "$2")")
    rm -f "$disk_dir/cost.rec"
    recorded+=("$(harness_us "$disk_dir/cost.rec" "$2")")
  done
  bytes=$(stat -c %s "$disk_dir/cost.rec")
  awk -v p="$(printf '%s\n' "${plain[@]}" | median)" \
    -v r="$(printf '%s\n' "${recorded[@]}" | median)" -v n="$1" -v b="$bytes" \
    'BEGIN { printf "%.2f µs (the game %.1f ms, recorded %.1f ms; %.1f bytes)", (r - p) / n,
             p / 1000, r / 1000, b / n }'
}
echo "recording, in $disk_dir ($(stat -f -c %T "$disk_dir")):"
echo "  a key:                    $(recording_cost "$key_count" "Enter Tab*$key_count F10 Enter")"
echo "  a day closed with F2:     $(recording_cost 499 "Enter F2*499 Enter")"
