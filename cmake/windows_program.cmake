# The window program as Windows wants it: a GUI program (no console window of its own opens),
# with its icon, version information and a manifest that makes it per-monitor DPI-aware, so
# that at 150 % scaling the picture stays sharp and the window opens large.
find_program(KOTIR_ICOTOOL icotool REQUIRED)
set(KOTIR_RC_DIR ${CMAKE_BINARY_DIR}/generated/windows)
file(MAKE_DIRECTORY ${KOTIR_RC_DIR})
string(REPLACE "." "," KOTIR_VERSION_COMMAS "${PROJECT_VERSION}")
configure_file(${PROJECT_SOURCE_DIR}/data/windows/kotir.rc.in ${KOTIR_RC_DIR}/kotir.rc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/kotir.manifest ${KOTIR_RC_DIR}/kotir.manifest
               COPYONLY)
# The icon file from the drawn icons, at the sizes Windows shows.
set(ico_sizes 16 24 32 48 64 128 256)
set(ico_inputs)
foreach(size ${ico_sizes})
  list(APPEND ico_inputs ${KOTIR_ICON_DIR}/icon-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${KOTIR_RC_DIR}/kotir.ico
  COMMAND ${KOTIR_ICOTOOL} -c -o ${KOTIR_RC_DIR}/kotir.ico ${ico_inputs}
  DEPENDS ${ico_inputs} icons
  COMMENT "Making the Windows icon"
  VERBATIM)
add_custom_target(windows_icon DEPENDS ${KOTIR_RC_DIR}/kotir.ico)
set_source_files_properties(${KOTIR_RC_DIR}/kotir.rc PROPERTIES OBJECT_DEPENDS
  "${KOTIR_RC_DIR}/kotir.ico;${KOTIR_RC_DIR}/kotir.manifest")
target_sources(kotir PRIVATE ${KOTIR_RC_DIR}/kotir.rc)
add_dependencies(kotir windows_icon)
set_target_properties(kotir PROPERTIES WIN32_EXECUTABLE ON)
