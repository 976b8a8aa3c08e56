#!/usr/bin/env bash
# The layer check refuses what it is there to refuse: each wrong include below, planted alone in
# a copy of the sources, fails it, and the copy as it is passes.
# Usage: tests/shell/layer_check_test.sh CHECK_LAYERS SRC_DIR
set -euo pipefail
check=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FILE|INCLUDE: a file of one layer and a header it must not see.
cases=(
  'game/trade_day.cpp|"platform/sdl/sdl_device.h"'
  'screen/chart.cpp|<SDL2/SDL.h>'
  'startup/title.cpp|<X11/Xlib.h>'
  'game/results.cpp|"record/recording.h"'
  'game/prices.cpp|"../platform/sdl/sdl_device.h"'
  'platform/interface/surface.cpp|"game/game_state.h"'
  'platform/interface/console.cpp|<png.h>'
  'platform/headless/headless_device.cpp|"platform/web/web_device.h"'
  'platform/sdl/sdl_window.cpp|"platform/headless/headless_device.h"'
  'platform/web/web_device.cpp|"platform/formats/png_writer.h"'
  'platform/formats/png_writer.cpp|"screen/layout.h"'
  'record/recording.cpp|"platform/headless/headless_device.h"'
  'run/run.cpp|"platform/sdl/sdl_device.h"'
  'platform/script/key_script.cpp|"record/recording.h"'
)

failed=0
cp -r "$src" "$work/clean"
if ! "$check" "$work/clean" >/dev/null; then
  echo "FAIL: the sources as they are do not pass the check"
  failed=1
fi
for entry in "${cases[@]}"; do
  file=${entry%%|*}
  include=${entry#*|}
  rm -rf "$work/planted"
  cp -r "$src" "$work/planted"
  [ -f "$work/planted/$file" ] || { echo "FAIL: no $file to plant the include in"; failed=1; continue; }
  printf '#include %s\n' "$include" >>"$work/planted/$file"
  if "$check" "$work/planted" >/dev/null 2>&1; then
    echo "FAIL: $file may include $include"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "layer check: refuses all ${#cases[@]} wrong includes"
exit "$failed"
