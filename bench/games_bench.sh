#!/usr/bin/env bash
# Games a second without pictures, on 1, 4 and 15 cores: a 499-day game (one that closes each
# day with F2, one that buys and sells every day) replayed many times, in one process on
# threads (kotir-games-bench, through ReplayHeadless, as a server checking games would) and as
# a harness process a game (kotir-replay, started by xargs -P), each with its CPU time a game.
# Usage: bench/games_bench.sh [BUILD_DIR]
#   (default: builds build-bench/ as RelWithDebInfo, without the tests and the window)
# Environment: BENCH_CORES ("1 4 15"), BENCH_GAMES (games a core, 1000 in one process, 200 as
# processes).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cores_list=${BENCH_CORES:-1 4 15}
games_a_core=${BENCH_GAMES:-}

if [ $# -ge 1 ]; then
  build=$(realpath "$1")
else
  build="$root/build-bench"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOTIR_TESTS=OFF \
    -DKOTIR_SDL=OFF >/dev/null
  cmake --build "$build" -j6 --target kotir-replay kotir-games-bench title_picture >/dev/null
fi
for program in kotir-replay kotir-games-bench; do
  [ -x "$build/$program" ] || { echo "games_bench: no $build/$program" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/Kotir.PCX" "$work/"

# The harness benchmarks' two games.
# shellcheck source=bench/games.sh
. "$root/bench/games.sh"
for game in closing trading; do
  keys_name="${game}_keys"
  printf -- '--time 10:20:30.40\n%s\n' "${!keys_name}" >"$work/$game.keys"
done

echo "build: $build ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
cd "$work"
for game in closing trading; do
  echo
  echo "== $game game, 499 days"
  for cores in $cores_list; do
    games=$((cores * ${games_a_core:-1000}))
    echo "in one process, $cores threads: $("$build/kotir-games-bench" "$game.keys" "$games" "$cores")"
  done
  for cores in $cores_list; do
    games=$((cores * ${games_a_core:-200}))
    # bash's time counts the CPU of every process it waited for; xargs gives each game
    # /dev/null for its input.
    TIMEFORMAT="%R %U %S"
    { time (seq "$games" | xargs -P "$cores" -I{} "$build/kotir-replay" --script "$game.keys" \
      >/dev/null); } 2>"$work/time.txt"
    read -r wall user system <"$work/time.txt"
    awk -v g="$games" -v c="$cores" -v w="$wall" -v u="$user" -v s="$system" 'BEGIN {
      printf "a process a game, %d at once: %.0f games/s, %.3f ms CPU a game, %d games in %.3f s\n",
        c, g / w, (u + s) * 1000 / g, g, w }'
  done
done
