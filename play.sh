#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window; with --web [--port N],
# builds the page instead and serves it on http://127.0.0.1:8000/, or the next free port, or N.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  shift
  port_args=()
  case "${1:-}" in
    --port) [ $# -ge 2 ] || { echo "play.sh: --port needs a number" >&2; exit 2; }
      port_args=(--port "$2") ;;
    --port=*) port_args=(--port "${1#--port=}") ;;
    "") ;;
    *) echo "play.sh: --web takes only --port N, not '$1'" >&2; exit 2 ;;
  esac
  # The game as a static site, served on the loopback address for this machine's browser.
  scripts/install-deps.sh web
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web-play -DCMAKE_BUILD_TYPE=Release -DKOTIR_TESTS=OFF >/dev/null
  cmake --build build-web-play -j"$(nproc)"
  exec python3 tools/serve_site.py --site build-web-play/site "${port_args[@]}"
fi
scripts/install-deps.sh play
# Its own build directory: playing needs neither the tests nor their packages.
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DKOTIR_TESTS=OFF >/dev/null
cmake --build build-play -j"$(nproc)" --target kotir title_picture
# The title picture is read from the current directory.
cd build-play
exec ./kotir "$@"
