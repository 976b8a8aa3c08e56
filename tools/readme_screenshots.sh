#!/usr/bin/env bash
# Remakes the README's pictures (docs/*.png) with the replay harness: the title, a week of
# trading with the ticker running, and the results screen.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cd "$build"
./kotir-replay --time 09:30:15.25 --shots ../docs --keys "shot:title Enter
  Esc 20 Enter Tab Esc 10 Enter F2  Up Esc 20 Enter F2  Esc 30 Enter Tab Tab Tab Esc 40 Enter F2
  Up Esc 15 Enter Tab Tab Tab Up Esc 40 Enter F2  Esc 25 Enter F2  Up Esc 25 Enter Tab Esc 12.5
  Enter F2  Tab Esc 7 Enter poll:40000 shot:play  F10 shot:results Enter"
