#!/usr/bin/env bash
# Installs the .deb on a minimal Debian 12 (debootstrap's minbase variant, in a folder of its
# own) with apt-get, dependencies and all, and runs what it installed there: both programs'
# --version, a whole game through kotir-replay from another folder, and kotir without a display.
# Needs root, debootstrap and Debian's mirror; not part of the test run, since it downloads.
# Usage: scripts/check-deb-minbase.sh KOTIR.deb [MIRROR]
set -euo pipefail

deb=$(realpath "$1")
mirror=${2:-http://deb.debian.org/debian}
# shellcheck source=scripts/minbase.sh
. "$(dirname "$0")/minbase.sh"
make_minbase "$mirror"
cp "$deb" "$root/tmp/"

echo "== apt-get install ./$(basename "$deb")"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "./tmp/$(basename "$deb")" >/dev/null
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' kotir

echo "== the installed programs"
in_root /usr/games/kotir-replay --version
mkdir -p "$root/tmp/elsewhere"
in_root sh -c 'cd /tmp/elsewhere && /usr/games/kotir-replay --time 12:00:00.00 \
  --keys "Enter 15 Enter F2 F10 Enter" --log /tmp/game.jsonl >/dev/null'
tail -n 1 "$root/tmp/game.jsonl" | cut -c1-120
status=0
in_root env SDL_AUDIODRIVER=dummy /usr/games/kotir </dev/null || status=$?
echo "kotir without a display: exit code $status"
[ "$status" -eq 1 ]
in_root /usr/games/kotir --version
echo "PASS: installed on a minimal Debian 12 with its dependencies, and it runs"
