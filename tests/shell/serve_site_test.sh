#!/usr/bin/env bash
# ./play.sh --web's server: a port already taken is passed over for the next free one, with a
# line saying where the game is; a --port that is taken is refused in one line, with no
# traceback; and the site is served.
# Usage: serve_site_test.sh PROJECT_DIR
project=$1
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
serve=$project/tools/serve_site.py
mkdir -p "$work/site"
echo "the page" >"$work/site/index.html"

# A port of the test's own, held by a child for as long as the test runs.
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
time.sleep(120)' >"$work/held.port" &
holder=$!
held_port() { [ -s "$work/held.port" ]; }
wait_until 10 "the holder of a port" held_port
held=$(cat "$work/held.port")
server=""
cleanup() {
  stop_process "$server"
  stop_process "$holder"
  lib_cleanup
}
trap cleanup EXIT

python3 "$serve" --site "$work/site" --port "$held" >"$work/taken.txt" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a taken --port was served on: exit 0"
grep -q Traceback "$work/taken.txt" && fail "a taken --port gave a traceback"
[ "$(wc -l <"$work/taken.txt")" -eq 1 ] && grep -q "port $held is taken" "$work/taken.txt" ||
  fail "a taken --port is not refused in one line that names it"

python3 "$serve" --site "$work/site" --ports-from "$held" >"$work/served.txt" 2>&1 &
server=$!
said_where() { grep -q '^The game is at http://127.0.0.1:[0-9]*/ ' "$work/served.txt"; }
wait_until 10 "the line saying where the game is" said_where
port=$(sed -n 's|^The game is at http://127.0.0.1:\([0-9]*\)/ .*|\1|p' "$work/served.txt")
[ "$port" != "$held" ] || fail "the server says it is on the taken port $held"
page=$(python3 -c 'import sys, urllib.request
print(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode(), end="")' \
  "http://127.0.0.1:$port/index.html") || fail "nothing served on port $port"
[ "$page" = "the page" ] || fail "port $port served '$page', not the site"
echo "PASS: a taken port is passed over or refused in one line, and the site is served"
