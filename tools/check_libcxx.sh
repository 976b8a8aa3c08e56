#!/usr/bin/env bash
# Builds every source that is not the window's, the board server's (Debian's cpp-httplib is
# built for libstdc++, whose types its calls take) or the tests' (the platform, the game, the
# harness, recordings and the results log, the build's own tools) with clang++ and LLVM's
# libc++, whose version 14 lacks the floating-point std::to_chars and std::from_chars, as the
# browser's toolchain has it, and fails if they do not build. Given a kotir-replay built with
# the usual library, it then plays one game with both and compares their state logs and
# screens byte for byte, so that both libraries are seen to give the same digits.
# Usage: tools/check_libcxx.sh [REFERENCE_KOTIR_REPLAY]   (builds in build-libcxx/, with as
# many jobs as the machine has cores, or $JOBS)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-libcxx"

# libc++ 14 on Debian still declares the floating-point std::to_chars that the browser's lacks,
# so its use is looked for by name; the port's own conversions are in src/base/text/decimal.h.
if grep -rnE '^[^/]*to_chars' "$root/src" --include='*.cpp' --include='*.h'; then
  echo "check_libcxx: std::to_chars is not in every library; use base/text/decimal.h" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DKOTIR_SDL=OFF -DKOTIR_BOARD=OFF -DKOTIR_TESTS=OFF \
  -DKOTIR_WERROR=ON >/dev/null
# Everything the build makes without SDL and tests, so that no shared source is left out.
if ! cmake --build "$build" -j"${JOBS:-$(nproc)}" >"$build/build.log" 2>&1; then
  grep -E 'error|Error' "$build/build.log" | head -n 40 >&2
  echo "check_libcxx: the sources do not build with libc++" >&2
  exit 1
fi
echo "check_libcxx: every source but the window's, the board's and the tests' builds with libc++"
[ $# -ge 1 ] || exit 0

reference=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Whole and fractional quantities typed, bought, sold and shown, and a day closed.
keys="Space Esc 2.5 Enter Tab Esc 1.25 Enter shot:typed F2 Down Esc 0.5 Enter Tab Down Esc 1 Enter"
keys+=" F2 shot:sold Esc 7 Enter F10 shot:results Space"
for side in libcxx reference; do
  replay="$build/kotir-replay"
  [ "$side" = reference ] && replay="$reference"
  mkdir -p "$work/$side"
  cp "$build/Kotir.PCX" "$work/$side/"
  (cd "$work/$side" && "$replay" --time 10:20:30.40 --keys "$keys" --log game.jsonl --shots . \
    </dev/null >stdout.txt) || { echo "check_libcxx: the $side game failed" >&2; exit 1; }
done
for file in game.jsonl stdout.txt typed.png sold.png results.png; do
  if ! cmp -s "$work/libcxx/$file" "$work/reference/$file"; then
    echo "check_libcxx: $file differs between libc++ and the reference" >&2
    exit 1
  fi
done
echo "check_libcxx: the same game, log and screens with libc++ as with the reference"
