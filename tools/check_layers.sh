#!/usr/bin/env bash
# Fails when an include crosses a layer the wrong way: a file including a header of a layer that
# its own does not stand on (src/layers.txt lists them, the lowest first), a system header of a
# device (SDL, Xlib, libpng, emscripten) outside the layer that owns it, a C++ file in no layer,
# or a path with "..", which would pass by the rules.
#
# Design note, on the floors as they stand:
# - base/ is below everything, the machine too: a format that needs a type of the machine's gets
#   it from base/ (Rgb, TimeOfDay), and the WAV writer keeps its own rate, which the headless
#   device holds equal to the speaker's.
# - The machine's seam ends the program (Halt) but does not run it: RunProgram resets the kits'
#   state, so it stands with them (machine/kits/program_run), over the seam's RunningMachine.
# - The game's state, text type and generator are at the bottom of the game (game/state), so
#   that the screen and the start-up draw from them without reaching up into the rules; the
#   rules hand the screen the day's quote (DrawTradingScreen(UpdatePrices)).
# - The window's settings, the XDG folders and the bench log need no SDL: they are the desktop's
#   (desktop/), below the SDL device, which uses them, and the window program, which reads them;
#   the program's command line (window_options) is the program's own.
# - The state log writer is in base/files, not in run/: the headless device writes the log too.
# No include reaches up today; one that must would be named here with its reason.
#
# Usage: tools/check_layers.sh [src-dir]
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

declare -A layer_of_folder=() sees=() owners=()
folders=()
while read -r kind library list seen _; do
  case $kind in '#'* | '') continue ;; esac
  if [ "$kind" = owns ]; then
    # owns LAYERS PATTERN
    owners["$seen"]=$library
    continue
  fi
  sees[$kind]=",$seen,"
  IFS=, read -ra dirs <<<"$list"
  for dir in "${dirs[@]}"; do
    layer_of_folder[$dir]=$kind
    folders+=("$dir")
  done
done < <(sed -E 's/^owns[[:space:]]+([^[:space:]]+)[[:space:]]+(.*)$/owns \1 - \2/' layers.txt)
# The longest folder first, so that the first to hold a path is its layer's.
mapfile -t folders < <(printf '%s\n' "${folders[@]}" | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2-)

# Sets `found` to the layer of a path from src/; empty when it is in none.
layer_of() {
  local dir
  found=
  for dir in "${folders[@]}"; do
    case $1 in "$dir"/*) found=${layer_of_folder[$dir]}; return ;; esac
  done
}

failed=0
complain() {
  echo "src/$1:$2: $3  <- $4"
  failed=1
}

while IFS= read -r file; do
  file=${file#./}
  layer_of "$file"
  layer=$found
  if [ -z "$layer" ]; then
    complain "$file" 1 "(no layer)" "every C++ file is in a layer's folder of layers.txt"
    continue
  fi
  while IFS=: read -r line text; do
    header=${text#*include}
    header=${header#"${header%%[!$' \t']*}"}
    case $header in
      \"*..*\")
        # Every file names its includes from src/, so that the rules see where each one leads.
        complain "$file" "$line" "$header" "an include names its header from src/, without \"..\""
        ;;
      \"*/*\")
        path=${header#\"}
        layer_of "${path%\"}"
        target=$found
        if [ -n "$target" ] && [ "$target" != "$layer" ] && [[ ${sees[$layer]} != *",$target,"* ]]; then
          complain "$file" "$line" "$header" "$layer does not stand on $target"
        fi
        ;;
      \<*)
        for pattern in "${!owners[@]}"; do
          if [[ $header =~ ^($pattern) ]] && [[ ",${owners[$pattern]}," != *",$layer,"* ]]; then
            complain "$file" "$line" "$header" "only ${owners[$pattern]} includes this header"
          fi
        done
        ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find . -path ./page -prune -o -path ./platform/web/page -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)

if [ "$failed" -ne 0 ]; then
  echo "layer check: FAILED" >&2
  exit 1
fi
echo "layer check: every include keeps to its layer"
