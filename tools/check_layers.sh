#!/usr/bin/env bash
# Fails when an include crosses a layer the wrong way: the platform reaching up into the game
# or a device, the game into a device, one device into another, SDL, Xlib, libpng or emscripten
# headers outside the code that owns them, or a path with "..", which would pass by the rules.
# Usage: tools/check_layers.sh [src-dir]
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

game='"(game|screen|startup)/'
sdl='"platform/sdl/|<SDL[^>]*>|<X11/'
headless='"platform/headless/'
web='"platform/web/|<emscripten[^>]*>'
image='"platform/formats/png_writer\.h"|<png\.h>'
record='"record/'
run='"run/'

failed=0
# check FILES... -- FORBIDDEN-REGEX REASON
check() {
  local forbidden=$1 reason=$2
  shift 2
  local file hits
  for file in "$@"; do
    [ -f "$file" ] || continue
    hits=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*($forbidden)" "$file" || true)
    [ -z "$hits" ] && continue
    while IFS= read -r hit; do
      echo "src/$file:${hit%%:*}: ${hit#*:}  <- $reason"
    done <<<"$hits"
    failed=1
  done
}

shopt -s nullglob
# Every file names its includes from src/, so that the rules below see where each one leads.
check '"[^"]*\.\./' "an include names its header from src/, without \"..\"" \
  *.cpp *.h */*.cpp */*.h */*/*.cpp */*/*.h

# The platform's own folders: the interface, the kits, the formats, the helpers, the messages,
# what the real-time devices share and the script language.
platform_core=()
for f in platform/{interface,kits,formats,helpers,messages,realtime,script}/*.{h,cpp}; do
  case $f in platform/formats/png_writer.*) ;; *) platform_core+=("$f") ;; esac
done
check "$game|$sdl|$headless|$web|$image|$record|$run" "the platform must not depend on the game, a device or libpng" \
  "${platform_core[@]}"
check "$game|$sdl|$headless|$web|$record|$run" "the image writer is below the game and the devices" \
  platform/formats/png_writer.*
check "$sdl|$headless|$web|$image|$record|$run" "the game sees only the platform's surface and console" \
  game/* screen/* startup/*
check "$game|$sdl|$web|$record|$run" "the headless device sees only the platform" platform/headless/*
check "$game|$headless|$web|$record|$run" "the SDL device sees only the platform" platform/sdl/*
check "$game|$sdl|$headless|$image|$record|$run" "the browser device sees only the platform" platform/web/*
# Recordings sit on the platform and its script language, and watch any device through its
# interface alone.
check "$game|$sdl|$headless|$web|$image|$run" "recordings see only the platform" record/*
# A run is assembled the same for every device: it sees the game, the recordings and the
# platform, and each program hands it its device.
check "$sdl|$headless|$web|$image" "a run is assembled without any device" run/*

if [ "$failed" -ne 0 ]; then
  echo "layer check: FAILED" >&2
  exit 1
fi
echo "layer check: every include keeps to its layer"
