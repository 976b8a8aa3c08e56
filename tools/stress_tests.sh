#!/usr/bin/env bash
# Runs a build's window, install and recording tests again and again on a busy machine: starts
# LOAD CPU-bound processes per core, runs those tests with
# `ctest --repeat until-fail:ROUNDS -j<cores>`, stops the load and reports. Every round must
# pass; the first failure ends the run with its output. The sound alone, under three processes
# a core: tools/stress_tests.sh build 50 '^sdl_sound$' 3
# Usage: tools/stress_tests.sh [BUILD_DIR [ROUNDS [TESTS [LOAD]]]]
#        (defaults: build, 10, '^(sdl_|install_|record_)', 1)
set -uo pipefail

build=${1:-build}
rounds=${2:-10}
tests=${3:-'^(sdl_|install_|record_)'}
per_core=${4:-1}
cores=$(nproc)
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress_tests: no tests in $build" >&2; exit 2; }

load=()
stop_load() {
  [ ${#load[@]} -eq 0 ] && return
  kill "${load[@]}" 2>/dev/null
  wait "${load[@]}" 2>/dev/null
  load=()
}
trap stop_load EXIT
for _ in $(seq $((cores * per_core))); do
  yes >/dev/null &
  load+=($!)
done

count=$(ctest --test-dir "$build" -N -R "$tests" | sed -n 's/^Total Tests: //p')
echo "stress_tests: $count tests of $build, $rounds rounds, -j$cores," \
  "$((cores * per_core)) CPU-bound processes"
start=$SECONDS
ctest --test-dir "$build" -R "$tests" --repeat until-fail:"$rounds" -j"$cores" \
  --output-on-failure >"$build/stress.log" 2>&1
status=$?
stop_load
tail -n 30 "$build/stress.log"
if [ "$status" -eq 0 ]; then
  echo "stress_tests: PASS: $count tests, $rounds rounds each under load, in $((SECONDS - start)) s"
else
  echo "stress_tests: FAIL after $((SECONDS - start)) s (the whole log: $build/stress.log)"
fi
exit "$status"
