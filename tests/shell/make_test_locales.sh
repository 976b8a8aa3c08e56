#!/usr/bin/env bash
# Builds the locales the message tests run under, ru_RU.UTF-8 and en_US.UTF-8, into a folder of
# the build's own (for LOCPATH), so that the system's locales are neither needed nor touched.
# Usage: make_test_locales.sh DIR
set -euo pipefail
dir=$1
command -v localedef >/dev/null || { echo "FAIL: no localedef (Debian's libc-bin)" >&2; exit 1; }
[ -f /usr/share/i18n/locales/ru_RU ] ||
  { echo "FAIL: no locale sources in /usr/share/i18n (Debian's locales)" >&2; exit 1; }
rm -rf "$dir.new"
mkdir -p "$dir.new"
for locale in ru_RU en_US; do
  localedef -i "$locale" -f UTF-8 "$dir.new/$locale.UTF-8"
done
rm -rf "$dir"
mv "$dir.new" "$dir"
echo "locales made: $(ls "$dir" | tr '\n' ' ')"
