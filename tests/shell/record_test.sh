#!/usr/bin/env bash
# Recorded games through the window program.
#   (default)   a game played in the window under Xvfb with real keys (xdotool) and recorded:
#               the harness replays the recording with the same state at every key read and
#               the same results, the results log and --results show the game, and --play
#               replays it in the window with the same states again, keeping no new result
#               (which games the log keeps, and how --results orders them, the unit tests
#               show on the test devices);
#   --killed    the window program killed with keys typed ahead: the harness replays what was
#               written, the window's states and then the keys it had not read yet, and says
#               the recording was cut;
#   --refusals  no window at all: an existing file is never recorded over, and damaged or
#               other versions' recordings are refused before anything is shown; a kept game
#               with a changed byte, of another version, empty, or a folder in its place is
#               refused by --continue FILE and by a plain --continue, and kept, with every
#               other save as it was;
#   --continued a game kept in the state folder by itself, killed mid-game: a plain start says
#               it is unfinished, --continue replays it to the same states and hands it over,
#               the game played on to its results goes on the same recording, which the
#               harness replays whole to the same states; with no cut game left --continue
#               refuses, exit code 2;
#   --cut-line  a kept game cut inside its last line is played on from its whole lines to
#               its results, and its recording then replays whole to the same states;
#   --full-disk a game played on and a new game where the disk is full (a tmpfs of its own,
#               else a file-size limit, and then only the game played on) each say so once
#               and go on to their results, the recording played on as it was;
#   --english   a game played in English: the recording says so, the choice is kept in the
#               settings, the harness replays it in English with the window's states, and in
#               Russian with the same states but for the help line's text.
# Usage: record_test.sh KOTIR KOTIR-REPLAY KOTIR.PCX
#          [--killed | --refusals | --english | --continued | --cut-line | --full-disk]
set -uo pipefail

kotir=$1
replay=$2
picture=$3
mode=${4:-window}
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
[ "$mode" != "--refusals" ] && skip_without Xvfb xdotool
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
cp "$(dirname "$picture")/Kotir-en.PCX" "$work/Kotir-en.PCX" || fail "no English title picture"
# Never the user's own settings or results.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# run_kotir EXPECTED-STATUS ARGS...: a run that ends before any window opens.
run_kotir() {
  local expected=$1
  shift
  (cd "$work" && exec env -u DISPLAY "$kotir" "$@" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt")
  status=$?
  [ "$status" -eq "$expected" ] || fail "kotir $*: exit code $status, not $expected"
}

if [ "$mode" = "--refusals" ]; then
  echo "keep" >"$work/taken.rec"
  run_kotir 2 --record taken.rec
  grep -q "exists already" "$work/stderr.txt" || fail "no word of the existing recording"
  [ "$(cat "$work/taken.rec")" = "keep" ] || fail "an existing file was written over"
  ln -s "$work/planted" "$work/link.rec"
  run_kotir 2 --record link.rec
  [ ! -e "$work/planted" ] || fail "a recording was written through a link"

  # A recording of another version, with right checks: made by hand from a real one's lines.
  "$replay" --version >/dev/null || fail "kotir-replay --version"
  printf 'kotir-recording 1 0.0.1-elsewhere ~00000000\n' >"$work/other.rec"
  run_kotir 2 --play other.rec
  grep -q "refused" "$work/stderr.txt" || fail "another version's recording was not refused"
  printf 'kotir-recording 1 x\n--time 1\n' >"$work/damaged.rec"
  run_kotir 2 --play damaged.rec
  grep -q "refused: .*damaged.rec: line 1" "$work/stderr.txt" ||
    fail "a damaged recording was not refused by line"
  run_kotir 2 --play missing.rec
  grep -q "refused: cannot open" "$work/stderr.txt" || fail "a missing recording was not refused"
  # No recording at all, though every word of it is a key token: the harness's script, which
  # the window does not play; the file named as the player gave it.
  echo garbage >"$work/garbage"
  "$replay" --time 12:00:00.00 --script "$work/garbage" >/dev/null 2>&1
  [ $? -eq 3 ] || fail "the harness did not take 'garbage' as a script of keys"
  run_kotir 2 --play garbage
  grep -q "^kotir: refused: garbage is no recording of the game" "$work/stderr.txt" ||
    fail "a file that is no recording was not refused with its reason"
  run_kotir 2 --play taken.rec --time 01:02:03.04
  run_kotir 0 --results
  grep -q "No games played yet" "$work/stdout.txt" || fail "--results of no games"

  # Kept games that cannot be played on, as --continue FILE names them and as a plain
  # --continue finds them, the only unfinished game among finished ones: each refused with
  # its reason (exit code 2), kept (a plain --continue sets a file aside as NAME.damaged) and
  # nothing else in the state folder touched.
  saves="$XDG_STATE_HOME/kotir"
  mkdir -p "$saves"
  (cd "$work" && "$replay" --time 10:20:30.40 --keys "Enter poll:40000 Esc 5 Enter Tab" \
    --record cut.rec >/dev/null 2>&1)
  [ $? -eq 3 ] || fail "kotir-replay could not make a cut game"
  (cd "$work" && "$replay" --time 11:20:30.40 --keys "Enter Esc 2 Enter F2 F10 Enter" \
    --record "$saves/game-20270101-090000.rec" >/dev/null 2>&1) ||
    fail "kotir-replay could not make a finished game"
  # The CRC-32 of standard input, from gzip's trailer, and a recording's checks made anew.
  crc32() {
    gzip -c | tail -c 8 | od -An -N4 -tu1 | {
      read -r b0 b1 b2 b3
      printf '%02x%02x%02x%02x' "$b3" "$b2" "$b1" "$b0"
    }
  }
  checked_anew() {
    local text="" line
    while IFS= read -r line; do
      text+="${line% ~*}"
      text+=" ~$(printf '%s' "$text" | crc32)"$'\n'
    done
    printf '%s' "$text"
  }
  cmp -s <(checked_anew <"$work/cut.rec") "$work/cut.rec" || fail "the checks made anew differ"
  # make_save CASE PATH; the message it is refused with in `reason`.
  make_save() {
    case $1 in
      changed)  # the key 5 made a 6, its check left as it was
        sed 's/^5 ~/6 ~/' "$work/cut.rec" >"$2"
        reason="line $(grep -n '^5 ~' "$work/cut.rec" | cut -d: -f1): the check does not match" ;;
      other-version)
        sed '1s/ [^ ]* ~/ 0.9.0 ~/' "$work/cut.rec" | checked_anew >"$2"
        reason="made by kotir 0.9.0, and this is" ;;
      empty)
        : >"$2"
        reason="the file is empty" ;;
      folder)
        mkdir "$2"
        reason="is not a regular file" ;;
    esac
  }
  # Every entry of the state folder but NAME and what it is set aside as, with its bytes' check.
  others() {  # NAME
    local f
    for f in "$saves"/*; do
      case ${f##*/} in "$1" | "$1".damaged*) continue ;; esac
      if [ -d "$f" ]; then echo "$f folder"; else echo "$f $(cksum <"$f")"; fi
    done
  }
  number=0
  for case in changed other-version empty folder; do
    for how in named plain; do
      number=$((number + 1))
      name=game-20270102-1000$((10 + number)).rec
      save="$saves/$name"
      make_save "$case" "$save"
      [ -d "$save" ] && kept="folder" || kept=$(cksum <"$save")
      before=$(others "$name")
      if [ "$how" = named ]; then
        run_kotir 2 --continue "$save"
        { grep -qF "refused: $save" "$work/stderr.txt" && grep -qF "$reason" "$work/stderr.txt"; } ||
          fail "--continue FILE of a save $case: $(cat "$work/stderr.txt")"
        left=$save
      else
        run_kotir 2 --continue
        if [ "$case" = folder ]; then
          # A folder is no kept game: there is none to play on.
          left=$save
        else
          { grep -qF "$reason" "$work/stderr.txt" &&
            grep -qF "; it is set aside as $name.damaged" "$work/stderr.txt"; } ||
            fail "--continue of a save $case: $(cat "$work/stderr.txt")"
          left=$save.damaged
          [ ! -e "$save" ] || fail "--continue of a save $case left it among the games"
        fi
        grep -q "^kotir: no unfinished game in $saves to continue$" "$work/stderr.txt" ||
          fail "--continue of a save $case: $(cat "$work/stderr.txt")"
      fi
      { [ -d "$left" ] && [ "$kept" = folder ]; } || [ "$(cksum <"$left")" = "$kept" ] ||
        fail "--continue ($how) of a save $case did not keep it as it was"
      [ "$(others "$name")" = "$before" ] ||
        fail "--continue ($how) of a save $case touched other saves"
      # Out of the way of the next case's plain --continue, which would find it.
      [ "$left" = "$save" ] && mv "$save" "$work/$name"
    done
  done
  echo "PASS: recordings never written over a file or through a link; bad ones refused;" \
    "damaged saves refused and kept, by name and by a plain --continue"
  exit 0
fi

start_xvfb 1280x1024x24

# start_recorded STATE-LOG ARGS...: the window program, its state at every key read logged.
start_recorded() {
  local state_log=$1
  shift
  kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy KOTIR_STATE_LOG="$state_log")
  start_kotir "$@"
}

# Keys one group at a time, each group read before the next is typed: the key loop marks
# another 20000 polls after it, so that the ticker runs between the groups.
key_groups() {  # GROUP...
  local group
  for group in "$@"; do
    # shellcheck disable=SC2086 # a group is its keys
    xdotool key $group
    wait_next_poll_mark
  done
}

# replay_recording EXPECTED-STATUS: the harness on the recording, its state log in replay.jsonl.
replay_recording() {
  (cd "$work" && "$replay" --script game.rec --log replay.jsonl >/dev/null 2>"$work/replay-err.txt")
  local got=$?
  [ "$got" -eq "$1" ] || fail "kotir-replay --script: exit code $got, not $1"
}

# The "keys" count (bytes read before it) of a state log's last line.
last_keys() { tail -n 1 "$1" | sed -n 's/^{"keys":\([0-9]*\).*/\1/p'; }
# Whole lines in the recording: the header, the time, then a line a key.
recorded_lines() { tr -cd '\n' <"$work/game.rec" 2>/dev/null | wc -c; }

if [ "$mode" = "--english" ]; then
  start_recorded "$work/window.jsonl" --lang en --record game.rec
  find_window
  xdotool key Return
  wait_trading_loop
  key_groups "Escape 3 Return" F2 "Down Escape 9 F2" "Escape 3 Return F2"
  xdotool key F10 Return
  wait_exit "the game in English"
  [ "$status" -eq 0 ] || fail "the game in English: exit code $status, not 0"
  grep -q '^--lang en ~' "$work/game.rec" || fail "the recording does not say it is in English"
  grep -qx 'language=en' "$work/config/kotir/settings" || fail "the choice of English was not kept"
  grep -q '"TickerText":"Use the arrow keys' "$work/window.jsonl" ||
    fail "the window's game was not in English"
  replay_recording 0
  cmp -s "$work/replay.jsonl" "$work/window.jsonl" ||
    fail "the harness's states of the English game differ from the window's"
  (cd "$work" && "$replay" --script game.rec --lang ru --log russian.jsonl >/dev/null \
    2>"$work/replay-err.txt") || fail "kotir-replay --lang ru"
  # The help line is the only text of the game's state.
  help='"TickerText":"([^"\\]|\\.)*"'
  cmp -s <(sed -E "s/$help//" "$work/window.jsonl") <(sed -E "s/$help//" "$work/russian.jsonl") ||
    fail "in Russian the same keys and market gave other states"
  cmp -s "$work/window.jsonl" "$work/russian.jsonl" && fail "the Russian replay kept the English texts"
  echo "PASS: a game in English recorded, kept and replayed in both languages with the same states"
  exit 0
fi

if [ "$mode" = "--cut-line" ]; then
  # A kept game cut inside its last line, as a power cut leaves a file: the half line is no
  # key, and the game is played on from the whole lines before it, on the same recording.
  saves="$XDG_STATE_HOME/kotir"
  save="$saves/game-20270101-100000.rec"
  mkdir -p "$saves"
  (cd "$work" && "$replay" --time 10:20:30.40 \
    --keys "Enter poll:40000 Esc 5 Enter Tab poll:30000 Esc" --record "$save" >/dev/null 2>&1)
  [ $? -eq 3 ] || fail "kotir-replay could not make a cut game"
  whole=$(($(stat -c %s "$save") - $(tail -n 1 "$save" | wc -c)))
  # "poll:3000": inside the token, its key and check never written.
  truncate -s $((whole + 9)) "$save"
  # Its lines but the header's and those of polls alone.
  whole_keys=$(($(head -c "$whole" "$save" | grep -cv '^poll:[0-9]* ~') - 2))
  cp "$save" "$work/cut.rec"
  (cd "$work" && "$replay" --script cut.rec --log cut.jsonl >/dev/null 2>"$work/replay-err.txt")
  [ $? -eq 3 ] || fail "the harness did not replay the cut game to its end"
  cut_states=$(($(wc -l <"$work/cut.jsonl") - 1))

  start_recorded "$work/continued.jsonl" --continue
  find_window_titled "$title · your game" "$kotir_pid" ||
    fail "the game cut inside a line was not played on: $(cat "$work/stderr.txt")"
  grep -q "replaying its $whole_keys keys, then the game is yours" "$work/stderr.txt" ||
    fail "--continue did not replay the $whole_keys whole keys: $(cat "$work/stderr.txt")"
  replayed_all() { [ "$(wc -l <"$work/continued.jsonl")" -ge "$cut_states" ]; }
  wait_until 30 "the continued game never reached the cut game's states" replayed_all
  cmp -s "$work/continued.jsonl" <(head -n "$cut_states" "$work/cut.jsonl") ||
    fail "the continued game's states are not the cut game's whole keys'"
  timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  wait_trading_loop
  key_groups "Escape 3 Return" F2
  xdotool key F10 Return
  wait_exit "the game played on"
  [ "$status" -eq 0 ] || fail "the game played on: exit code $status, not 0"
  # The whole lines as they were, the new keys after them, the half line gone.
  cmp -s <(head -c "$whole" "$work/cut.rec") <(head -c "$whole" "$save") ||
    fail "the recording's whole lines were changed"
  (cd "$work" && "$replay" --script "$save" --log replay.jsonl >/dev/null 2>"$work/replay-err.txt") ||
    fail "the recording played on does not replay whole: $(cat "$work/replay-err.txt")"
  cmp -s "$work/replay.jsonl" "$work/continued.jsonl" ||
    fail "the harness's states of the recording played on differ from the window's"
  [ "$(grep -c "$save" "$work/data/kotir/results")" -eq 1 ] || fail "the game's result not kept once"
  echo "PASS: a save cut inside a line played on from its $whole_keys whole keys to its results," \
    "in one recording that replays whole"
  exit 0
fi

if [ "$mode" = "--full-disk" ]; then
  # Games where the disk is full: a game played on, whose next line does not fit, and a new
  # game, whose recording cannot even be made. Each says so once and goes on to its results,
  # kept; the game played on keeps its recording as it was. The disk is a 4 KiB tmpfs in a
  # mount namespace of the program's own (as root, or as a user in a user namespace of its own
  # where the system allows one); where none can be mounted, a file-size limit of 4 KiB, which
  # the program takes as a full disk, and then only the game played on (under the limit the
  # program could not tell of a recording never made: its standard error is a file too).
  mkdir "$work/full"
  way=""
  for args in "--mount" "--user --map-root-user --mount"; do
    # shellcheck disable=SC2086 # the options are words
    if unshare $args sh -c "mount -t tmpfs -o size=4k kotir-full '$work/full'" 2>/dev/null; then
      way="a full 4 KiB tmpfs (unshare $args)"
      unshare_args=$args
      break
    fi
  done
  if [ -z "$way" ]; then
    (ulimit -f 4) 2>/dev/null || { echo "SKIP: neither a tmpfs of its own nor a size limit"; exit 77; }
    way="a file-size limit of 4 KiB"
    unshare_args=""
  fi
  # A cut game whose recording fills all but a few bytes of 4 KiB: no key line fits after it.
  for tabs in $(seq 250 300); do
    rm -f "$work/near.rec"
    (cd "$work" && "$replay" --time 10:20:30.40 --keys "Enter poll:40000 Tab*$tabs" \
      --record near.rec >/dev/null 2>&1)
    room=$((4096 - $(stat -c %s "$work/near.rec")))
    [ "$room" -ge 0 ] && [ "$room" -lt 14 ] && break
  done
  { [ "$room" -ge 0 ] && [ "$room" -lt 14 ]; } || fail "no recording fills 4 KiB within a key line"
  # The program itself on the full disk, so that its process is the one the test waits for:
  # the disk holds the game played on, or, for a new game, the state folder and a file that
  # fills it.
  cat >"$work/on-full-disk" <<EOF
#!/usr/bin/env bash
if [ -n "$unshare_args" ] && [ -z "\${KOTIR_FULL_DISK_INSIDE:-}" ]; then
  KOTIR_FULL_DISK_INSIDE=1 exec unshare $unshare_args "\$0" "\$@"
fi
if [ -n "$unshare_args" ]; then
  mount -t tmpfs -o size=4k kotir-full "$work/full" || exit 97
else
  ulimit -f 4
fi
if [ "\$1" = --continue ]; then
  cp "$work/near.rec" "$work/full/game.rec" || exit 97
else
  export XDG_STATE_HOME="$work/full"
  head -c 4096 /dev/zero >"$work/full/filler"
fi
exec "$kotir" "\$@"
EOF
  chmod +x "$work/on-full-disk"
  kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy)
  # Settings of an earlier run: a first run's line on English is no word of the disk.
  mkdir -p "$XDG_CONFIG_HOME/kotir"
  echo "language=ru" >"$XDG_CONFIG_HOME/kotir/settings"
  # on_full_disk WHAT ARGS...: the game played to its results, where the disk is full.
  on_full_disk() {
    local what=$1
    shift
    kotir="$work/on-full-disk" start_kotir "$@"
    find_window_titled "$title*" "$kotir_pid" ||
      fail "$what on the full disk never showed: $(cat "$work/stderr.txt")"
    timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    [ "$1" = --continue ] || xdotool key Return
    wait_trading_loop
    key_groups "Escape 1 Return" F2 "Escape 2 Return"
    if [ "$1" = --continue ]; then
      # The recording as the program sees it, in its own mount namespace.
      cmp -s "/proc/$kotir_pid/root$work/full/game.rec" "$work/near.rec" ||
        fail "the recording on the full disk was changed"
    fi
    xdotool key F10 Return
    wait_exit "$what on the full disk"
    [ "$status" -eq 0 ] || fail "$what on the full disk: exit code $status, not 0"
    said=$(grep -c "; the game goes on unrecorded$" "$work/stderr.txt")
    [ "$said" -eq 1 ] || fail "$what: the full disk told $said times, not once"
    grep '^kotir: ' "$work/stderr.txt" |
      grep -v -e "replaying its [0-9]* keys, then the game is yours$" \
        -e "; the game goes on unrecorded$" | grep -q . && fail "$what: more than the full disk told"
    told+=("$what: $(sed -n 's/^kotir: \(.*; the game goes on unrecorded\)$/\1/p' "$work/stderr.txt")")
  }
  told=()
  on_full_disk "the game played on" --continue "$work/full/game.rec"
  [ -n "$unshare_args" ] && on_full_disk "a new game" --time 10:20:30.40
  [ "$(wc -l <"$work/data/kotir/results")" -eq "${#told[@]}" ] || fail "not every result was kept"
  [ "$(grep -c "	2	" "$work/data/kotir/results")" -eq "${#told[@]}" ] ||
    fail "the results are not of the 2 days played: $(cat "$work/data/kotir/results")"
  echo "PASS: $way: each game told of it once and went on to its results, the recording" \
    "played on as it was"
  printf '  %s\n' "${told[@]}"
  exit 0
fi

if [ "$mode" = "--continued" ]; then
  saves="$XDG_STATE_HOME/kotir"
  start_recorded "$work/window.jsonl"
  find_window
  xdotool key Return
  wait_trading_loop
  # Every group read before the kill, so that the window's states are all the recording's.
  key_groups "Escape 4 Return" F2 "Escape 2 Return"
  kill -KILL "$kotir_pid"
  wait "$kotir_pid" 2>/dev/null
  kotir_pid=""
  shopt -s nullglob
  kept=("$saves"/game-*.rec)
  [ "${#kept[@]}" -eq 1 ] || fail "${#kept[@]} games kept in the state folder, not 1"
  grep -q '^end ' "${kept[0]}" && fail "a killed game's recording has an end line"
  window_lines=$(wc -l <"$work/window.jsonl")

  # A plain start tells of the cut game, and leaves it be.
  start_recorded "$work/plain.jsonl"
  find_window
  grep -q "^kotir: an unfinished game of .*: kotir --continue plays it on$" "$work/stderr.txt" ||
    fail "a plain start did not tell of the unfinished game"
  xdotool key ctrl+c
  wait_exit "the plain start"
  cp "${kept[0]}" "$work/cut.rec"

  start_recorded "$work/continued.jsonl" --continue "${kept[0]}"
  # At the recording's end the replay hands the game over, and says so in the title.
  find_window_titled "$title · your game" "$kotir_pid" ||
    fail "the continued game was never handed over: $(cat "$work/stderr.txt")"
  # Its lines but the header's and those of polls alone.
  cut_keys=$(($(grep -cv '^poll:[0-9]* ~' "$work/cut.rec") - 2))
  grep -q "replaying its $cut_keys keys, then the game is yours" "$work/stderr.txt" ||
    fail "--continue did not say what it replays: $(cat "$work/stderr.txt")"
  head -n "$window_lines" "$work/continued.jsonl" | cmp -s - "$work/window.jsonl" || {
    diff <(cut -c1-300 "$work/window.jsonl") <(head -n "$window_lines" "$work/continued.jsonl" |
      cut -c1-300) | head -20 >&2
    fail "the continued game's states up to the cut differ from the window's"
  }
  # Played on: another day, then the end and its results.
  key_groups "Escape 1 Return" F2
  xdotool key F10 Return
  wait_exit "the continued game"
  [ "$status" -eq 0 ] || fail "the continued game: exit code $status, not 0"
  grep -q '^end ' "${kept[0]}" || fail "the continued game's recording has no end line"
  cmp -s "$work/cut.rec" <(head -c "$(stat -c %s "$work/cut.rec")" "${kept[0]}") ||
    fail "the continued game did not go on the same recording"
  (cd "$work" && "$replay" --script "${kept[0]}" --log replay.jsonl >/dev/null \
    2>"$work/replay-err.txt") || fail "kotir-replay of the continued game"
  cmp -s "$work/replay.jsonl" "$work/continued.jsonl" ||
    fail "the harness's states of the whole recording differ from the continued game's"
  [ "$(wc -l <"$work/data/kotir/results")" -eq 1 ] || fail "the continued game's result not kept"

  # No cut game is left: --continue says so, and a plain start says nothing of one.
  run_kotir 2 --continue
  grep -q "^kotir: no unfinished game in $saves to continue$" "$work/stderr.txt" ||
    fail "--continue with none left: $(cat "$work/stderr.txt")"
  echo "PASS: killed after $window_lines key reads; continued to the same states and on to" \
    "the results in one recording of $(wc -l <"${kept[0]}") lines"
  exit 0
fi

if [ "$mode" = "--killed" ]; then
  start_recorded "$work/window.jsonl" --record game.rec
  find_window
  xdotool key Return
  wait_trading_loop
  # Keys read group by group, then a burst typed ahead, and the program killed as soon as the
  # whole burst is in the recording. Keys are written there as they arrive, which is what
  # makes a replay exact; so the recording may hold keys of the burst that the window, killed,
  # never read. The replay then reads them too: they were typed.
  key_groups "Escape 4 Return" F2 Tab
  xdotool key Escape 2 Return
  # 9 keys of 10 bytes (F2 is two): Enter, Esc 4 Enter, F2, Tab, Esc 2 Enter.
  all_recorded() { [ "$(recorded_lines)" -ge $((2 + 9)) ]; }
  wait_until 30 "the burst never reached the recording" all_recorded
  kill -KILL "$kotir_pid"
  wait "$kotir_pid" 2>/dev/null
  kotir_pid=""
  grep -q '^end ' "$work/game.rec" && fail "a killed game's recording has an end line"
  replay_recording 3
  grep -q "has no end line" "$work/replay-err.txt" || fail "the harness did not say the file was cut"
  window_lines=$(wc -l <"$work/window.jsonl")
  [ "$window_lines" -ge 7 ] || fail "only $window_lines key reads in the window"
  # Every state the window showed, the replay shows, in the same order.
  head -n "$window_lines" "$work/replay.jsonl" | cmp -s - "$work/window.jsonl" ||
    fail "the replay's states differ from the window's"
  # The replay reads every byte that reached the program, and nothing else.
  replay_bytes=$(last_keys "$work/replay.jsonl")
  window_bytes=$(last_keys "$work/window.jsonl")
  [ "$replay_bytes" = 10 ] || fail "the replay read $replay_bytes bytes, not the 10 recorded"
  [ "$window_bytes" -le 10 ] || fail "the window read $window_bytes bytes, more than recorded"
  echo "PASS: killed after $window_lines key reads, $((10 - window_bytes)) typed-ahead bytes" \
    "unread; the replay matches every state and reads all 10 recorded bytes"
  exit 0
fi

start_recorded "$work/window.jsonl" --record game.rec
find_window
xdotool key Return  # past the title picture
wait_trading_loop
# Buy, close the day, sell more than is held (refused), then sell what is held and end.
key_groups "Escape 3 Return" F2 "Down Escape 9 F2" "Escape 3 Return F2"
xdotool key F10 Return
wait_exit "the recorded game"
[ "$status" -eq 0 ] || fail "the recorded game: exit code $status, not 0"
grep -q '^end ' "$work/game.rec" || fail "the recording has no end line"

replay_recording 0
cmp -s "$work/replay.jsonl" "$work/window.jsonl" || {
  diff <(cut -c1-300 "$work/window.jsonl") <(cut -c1-300 "$work/replay.jsonl") | head -20 >&2
  fail "the harness's states differ from the window's"
}
lines=$(wc -l <"$work/window.jsonl")
[ "$lines" -ge 20 ] || fail "only $lines states logged"
# The recording is a script a person reads: the ticker's empty polls before the keys.
grep -q "^poll:[1-9][0-9]* F2 ~" "$work/game.rec" || fail "no polls before a key in the recording"

# The window's game is kept, and --results shows it with its recording's name.
[ "$(wc -l <"$work/data/kotir/results")" -eq 1 ] || fail "not one line in the results log"
profit=$(tail -n 1 "$work/replay.jsonl" | sed -n 's/.*"Profit":\([-0-9.e+]*\).*/\1/p')
balance=$(tail -n 1 "$work/replay.jsonl" | sed -n 's/.*"Balance":\([-0-9.e+]*\).*/\1/p')
(cd "$work" && "$kotir" --results >"$work/stdout.txt" 2>"$work/stderr.txt") || fail "--results"
printf -v profit_text "%.2f" "$profit"
printf -v balance_text "%.2f" "$balance"
# A game of this market's that left less cash than it began with shows its loss.
if awk -v p="$profit" -v b="$balance" 'BEGIN { exit !(p <= 0 && b < 5000) }'; then
  profit_text=$(awk -v b="$balance" 'BEGIN { printf "loss %.2f", 5000 - b }')
fi
grep -q "  $balance_text  *$profit_text  $work/game.rec\$" "$work/stdout.txt" ||
  fail "--results does not show cash $balance_text, profit $profit_text and the recording"
grep -q "^Date  *Market  *Days  *Cash/debt  *Profit  *Recording$" "$work/stdout.txt" ||
  fail "--results lacks its column titles"

# The window replays it: the same states again, and no new result.
start_recorded "$work/played.jsonl" --play game.rec
wait_exit "--play"
[ "$status" -eq 0 ] || fail "--play: exit code $status, not 0"
cmp -s "$work/played.jsonl" "$work/window.jsonl" || fail "--play gave other states"
[ "$(wc -l <"$work/data/kotir/results")" -eq 1 ] || fail "a replay was kept as a new game"
echo "PASS: $lines states in the window, the harness and the window's replay alike;" \
  "cash $balance_text, profit $profit_text"
