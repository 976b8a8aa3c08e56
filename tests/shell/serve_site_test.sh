#!/usr/bin/env bash
# ./play.sh --web's server: a port already taken is passed over for the next free one, with a
# line saying where the game is; a --port that is taken is refused in one line, with no
# traceback; and the site is served, a file's precompressed form to a browser that accepts it.
# Usage: serve_site_test.sh PROJECT_DIR
project=$1
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
serve=$project/tools/serve_site.py
mkdir -p "$work/site"
echo "the page" >"$work/site/index.html"
# Precompressed forms that say which one was sent.
echo "the page, from brotli" | brotli --stdout >"$work/site/index.html.br"
echo "the page, from gzip" | gzip --stdout >"$work/site/index.html.gz"
echo "only plain" >"$work/site/plain.txt"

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

# What each Accept-Encoding gets: the body decoded as the answer says, its encoding, its type
# and its Vary.
fetch() {  # PATH ACCEPT-ENCODING
  python3 -c 'import gzip, subprocess, sys, urllib.request
request = urllib.request.Request(sys.argv[1], headers={"Accept-Encoding": sys.argv[2]})
with urllib.request.urlopen(request, timeout=10) as answer:
    body = answer.read()
    encoding = answer.headers.get("Content-Encoding", "-")
    if encoding == "gzip":
        body = gzip.decompress(body)
    elif encoding == "br":
        body = subprocess.run(["brotli", "-dc"], input=body, capture_output=True, check=True).stdout
    print(body.decode().strip(), "|", encoding, "|", answer.headers.get("Content-Type"), "|",
          answer.headers.get("Vary", "-"))' "http://127.0.0.1:$port$1" "$2"
}
while IFS='|' read -r path accept want; do
  got=$(fetch "$path" "$accept") || fail "nothing served for $path with '$accept'"
  [ "$got" = "$want" ] || fail "$path with Accept-Encoding '$accept': '$got', not '$want'"
done <<'CASES'
/index.html|gzip, deflate, br|the page, from brotli | br | text/html | Accept-Encoding
/|br;q=1.0, gzip;q=0.5|the page, from brotli | br | text/html | Accept-Encoding
/index.html|gzip|the page, from gzip | gzip | text/html | Accept-Encoding
/index.html|br;q=0, gzip|the page, from gzip | gzip | text/html | Accept-Encoding
/index.html|identity|the page | - | text/html | Accept-Encoding
/index.html||the page | - | text/html | Accept-Encoding
/plain.txt|gzip, br|only plain | - | text/plain | -
CASES
echo "PASS: a taken port is passed over or refused in one line, and the site is served," \
  "precompressed where the browser accepts it"
