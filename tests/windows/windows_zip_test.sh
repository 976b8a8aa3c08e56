#!/usr/bin/env bash
# The zip a Windows player unpacks: its files, each program's machine type and subsystem (the
# window a GUI program that still answers on a console it was started from, with its manifest
# and version, the harness a console one), every DLL they import Windows' own or in the zip, no path of the build machine
# inside them; and unpacked into a fresh wine prefix, its harness plays a game to its results.
# Usage: windows_zip_test.sh ZIP SOURCE_DIR
set -uo pipefail
zip=$1
source_dir=$2
# shellcheck source=tests/shell/lib.sh
source "$(dirname "$0")/../shell/lib.sh"
skip_without unzip x86_64-w64-mingw32-objdump
[ -f "$zip" ] || { echo "SKIP: no $zip (scripts/windows-zip.sh makes it)"; exit 77; }

name=$(basename "$zip" .zip)
unzip -q "$zip" -d "$work/unpacked" || fail "unzip refused $zip"
dir="$work/unpacked/$name"
(cd "$work/unpacked" && find . -type f | sort) >"$work/files.txt"
printf '%s\n' "./$name/Kotir-en.PCX" "./$name/Kotir.PCX" "./$name/LICENSE.txt" \
  "./$name/README.txt" "./$name/kotir-replay.exe" "./$name/kotir.exe" >"$work/want.txt"
diff "$work/want.txt" "$work/files.txt" >"$work/files_differ.txt" || fail "the zip holds other files"
grep -q 'Клавиши' "$dir/README.txt" || fail "README.txt has no Russian part"
grep -q 'Keys' "$dir/README.txt" || fail "README.txt has no English part"

# Windows' own DLLs that a program may import; anything else must lie beside it.
windows_dlls=" advapi32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll"
windows_dlls+=" setupapi.dll shell32.dll user32.dll version.dll winmm.dll "
check_program() {  # FILE SUBSYSTEM
  local file=$1 subsystem=$2 dll
  x86_64-w64-mingw32-objdump -p "$file" >"$work/headers.out" || fail "$file is no program"
  grep -q '^Magic.*020b' "$work/headers.out" || fail "$file is not PE32+"
  x86_64-w64-mingw32-objdump -f "$file" >"$work/file_header.out"
  grep -q 'architecture: i386:x86-64' "$work/file_header.out" || fail "$file is not x86-64"
  grep -q "^Subsystem.*($subsystem)" "$work/headers.out" ||
    fail "$file: $(grep '^Subsystem' "$work/headers.out"), not $subsystem"
  for dll in $(sed -n 's/^\tDLL Name: //p' "$work/headers.out" | tr '[:upper:]' '[:lower:]'); do
    [[ "$windows_dlls" == *" $dll "* ]] || [ -f "$dir/$dll" ] ||
      fail "$file imports $dll, which is neither Windows' nor in the zip"
  done
  # No path of the build machine: the sources', the build's, the cache's, the home's.
  strings -a "$file" >"$work/strings.out"
  grep -F -e "$source_dir" -e "$(dirname "$zip")" -e "$HOME/" -e /usr/ \
    "$work/strings.out" >"$work/paths.txt" && fail "$file holds paths of the build machine"
  return 0
}
check_program "$dir/kotir.exe" "Windows GUI"
check_program "$dir/kotir-replay.exe" "Windows CUI"
# A GUI program has no console of its own: --help and the rest write to the one it came from.
x86_64-w64-mingw32-objdump -p "$dir/kotir.exe" >"$work/headers.out"
grep -q 'AttachConsole' "$work/headers.out" || fail "kotir.exe never attaches to its console"
# Its resources: the per-monitor DPI-aware manifest, the version information, the icon.
grep -q '^Entry 2 [0-9a-f]*[1-9a-f][0-9a-f]* [0-9a-f]* Resource Directory' "$work/headers.out" ||
  fail "kotir.exe has no resources"
strings -a "$dir/kotir.exe" >"$work/strings.out"
grep -q '<dpiAwareness[^>]*>PerMonitorV2' "$work/strings.out" ||
  fail "kotir.exe has no per-monitor DPI-aware manifest"
strings -a -el "$dir/kotir.exe" >"$work/wide_strings.out"
grep -qx 'Kotirovalshchik' "$work/wide_strings.out" || fail "kotir.exe has no version information"

# A fresh prefix: the game from the zip to its results.
if command -v wine >/dev/null; then
  export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  unset DISPLAY
  trap 'wineserver -k 2>/dev/null; lib_cleanup' EXIT
  wineboot -i >"$work/wineboot.txt" 2>&1 || fail "wineboot could not make the prefix"
  (cd "$work" && wine "$dir/kotir-replay.exe" --time 12:00:00.00 \
    --keys "Enter Esc 12 Enter F2 F10 shot:results Enter" --shots shots >"$work/game.txt" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "the game from the zip ended with $status, not 0"
  cmp -s "$work/shots/results.png" "$(dirname "$0")/../golden/results.png" ||
    fail "the game from the zip did not reach the results screen"
fi
echo "PASS: $name.zip: its files, GUI and console programs, Windows' DLLs, no build paths"
