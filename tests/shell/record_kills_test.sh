#!/usr/bin/env bash
# A game in the window killed with SIGKILL at KILLS random moments, and each time played on
# with `kotir --continue`: between keys, inside a refusal tone or a key's click, at a day's
# close, with keys typed ahead, at the title, at the results screen and as the game ends. The
# kills come in chains, each kill of a chain followed by a continue of the same game, which
# is then played on to the next kill; every chain ends with a game that reaches its results.
# At each kill the program is stopped first, so that the window's last picture is read from
# the X server before the kill. Each continued run must:
#   - log the same states as the killed run up to its kill (KOTIR_STATE_LOG), and, once
#     handed over, the states of the cut recording that the harness logs, no more;
#   - show, once handed over, the harness's picture at the end of the cut recording (outside
#     the help ticker's box, which runs on by then);
# and that picture must be the killed window's last one, ticker included, unless the window
# was a ticker's step behind the recording (a step is written before it is shown), or still
# answering a key (inside its tone, its drawing not yet shown, keys typed ahead unread). Every
# finished game is in the results log exactly once, with `kotir --results` finding no damaged
# line. The seed of the moments is printed; KOTIR_KILLS_SEED=N plays the same plan again (the
# moments are then the same in the program's own time, which the machine's load shifts). It
# prints a line for each kill, and by the kind of moment how many continued exactly.
# Usage: record_kills_test.sh KOTIR KOTIR-REPLAY KOTIR.PCX WINDOW_PIXELS
# Environment: KOTIR_KILLS_SEED (from the clock), KILLS (50).
set -uo pipefail

kotir=$(realpath "$1")
replay=$(realpath "$2")
picture=$3
window_pixels=$(realpath "$4")
kills_wanted=${KILLS:-50}
seed=${KOTIR_KILLS_SEED:-$((${EPOCHREALTIME/./} % 1000000))}
# The help ticker's box (x1 y1 x2 y2, inclusive), as sdl_key_burst has it.
ticker_box=(100 60 540 90)
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
skip_without Xvfb xdotool xwininfo
cp "$picture" "$work/Kotir.PCX" || fail "no title picture at $picture"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
saves="$XDG_STATE_HOME/kotir"
results="$XDG_DATA_HOME/kotir/results"
echo "seed $seed (KOTIR_KILLS_SEED=$seed plays the same plan)"
RANDOM=$seed

# A FIFO no one writes to: a read on it with a timeout is a sleep without a process.
mkfifo "$work/never"
exec {never}<>"$work/never"
sleep_us() {  # MICROSECONDS
  [ "$1" -gt 0 ] || return 0
  local seconds
  printf -v seconds '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000))
  read -r -t "$seconds" -u "$never" _ || true
}
# A number below $1 in `r`, from the seeded sequence (never in a subshell, which would not
# move it on).
rand() { r=$(((RANDOM << 15 | RANDOM) % $1)); }

start_xvfb 1280x1024x24

run=0           # runs of the window program, each with its state log run-N.jsonl
state_log=""    # the running program's
save=""         # the recording of the game being played, in the state folder
kills=0
declare -A kind_kills kind_how kind_inside
# What each kind of moment is timed from, in the benchmark log.
declare -A trigger_names=([between]="a mark of the key loop's polls" [refusal]="its start"
  [click]="its start" [close]="F2 arrived" [ahead]="the last key arrived"
  [title]="the first frame" [results]="F10 arrived" [end]="the results' key arrived")

# The window program at scale 1 (the window is the picture: cheap to read), its state log new.
start_window() {  # ARGS...
  run=$((run + 1))
  state_log="$work/run-$run.jsonl"
  kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy KOTIR_STATE_LOG="$state_log")
  start_kotir --scale 1 "$@"
}

# The program's window titled TITLE, focused, in `window`; 2 when the program ended first.
window_of_run() {  # TITLE
  find_window_titled "$1" "$kotir_pid" || {
    [ $? -eq 2 ] && return 2
    fail "run $run: no window titled '$1' within 30 s; windows: $(window_names)"
  }
  timeout 10 xdotool windowfocus --sync "$window" || fail "run $run: cannot focus the window"
}

# Keys one group at a time, each read before the next is typed (the key loop marks another
# 20000 polls after it).
key_groups() {  # GROUP...
  local group
  for group in "$@"; do
    # shellcheck disable=SC2086 # a group is its keys
    xdotool key $group
    wait_next_poll_mark
  done
}

# A random group of keys for the trading screen. No key sells: a game that never oversells
# can always close its days and end, and small purchases never make it bankrupt.
random_group() {
  local groups=("Escape 1 Return" "Escape 2 Return" "Escape 3 Return" Tab "Tab Tab" Right Left
    Home End Delete BackSpace "Escape 1 Tab" F2)
  rand ${#groups[@]}
  group=${groups[$r]}
}

# Stops the program OFFSET_US after the benchmark log's COUNT-th new line of WHAT (with the
# values V1 and V2 where given: "tone:100", "key:0:60*1"), typing KEYS once the log is
# watched. Sets trigger_us (that line's time) and stop_us; 1 when the program had ended.
stop_after() {  # WHAT[:V1[:V2]][*COUNT] OFFSET_US [KEYS...]
  local wanted=${1%\**} count=1 offset_us=$2 want_what want_v1 want_v2 watch tail_pid from
  [[ "$1" == *\** ]] && count=${1##*\*}
  shift 2
  IFS=: read -r want_what want_v1 want_v2 <<<"$wanted"
  from=${watch_from:-$(($(wc -l <"$bench_log") + 1))}
  # tail follows the log by inotify, at once; --pid ends it with the program at the latest.
  exec {watch}< <(exec tail -n "+$from" --pid="$kotir_pid" -f "$bench_log")
  tail_pid=$!
  # Typed beside the watch, which sees a line as soon as the program writes it.
  local typist=""
  if [ $# -gt 0 ]; then
    xdotool key "$@" &
    typist=$!
  fi
  trigger_us=""
  local what ns v1 v2 rest
  while read -r -t 10 -u "$watch" what ns v1 v2 rest; do
    [ "$what" = "$want_what" ] || continue
    [ -z "$want_v1" ] || [ "$v1" = "$want_v1" ] || continue
    [ -z "$want_v2" ] || [ "$v2" = "$want_v2" ] || continue
    count=$((count - 1))
    [ "$count" -eq 0 ] && trigger_us=$((ns / 1000)) && break
  done
  [ -n "$trigger_us" ] && sleep_us $((trigger_us + offset_us - ${EPOCHREALTIME/./}))
  stop_us=${EPOCHREALTIME/./}
  kill -STOP "$kotir_pid" 2>/dev/null
  kill "$tail_pid" 2>/dev/null
  exec {watch}<&-
  [ -z "$typist" ] || wait "$typist"
  [ -n "$trigger_us" ] || fail "run $run: no '$1' in the benchmark log within 10 s"
  # The signal takes a moment; a program that has ended meanwhile is no more stopped than
  # it is killed.
  kill -0 "$kotir_pid" 2>/dev/null || return 1
  local state tries=0
  until read -r _ _ state _ <"/proc/$kotir_pid/stat" && [ "$state" = T ]; do
    [ "$state" = Z ] || [ "$state" = X ] || [ "$tries" -ge 5000 ] && return 1
    tries=$((tries + 1))
    sleep_us 200
  done
}

# The stopped program's window read, then the program killed; the cut recording replayed by
# the harness for the picture its end shows (none when the recording has its end).
kill_stopped() {
  "$window_pixels" save "$window" "$work/last-$kills.png" >"$work/pixels.txt" 2>&1 ||
    fail "kill $kills: the stopped window could not be read"
  kill -KILL "$kotir_pid"
  { wait "$kotir_pid"; } 2>/dev/null
  kotir_pid=""
  killed_log=$state_log
  killed_window=$window
  cp "$bench_log" "$work/bench-$kills.log"
  killed_bench="$work/bench-$kills.log"
  cp "$save" "$work/cut-$kills.rec"
  mkdir -p "$work/harness-$kills"
  (cd "$work" && "$replay" --script "cut-$kills.rec" --shots "harness-$kills" \
    --log "harness-$kills.jsonl" </dev/null >/dev/null 2>"$work/harness.txt")
  # 3: the cut game's keys ran out; 0: they went to the results' last key.
  replayed=$?
  case $replayed in
    0) ;;
    3) [ -s "$work/harness-$kills/end.png" ] || fail "kill $kills: the harness made no end picture" ;;
    *) fail "kill $kills: kotir-replay of the cut game: exit code $replayed" ;;
  esac
  # A recording that ends with the polls of a ticker's step: the picture before that step too,
  # which the window may still have shown (a step is written before it is shown).
  rm -f "$work/before-$kills.png"
  if [ "$replayed" -eq 3 ] && tail -n 1 "$work/cut-$kills.rec" | grep -q '^poll:[0-9]* ~'; then
    head -n -1 "$work/cut-$kills.rec" >"$work/before-$kills.rec"
    mkdir -p "$work/before-$kills"
    (cd "$work" && "$replay" --script "before-$kills.rec" --shots "before-$kills" \
      </dev/null >/dev/null 2>"$work/harness.txt")
    [ $? -eq 3 ] || fail "kill $kills: kotir-replay of the cut game before its last step"
    mv "$work/before-$kills/end.png" "$work/before-$kills.png"
  fi
}

# Whether the killed window was still answering a key when it was stopped, by its benchmark
# log: the last key that arrived has no answer drawn and shown after it. Of keys that arrived
# together only the first answer is marked: those count as answered once shown and 300 ms old.
# The results screen, which F10 brings, waits for its key with no poll to mark an answer: it
# is shown at the first present after its rising tone's last step.
answering() {
  awk -v stop="$((stop_us * 1000))" '
    $2 + 0 > stop + 0 { exit }
    $1 == "key" {
      waiting++; last = $2; answer = 0; shown = 0; risen = 0
      results = ($3 == 0 && $4 == 68)
    }
    $1 == "answer" { answer = $3; together = waiting; waiting = 0 }
    $1 == "tone" && results && $3 == 5000 { risen = 1 }
    $1 == "present" && ((answer && $3 >= answer) || risen) { shown = 1 }
    END {
      if (shown && !risen && together > 1 && stop - last < 300e6) shown = 0
      exit !(last && !shown)
    }' "$killed_bench"
}

window_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }

# After a kill: `kotir --continue` (the newest cut game, or the save named, by turns) to the
# game's state, checked against the killed run. `how` is what the window shows beside what
# the killed one last showed: "exact"; "behind" (the ticker's step the recording ends with,
# not yet shown); "answering" (the key being answered, or keys typed ahead, finished); or
# "ended" when the replay itself ended the game (the results' last key was recorded),
# "finished" when nothing was left to continue.
continue_game() {  # KIND MOMENT
  local kind=$1 moment=$2 killed_lines continued_lines="-"
  how=""
  wait_until 10 "kill $kills: the killed window never went" window_gone "$killed_window"
  if [ $((kills % 2)) -eq 0 ]; then
    start_window --continue
  else
    start_window --continue "$save"
  fi
  if [ "$replayed" -eq 0 ]; then
    # The recording goes to the results' last key: with its end line there is nothing to
    # play on, without it the replay ends the game itself.
    wait_exit "kill $kills: the continued game"
    if grep -q '^end ' "$work/cut-$kills.rec"; then
      [ "$status" -eq 2 ] || fail "kill $kills ($kind): --continue of a finished game: $status"
      how=finished
    else
      [ "$status" -eq 0 ] || fail "kill $kills ($kind): --continue to the game's end: $status"
      how=ended
    fi
  else
    # Handed over, the window says so in its title, the states of the recording's keys all
    # logged by then; the log is waited for as well, within bounds.
    window_of_run "$title · your game" ||
      fail "kill $kills ($kind): --continue ended before it handed the game over"
    local recorded_lines
    recorded_lines=$(($(wc -l <"$work/harness-$kills.jsonl") - 1))
    replayed_all() { [ "$(wc -l <"$state_log")" -ge "$recorded_lines" ]; }
    wait_until 30 \
      "kill $kills ($kind): the continued run never logged the cut game's $recorded_lines states" \
      replayed_all
  fi
  killed_lines=$(wc -l <"$killed_log")
  if [ "$how" != finished ]; then
    # Every state the killed run logged, the continued run logs first; and it logs the states
    # of the recording's keys as the harness replays them, no more: the harness's last line is
    # its end, where the continued run hands over (unless the replay ended the game).
    continued_lines=$(wc -l <"$state_log")
    head -n "$killed_lines" "$state_log" | cmp -s - "$killed_log" || {
      diff <(cut -c1-200 "$killed_log") <(head -n "$killed_lines" "$state_log" | cut -c1-200) |
        head -n 8 >&2
      fail "kill $kills ($kind): the continued states differ from the killed run's"
    }
    local end_lines=1
    [ "$how" = ended ] && end_lines=0
    cmp -s "$state_log" <(head -n "-$end_lines" "$work/harness-$kills.jsonl") ||
      fail "kill $kills ($kind): the continued run's $continued_lines states are not the" \
        "$(($(wc -l <"$work/harness-$kills.jsonl") - 1)) of the harness's replay of the cut game"
  fi
  if [ -z "$how" ]; then
    local last="$work/last-$kills.png" recorded="$work/harness-$kills/end.png" shown
    shown=$("$window_pixels" shows "$window" "$recorded" 3000 "${ticker_box[@]}") ||
      fail "kill $kills ($kind): the continued window $shown"
    if "$window_pixels" same "$last" "$recorded" >/dev/null; then
      how=exact
    elif [ -e "$work/before-$kills.png" ] &&
      "$window_pixels" same "$last" "$work/before-$kills.png" >/dev/null; then
      how=behind
    elif answering || [ "$kind" = ahead ]; then
      # Keys typed faster than a frame are answered in turns the benchmark log marks only in
      # part: a slow build may be killed between two of them, its states checked all the same.
      how=answering
    else
      fail "kill $kills ($kind): the killed window showed another picture than its recording's," \
        "answering no key: $("$window_pixels" same "$last" "$recorded")"
    fi
  fi
  kind_kills[$kind]=$((${kind_kills[$kind]:-0} + 1))
  kind_how[$kind.$how]=$((${kind_how[$kind.$how]:-0} + 1))
  printf 'kill %2d  %-8s %-9s states %3s, continued %3s; %s\n' "$kills" "$kind" "$how" \
    "$killed_lines" "$continued_lines" "$moment"
}

# One kill of KIND, at a random moment of its kind, and the continue after it. 1 when the
# program had ended by itself before the moment came (no kill).
kill_and_continue() {  # KIND
  local kind=$1
  case $kind in
    between)  # in the key loop, a random time after a mark of its polls
      rand 600000
      stop_after polls "$r" ;;
    refusal)  # inside the 200 ms refusal tone of a key the game does not take
      rand 195000
      stop_after tone:100 "$r" x ;;
    click)  # inside one of the 9 ms clicks of a purchase's keys
      rand 3
      local nth=$((r + 1))
      rand 7000
      stop_after "tone:1200*$nth" "$r" Escape 2 Return ;;
    close)  # a day's close: its clicks, the chart, the new day's quotes, the disk sync
      rand 400000
      stop_after key:0:60 "$r" F2 ;;
    ahead)  # keys typed faster than a frame, the last just arrived
      rand 20000
      stop_after "key*6" "$r" Escape 1 Return Tab Escape 3 ;;
    title)  # the title picture and its tone, from the window's first frame
      rand 700000
      watch_from=1 stop_after present "$r" ;;
    results)  # F10: the hatch, the rising tone, the results kept, the wait for a key
      rand 700000
      stop_after key:0:68 "$r" F10 ;;
    end)  # the results' last key: the recording's end line, the window closing
      rand 4000
      stop_after key:13:28 "$r" Return ;;
  esac || {
    [ "$kind" = end ] || fail "kill $((kills + 1)) ($kind): the program ended before its moment"
    return 1
  }
  kills=$((kills + 1))
  # When the program stopped, after what: inside a tone only while it sounded.
  local after_us=$((stop_us - trigger_us)) moment
  printf -v moment '%d.%d ms after %s' $((after_us / 1000)) $((after_us % 1000 / 100)) \
    "${trigger_names[$kind]}"
  case $kind in
    refusal) [ "$after_us" -lt 200000 ] && moment="inside the refusal tone, $moment" ;;
    click) [ "$after_us" -lt 9000 ] && moment="inside the click, $moment" ;;
  esac
  [[ "$moment" == inside* ]] && kind_inside[$kind]=$((${kind_inside[$kind]:-0} + 1))
  kill_stopped
  continue_game "$kind" "$moment"
}

at_results() { tail -n 1 "$state_log" 2>/dev/null | grep -Eq '"Day":50[01],'; }

# The game at the trading screen, its key loop running; from the title when it is there.
to_trading_screen() {
  grep -q '"Day":[1-9]' "$state_log" 2>/dev/null || xdotool key Return
  wait_trading_loop
}

# The game at its results screen, waiting for the last key.
to_results() {
  at_results && return 0
  to_trading_screen
  xdotool key F10
  wait_until 30 "run $run: the results screen never came" at_results
}

# A chain of LENGTH kinds of moment: maybe the title first, then moments of the trading
# screen, the results screen and the game's end last.
plan_chain() {  # LENGTH
  local middles=(between refusal click close ahead)
  plan=()
  rand 3
  [ "$r" -eq 0 ] && [ "$1" -ge 4 ] && plan+=(title)
  while [ $((${#plan[@]} + 2)) -lt "$1" ]; do
    rand ${#middles[@]}
    plan+=("${middles[$r]}")
  done
  [ "$1" -ge 2 ] && plan+=(results)
  plan+=(end)
}

games=0
shopt -s nullglob
while [ "$kills" -lt "$kills_wanted" ]; do
  # Chains of 8 to 12, none shorter than 3.
  left=$((kills_wanted - kills))
  rand 5
  length=$((8 + r))
  [ "$length" -gt "$left" ] && length=$left
  [ $((left - length)) -lt 3 ] && length=$left
  plan_chain "$length"

  games=$((games + 1))
  rand 86400
  printf -v market '%02d:%02d:%02d.%02d' $((r / 3600)) $((r / 60 % 60)) $((r % 60)) $((RANDOM % 100))
  before=" $(echo "$saves"/game-*.rec) "
  start_window --time "$market"
  window_of_run "$title" || fail "game $games: the window program ended at its start"
  save=""
  for f in "$saves"/game-*.rec; do
    [[ "$before" == *" $f "* ]] || save=$f
  done
  [ -n "$save" ] || fail "game $games: no new save in $saves"

  for kind in "${plan[@]}"; do
    case $kind in
      title) ;;
      results) to_trading_screen ;;
      end) to_results ;;
      *)
        to_trading_screen
        rand 3
        groups=()
        for _ in $(seq "$r"); do
          random_group
          groups+=("$group")
        done
        [ "${#groups[@]}" -gt 0 ] && key_groups "${groups[@]}" ;;
    esac
    kill_and_continue "$kind" || break
    [ "$how" = ended ] || [ "$how" = finished ] && break
  done
  # The game's end, unless the kills have seen to it.
  if [ -n "$kotir_pid" ]; then
    if ! process_ended "$kotir_pid"; then
      to_results
      xdotool key Return
    fi
    wait_exit "run $run: the game at its results"
    [ "$status" -eq 0 ] || fail "run $run: the finished game's exit code $status, not 0"
  fi
  grep -q '^end ' "$save" || fail "$save: a finished game's recording has no end line"
  kept=$(grep -cF "	$save" "$results" 2>/dev/null)
  [ "${kept:-0}" -eq 1 ] || fail "$save: the finished game is in the results log ${kept:-0} times"
done

(cd "$work" && "$kotir" --results >"$work/results-table.txt" 2>"$work/results-err.txt") ||
  fail "kotir --results"
[ ! -s "$work/results-err.txt" ] || fail "kotir --results: $(cat "$work/results-err.txt")"
[ "$(wc -l <"$results")" -eq "$games" ] ||
  fail "$(wc -l <"$results") results kept for $games games"

exact=0
for kind in title between refusal click close ahead results end; do
  [ -n "${kind_kills[$kind]:-}" ] || continue
  line=""
  for how in exact behind answering ended finished; do
    [ -n "${kind_how[$kind.$how]:-}" ] && line+=", ${kind_how[$kind.$how]} $how"
  done
  exact=$((exact + ${kind_how[$kind.exact]:-0}))
  case $kind in
    refusal | click) line+=" (${kind_inside[$kind]:-0} of them inside the tone)" ;;
  esac
  printf '%-8s %2d kills%s\n' "$kind" "${kind_kills[$kind]}" "$line"
done
echo "PASS: $kills kills in $games games, each continued to the killed run's states;" \
  "$exact of them to the killed window's very picture, ticker included; seed $seed"
