#!/usr/bin/env bash
# kotir-replay.exe under wine against the Linux harness: a table of scripts gives the same
# state log, screenshots, WAV, console text and exit code byte for byte, in both languages; a
# recording made by either replays on the other to the same states, and one whose lines a
# Windows editor ended in CRLF replays as the same recording. The Windows program and its
# outputs lie in folders with Cyrillic names, which reach it only through the UTF-16 calls.
# Usage: wine_replay_test.sh WINDOWS_BUILD LINUX_REPLAY
set -uo pipefail
windows_build=$1
linux_replay=$2
# shellcheck source=tests/shell/lib.sh
source "$(dirname "$0")/../shell/lib.sh"
skip_without wine wineboot wineserver
[ -x "$windows_build/kotir-replay.exe" ] || {
  echo "SKIP: no Windows build in $windows_build (scripts/windows-build.sh makes it)"
  exit 77
}

# A wine prefix of the test's own, with no display and no Mono or Gecko to install; its server
# is kept for the whole test so that each run starts at once, and ended with it.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# wine gives the programs Unix names through the locale's character set: UTF-8 here.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null; lib_cleanup' EXIT
wineboot -i >"$work/wineboot.txt" 2>&1 || fail "wineboot could not make the prefix"
wineserver -p

program_dir="$work/Программа"
mkdir -p "$program_dir"
cp "$windows_build/kotir-replay.exe" "$windows_build"/Kotir*.PCX "$program_dir/"
windows_replay="$program_dir/kotir-replay.exe"
# The Linux harness's title pictures, beside its copy as beside the Windows one.
linux_dir="$work/linux"
mkdir -p "$linux_dir"
cp "$linux_replay" "$linux_dir/kotir-replay"
cp "$(dirname "$linux_replay")"/Kotir*.PCX "$linux_dir/"

# A recording names the version that made it, and another one refuses it.
linux_version=$("$linux_dir/kotir-replay" --version)
windows_version=$(wine "$windows_replay" --version)
[ "$linux_version" = "$windows_version" ] ||
  fail "the Windows build is '$windows_version' and this one '$linux_version': build both anew"

# Runs one harness in a folder of its own: its exit code, console text and files there.
run_in() {  # FOLDER PROGRAM ARGS...
  local folder=$1 program=$2
  shift 2
  mkdir -p "$folder"
  (cd "$folder" && "$program" "$@" --shots shots --log state.jsonl --wav sound.wav \
    >console.out 2>console.err </dev/null; echo $? >exit_code)
}
run_linux() { run_in "$1" "$linux_dir/kotir-replay" "${@:2}"; }
run_windows() { run_in "$1" wine "$windows_replay" "${@:2}"; }

# Every file one run left is the other's, byte for byte.
same_outputs() {  # WHAT LINUX_FOLDER WINDOWS_FOLDER
  local what=$1 a=$2 b=$3 f
  diff <(cd "$a" && find . -type f | sort) <(cd "$b" && find . -type f | sort) \
    >"$work/files_differ.txt" || fail "$what: the two runs left different files"
  while IFS= read -r f; do
    cmp -s "$a/$f" "$b/$f" || {
      cmp "$a/$f" "$b/$f" >"$work/cmp.txt" 2>&1
      fail "$what: $f differs between Linux and Windows"
    }
  done < <(cd "$a" && find . -type f)
}

# name | --lang | keys (a shot at each name, end.png at the end)
cases=(
  "title_and_day_one||shot:title Enter shot:day1"
  "purchase_to_results||Enter Esc 12 Enter F2 F10 shot:results Enter"
  "edit_field||Enter Esc 25 shot:edit_typed Enter Down shot:edit_sell_row Tab shot:edit_tab"
  "bankruptcy||Enter Esc 300 Enter F2 shot:bankruptcy Enter"
  "en_title_and_ticker|en|shot:en_title Enter poll:700000 Esc 25 shot:en_edit_typed"
  "en_oversell|en|Enter Esc 10 Enter F2 Down Esc 99 Enter F2 shot:en_oversell"
  "en_chart_page|en|Enter Esc 20 Enter F2 Down Esc 20 Enter F2 F2*48 Esc 30 Enter F2 shot:en_chart_page"
  "en_results|en|Enter Esc 12 Enter F2 F10 shot:en_results Enter"
  "script_runs_out|en|Enter Esc 5 Enter F2 F2 F2"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name lang keys <<<"$entry"
  args=(--time 12:00:00.00 --keys "$keys")
  [ -n "$lang" ] && args+=(--lang "$lang")
  run_linux "$work/linux-runs/$name" "${args[@]}"
  run_windows "$work/Прогоны/$name" "${args[@]}"
  [ -s "$work/linux-runs/$name/state.jsonl" ] || fail "$name: the Linux harness logged nothing"
  same_outputs "$name" "$work/linux-runs/$name" "$work/Прогоны/$name"
done
# The golden screens among them are the kept pictures themselves.
for shot in day1 results edit_typed edit_sell_row edit_tab en_title en_oversell en_chart_page \
  en_results en_edit_typed; do
  png=$(find "$work/Прогоны" -name "$shot.png" | head -n 1)
  cmp -s "$png" "$tests_dir/golden/$shot.png" || fail "$shot.png is not the golden screen"
done

# A recording made on each system replays on the other to the same states; in CRLF too.
keys="Enter Esc 12 Enter F2 Down Esc 5 Enter F2 F2 F10 Enter"
run_linux "$work/rec-linux" --time 09:30:00.00 --keys "$keys" --record game.rec
run_windows "$work/Запись" --time 09:30:00.00 --lang en --keys "$keys" --record game.rec
for made in "$work/rec-linux" "$work/Запись"; do
  [ -s "$made/game.rec" ] || fail "no recording in $made"
  grep -q $'\r' "$made/game.rec" && fail "$made/game.rec has CR line ends"
  sed 's/$/\r/' "$made/game.rec" >"$made/game-crlf.rec"
  for rec in game.rec game-crlf.rec; do
    run_linux "$made/on-linux-$rec" --script "../$rec"
    run_windows "$made/on-windows-$rec" --script "../$rec"
    for replay in "$made/on-linux-$rec" "$made/on-windows-$rec"; do
      cmp -s "$made/state.jsonl" "$replay/state.jsonl" || fail "$replay: not the recorded game"
      cmp -s "$made/exit_code" "$replay/exit_code" || fail "$replay: another exit code"
    done
  done
done
echo "PASS: the Windows harness under wine is the Linux harness, byte for byte"
