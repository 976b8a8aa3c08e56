#!/usr/bin/env bash
# kotir.exe (from the zip) under wine on a virtual display of the test's own, for a user named Иван: the title
# shows, keys typed into the window reach the game (a purchase, a screenshot, F10 and the
# results), the exit code is 0, and every file lands in the folder Windows gives it through the
# known-folder call: the settings in %APPDATA%, the results log and the kept game in
# %LOCALAPPDATA%, the screenshot in Pictures. The messages are Russian when Windows' display
# language is (ru_RU.UTF-8 from LOCPATH, the locales the tests build).
# Usage: wine_window_test.sh WINDOWS_BUILD
set -uo pipefail
windows_build=$1
# shellcheck source=tests/shell/lib.sh
source "$(dirname "$0")/../shell/lib.sh"
skip_without wine wineboot wineserver Xvfb xdotool
[ -x "$windows_build/kotir.exe" ] || {
  echo "SKIP: no Windows window program in $windows_build (scripts/windows-build.sh makes it)"
  exit 77
}

# A home of the test's own, to which wine links the profile's Pictures; a Cyrillic user name.
export HOME="$work/home" USER="Иван" LOGNAME="Иван"
mkdir -p "$HOME"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# wine gives the programs Unix names through the locale's character set: UTF-8 here.
export LC_ALL=C.UTF-8
trap 'wineserver -k 2>/dev/null; lib_cleanup' EXIT
start_xvfb 1280x1024x24
wineboot -i >"$work/wineboot.txt" 2>&1 || fail "wineboot could not make the prefix"
wineserver -p
profile="$WINEPREFIX/drive_c/users/Иван"
[ -d "$profile" ] || fail "wine made no profile for Иван"

# The program as a player gets it: unpacked from the zip into a folder of a Cyrillic name (the
# build's own copy where no zip was made).
kotir_dir="$work/Игра"
mkdir -p "$kotir_dir"
zips=("$windows_build"/kotir-*-windows-x86_64.zip)
if [ -f "${zips[0]}" ]; then
  skip_without unzip
  unzip -q -j "${zips[0]}" -d "$kotir_dir" || fail "cannot unpack ${zips[0]}"
  echo "the window from ${zips[0]##*/}"
else
  cp "$windows_build/kotir.exe" "$windows_build"/Kotir*.PCX "$kotir_dir/"
fi

# The messages in Windows' display language, from the catalogue inside the program.
(cd "$kotir_dir" && LC_ALL=ru_RU.UTF-8 wine kotir.exe --help >"$work/help-ru.out" 2>&1)
grep -q 'Использование: kotir' "$work/help-ru.out" || fail "no Russian help: $(head -c 300 "$work/help-ru.out")"
(cd "$kotir_dir" && wine kotir.exe --help >"$work/help-en.out" 2>&1)
grep -q '^usage: kotir' "$work/help-en.out" || fail "no English help: $(head -c 300 "$work/help-en.out")"

# wine has no sound device here: the game plays on without one.
kotir=wine
kotir_env=(SDL_AUDIODRIVER=dummy)
start_kotir kotir.exe --lang en
find_window "the game's window"
xdotool key Return # past the title picture
wait_trading_loop
# Twelve shares bought, the day closed, a screenshot; then F10 and a key for the results screen.
xdotool key Escape 1 2 Return F2 F12
wait_next_poll_mark
xdotool key F10 Return
wait_exit "after the keys"
[ "$status" -eq 0 ] || fail "exit code $status, not 0"

keys=$(awk '$1 == "key" { printf "%s,%s ", $3, $4 }' "$bench_log")
expected="13,28 27,1 49,2 50,3 13,28 0,60 0,68 13,28 "
[ "$keys" = "$expected" ] || fail "keys arrived as '$keys', not '$expected'"

settings="$profile/AppData/Roaming/kotir/settings"
grep -qx 'language=en' "$settings" 2>/dev/null || fail "no language=en in $settings"
results="$profile/AppData/Local/kotir/results"
[ "$(grep -c . "$results" 2>/dev/null)" -eq 1 ] || fail "not one game's line in $results"
saves=("$profile"/AppData/Local/kotir/game-*.rec)
[ -s "${saves[0]}" ] || fail "no kept game in $profile/AppData/Local/kotir"
tail -n 1 "${saves[0]}" | grep -q '^end ' || fail "the kept game ${saves[0]} has no end line"
shots=("$profile"/Pictures/kotir/kotir-*.png)
[ -s "${shots[0]}" ] || fail "no screenshot in $profile/Pictures/kotir: $(cat "$work/stderr.txt")"
[ "$(head -c 8 "${shots[0]}" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "${shots[0]} is no PNG"
# Nothing of the program's went elsewhere in the profile or the home.
strays=$(find "$profile" "$HOME" -newer "$work/wineboot.txt" -type f -path '*kotir*' |
  grep -v -e '/AppData/Roaming/kotir/settings$' -e '/AppData/Local/kotir/' -e '/kotir/kotir-.*\.png$')
[ -z "$strays" ] || fail "files in other places: $strays"
echo "PASS: kotir.exe under wine: keys $keys, exit code 0, files in their known folders"
