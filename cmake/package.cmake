# The Debian packages: `cpack -G DEB` in the build folder makes kotir_<version>_<arch>.deb from
# the install rules, and kotir-board_<version>_<arch>.deb where the board is built, their
# dependencies found by dpkg-shlibdeps: a player's machine gets no server and its libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kotir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KOTIR_PACKAGER}")
# Each package's description: its summary line, then the rest. (A summary of the whole project
# would head both packages' descriptions.)
set(CPACK_DEBIAN_GAME_DESCRIPTION
    "stock exchange game from the days of MS-DOS
A faithful port of the 1990s MS-DOS stock-exchange game Kotirovalshchik:
you start with 5000 dollars and trade shares of four companies one trading
day at a time. The rules, quotes, screens, tones and keys are the
original's; around them the port adds a window that scales by whole steps,
fullscreen and screenshots. The package also holds kotir-replay, which plays
the game from a script without a window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KOTIR_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by cpack for each generator, before it installs into its staging folder.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME kotir)
# Loaded by the game's programs only when they write a picture (src/machine/image/png_writer.cpp),
# so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libpng16-16")
if(TARGET kotir-board)
  list(APPEND CPACK_COMPONENTS_ALL board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_NAME kotir-board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_BOARD_DESCRIPTION
      "server of daily boards for the game Kotirovalshchik
kotir-board keeps each day's games of the game's daily market, in SQLite or
PostgreSQL, only after replaying each submitted recording itself, and serves
the day's best games as JSON and HTML, and the game's page if given.")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_layout.cmake)
include(CPack)
