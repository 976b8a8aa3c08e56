# Writes kotir_version.h; run by the build as a script with SOURCE_DIR, VERSION, GIT and OUTPUT.
# Without git, outside a checkout or with a git that refuses the folder, the version is the
# project's alone: the build never fails for want of a revision.
cmake_minimum_required(VERSION 3.22)
set(version "${VERSION}")
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A source tree unpacked inside some other checkout must not take that checkout's revision.
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    # Counted from the release's tag when there is one (1.0.0-12-gabcdef1), else the commit.
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --match "v${VERSION}"
                            --dirty --abbrev=7
      OUTPUT_VARIABLE described RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
    if(status EQUAL 0)
      string(REGEX REPLACE "^v" "" version "${described}")
    else()
      execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=7
        OUTPUT_VARIABLE revision RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
      if(status EQUAL 0 AND NOT revision STREQUAL "")
        set(version "${VERSION}-g${revision}")
      endif()
    endif()
  endif()
endif()
# It becomes a string literal: nothing but the characters a version is made of.
string(REGEX REPLACE "[^0-9A-Za-z.+~-]" "" version "${version}")
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT
"// The program's version, written by the build from the project's version and git revision.
#pragma once

namespace kotir {

inline constexpr const char* kVersion = \"@version@\";

}  // namespace kotir
" @ONLY)
