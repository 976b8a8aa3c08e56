#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window; with --web, builds the
# page instead and serves it on http://127.0.0.1:8000/.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  # The game as a static site, served on the loopback address for this machine's browser.
  scripts/install-deps.sh web
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web-play -DCMAKE_BUILD_TYPE=Release -DKOTIR_TESTS=OFF >/dev/null
  cmake --build build-web-play -j"$(nproc)"
  echo "The game is at http://127.0.0.1:8000/ (Ctrl-C stops the server)"
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web-play/site
fi
scripts/install-deps.sh play
# Its own build directory: playing needs neither the tests nor their packages.
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DKOTIR_TESTS=OFF >/dev/null
cmake --build build-play -j"$(nproc)" --target kotir title_picture
# The title picture is read from the current directory.
cd build-play
exec ./kotir "$@"
