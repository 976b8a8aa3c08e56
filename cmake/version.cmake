# The program's version for `--version`: the project's own, and the git revision when the
# source is a git checkout, in kotir_version.h for whoever links kotir_version.
set(KOTIR_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/include)
set(kotir_version_text "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} describe --always --dirty
                          --abbrev=7
    OUTPUT_VARIABLE kotir_revision RESULT_VARIABLE kotir_git_status
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(kotir_git_status EQUAL 0 AND NOT kotir_revision STREQUAL "")
    string(REGEX REPLACE "[^0-9A-Za-z.+~-]" "" kotir_revision "${kotir_revision}")
    set(kotir_version_text "${PROJECT_VERSION}-g${kotir_revision}")
  endif()
endif()
file(CONFIGURE OUTPUT ${KOTIR_GENERATED_INCLUDE_DIR}/kotir_version.h CONTENT
"// The program's version, written by CMake from the project's version and git revision.
#pragma once

namespace kotir {

inline constexpr const char* kVersion = \"@kotir_version_text@\";

}  // namespace kotir
" @ONLY)
add_library(kotir_version INTERFACE)
target_include_directories(kotir_version INTERFACE ${KOTIR_GENERATED_INCLUDE_DIR})
