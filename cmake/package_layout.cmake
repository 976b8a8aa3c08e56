# Included by cpack: the Debian package follows Debian's layout, with the games in /usr/games.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(ENV{KOTIR_INSTALL_LAYOUT} debian)
else()
  unset(ENV{KOTIR_INSTALL_LAYOUT})
endif()
