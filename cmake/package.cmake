# The Debian package: `cpack -G DEB` in the build folder makes kotir_<version>_<arch>.deb from
# the install rules, its dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kotir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KOTIR_PACKAGER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stock exchange game from the days of MS-DOS")
set(CPACK_PACKAGE_DESCRIPTION
    "A faithful port of the 1990s MS-DOS stock-exchange game Kotirovalshchik:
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
# Loaded by the programs only when they write a picture (src/machine/image/png_writer.cpp).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by cpack for each generator, before it installs into its staging folder.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_layout.cmake)
include(CPack)
