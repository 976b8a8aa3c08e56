#!/usr/bin/env bash
# Shows that a change keeps the game's behaviour: writes COUNT varied key scripts from SEED
# (tools/compare_scripts.py), plays each through two builds of kotir-replay with its state
# log, screenshots, WAV recording and console text, and compares a digest of every output,
# script by script. Each build finds the title picture beside its own program. Prints
# "byte-identical across N scripts" or the scripts that differ (with --keep DIR, their
# outputs are kept there). Defaults: 3000 scripts, seed 1, 6 jobs.
# Usage: tools/compare_runs.sh [--count N] [--seed S] [--jobs J] [--keep DIR]
#                              BEFORE_KOTIR_REPLAY AFTER_KOTIR_REPLAY
#   or:  tools/compare_runs.sh --digests FILE [--count N] [--seed S] [--jobs J] KOTIR_REPLAY
#        (only the digests of one build, to compare with a later run's)
#   or:  tools/compare_runs.sh --without-pictures [--count N] [--seed S] [--jobs J] [--keep DIR]
#        KOTIR_REPLAY (each script with its screenshots, the picture drawn, and again without
#        them and without --shots, the picture not drawn: all but the pictures the same)
set -euo pipefail

count=3000
seed=1
jobs=6
keep=""
digests_only=""
bare=""
usage() {
  sed -n '8,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --count) count=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --digests) digests_only=$2; shift 2 ;;
    --without-pictures) bare=1; shift ;;
    --*) usage ;;
    *) break ;;
  esac
done
case "$count$seed$jobs" in *[!0-9]*) usage ;; esac
if [ -n "$digests_only" ]; then
  [ $# -eq 1 ] || usage
  builds=(only)
elif [ -n "$bare" ]; then
  [ $# -eq 1 ] || usage
  builds=(before after)
  set -- "$1" "$1"
else
  [ $# -eq 2 ] || usage
  builds=(before after)
fi
replays=()
for replay in "$@"; do
  [ -x "$replay" ] || { echo "compare_runs: $replay is not a program" >&2; exit 2; }
  replays+=("$(realpath "$replay")")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$(dirname "$0")/compare_scripts.py" "$work/scripts" "$count" "$seed"

# play REPLAY SCRIPT OUT [bare]: one script in a folder of its own, given by a relative name so
# that no message differs by where the folder is; prints the script's digest line: its name,
# the exit code, then a hash each of the console text and messages, the state log, the pictures
# (names and contents) and the recording, so that a difference names the output. The outputs
# go once hashed, unless KEEP_OUTPUTS is set. Bare: without the screenshots and --shots, and
# with no pictures in the line; WITHOUT_PICTURES leaves them out of every line.
play() {
  local replay=$1 script=$2 out=$3 bare=${4:-} name code args=() input=/dev/null pictures
  local shots=(--shots shots) how at value picture
  name=$(basename "$script" .keys)
  mkdir -p "$out/shots"
  if [ -n "$bare" ]; then
    sed -E 's/(^| )shot:[^ ]*//g' "$script" >"$out/script.keys"
    shots=()
  else
    cp "$script" "$out/script.keys"
  fi
  [ -f "${script%.keys}.args" ] && mapfile -t args <"${script%.keys}.args"
  [ -f "${script%.keys}.in" ] && input=${script%.keys}.in
  if [ -f "${script%.keys}.title" ]; then
    # The title pictures in the script's folder, which the game takes before its own.
    read -r how at value <"${script%.keys}.title"
    for picture in Kotir.PCX Kotir-en.PCX; do
      case $how in
        cut) head -c "$at" "$(dirname "$replay")/$picture" >"$out/$picture" ;;
        byte)
          cp "$(dirname "$replay")/$picture" "$out/$picture"
          # shellcheck disable=SC2059
          printf "$(printf '\\%03o' "$value")" |
            dd of="$out/$picture" bs=1 seek="$at" conv=notrunc status=none
          ;;
        folder) mkdir "$out/$picture" ;;
      esac
    done
  fi
  code=0
  (cd "$out" && exec "$replay" --script script.keys "${args[@]}" --log state.jsonl \
    "${shots[@]}" --wav sound.wav <"$input" >stdout.txt 2>stderr.txt) || code=$?
  if [ -n "${WITHOUT_PICTURES:-}" ]; then
    pictures=-
  else
    pictures=$(cd "$out/shots" && for f in $(ls | sort); do
      printf '%s %s\n' "$f" "$(sha256sum <"$f" | cut -c1-64)"; done | sha256sum | cut -c1-16)
  fi
  hash() { if [ -f "$1" ]; then sha256sum <"$1" | cut -c1-16; else echo none; fi; }
  printf '%s %s out:%s err:%s log:%s png:%s wav:%s\n' "$name" "$code" "$(hash "$out/stdout.txt")" \
    "$(hash "$out/stderr.txt")" "$(hash "$out/state.jsonl")" "$pictures" "$(hash "$out/sound.wav")"
  [ -n "${KEEP_OUTPUTS:-}" ] || rm -rf "$out"
}
export -f play

# Without pictures: the first play draws them, the second is bare.
modes=("" "$bare")
[ -z "$bare" ] || export WITHOUT_PICTURES=1
for i in "${!builds[@]}"; do
  build=${builds[$i]}
  find "$work/scripts" -name '*.keys' | sort |
    xargs -P "$jobs" -I{} bash -c 'play "$0" "$1" "$2/$(basename "$1" .keys)" "$3"' \
      "${replays[$i]}" {} "$work/$build" "${modes[$i]:-}" >"$work/$build.digests"
  sort -o "$work/$build.digests" "$work/$build.digests"
done

if [ -n "$digests_only" ]; then
  cp "$work/only.digests" "$digests_only"
  echo "compare_runs: $(wc -l <"$digests_only") digests in $digests_only"
  exit 0
fi

played=$(wc -l <"$work/before.digests")
if [ "$played" -ne "$count" ] || [ "$(wc -l <"$work/after.digests")" -ne "$count" ]; then
  echo "compare_runs: not every script was played" >&2
  exit 1
fi
if cmp -s "$work/before.digests" "$work/after.digests"; then
  echo "compare_runs: byte-identical across $count scripts (seed $seed)${bare:+, drawn and not drawn}"
  exit 0
fi
differing=$(comm -23 "$work/before.digests" "$work/after.digests" | cut -d" " -f1)
echo "compare_runs: $(wc -w <<<"$differing") of $count scripts differ (seed $seed):" >&2
{ diff "$work/before.digests" "$work/after.digests" || true; } | grep '^[<>]' | head -n 40 >&2
if [ -n "$keep" ]; then
  # The differing scripts played again, their outputs kept this time.
  mkdir -p "$keep"
  for name in $differing; do
    for i in 0 1; do
      KEEP_OUTPUTS=1 play "${replays[$i]}" "$work/scripts/$name.keys" \
        "$keep/$name/${builds[$i]}" "${modes[$i]:-}" >/dev/null
    done
    cp "$work/scripts/$name".* "$keep/$name/"
  done
  echo "compare_runs: their scripts and outputs are in $keep" >&2
fi
exit 1
