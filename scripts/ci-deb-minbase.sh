#!/usr/bin/env bash
# Runs the CI command (.ci/run) as a new user meets it: in a minimal Debian 12 (debootstrap's
# minbase variant, in a folder of its own) with only git added, on a clone of the given
# repository's commit, ROUNDS times in a row, each in a fresh clone. .ci/run installs what it
# needs with apt-get. Needs root, debootstrap and Debian's mirror, and some 20 minutes a round.
# Usage: scripts/ci-deb-minbase.sh [REPOSITORY [COMMIT [ROUNDS [MIRROR]]]]
#        (defaults: this repository, its HEAD, 1, http://deb.debian.org/debian)
set -euo pipefail

repository=$(realpath "${1:-$(dirname "$0")/..}")
commit=$(git -C "$repository" rev-parse "${2:-HEAD}")
rounds=${3:-1}
mirror=${4:-http://deb.debian.org/debian}
# shellcheck source=scripts/minbase.sh
. "$(dirname "$0")/minbase.sh"
make_minbase "$mirror" mounts

echo "== apt-get install git"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  git ca-certificates >/dev/null

for round in $(seq "$rounds"); do
  echo "== round $round of $rounds: .ci/run on a fresh clone of ${commit:0:12}"
  rm -rf "$root/root/kotir"
  git clone -q --no-local "$repository" "$root/root/kotir"
  git -C "$root/root/kotir" checkout -q "$commit"
  start=$SECONDS
  if ! in_root sh -c 'cd /root/kotir && .ci/run' >"$root/ci-$round.log" 2>&1; then
    tail -n 80 "$root/ci-$round.log"
    cp "$root/ci-$round.log" "/tmp/kotir-ci-minbase-$round.log"
    echo "FAIL: round $round after $((SECONDS - start)) s (log: /tmp/kotir-ci-minbase-$round.log)"
    exit 1
  fi
  grep -E '^(==|[0-9]+% tests passed|Total Test time)' "$root/ci-$round.log" || true
  echo "round $round: PASS in $((SECONDS - start)) s"
done
echo "PASS: .ci/run on a minimal Debian 12, $rounds rounds in a row"
