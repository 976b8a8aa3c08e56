#!/usr/bin/env bash
# Counts, under callgrind, the instructions a whole headless game of 499 trading days costs,
# with shares bought and sold every day, and reports them per trading day with the top routines:
# as the harness plays it without pictures, and drawn, as it is with --shots.
# Usage: bench/instructions_bench.sh [KOTIR_REPLAY [KOTIR.PCX]]
#   (default: builds build-bench/ as RelWithDebInfo, without the tests and the window)
# Environment: BENCH_TOP (routines listed, 12).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
top=${BENCH_TOP:-12}

for tool in valgrind callgrind_annotate; do
  command -v "$tool" >/dev/null || { echo "instructions_bench: $tool is missing" >&2; exit 1; }
done

if [ $# -ge 1 ]; then
  replay=$(realpath "$1")
else
  build="$root/build-bench"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOTIR_TESTS=OFF \
    -DKOTIR_SDL=OFF >/dev/null
  cmake --build "$build" -j8 --target kotir-replay title_picture >/dev/null
  replay="$build/kotir-replay"
fi
picture=$(realpath "${2:-$(dirname "$replay")/Kotir.PCX}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$picture" "$work/Kotir.PCX"

# The two games of 499 days.
# shellcheck source=bench/games.sh
. "$root/bench/games.sh"
short_keys="Space F10 Space"  # one day, then the results: the start-up and the ending alone
time_of_day="10:20:30.40"

days_played() {  # the days of the game whose keys are $1, from its state log
  (cd "$work" && "$replay" --time "$time_of_day" --keys "$1" --log "$work/days.jsonl" \
    </dev/null >/dev/null) || { echo "instructions_bench: the game did not end" >&2; exit 1; }
  grep -o '"DaysPlayed":[0-9]*' "$work/days.jsonl" | tail -n 1 | cut -d: -f2
}

instructions() {  # callgrind's count of the game whose keys are $1, profile in $2, options after
  local keys=$1 profile=$2
  shift 2
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$profile" "$replay" \
    --time "$time_of_day" --keys "$keys" "$@" </dev/null >/dev/null 2>"$work/valgrind.log")
  grep -E '^summary:|^totals:' "$profile" | head -n 1 | awk '{print $2}'
}

echo "replay: $replay"
short_days=$(days_played "$short_keys")
for pictures in without drawn; do
  # Drawn: a shots folder, and no shot in the keys, so that no PNG is written.
  options=()
  [ "$pictures" = without ] || options=(--shots "$work/shots")
  short_total=$(instructions "$short_keys" "$work/short.out" "${options[@]}")
  echo
  echo "=== $pictures pictures"
  echo "one-day game (start-up and ending): $short_total instructions"
  for game in closing trading; do
    keys_name="${game}_keys"
    keys=${!keys_name}
    days=$(days_played "$keys")
    total=$(instructions "$keys" "$work/$game.out" "${options[@]}")
    echo
    echo "== $game game, $pictures pictures: $days trading days, $total instructions"
    echo "per trading day:             $((total / days))"
    echo "per day beyond the start-up: $(((total - short_total) / (days - short_days)))"
    echo "top routines:"
    callgrind_annotate "$work/$game.out" 2>/dev/null | sed -n '/file:function/,$p' |
      sed -n "3,$((top + 2))p"
  done
done
