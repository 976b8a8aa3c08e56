# Sourced: start_xvfb SCREEN LOG [XVFB OPTION...] starts a virtual display of its own, sets
# DISPLAY and xvfb_pid, and returns 1 if none could be started.
#
# Each server gets a display number picked at random and claims it through the lock file that
# Xvfb takes for an explicit number. (Letting Xvfb choose with -displayfd lets two servers
# started at once end up answering on the same number.) -noreset: a server resets when its last
# client leaves, and the readiness probe is that client, so a program connecting just then
# would be refused.
start_xvfb() {
  local screen=$1 log=$2 number
  shift 2
  for _ in $(seq 40); do
    number=$((200 + RANDOM % 5000))
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 "$screen" -nolisten tcp -noreset "$@" >"$log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$number"
    for _ in $(seq 100); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      # Ready, and ours: the lock names our server.
      if xdotool getdisplaygeometry >/dev/null 2>&1 &&
        [ "$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
        return 0
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  done
  xvfb_pid=""
  return 1
}

# The visible window whose title is exactly TITLE, its id in $window (xdotool's own --name
# match reads titles through the locale and misses this one). Looks for up to 30 s; returns 2
# as soon as the process PID, when given, has ended, and 1 when no such window came.
find_window_titled() {  # TITLE [PID]
  local id
  window=""
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && window=$id
    done
    [ -n "$window" ] && return 0
    [ -n "${2:-}" ] && ! kill -0 "$2" 2>/dev/null && return 2
    sleep 0.1
  done
  return 1
}

# Until the device's benchmark log LOG shows the trading screen's key poll loop; 1 after 30 s.
wait_for_poll_loop() {  # LOG
  for _ in $(seq 300); do
    grep -q '^polls ' "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
