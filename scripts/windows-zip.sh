#!/usr/bin/env bash
# Builds the Windows programs (scripts/windows-build.sh) and packs the zip a player unpacks and
# runs: build-windows/kotir-VERSION-windows-x86_64.zip, with both programs (stripped: no build
# machine's path stays inside), the title pictures, LICENSE and README.txt in both languages.
# The SDL2 and libpng builds in build-windows/deps are reused, so a second run fetches and
# rebuilds neither. Run `scripts/install-deps.sh windows` once before.
# Usage: scripts/windows-zip.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${1:-build-windows}")"
scripts/windows-build.sh "$build" >/dev/null
version=$(sed -n 's/^project(kotir VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="kotir-$version-windows-x86_64"
stage="$build/zip/$name"
rm -rf "$build/zip"
mkdir -p "$stage"
for program in kotir kotir-replay; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/$program.exe"
done
cp "$build/Kotir.PCX" "$build/Kotir-en.PCX" "$stage/"
# Notepad and the rest of Windows read CRLF.
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' data/windows/README.txt >"$stage/README.txt"
# The same bytes from the same sources: the files' times are the last commit's.
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)
find "$stage" -exec touch -t "$stamp" {} +
rm -f "$build/$name.zip"
(cd "$build/zip" && TZ=UTC zip -q -X -r -9 "$build/$name.zip" "$name")
echo "$build/$name.zip"
