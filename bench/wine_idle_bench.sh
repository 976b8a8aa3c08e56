#!/usr/bin/env bash
# The Windows window program under wine waiting at the trading screen: the CPU of kotir.exe and
# of wineserver over BENCH_SECONDS, on a virtual display of its own, in a wine prefix of its
# own. As information only: wine is not Windows.
# Usage: bench/wine_idle_bench.sh [BUILD_WINDOWS]   (default build-windows)
# Environment: BENCH_SECONDS (10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build-windows}")
seconds=${BENCH_SECONDS:-10}
# shellcheck source=tests/shell/lib.sh
source "$root/tests/shell/lib.sh"
export HOME="$work/home" WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
mkdir -p "$HOME"
trap 'wineserver -k 2>/dev/null; lib_cleanup' EXIT
start_xvfb 1280x1024x24
wineboot -i >"$work/wineboot.txt" 2>&1
wineserver -p || true
kotir_dir=$build
kotir=wine
kotir_env=(SDL_AUDIODRIVER=dummy)
start_kotir "$build/kotir.exe"
find_window
xdotool key Return
wait_trading_loop
wait_next_poll_mark
pid_of() { pgrep -n -f "$1" || true; }
program=$(pid_of 'kotir\.exe')
server=$(pid_of wineserver)
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
t0=$(date +%s%N); c0=$(cpu_ns "$program"); s0=$(cpu_ns "$server")
sleep "$seconds"
t1=$(date +%s%N); c1=$(cpu_ns "$program"); s1=$(cpu_ns "$server")
percent() { awk -v c="$1" -v ns="$((t1 - t0))" 'BEGIN { printf "%.2f", 100 * c / ns }'; }
echo "CPU waiting at the trading screen under wine: kotir.exe $(percent $((c1 - c0))) %," \
  "wineserver $(percent $((s1 - s0))) % of one core over $seconds s"
