#!/usr/bin/env bash
# The programs' own messages follow the locale: --help (within 80 columns), a bad command line and kotir --results
# in Russian under a Russian locale and in English under any other, as LC_ALL, LC_MESSAGES, LANG
# and LANGUAGE decide; and under a Russian locale nothing else changes, neither the numbers of
# --results nor the game's console text, state log and picture.
# Usage: messages_test.sh KOTIR_REPLAY KOTIR|"" LOCALES_DIR
set -uo pipefail
replay=$1
kotir=$2
export LOCPATH=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/out "$work"/err; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; head -c 3000 "$f" >&2; }
  done
  exit 1
}
for locale in ru_RU.UTF-8 en_US.UTF-8; do
  [ -d "$LOCPATH/$locale" ] || fail "no $locale in $LOCPATH (make_test_locales.sh)"
done
# Never the user's own results or settings.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config

# runs ENV... -- PROGRAM ARGS...: with only the locale variables given; sets status, out, err.
run() {
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  (cd "$work" && exec env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE "${vars[@]}" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

ru=LANG=ru_RU.UTF-8
en=LANG=en_US.UTF-8
programs=("$replay")
[ -n "$kotir" ] && programs+=("$kotir")

# Which variable decides, as the C library has it: LC_ALL, then LC_MESSAGES, then LANG; and
# LANGUAGE's list before them all, unless the locale is C.
cases=(
  "russian|$ru"
  "english|$en"
  "english|LANG=C"
  "english|"
  "russian|LC_MESSAGES=ru_RU.UTF-8 $en"
  "english|LC_ALL=en_US.UTF-8 $ru"
  "russian|LC_ALL=ru_RU.UTF-8 $en"
  "russian|LANGUAGE=ru $en"
  "english|LANGUAGE=ru LANG=C"
  "english|LANG=de_DE.UTF-8"
)
# The player's --help: a terminal of 80 columns shows every line of $out whole, counted in
# characters, in either language.
within_80_columns() {
  local LC_ALL=en_US.UTF-8 line
  while IFS= read -r line; do
    [ "${#line}" -le 80 ] || fail "$1 has a line past 80 columns: $line"
  done <<<"$out"
}
for program in "${programs[@]}"; do
  name=$(basename "$program")
  run LANG=C -- "$program" --help
  [ "$status" -eq 0 ] && [[ $out == "usage: $name [options]"* ]] ||
    fail "$name --help in the C locale"
  cp "$work/out" "$work/english-help"
  for case in "${cases[@]}"; do
    language=${case%%|*}
    # shellcheck disable=SC2206  # the case's words are its variables
    vars=(${case#*|})
    run "${vars[@]}" -- "$program" --help
    [ "$status" -eq 0 ] && [ -z "$err" ] || fail "$name --help under '${case#*|}': exit $status"
    # A terminal of 80 columns shows every line whole, in either language.
    [ "$name" = kotir ] && within_80_columns "$name --help under '${case#*|}'"
    if [ "$language" = russian ]; then
      [[ $out == "Использование: $name [параметры]"$'\n'* ]] ||
        fail "$name --help under '${case#*|}' is not in Russian"
      # Every option still named, in the same words.
      for option in $(grep -o -- '--[a-z]*' "$work/english-help" | sort -u); do
        grep -q -- "$option" "$work/out" || fail "$name's Russian --help lacks $option"
      done
    else
      cmp -s "$work/out" "$work/english-help" ||
        fail "$name --help under '${case#*|}' is not the English text"
    fi
  done
done
echo "PASS: --help in Russian and English as the locale says"

# A bad command line: one line, in the locale's language, the argument as typed.
if [ -n "$kotir" ]; then
  run $ru -- "$kotir" --no-such-option
  [ "$status" -eq 2 ] && [ -z "$out" ] &&
    [ "$err" = "kotir: неизвестный параметр '--no-such-option' (параметры перечисляет kotir --help)" ] ||
    fail "kotir with a bad option under a Russian locale: exit $status, '$err'"
  run $en -- "$kotir" --scale 0
  [ "$status" -eq 2 ] &&
    [ "$err" = "kotir: --scale wants a whole number from 1 to 16, fit or auto, not '0' (kotir --help lists the options)" ] ||
    fail "kotir --scale 0 under an English locale: exit $status, '$err'"
  run $ru -- "$kotir" --play "$work/missing.rec"
  [ "$status" -eq 2 ] &&
    [[ $err == "kotir: отвергнуто: не удалось открыть $work/missing.rec: "* ]] ||
    fail "kotir --play of a missing file under a Russian locale: '$err'"
fi
run $ru -- "$replay" --keys "poll:x"
[ "$status" -eq 2 ] &&
  [[ $err == "kotir-replay: неверное слово сценария клавиш 'poll:x': poll:N требует числа опросов"$'\n'"Использование: kotir-replay "* ]] ||
  fail "kotir-replay with a bad token under a Russian locale: exit $status"
echo "PASS: a bad command line in the locale's language"

# --results: the titles and the warnings translated, the numbers as they always are.
if [ -n "$kotir" ]; then
  run $ru -- "$kotir" --results
  [ "$status" -eq 0 ] && [ "$out" = "Сыгранных партий нет." ] || fail "kotir --results of no games"
  mkdir -p "$XDG_DATA_HOME/kotir"
  printf '2026-12-24 12:40\t10:20:30.40\t3\t5075.00\t75.00\t/home/me/game.rec ~c88da9e8\ndamaged\n' \
    >"$XDG_DATA_HOME/kotir/results"
  run $ru -- "$kotir" --results
  expected="Дата              Рынок        Дни  Наличность/долг  Прибыль  Запись
2026-12-24 12:40  10:20:30.40    3          5075.00    75.00  /home/me/game.rec"
  [ "$status" -eq 0 ] && [ "$out" = "$expected" ] || fail "kotir --results under a Russian locale"
  [ "$err" = "kotir: $XDG_DATA_HOME/kotir/results: строка 2 повреждена; она пропущена" ] ||
    fail "kotir --results's warning under a Russian locale: '$err'"
  run $en -- "$kotir" --results
  expected="Date              Market       Days  Cash/debt  Profit  Recording
2026-12-24 12:40  10:20:30.40     3    5075.00   75.00  /home/me/game.rec"
  [ "$status" -eq 0 ] && [ "$out" = "$expected" ] || fail "kotir --results under an English locale"
  echo "PASS: kotir --results's titles in the locale's language, its numbers unchanged"
fi

# The game itself is the same under either locale: its console text, every state and the
# last picture.
keys="Enter shot:title Esc 1 Enter shot:trading F2 F10"
for locale in C ru_RU.UTF-8; do
  mkdir -p "$work/$locale"
  run "LANG=$locale" -- "$replay" --time 10:20:30.40 --keys "$keys" --shots "$work/$locale" \
    --log "$work/$locale/states.jsonl"
  [ "$status" -eq 3 ] || fail "the game under LANG=$locale: exit $status, not 3 at the results"
  cp "$work/out" "$work/$locale/console.txt"
done
for file in console.txt states.jsonl title.png trading.png end.png; do
  cmp -s "$work/C/$file" "$work/ru_RU.UTF-8/$file" ||
    fail "the game's $file differs under a Russian locale"
done
echo "PASS: the game's text, states and pictures the same under a Russian locale"
