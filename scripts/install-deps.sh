#!/usr/bin/env bash
# Installs, with apt-get, whatever Debian packages of the given set are missing.
# Usage: scripts/install-deps.sh play|web|test
set -euo pipefail

# gettext compiles the message catalogues.
play_packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev
               libfmt-dev libfast-float-dev console-setup-linux gettext)
# The page: emscripten and the build tools it runs for the build machine, a server for the
# folder, the browser that the tests drive and the benchmark measures, and Node.js with eslint
# for the page's script.
web_packages=(build-essential cmake pkg-config libpng-dev zlib1g-dev libfmt-dev libfast-float-dev
              console-setup-linux gettext emscripten python3 brotli chromium chromium-driver
              python3-selenium nodejs eslint)
# Beyond the build: the page's, the sanitizers' runtime, the house rules' tools, LLVM's libc++
# for the portability check, the virtual display with a window manager and xprop for the
# window tests, valgrind for the instruction benchmark, the installation's checks (the
# desktop's validators, manual pages, Debian package tools), and the locale sources from which
# the messages' tests build the Russian and English locales they run under.
test_packages=("${play_packages[@]}" "${web_packages[@]}" googletest libgtest-dev clang
               libclang-rt-14-dev clang-tidy clang-format libc++-14-dev libc++abi-14-dev xvfb
               xauth xdotool openbox x11-utils valgrind desktop-file-utils appstream man-db
               dpkg-dev fakeroot file lintian locales)

case "${1:-}" in
  play) wanted=("${play_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  *) echo "usage: $0 play|web|test" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
