#!/usr/bin/env bash
# The long random-key soak, under AddressSanitizer and UndefinedBehaviorSanitizer: KEYS keys
# (half in careful games of hundreds of days, half in wild ones) split over JOBS processes,
# each with its own seed, every invariant of the order book checked at every logged state.
# Prints each part's seed and figures; fails on any fault or sanitizer report.
# Usage: tools/soak.sh [KEYS [SEED [JOBS]]]   (defaults: 1000000 keys, a seed from the clock,
#                                               as many jobs as processors)
set -euo pipefail
cd "$(dirname "$0")/.."
keys=${1:-1000000}
seed=${2:-$(date +%s)}
jobs=${3:-$(nproc)}
case "$keys$seed$jobs" in *[!0-9]*) echo "usage: $0 [KEYS [SEED [JOBS]]]" >&2; exit 2 ;; esac
[ "$jobs" -ge 1 ] || jobs=1

scripts/install-deps.sh test
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOTIR_SANITIZE=ON -DKOTIR_TESTS=ON \
  -DKOTIR_WERROR=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)" --target kotir-soak

echo "soak: $keys keys from seed $seed in $jobs parts"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
pids=()
for ((part = 0; part < jobs; ++part)); do
  part_keys=$((keys / jobs + (part < keys % jobs ? 1 : 0)))
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    build-sanitize/tests/kotir-soak --keys "$part_keys" --seed $((seed + part)) \
    >"$logs/$part.txt" 2>&1 &
  pids+=($!)
done
failed=0
for ((part = 0; part < jobs; ++part)); do
  wait "${pids[$part]}" || failed=1
  cat "$logs/$part.txt"
done
[ "$failed" -eq 0 ] && echo "soak: no fault" || { echo "soak: FAILED" >&2; exit 1; }
