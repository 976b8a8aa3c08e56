#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the house rules (format,
# clang-tidy), the normal build, the web build with the game driven in headless Chromium, a
# minute of fuzzing the readers (PCX and the picture kit, recordings, the results log, settings,
# user-dirs.dirs), and a build under AddressSanitizer and UndefinedBehaviorSanitizer, whose
# tests include a random-key soak of 100,000 keys (tools/soak.sh runs a longer one), and the
# Windows programs cross-built and run under wine. Warnings are errors in every build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
jobs=$(nproc)

echo "== format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format: clean"
# The page's script and its tests (src/page/.eslintrc.json, tests/page/.eslintrc.json). Debian's
# eslint finds its modules only there when Node.js is not Debian's own; the unix format needs no
# colour module.
NODE_PATH=/usr/share/nodejs eslint -f unix --ext .js,.mjs src/page tests/page
echo "eslint: clean"

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOTIR_TESTS=ON -DKOTIR_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
# The Windows programs, cross-built with mingw-w64 from Debian's SDL2 and libpng sources (built
# once into build-windows/deps), and their zip; the tests below run them under wine against
# this build and check the zip.
echo "== the Windows build and its zip"
scripts/windows-zip.sh build-windows
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== the web build, and the game in headless Chromium"
# The page's build tools and the harness the browser tests compare with come from the build above.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DKOTIR_TESTS=ON -DKOTIR_WERROR=ON \
  -DKOTIR_HOST_TOOLS_DIR="$PWD/build" >/dev/null
cmake --build build-web -j"$jobs"
# Each browser test serves the site on a port of its own and starts Chromium with a profile of
# its own, so they run side by side.
ctest --test-dir build-web --output-on-failure -j"$jobs"
# The browser device's own sources, for the target they are built for; the shared headers are
# checked with the native build below.
sysroot="$(em-config CACHE)/sysroot"
clang-tidy -p build-web --quiet --header-filter='/src/devices/web/' \
  --extra-arg-before=--target=wasm32-unknown-emscripten --extra-arg=--sysroot="$sysroot" \
  --extra-arg=-D__EMSCRIPTEN__ --extra-arg=-Xclang --extra-arg=-iwithsysroot/include/compat \
  src/devices/web/*.cpp src/programs/kotir-web/web_main.cpp >build-web/clang-tidy.log 2>&1 || {
  grep -E 'warning:|error:' build-web/clang-tidy.log | head -n 40
  exit 1
}
echo "clang-tidy of the browser device: clean"

echo "== clang-tidy"
# The generated font table is left out: it is data.
run-clang-tidy -p build -quiet "$PWD/src/" "$PWD/tools/" >build/clang-tidy.log 2>&1 || {
  grep -E 'warning:|error:' build/clang-tidy.log | head -n 40
  exit 1
}
echo "clang-tidy: clean"
# The sources with a Windows part, for the target they are built for there, with mingw-w64's
# C++ library.
mingw_cxx=/usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++
mapfile -t windows_sources < <(git grep -l '_WIN32' -- 'src/*.cpp')
clang-tidy -p build-windows --quiet --extra-arg=--target=x86_64-w64-mingw32 \
  --extra-arg=-Wno-unknown-warning-option --extra-arg=-isystem"$mingw_cxx" \
  --extra-arg=-isystem"$mingw_cxx/x86_64-w64-mingw32" "${windows_sources[@]}" \
  >build-windows/clang-tidy.log 2>&1 || {
  grep -E 'warning:|error:' build-windows/clang-tidy.log | head -n 40
  exit 1
}
echo "clang-tidy of the Windows sources: clean"

echo "== fuzz the readers of pictures, recordings, the results log, settings and user-dirs for a minute"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKOTIR_FUZZ=ON -DKOTIR_SDL=OFF -DKOTIR_TESTS=OFF -DKOTIR_WERROR=ON >/dev/null
fuzzers=(pcx recording results settings user_dirs)
cmake --build build-fuzz -j"$jobs" --target "${fuzzers[@]/#/fuzz_}"
# The minute shared: 12 s each, one after another.
for name in "${fuzzers[@]}"; do
  mkdir -p "build-fuzz/corpus/$name"
  # A finding makes libFuzzer exit non-zero and this script stop; its log holds the report.
  if ! "build-fuzz/fuzz_$name" -max_total_time=12 -print_final_stats=1 "build-fuzz/corpus/$name" \
      >"build-fuzz/fuzz_$name.log" 2>&1; then
    tail -n 60 "build-fuzz/fuzz_$name.log"
    exit 1
  fi
  echo "fuzz_$name: $(grep -E '^stat::number_of_executed_units' "build-fuzz/fuzz_$name.log" || true)"
done
echo "fuzzing: no finding in 60 s"

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOTIR_SANITIZE=ON -DKOTIR_TESTS=ON -DKOTIR_WERROR=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
# The soak's seeds and figures, from the tests' own output.
grep -h '^\[soak\]' build-sanitize/Testing/Temporary/LastTest.log || true

echo "== build with LLVM's libc++ and play the same game with it"
tools/check_libcxx.sh build/kotir-replay
