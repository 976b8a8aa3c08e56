#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh play
# Its own build directory: playing needs neither the tests nor their packages.
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DKOTIR_TESTS=OFF >/dev/null
cmake --build build-play -j"$(nproc)" --target kotir title_picture
# The title picture is read from the current directory.
cd build-play
exec ./kotir "$@"
