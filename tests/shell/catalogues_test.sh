#!/usr/bin/env bash
# The message catalogues: every po/*.po clean under `msgfmt --check`, and each holding exactly the
# messages the sources give Tr() and TrMark() today, every one translated and none fuzzy. The
# check is also shown to fail for a catalogue with one translation taken out.
# Usage: catalogues_test.sh PROJECT_DIR
set -uo pipefail
project=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/out.txt" ] && head -c 4000 "$work/out.txt" >&2
  exit 1
}
# The tools' own words in English, whatever the machine's locale.
export LC_ALL=C.UTF-8 LANGUAGE=
for tool in msgfmt msgcmp msgattrib xgettext; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (Debian's gettext)"
done

"$project/tools/messages_pot.sh" "$project/src" "$work/kotir.pot" >"$work/out.txt" 2>&1 ||
  fail "xgettext could not collect the messages"
[ "$(grep -c '^msgid ' "$work/kotir.pot")" -gt 1 ] || fail "the sources give no messages"

# complete PO: its messages are the template's, each translated, none fuzzy; msgcmp counts an
# untranslated or fuzzy entry as missing unless told otherwise.
complete() {
  msgcmp "$1" "$work/kotir.pot" >"$work/out.txt" 2>&1 || return 1
  msgcmp --use-untranslated "$work/kotir.pot" "$1" >"$work/out.txt" 2>&1 || return 1
  [ -z "$(msgattrib --only-fuzzy --no-obsolete "$1" | grep '^msgid ')" ] || return 1
}

shopt -s nullglob
catalogues=("$project"/po/*.po)
[ ${#catalogues[@]} -gt 0 ] || fail "no catalogue in po/"
for po in "${catalogues[@]}"; do
  name=po/$(basename "$po")
  msgfmt --check --statistics -o /dev/null "$po" >"$work/out.txt" 2>&1 ||
    fail "msgfmt --check $name"
  # The statistics line only: any warning counts, and so does an untranslated or fuzzy message.
  [ "$(grep -vcE '^[0-9]+ translated messages?\.$' "$work/out.txt")" -eq 0 ] ||
    fail "msgfmt --check is not clean for $name"
  statistics=$(cat "$work/out.txt")
  complete "$po" || fail "$name does not translate exactly the sources' messages"
  echo "$name: $statistics"
done

# The same check with one translation emptied must fail, or it proves nothing.
awk 'BEGIN { done = 0 }
     !done && /^msgstr "..*"$/ && previous ~ /^msgid "..*"$/ { print "msgstr \"\""; done = 1; next }
     { print; previous = $0 }' "${catalogues[0]}" >"$work/broken.po"
cmp -s "${catalogues[0]}" "$work/broken.po" && fail "could not take a translation out"
complete "$work/broken.po" && fail "a catalogue with an untranslated message passes the check"
echo "PASS: ${#catalogues[@]} catalogue(s) clean under msgfmt --check and complete"
