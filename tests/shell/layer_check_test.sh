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
  'game/trade_day.cpp|"devices/sdl/sdl_device.h"'
  'screen/chart.cpp|<SDL2/SDL.h>'
  'startup/title.cpp|<X11/Xlib.h>'
  'game/results.cpp|"record/recording.h"'
  'game/prices.cpp|"../devices/sdl/sdl_device.h"'
  'machine/raster/surface.cpp|"game/state/game_state.h"'
  'machine/seam/console.cpp|<png.h>'
  'devices/headless/headless_device.cpp|"devices/web/web_device.h"'
  'devices/sdl/sdl_window.cpp|"devices/headless/headless_device.h"'
  'devices/web/web_device.cpp|"machine/image/png_writer.h"'
  'machine/image/png_writer.cpp|"screen/layout.h"'
  'record/recording.cpp|"devices/headless/headless_device.h"'
  'run/run.cpp|"devices/sdl/sdl_device.h"'
  'script/key_script.cpp|"record/recording.h"'
  'screen/layout.cpp|"game/prices.h"'
  'startup/graphics_start.cpp|"game/main_routine.h"'
  'game/state/game_state.cpp|"screen/layout.h"'
  'screen/ticker.cpp|"startup/title.h"'
  'machine/seam/console.cpp|"machine/kits/exit_chain.h"'
  'base/formats/pcx_format.cpp|"machine/seam/surface.h"'
  'base/messages/messages.cpp|<emscripten.h>'
  'devices/sdl/sdl_device.cpp|"programs/kotir/window_options.h"'
  'results/results_log.cpp|"run/run.h"'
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
