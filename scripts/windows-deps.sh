#!/usr/bin/env bash
# Builds libpng and SDL2 for Windows from the Debian source packages that
# `scripts/install-deps.sh windows` fetched, into BUILD/deps (default build-windows/deps), once:
# a build already there is kept, so that a second build of the programs neither fetches nor
# rebuilds them. Both are static libraries, so the programs need no DLL of theirs.
# Usage: scripts/windows-deps.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$(realpath -m "${1:-build-windows}")"
sources="${KOTIR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kotir}/debian-sources/src"
prefix="$build/deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

source_of() {
  local found
  found=$(find "$sources" -maxdepth 1 -type d -name "$1-*" | sort | tail -n 1)
  if [ -z "$found" ]; then
    echo "No $1 source in $sources: run scripts/install-deps.sh windows first" >&2
    exit 1
  fi
  echo "$found"
}

# name, source folder, CMake options. A build made with the same source and options is kept.
build_one() {
  local name=$1 src=$2 stamp
  shift 2
  stamp="$src $*"
  [ "$(cat "$build/deps/$name.done" 2>/dev/null)" = "$stamp" ] && return 0
  echo "Building $name for Windows from $src"
  rm -rf "$build/deps/$name"
  cmake -S "$src" -B "$build/deps/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DKOTIR_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$src=${src##*/}" "$@" >"$build/deps/$name.log" 2>&1
  cmake --build "$build/deps/$name" -j"$jobs" >>"$build/deps/$name.log" 2>&1
  cmake --install "$build/deps/$name" >>"$build/deps/$name.log" 2>&1
  echo "$stamp" >"$build/deps/$name.done"
}

mkdir -p "$build/deps"
# Static zlib, so that no zlib1.dll is needed.
build_one libpng "$(source_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
build_one sdl2 "$(source_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL2_DISABLE_SDL2MAIN=OFF
