#!/usr/bin/env bash
# Installs, with apt-get, whatever Debian packages of the given set are missing.
# Usage: scripts/install-deps.sh play|board|web|test|windows
set -euo pipefail

# gettext compiles the message catalogues.
play_packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libxext-dev libpng-dev
               zlib1g-dev libfmt-dev libfast-float-dev console-setup-linux gettext)
# The board server (kotir-board, built where these are found): HTTP, SQLite and PostgreSQL's
# client library.
board_packages=(libcpp-httplib-dev libsqlite3-dev libpq-dev)
# The page: emscripten and the build tools it runs for the build machine, a server for the
# folder, brotli and gzip for the site's precompressed files, the browser that the tests drive
# and the benchmark measures, and Node.js with eslint for the page's script.
web_packages=(build-essential cmake pkg-config libpng-dev zlib1g-dev libfmt-dev libfast-float-dev
              console-setup-linux gettext emscripten python3 brotli gzip chromium chromium-driver
              python3-selenium nodejs eslint)
# Beyond the build: the page's, the sanitizers' runtime, the house rules' tools, LLVM's libc++
# for the portability check, the virtual display with a window manager and xprop for the
# window tests, valgrind for the instruction benchmark, the installation's checks (the
# desktop's validators, manual pages, Debian package tools), the locale sources from which
# the messages' tests build the Russian and English locales they run under, and the board's
# libraries with a PostgreSQL server that its tests start.
test_packages=("${play_packages[@]}" "${web_packages[@]}" "${board_packages[@]}" postgresql
               googletest libgtest-dev clang
               libclang-rt-14-dev clang-tidy clang-format libc++-14-dev libc++abi-14-dev xvfb
               xauth xdotool openbox x11-utils valgrind desktop-file-utils appstream man-db
               dpkg-dev fakeroot file lintian locales)

# The Windows programs, cross-built: the mingw compilers with POSIX threads (std::thread needs
# them), zlib for them, icotool for the program's icon, wine and a virtual display with xdotool
# for their tests, zip, and dpkg-dev for the sources below.
windows_packages=(cmake ninja-build pkg-config g++-mingw-w64-x86-64-posix
                  gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64
                  dpkg-dev xvfb xauth xdotool file zip unzip icoutils console-setup-linux gettext)

case "${1:-}" in
  play) wanted=("${play_packages[@]}") ;;
  board) wanted=("${play_packages[@]}" "${board_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  test) wanted=("${test_packages[@]}" "${windows_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  *) echo "usage: $0 play|board|web|test|windows" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "Need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

case "${1:-}" in
  test|windows) ;;
  *) exit 0 ;;
esac
# Debian has no mingw build of SDL2 or libpng, but its own source packages build for it: the
# same SDL as the Linux window's and the same libpng, so that the screenshots come out byte for
# byte as on Linux. They are fetched here alone, once, into a cache outside the clone (nothing
# at build or test time fetches), through apt state of their own so that the machine's stays as
# it is. scripts/windows-deps.sh builds them from there.
cache="${KOTIR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kotir}/debian-sources"
# The candidates of the lists above: the versions apt installs for the Linux build too.
sources=(libsdl2 libpng1.6)
if [ -f "$cache/fetched" ]; then exit 0; fi
mkdir -p "$cache/apt/sources.list.d" "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/src"
cat >"$cache/apt/sources.list" <<'LIST'
deb-src http://deb.debian.org/debian bookworm bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
apt_private=(-o Dir::Etc::SourceList="$cache/apt/sources.list" -o Dir::Etc::SourceParts="$cache/apt/sources.list.d"
             -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt/cache")
apt-get "${apt_private[@]}" update -qq
(cd "$cache/src" && apt-get "${apt_private[@]}" source -qq "${sources[@]}")
touch "$cache/fetched"
