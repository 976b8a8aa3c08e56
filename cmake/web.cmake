# The browser build: the web device, the program as WebAssembly, and the static site in
# site/ (the page, its script, the .wasm, the title picture, the manifest and the service
# worker). Nothing here reaches the network: none of emscripten's ports is used.

add_dependencies(kotir_base kotir_host_tools)
# A recording names the version that made it, so that only the same game replays it.
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
target_link_libraries(kotir_base PUBLIC kotir_version)

add_library(kotir_web STATIC
  src/devices/web/web_device.cpp
  src/devices/web/web_keys.cpp
  src/devices/web/web_speaker.cpp)
target_link_libraries(kotir_web PUBLIC kotir_kits)

set(KOTIR_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(KOTIR_PAGE_DIR ${PROJECT_SOURCE_DIR}/src/page)
set(KOTIR_WEB_LIBRARY ${PROJECT_SOURCE_DIR}/src/devices/web/web_library.js)

# Code that cannot be on the stack when the game waits (kotir_web_wait), yet that Asyncify would
# instrument for its indirect calls and its invokes (every call that may throw past a
# destructor): the C and C++ libraries' own (strings, containers, {fmt}, fast_float, printf,
# std::filesystem, exceptions, type info, operator new), the game's pure texts, numbers and
# drawing, the reading and writing of recordings and pictures, and the key handler the browser
# calls between the game's turns. None of them calls a device's PollKeys, WaitKeys or Delay, or
# anything that may; an entry that did would crash the page at its first wait through it. Names
# as in the WebAssembly name section, one a line; * matches anything; parentheses must pair.
set(asyncify_remove
  "std::__2::basic_*" "std::__2::vector*" "std::__2::__split_buffer*"
  "std::__2::_MetaBase*" "bool std::__2::operator==*" "std::__2::shared_ptr*"
  "std::__2::__shared_ptr_emplace*" "std::__2::__allocation_guard*" "std::__2::allocator_traits*"
  "fmt::*" "* fmt::*" "fast_float::*"
  printf_core fmt_fp pop_arg __vfprintf_internal fiprintf __fwritex fwrite out pad
  # std::filesystem, for FindDataFile, which only looks for the title picture.
  "std::__2::__fs::*" "* std::__2::__fs::*"
  "std::__2::__throw_*" "std::logic_error::*" "std::runtime_error::*" "std::length_error::*"
  "std::out_of_range::*" "std::__2::__libcpp_refstring::*" "std::__2::system_error::*"
  "std::__2::error_category::*" "std::__2::__generic_error_category::*"
  "std::__2::__system_error_category::*" "std::__2::__do_message::*" "std::terminate()"
  "__cxxabiv1::*" __dynamic_cast __cxa_can_catch __cxa_is_pointer_type "operator new*"
  "kotir::Surface::*" "kotir::KeyQueue::*" "kotir::ReadDecimal*" "kotir::DecodePcx*"
  "kotir::Printable*" "kotir::Cp866*" "kotir::NextCodePointOrReplacement*"
  "kotir::FormatTimeOfDay*" "kotir::FormatInt*" "kotir::PriceText*" "kotir::MoneyText*"
  "kotir::QuantityText*" "kotir::(anonymous namespace)::Real(*)" "kotir::Tr(*)" "kotir::Text(*)"
  "kotir::UseLanguage*" "kotir::GraphErrorMsg(*)"
  "kotir::ParseScriptFile*" "kotir::ReadScriptFile*" "kotir::AppendKeyScript*"
  "kotir::AppendTextKeys*" "kotir::(anonymous namespace)::Parser::*" "kotir::RecordingWriter::*"
  "kotir::(anonymous namespace)::HeaderText()" "kotir::(anonymous namespace)::SystemError(*)"
  "kotir::(anonymous namespace)::LineError(*)"
  "kotir::(anonymous namespace)::ReadPictureFile(*)" "kotir::pcxGetFilePalette(*)"
  "kotir::(anonymous namespace)::WebDevice::OnKeyDown(*)"
  # The game in words, which looks at the state and never waits: the sentences, and the
  # narration's looks and its calls from the page (but its WaitKeys, which waits).
  "kotir::spoken_words::*" "kotir::Narration::*" "kotir::CompanyName(*)"
  "kotir::NarratingDevice::BeforeKeyRead(*)" "kotir::NarratingDevice::GameEnded(*)"
  "kotir_game_*")
list(JOIN asyncify_remove "\n" asyncify_remove)
set(KOTIR_ASYNCIFY_REMOVE ${CMAKE_BINARY_DIR}/asyncify_remove.txt)
file(WRITE ${KOTIR_ASYNCIFY_REMOVE}.new "${asyncify_remove}\n")
file(COPY_FILE ${KOTIR_ASYNCIFY_REMOVE}.new ${KOTIR_ASYNCIFY_REMOVE} ONLY_IF_DIFFERENT)

# The recordings, the run's assembly and the key scripts are read or run once, or once in 256
# polls: compiled for size. The game, its drawing and the devices keep the speed of -O3.
foreach(target kotir_script kotir_record kotir_run)
  target_compile_options(${target} PRIVATE -Oz)
endforeach()
# So are the words of the screens, built once a key.
set_source_files_properties(src/screen/spoken.cpp src/game/narration.cpp PROPERTIES
  COMPILE_OPTIONS -Oz)

add_executable(kotir src/programs/kotir-web/web_main.cpp)
target_link_libraries(kotir PRIVATE kotir_run kotir_results kotir_web)
set_target_properties(kotir PROPERTIES
  OUTPUT_NAME kotir
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${KOTIR_SITE_DIR}
  # emscripten's JavaScript optimizer finds Debian's acorn only there when Node.js is not
  # Debian's own.
  CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs"
  LINK_DEPENDS "${KOTIR_WEB_LIBRARY};${KOTIR_ASYNCIFY_REMOVE}")
target_link_options(kotir PRIVATE
  # The game's waits (key polls, key reads, delays) give the browser its turn.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_IMPORTS=['kotir_web_wait']"
  # Code that never calls back into the game cannot be on the stack when it waits; see below.
  -sASYNCIFY_REMOVE=@${KOTIR_ASYNCIFY_REMOVE}
  # The smallest code at the link's own optimization; the game's arithmetic is the same.
  -Oz
  # The page starts the program at the player's first gesture.
  -sINVOKE_RUN=0
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','UTF8ToString']"
  # Where the game stands, which the page keeps with its recording, and the game in words for
  # its live region (web_main.cpp).
  "-sEXPORTED_FUNCTIONS=['_main','_kotir_game_day','_kotir_game_balance','_kotir_game_news','_kotir_game_reading','_kotir_game_screen','_kotir_game_language']"
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=33554432
  # A long recording needs more than the game: the heap grows (the page caps what it hands over).
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=1073741824
  -sFILESYSTEM=1
  --js-library ${KOTIR_WEB_LIBRARY})

# The title pictures, read from the program's current directory as on every other device.
add_custom_command(
  OUTPUT ${KOTIR_SITE_DIR}/Kotir.PCX
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOTIR_SITE_DIR}
  COMMAND ${KOTIR_MAKE_TITLE} ${KOTIR_SITE_DIR}/Kotir.PCX
  DEPENDS kotir_host_tools ${KOTIR_MAKE_TITLE}
  COMMENT "Drawing the title picture")
add_custom_command(
  OUTPUT ${KOTIR_SITE_DIR}/Kotir-en.PCX
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOTIR_SITE_DIR}
  COMMAND ${KOTIR_MAKE_TITLE} ${KOTIR_SITE_DIR}/Kotir-en.PCX en
  DEPENDS kotir_host_tools ${KOTIR_MAKE_TITLE}
  COMMENT "Drawing the English title picture")

# The installed app's icons, drawn by the desktop icons' tool at the sizes a web app's manifest
# wants; the window icon's source it also writes stays in its own folder.
set(web_icon_dir ${CMAKE_BINARY_DIR}/web-icons)
add_custom_command(
  OUTPUT ${KOTIR_SITE_DIR}/icon-192.png ${KOTIR_SITE_DIR}/icon-512.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web_icon_dir} ${KOTIR_SITE_DIR}
  COMMAND ${KOTIR_MAKE_ICONS} ${web_icon_dir} 64 192 512
  COMMAND ${CMAKE_COMMAND} -E copy ${web_icon_dir}/icon-192.png ${web_icon_dir}/icon-512.png
          ${KOTIR_SITE_DIR}
  DEPENDS kotir_host_tools ${KOTIR_MAKE_ICONS}
  COMMENT "Drawing the web app's icons")

# index.html and service-worker.js name the other files by their content's hash, and the
# modules the modules they import; see web_site.cmake.
set(page_modules kotir-page.js audio.js board.js board-name.js continue-offer.js crc32.js daily.js database.js
    elements.js faults.js
    games-file.js games-store.js help.js hooks.js keypad.js kept-game.js language.js layout.js
    mute.js options.js page-keys.js program.js recording-check.js replay-source.js results-panel.js results-store.js
    scaling.js share-link.js share-panel.js show-texts.js site.js speech.js texts.js)
set(page_files kotir.css speaker-worklet.js manifest.webmanifest icon.svg)
set(site_files ${KOTIR_SITE_DIR}/Kotir.PCX ${KOTIR_SITE_DIR}/Kotir-en.PCX
    ${KOTIR_SITE_DIR}/icon-192.png ${KOTIR_SITE_DIR}/icon-512.png)
set(versioned_files Kotir.PCX Kotir-en.PCX icon-192.png icon-512.png kotir.js kotir.wasm)
foreach(file ${page_files})
  add_custom_command(
    OUTPUT ${KOTIR_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${KOTIR_PAGE_DIR}/${file} ${KOTIR_SITE_DIR}/${file}
    DEPENDS ${KOTIR_PAGE_DIR}/${file})
  list(APPEND site_files ${KOTIR_SITE_DIR}/${file})
  list(APPEND versioned_files ${file})
endforeach()
list(JOIN versioned_files "," versioned_files)
list(TRANSFORM page_modules PREPEND ${KOTIR_SITE_DIR}/ OUTPUT_VARIABLE site_modules)
list(TRANSFORM page_modules PREPEND ${KOTIR_PAGE_DIR}/ OUTPUT_VARIABLE page_module_sources)
list(JOIN page_modules "," modules)
add_custom_command(
  OUTPUT ${KOTIR_SITE_DIR}/index.html ${KOTIR_SITE_DIR}/service-worker.js ${site_modules}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOTIR_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${KOTIR_SITE_DIR} -DPAGE_DIR=${KOTIR_PAGE_DIR}
          -DVERSION_HEADER=${KOTIR_VERSION_HEADER} -DMODULES=${modules}
          -DFILES=${versioned_files} -P ${CMAKE_CURRENT_LIST_DIR}/web_site.cmake
  DEPENDS ${site_files} kotir $<TARGET_FILE:kotir> ${KOTIR_PAGE_DIR}/index.html
          ${KOTIR_PAGE_DIR}/service-worker.js ${page_module_sources}
          ${CMAKE_CURRENT_LIST_DIR}/web_site.cmake ${KOTIR_VERSION_HEADER}
  COMMENT "Naming the site's files by their content"
  VERBATIM)
list(APPEND site_files ${site_modules})
list(APPEND site_files ${KOTIR_SITE_DIR}/index.html ${KOTIR_SITE_DIR}/service-worker.js)

# Each file but the PNG icons, which compress no further, also as FILE.br and FILE.gz for the
# servers that serve them instead (see web_precompress.cmake), each made again only when its
# file changes.
find_program(KOTIR_BROTLI brotli REQUIRED)
find_program(KOTIR_WEB_GZIP gzip REQUIRED)
set(precompressed_files)
foreach(file ${site_files} ${KOTIR_SITE_DIR}/kotir.js ${KOTIR_SITE_DIR}/kotir.wasm)
  if(file MATCHES "\\.png$")
    continue()
  endif()
  # The program's two files are made by its link: the target stands for both.
  set(made_by ${file})
  if(file MATCHES "/kotir\\.(js|wasm)$")
    set(made_by kotir)
  endif()
  add_custom_command(
    OUTPUT ${file}.br ${file}.gz
    COMMAND ${CMAKE_COMMAND} -DFILES=${file} -DBROTLI=${KOTIR_BROTLI} -DGZIP=${KOTIR_WEB_GZIP}
            -P ${CMAKE_CURRENT_LIST_DIR}/web_precompress.cmake
    DEPENDS ${made_by} ${CMAKE_CURRENT_LIST_DIR}/web_precompress.cmake
    VERBATIM)
  list(APPEND precompressed_files ${file}.br ${file}.gz)
endforeach()
add_custom_target(site ALL DEPENDS ${site_files} kotir ${precompressed_files})

if(KOTIR_TESTS)
  enable_testing()
  find_program(KOTIR_TEST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  add_test(NAME web_browser
    COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_tests.py
            --site ${KOTIR_SITE_DIR} --replay ${KOTIR_HOST_REPLAY})
  add_test(NAME web_browser_english
    COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_english_tests.py
            --site ${KOTIR_SITE_DIR} --replay ${KOTIR_HOST_REPLAY})
  # The test bounds each wait itself; this is the backstop for a hung browser.
  set_tests_properties(web_browser web_browser_english PROPERTIES TIMEOUT 240
                       SKIP_RETURN_CODE 77)
  foreach(suite recordings faults results_store drop continue export daily speech)
    add_test(NAME web_${suite}
      COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_${suite}_tests.py
              --site ${KOTIR_SITE_DIR} --replay ${KOTIR_HOST_REPLAY})
    set_tests_properties(web_${suite} PROPERTIES TIMEOUT 400 SKIP_RETURN_CODE 77)
  endforeach()
  # A daily game played by keys in the page served by the real board, sent, and found on the
  # day's table, where the native build has the board (KOTIR_BOARD).
  if(EXISTS ${KOTIR_HOST_BOARD})
    add_test(NAME web_board
      COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_board_tests.py
              --site ${KOTIR_SITE_DIR} --replay ${KOTIR_HOST_REPLAY} --board ${KOTIR_HOST_BOARD})
    set_tests_properties(web_board PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  endif()
  # A Share link that inflates to gigabytes is refused within an idle page's memory.
  add_test(NAME web_share_memory
    COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_share_memory_tests.py
            --site ${KOTIR_SITE_DIR})
  set_tests_properties(web_share_memory PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  # The site's precompressed files, beside every file, each the file it stands for.
  add_test(NAME web_precompressed
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/shell/site_precompressed_test.sh ${KOTIR_SITE_DIR})
  set_tests_properties(web_precompressed PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)
  # The web app's manifest and the icons it names, in the built site.
  add_test(NAME web_manifest
    COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_manifest_tests.py
            --site ${KOTIR_SITE_DIR})
  set_tests_properties(web_manifest PROPERTIES TIMEOUT 60)
  # A game on a phone's touch screen, by taps on the on-screen keys alone.
  add_test(NAME web_touch
    COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_touch_tests.py
            --site ${KOTIR_SITE_DIR} --replay ${KOTIR_HOST_REPLAY})
  set_tests_properties(web_touch PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
  # The page's layout on phones, tablets and desktops.
  add_test(NAME web_layout
    COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_layout_tests.py
            --site ${KOTIR_SITE_DIR})
  set_tests_properties(web_layout PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
  # The page by the keyboard alone, its own keys, and a Share link's viewer told of the replay.
  add_test(NAME web_keyboard
    COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_keyboard_tests.py
            --site ${KOTIR_SITE_DIR} --replay ${KOTIR_HOST_REPLAY})
  set_tests_properties(web_keyboard PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
  # Keys at key-repeat speed reach the canvas within a frame or two.
  add_test(NAME web_key_burst
    COMMAND ${KOTIR_TEST_PYTHON} ${PROJECT_SOURCE_DIR}/tests/browser/web_key_burst_test.py
            --site ${KOTIR_SITE_DIR} --replay ${KOTIR_HOST_REPLAY})
  set_tests_properties(web_key_burst PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
