#!/usr/bin/env bash
# The built site's precompressed files: every file but the PNG icons has FILE.br and FILE.gz
# beside it, each of which decompresses to the file as it is now (so none is left stale by a
# rebuild), and no .br or .gz stands without its file.
# Usage: site_precompressed_test.sh SITE_DIR
site=$1
# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
skip_without brotli gzip
[ -s "$site/index.html" ] || fail "no site in $site"

checked=0
for file in "$site"/*; do
  case $file in
    *.br | *.gz) continue ;;
    *.png) [ -e "$file.br" ] || [ -e "$file.gz" ] && fail "$(basename "$file") was compressed"
      continue ;;
  esac
  name=$(basename "$file")
  brotli --decompress --stdout "$file.br" >"$work/from-br" 2>"$work/brotli.txt" ||
    fail "$name.br is missing or not brotli"
  cmp -s "$work/from-br" "$file" || fail "$name.br is not $name"
  gzip --decompress --stdout "$file.gz" >"$work/from-gz" 2>"$work/gzip.txt" ||
    fail "$name.gz is missing or not gzip"
  cmp -s "$work/from-gz" "$file" || fail "$name.gz is not $name"
  checked=$((checked + 1))
done
for packed in "$site"/*.br "$site"/*.gz; do
  [ -e "${packed%.*}" ] || fail "$(basename "$packed") has no file beside it"
done
for needed in index.html kotir.js kotir.wasm service-worker.js; do
  [ -e "$site/$needed.br" ] || fail "$needed has no .br"
done
echo "PASS: the site's $checked files each have a .br and a .gz that decompress to them"
