# The program's surroundings: its version, icons, installation and Debian package.
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
# Every layer may say which version it is.
target_link_libraries(kotir_base PUBLIC kotir_version)
include(${CMAKE_CURRENT_LIST_DIR}/icons.cmake)
if(WIN32)
  if(TARGET kotir)
    include(${CMAKE_CURRENT_LIST_DIR}/windows_program.cmake)
  endif()
  # The Windows programs go out as a zip (scripts/windows-zip.sh), not installed.
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
