#!/usr/bin/env bash
# The installation, as a player's system meets it. Each mode installs the build afresh into a
# staging folder with DESTDIR (prefix /usr) and checks:
#   files         every file in its place, the desktop entry, AppStream metadata and manual
#                 pages clean under their validators, the icons of their sizes;
#   command-line  the installed programs' --help, --version and a bad option: 0, 0 and 2;
#   window        the installed kotir, started under Xvfb from another folder, shows the title
#                 picture (compared pixel by pixel) and ends with 0 after a key, F10 and a key;
#                 without the installed picture it shows none and says so as the original did;
#   package       cpack makes the .deb, its files are the expected ones, lintian finds no error.
# A missing tool skips the mode with code 77.
# Usage: install_test.sh MODE BUILD_DIR RELEASE [SCREEN_SHOWS_PICTURE]
# RELEASE is the project's version, x.y.z; the programs add the git revision to it.
set -uo pipefail

mode=$1
build=$2
release=$3
screen_check=${4:-}
app_id=io.github.kotir.Kotir
icon_sizes="16 22 24 32 48 64 128 256"

# shellcheck source=tests/shell/lib.sh
. "$(dirname "$0")/lib.sh"
need() { skip_without "$@"; }

# A finished game's result goes into the results log: a folder of the test's own, never the
# user's.
export XDG_DATA_HOME="$work/data"

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.txt" 2>&1 </dev/null ||
  fail "cmake --install into the staging folder failed"
usr=$stage/usr

# runs PROGRAM ARGS..., at most 20 s, with no display; sets status, out and err.
run() {
  (cd "$work/elsewhere" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy \
    timeout 20 "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
mkdir -p "$work/elsewhere"

expect_file() {
  [ -f "$1" ] || fail "not installed: ${1#"$stage"}"
}

check_files() {
  need desktop-file-validate appstreamcli man file
  for program in kotir kotir-replay; do
    [ -x "$usr/bin/$program" ] || fail "not installed: /usr/bin/$program"
  done
  local picture
  for picture in Kotir.PCX Kotir-en.PCX; do
    expect_file "$usr/share/kotir/$picture"
    cmp -s "$build/$picture" "$usr/share/kotir/$picture" || fail "the installed $picture differs"
  done

  local desktop=$usr/share/applications/$app_id.desktop
  expect_file "$desktop"
  desktop-file-validate "$desktop" >"$work/validate.txt" 2>&1 || fail "desktop-file-validate"
  [ -s "$work/validate.txt" ] && fail "desktop-file-validate has remarks"
  grep -qx "Exec=kotir" "$desktop" || fail "the desktop entry does not start kotir"
  grep -qx "Exec=kotir --resume" "$desktop" || fail "the desktop entry has no action to continue"
  grep -qx "Actions=continue;english;" "$desktop" && grep -qx "Exec=kotir --lang en" "$desktop" &&
    grep -qx "Name=Play in English" "$desktop" || fail "the desktop entry has no action to play in English"
  grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry names another icon"

  local size described
  for size in $icon_sizes; do
    local icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    expect_file "$icon"
    described=$(file -b "$icon")
    [[ $described == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
      fail "icon ${size}x${size} is $described"
  done

  local metainfo=$usr/share/metainfo/$app_id.metainfo.xml
  expect_file "$metainfo"
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 ||
    fail "appstreamcli validate"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metadata launches another desktop entry"
  grep -q "<release version=\"$release\"" "$metainfo" ||
    fail "the metadata's release is not $release"
  [ "$(grep -c '<screenshot[ >]' "$metainfo")" -eq 3 ] || fail "the metadata lacks the screenshots"

  local page pages=(man6/kotir.6 man6/kotir-replay.6 ru/man6/kotir.6 ru/man6/kotir-replay.6)
  # The board, where the build has it: the program, its page and its sandboxed unit, naming the
  # program where the installation put it.
  if [ -x "$build/kotir-board" ]; then
    [ -x "$usr/bin/kotir-board" ] || fail "not installed: /usr/bin/kotir-board"
    pages+=(man8/kotir-board.8 ru/man8/kotir-board.8)
    local unit=$usr/lib/systemd/system/kotir-board.service
    expect_file "$unit"
    grep -q '^ExecStart=/usr/bin/kotir-board ' "$unit" || fail "the unit starts another program"
    for setting in DynamicUser=yes ProtectSystem=strict StateDirectory=kotir-board \
      NoNewPrivileges=yes; do
      grep -qx "$setting" "$unit" || fail "the unit lacks $setting"
    done
    if command -v systemd-analyze >/dev/null; then
      sed "s|=/usr/bin/kotir-board|=$usr/bin/kotir-board|" "$unit" >"$work/kotir-board.service"
      # Its manual page is the staged one, not yet where man looks.
      systemd-analyze verify --man=no "$work/kotir-board.service" >"$work/unit.txt" 2>&1 ||
        fail "systemd-analyze finds fault with the unit"
    fi
  fi
  # The English pages, and the Russian ones beside them.
  for page in "${pages[@]}"; do
    local man_file=$usr/share/man/$page.gz
    expect_file "$man_file"
    # As lintian reads manual pages: every warning of groff's counts.
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_file" \
      >/dev/null 2>"$work/man.txt" || fail "man cannot format $page"
    [ -s "$work/man.txt" ] && fail "man warns about $page"
    zcat "$man_file" | grep -q "^\.TH .* \"kotir $release\"" ||
      fail "$page names another version"
  done
  # The translations are Russian, and keep up with the English pages' options.
  local translated=(man6/kotir.6 man6/kotir-replay.6)
  [ -x "$build/kotir-board" ] && translated+=(man8/kotir-board.8)
  for page in "${translated[@]}"; do
    local english=$usr/share/man/$page.gz russian=$usr/share/man/ru/$page.gz
    zcat "$russian" | grep -qx '\.SH ОПИСАНИЕ' || fail "ru/$page is not in Russian"
    zcat "$english" | grep -o '\\-\\-[a-z]*' | sort -u >"$work/options-en"
    zcat "$russian" | grep -o '\\-\\-[a-z]*' | sort -u >"$work/options-ru"
    diff "$work/options-en" "$work/options-ru" >"$work/options.txt" ||
      fail "ru/$page and $page name other options"
  done
  expect_file "$usr/share/doc/kotir/copyright"
  expect_file "$usr/share/locale/ru/LC_MESSAGES/kotir.mo"
  cmp -s "$build/locale/ru/LC_MESSAGES/kotir.mo" "$usr/share/locale/ru/LC_MESSAGES/kotir.mo" ||
    fail "the installed message catalogue differs"
  echo "PASS: installed files in place, validators clean"
}

check_command_line() {
  local program
  run "$usr/bin/kotir-replay" --version
  [ "$status" -eq 0 ] || fail "kotir-replay --version: exit code $status"
  [[ $out == "kotir-replay $release" || $out == "kotir-replay $release-"* ]] &&
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "kotir-replay --version says '$out'"
  [ -z "$err" ] || fail "kotir-replay --version writes to standard error"
  run "$usr/bin/kotir-replay" --help
  [ "$status" -eq 0 ] && [[ $out == *--version* ]] && [ -z "$err" ] ||
    fail "kotir-replay --help: exit code $status"
  run "$usr/bin/kotir-replay" --no-such-option
  [ "$status" -eq 2 ] && [ -z "$out" ] && [ -n "$err" ] ||
    fail "kotir-replay with a bad option: exit code $status"

  if [ -x "$build/kotir-board" ]; then
    run "$usr/bin/kotir-board" --version
    [ "$status" -eq 0 ] && [[ $out == "kotir-board $release"* ]] ||
      fail "kotir-board --version: exit code $status, '$out'"
    run "$usr/bin/kotir-board" --no-such-option
    [ "$status" -eq 2 ] && [ -z "$out" ] && [ -n "$err" ] ||
      fail "kotir-board with a bad option: exit code $status"
  fi

  run "$usr/bin/kotir" --version
  [ "$status" -eq 0 ] || fail "kotir --version: exit code $status"
  [[ $out == *" $release" || $out == *" $release-"* ]] && [ "$(wc -l <"$work/out")" -eq 1 ] ||
    fail "kotir --version says '$out'"
  [ -z "$err" ] || fail "kotir --version writes to standard error"
  run "$usr/bin/kotir" --help
  [ "$status" -eq 0 ] || fail "kotir --help: exit code $status"
  [ -z "$err" ] || fail "kotir --help writes to standard error"
  local option
  for option in --fullscreen --scale --mute --time --version; do
    [[ $out == *"$option"* ]] || fail "kotir --help does not name $option"
  done
  for bad in --no-such-option "--scale 0" "--time 25:00:00.00" extra; do
    # shellcheck disable=SC2086  # the case's words are its arguments
    run "$usr/bin/kotir" $bad
    [ "$status" -eq 2 ] || fail "kotir $bad: exit code $status, not 2"
    [ -z "$out" ] || fail "kotir $bad writes to standard output"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "kotir $bad: not one line on standard error"
  done
  # The installed catalogue, found from the programs' own folder, under the test's Russian
  # locale (LOCPATH, from make_test_locales.sh).
  if [ -d "${LOCPATH:-}/ru_RU.UTF-8" ]; then
    for program in kotir kotir-replay; do
      run env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=ru_RU.UTF-8 "$usr/bin/$program" --help
      [ "$status" -eq 0 ] && [[ $out == "Использование: $program "* ]] ||
        fail "$program --help under a Russian locale says '${out%%$'\n'*}'"
    done
  else
    echo "no ru_RU.UTF-8 in LOCPATH: the installed catalogue is not tried"
  fi
  echo "PASS: --help, --version and bad options answer 0, 0 and 2"
}

check_window() {
  need Xvfb xdotool
  [ -x "$screen_check" ] || fail "no screen_shows_picture program at '$screen_check'"
  mkdir -p "$work/fb"
  start_xvfb 1280x1024x24 -fbdir "$work/fb"

  # Nothing of the game lies in the folder it is started from. A settings file of its own:
  # the player's (a saved fullscreen, say) would change the picture, and nothing the test does
  # may change the player's.
  kotir_dir="$work/elsewhere"
  kotir_env=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config")
  start_kotir_elsewhere() { kotir="$1/bin/kotir"; start_kotir; }  # PREFIX
  screen_shows_title() {
    "$screen_check" "$work/fb/Xvfb_screen0" "$build/Kotir.PCX" "$X" "$Y" "$WIDTH" "$HEIGHT" \
      >"$work/screen.txt" 2>&1
  }

  start_kotir_elsewhere "$usr"
  find_window "the installed kotir"
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
  poll_until 10 screen_shows_title || fail "the installed kotir does not show the title picture"
  grep -q "^pcx" "$work/stdout.txt" && fail "the kit reported an error"
  xdotool key Return
  wait_trading_loop
  xdotool key F10 Return
  wait_exit "after F10 and Enter"
  [ "$status" -eq 0 ] || fail "exit code $status after F10 and a key, not 0"

  # The installation moved elsewhere, less its picture: the title stays blank and the kit says
  # why in the original's words. (This also shows that the check above can fail.)
  mv "$stage" "$work/moved"
  rm "$work/moved/usr/share/kotir/Kotir.PCX"
  start_kotir_elsewhere "$work/moved/usr"
  find_window "the moved installation"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Both errors said, and the title shown as it is, waiting for its key.
  kit_errors() { [ "$(grep -c '^pcx.*error: -1$' "$work/stdout.txt")" -eq 2 ]; }
  wait_until 30 "without its picture kotir did not report the kit's two errors" kit_errors
  wait_log_lines present 1 "the title without its picture was never presented"
  screen_shows_title && fail "the title picture shows although it was removed"
  kill -TERM "$kotir_pid"
  wait_exit "SIGTERM at the blank title"
  echo "PASS: the installed kotir shows the title from another folder and ends with 0"
}

check_package() {
  need cpack dpkg-deb lintian
  # cpack first builds the preinstall target, the whole build, in the folder whose programs the
  # other tests are running: a program relinked meanwhile cannot be executed. Named a generator
  # that has no such target, cpack packages what is built and builds nothing.
  (cd "$build" && cpack -G DEB -B "$work/package" -D CPACK_CMAKE_GENERATOR=Ninja \
    >"$work/cpack.txt" 2>&1) || fail "cpack failed"
  grep -q "preinstall" "$work/cpack.txt" && fail "cpack built the build folder"
  local deb
  deb=$(ls "$work/package"/kotir_*.deb 2>/dev/null)
  [ "$(basename "$deb")" = "kotir_${release}_$(dpkg --print-architecture).deb" ] ||
    fail "no package kotir_${release}_<arch>.deb, but '$deb'"

  local expected=(
    ./usr/games/kotir ./usr/games/kotir-replay ./usr/share/kotir/Kotir.PCX
    ./usr/share/kotir/Kotir-en.PCX
    "./usr/share/applications/$app_id.desktop" "./usr/share/metainfo/$app_id.metainfo.xml"
    ./usr/share/man/man6/kotir.6.gz ./usr/share/man/man6/kotir-replay.6.gz
    ./usr/share/man/ru/man6/kotir.6.gz ./usr/share/man/ru/man6/kotir-replay.6.gz
    ./usr/share/locale/ru/LC_MESSAGES/kotir.mo
    ./usr/share/doc/kotir/copyright ./usr/share/doc/kotir/changelog.gz)
  local size
  for size in $icon_sizes; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  done
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files.txt"
  printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
  diff -u "$work/expected.txt" "$work/files.txt" >"$work/difference.txt" ||
    fail "the package's files differ from the expected ones"
  dpkg-deb -f "$deb" Depends | grep -q "libsdl2-2.0-0" || fail "the package does not depend on SDL"
  # A player's machine gets no server's libraries.
  dpkg-deb -f "$deb" Depends | grep -qE "libpq|libsqlite|httplib" &&
    fail "the game's package depends on the board's libraries"
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in section games"

  lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian finds errors"
  grep -v "running with root privileges" "$work/lintian.txt"

  # The board, where it is built, is a package of its own.
  if [ -x "$build/kotir-board" ]; then
    local board_deb="$work/package/kotir-board_${release}_$(dpkg --print-architecture).deb"
    [ -f "$board_deb" ] || fail "no package $(basename "$board_deb")"
    printf '%s\n' ./usr/bin/kotir-board ./usr/lib/systemd/system/kotir-board.service \
      ./usr/share/man/man8/kotir-board.8.gz ./usr/share/man/ru/man8/kotir-board.8.gz \
      ./usr/share/doc/kotir-board/copyright ./usr/share/doc/kotir-board/changelog.gz |
      sort >"$work/board-expected.txt"
    dpkg-deb -c "$board_deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/board-files.txt"
    diff -u "$work/board-expected.txt" "$work/board-files.txt" >"$work/difference.txt" ||
      fail "the board's package's files differ from the expected ones"
    dpkg-deb -f "$board_deb" Depends | grep -q "libpq5" || fail "the board does not depend on libpq"
    dpkg-deb -f "$board_deb" Depends | grep -q "libsdl2" && fail "the board depends on SDL"
    lintian --fail-on error "$board_deb" >"$work/lintian.txt" 2>&1 ||
      fail "lintian finds errors in the board's package"
    grep -v "running with root privileges" "$work/lintian.txt"
    echo "PASS: $(basename "$board_deb"), its files, lintian without errors"
  fi
  echo "PASS: $(basename "$deb"), its files, lintian without errors"
}

case "$mode" in
  files) check_files ;;
  command-line) check_command_line ;;
  window) check_window ;;
  package) check_package ;;
  *) echo "usage: $0 files|command-line|window|package BUILD_DIR RELEASE [SCREEN_CHECK]" >&2
     exit 2 ;;
esac
