# The program's own messages: po/<language>.po compiled with Debian's gettext tools into
# locale/<language>/LC_MESSAGES/kotir.mo beside the programs of the build tree and installed into
# share/locale, for the C library's gettext; the browser build has the same catalogues built into
# the program.
include(GNUInstallDirs)
set(KOTIR_MESSAGE_LANGUAGES ru)
find_program(KOTIR_MSGFMT msgfmt REQUIRED)
set(KOTIR_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)

set(KOTIR_CATALOGUES)
foreach(language ${KOTIR_MESSAGE_LANGUAGES})
  set(folder ${KOTIR_LOCALE_DIR}/${language}/LC_MESSAGES)
  add_custom_command(
    OUTPUT ${folder}/kotir.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${KOTIR_MSGFMT} --check -o ${folder}/kotir.mo ${PROJECT_SOURCE_DIR}/po/${language}.po
    DEPENDS ${PROJECT_SOURCE_DIR}/po/${language}.po
    COMMENT "Compiling the ${language} message catalogue"
    VERBATIM)
  list(APPEND KOTIR_CATALOGUES ${folder}/kotir.mo)
endforeach()
add_custom_target(catalogues ALL DEPENDS ${KOTIR_CATALOGUES})
add_dependencies(kotir_base catalogues)

target_sources(kotir_base PRIVATE src/base/messages/messages.cpp src/base/messages/mo_catalogue.cpp)
# The page and the Windows programs have the catalogue inside: neither has a locale folder.
if(EMSCRIPTEN OR WIN32)
  set(embedded ${CMAKE_BINARY_DIR}/generated/russian_catalogue.cpp)
  add_custom_command(
    OUTPUT ${embedded}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${KOTIR_LOCALE_DIR}/ru/LC_MESSAGES/kotir.mo
            -DOUTPUT=${embedded} -DSYMBOL=kRussianCatalogue
            -P ${CMAKE_CURRENT_LIST_DIR}/embed_catalogue.cmake
    DEPENDS ${KOTIR_LOCALE_DIR}/ru/LC_MESSAGES/kotir.mo ${CMAKE_CURRENT_LIST_DIR}/embed_catalogue.cmake
    COMMENT "Building the Russian message catalogue into the program"
    VERBATIM)
  target_sources(kotir_base PRIVATE src/base/messages/messages_embedded.cpp ${embedded})
else()
  target_sources(kotir_base PRIVATE src/base/messages/messages_gettext.cpp)
  # The lookup goes from the program's folder to the locale folder, so that the installation
  # can be moved as a whole.
  file(RELATIVE_PATH KOTIR_LOCALE_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_LOCALEDIR})
  string(REPLACE ";" " " languages "${KOTIR_MESSAGE_LANGUAGES}")
  set_property(SOURCE src/base/messages/messages.cpp APPEND PROPERTY COMPILE_DEFINITIONS
               KOTIR_LOCALE_FROM_BINDIR="${KOTIR_LOCALE_FROM_BINDIR}"
               KOTIR_MESSAGE_LANGUAGES="${languages}")
endif()

# The template of the catalogues, from the sources as they stand, and the catalogues brought
# up to date with it: `cmake --build build --target update-po`, then translate what is new.
find_program(KOTIR_MSGMERGE msgmerge)
set(KOTIR_POT ${CMAKE_BINARY_DIR}/po/kotir.pot)
add_custom_target(pot
  COMMAND ${PROJECT_SOURCE_DIR}/tools/messages_pot.sh ${PROJECT_SOURCE_DIR}/src ${KOTIR_POT}
  COMMENT "Collecting the messages into ${KOTIR_POT}"
  VERBATIM)
if(KOTIR_MSGMERGE)
  set(merges)
  foreach(language ${KOTIR_MESSAGE_LANGUAGES})
    list(APPEND merges COMMAND ${KOTIR_MSGMERGE} --quiet --update --backup=none --no-wrap
         --add-location=file ${PROJECT_SOURCE_DIR}/po/${language}.po ${KOTIR_POT})
  endforeach()
  add_custom_target(update-po ${merges} DEPENDS pot VERBATIM)
endif()
