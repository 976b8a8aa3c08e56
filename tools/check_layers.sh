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
image='"platform/png_writer\.h"|<png\.h>'
record='"record/'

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

platform_core=()
for f in platform/*.h platform/*.cpp; do
  case $f in platform/png_writer.*) ;; *) platform_core+=("$f") ;; esac
done
check "$game|$sdl|$headless|$web|$image|$record" "the platform must not depend on the game, a device or libpng" \
  "${platform_core[@]}"
check "$game|$sdl|$headless|$web" "the image writer is below the game and the devices" platform/png_writer.*
check "$sdl|$headless|$web|$image|$record" "the game sees only the platform's surface and console" \
  game/* screen/* startup/*
check "$game|$sdl|$web|$record" "the headless device sees only the platform" platform/headless/*
check "$game|$headless|$web|$record" "the SDL device sees only the platform" platform/sdl/*
check "$game|$sdl|$headless|$image|$record" "the browser device sees only the platform" platform/web/*
# Recordings sit on the platform and the harness's script language, and watch any device
# through its interface alone.
check "$game|$sdl|$web|$image|\"platform/headless/headless_device\.h\"" \
  "recordings see only the platform and the script language" record/*

if [ "$failed" -ne 0 ]; then
  echo "layer check: FAILED" >&2
  exit 1
fi
echo "layer check: every include keeps to its layer"
