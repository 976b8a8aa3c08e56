# Installation: the programs in bin/, the title pictures in share/kotir/, and what a Linux desktop
# looks for: the desktop entry, icons in the hicolor theme, AppStream metadata, manual pages.
include(GNUInstallDirs)
set(KOTIR_APP_ID io.github.kotir.Kotir)
# The day of the release that project() names; the metadata, manual pages and changelog show it.
set(KOTIR_RELEASE_DATE 2026-12-24)
set(KOTIR_RELEASE_DATE_RFC2822 "Thu, 24 Dec 2026 12:00:00 +0000")
set(KOTIR_HOMEPAGE_URL "https://github.com/kotir/kotir" CACHE STRING
    "The project's home page, named in the AppStream metadata and the package")
set(KOTIR_SCREENSHOTS_URL "https://raw.githubusercontent.com/kotir/kotir/main/docs" CACHE STRING
    "Where the README's screenshots are published, for the AppStream metadata")
set(KOTIR_PACKAGER "Kotirovalshchik port maintainers <kotir@users.noreply.github.com>" CACHE STRING
    "Maintainer of the Debian package")

# The title picture's lookup goes from the program's folder to the data folder, so that the
# installation can be moved as a whole.
file(RELATIVE_PATH KOTIR_DATA_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/kotir)
set_property(SOURCE src/base/files/data_files.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             KOTIR_DATA_FROM_BINDIR="${KOTIR_DATA_FROM_BINDIR}")

# Two packages: the game, and the board, a server that a player's machine does not need.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The programs go to bin/, except in the Debian package, where games live in /usr/games: the
# package's configuration (package.cmake) asks for that through the environment of its install
# run, so one build serves both. The picture's lookup goes up one level from either.
install(CODE "
  set(kotir_program_dir \"${CMAKE_INSTALL_BINDIR}\")
  if(\"\$ENV{KOTIR_INSTALL_LAYOUT}\" STREQUAL \"debian\")
    set(kotir_program_dir games)
  endif()")
foreach(program kotir kotir-replay)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION \${kotir_program_dir})
  endif()
endforeach()
# The board is a server, no game: in bin/ in either layout, with its systemd unit, which names
# the program where this installation puts it.
if(TARGET kotir-board)
  install(TARGETS kotir-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT board)
  set(kotir_board_unit ${CMAKE_BINARY_DIR}/generated/data/kotir-board.service)
  install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/data/kotir-board.service.in\" unit)
    string(REPLACE \"@KOTIR_BOARD_PROGRAM@\"
           \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kotir-board\" unit \"\${unit}\")
    file(WRITE \"${kotir_board_unit}\" \"\${unit}\")" COMPONENT board)
  install(FILES ${kotir_board_unit} DESTINATION lib/systemd/system COMPONENT board)
endif()
install(FILES ${CMAKE_BINARY_DIR}/Kotir.PCX ${CMAKE_BINARY_DIR}/Kotir-en.PCX
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kotir)
# The message catalogues (messages.cmake), where the programs look for them from bin/ or games/.
foreach(language ${KOTIR_MESSAGE_LANGUAGES})
  install(FILES ${KOTIR_LOCALE_DIR}/${language}/LC_MESSAGES/kotir.mo
          DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()

# The files that carry the version, the date or the addresses.
set(KOTIR_DATA_DIR ${CMAKE_BINARY_DIR}/generated/data)
configure_file(data/${KOTIR_APP_ID}.metainfo.xml.in ${KOTIR_DATA_DIR}/${KOTIR_APP_ID}.metainfo.xml
               @ONLY)
configure_file(data/copyright.in ${KOTIR_DATA_DIR}/copyright @ONLY)
configure_file(data/changelog.in ${KOTIR_DATA_DIR}/changelog @ONLY)
configure_file(data/kotir.6.in ${KOTIR_DATA_DIR}/kotir.6 @ONLY)
configure_file(data/kotir-replay.6.in ${KOTIR_DATA_DIR}/kotir-replay.6 @ONLY)
configure_file(data/kotir-board.8.in ${KOTIR_DATA_DIR}/kotir-board.8 @ONLY)
# The Russian manual pages, beside the English ones.
configure_file(data/kotir.ru.6.in ${KOTIR_DATA_DIR}/ru/kotir.6 @ONLY)
configure_file(data/kotir-replay.ru.6.in ${KOTIR_DATA_DIR}/ru/kotir-replay.6 @ONLY)
configure_file(data/kotir-board.ru.8.in ${KOTIR_DATA_DIR}/ru/kotir-board.8 @ONLY)

# Compressed as Debian has them: best compression, and neither name nor time stored, so that
# every build gives the same bytes.
find_program(KOTIR_GZIP gzip REQUIRED)
set(KOTIR_GZIPPED)
foreach(name kotir.6 kotir-replay.6 kotir-board.8 ru/kotir.6 ru/kotir-replay.6 ru/kotir-board.8
        changelog)
  add_custom_command(
    OUTPUT ${KOTIR_DATA_DIR}/${name}.gz
    COMMAND ${KOTIR_GZIP} -9nkf ${KOTIR_DATA_DIR}/${name}
    DEPENDS ${KOTIR_DATA_DIR}/${name}
    VERBATIM)
  list(APPEND KOTIR_GZIPPED ${KOTIR_DATA_DIR}/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${KOTIR_GZIPPED})

if(TARGET kotir)
  install(FILES data/${KOTIR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KOTIR_DATA_DIR}/${KOTIR_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size ${KOTIR_ICON_SIZES})
    install(FILES ${KOTIR_ICON_DIR}/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${KOTIR_APP_ID}.png)
  endforeach()
  install(FILES ${KOTIR_DATA_DIR}/kotir.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${KOTIR_DATA_DIR}/ru/kotir.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man6)
endif()
install(FILES ${KOTIR_DATA_DIR}/kotir-replay.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${KOTIR_DATA_DIR}/ru/kotir-replay.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man6)
if(TARGET kotir-board)
  install(FILES ${KOTIR_DATA_DIR}/kotir-board.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
          COMPONENT board)
  install(FILES ${KOTIR_DATA_DIR}/ru/kotir-board.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man8
          COMPONENT board)
  install(FILES ${KOTIR_DATA_DIR}/copyright ${KOTIR_DATA_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kotir-board COMPONENT board)
endif()
install(FILES ${KOTIR_DATA_DIR}/copyright ${KOTIR_DATA_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
