#!/usr/bin/env bash
# Collects the program's messages, every text given to Tr() or TrMark() in the sources, into a
# catalogue template for xgettext's and msgmerge's users.
# Usage: tools/messages_pot.sh SRC_DIR OUT.pot
set -euo pipefail
src=$1
out=$2
mkdir -p "$(dirname "$out")"
# Sorted, and the file names relative to the project, so that the template's order and its
# references are the same on every machine.
cd "$src/.."
find src -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort >"$out.files"
xgettext --language=C++ --from-code=UTF-8 --keyword --keyword=Tr:1 --keyword=TrMark:1 \
  --add-comments=TRANSLATORS: --add-location=file --no-wrap --package-name=kotir \
  --msgid-bugs-address=kotir@users.noreply.github.com \
  --files-from="$out.files" --output="$out"
rm -f "$out.files"
