#!/usr/bin/env bash
# Cross-builds the Windows programs into BUILD (default build-windows): SDL2 and libpng from
# Debian's sources first where BUILD has none yet (scripts/windows-deps.sh), the build tools
# for the build machine in BUILD/host, then the programs. Run `scripts/install-deps.sh windows`
# once before: nothing here fetches.
# Usage: scripts/windows-build.sh [BUILD] [CMake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${1:-build-windows}")"
shift || true
scripts/windows-deps.sh "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKOTIR_WINDOWS_PREFIX="$build/deps/prefix" -DKOTIR_SDL=ON \
  -DKOTIR_TESTS=OFF -DKOTIR_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"
