# The program's version: the project's own, followed by the git revision when the source is a
# git checkout. The header is rewritten at every build, but only when its text changes, so that
# a new commit shows without a fresh configure and an unchanged one recompiles nothing.
set(KOTIR_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/include)
set(KOTIR_VERSION_HEADER ${KOTIR_GENERATED_INCLUDE_DIR}/kotir_version.h)
find_program(KOTIR_GIT git)
add_custom_target(kotir_version_header
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DGIT=${KOTIR_GIT} -DOUTPUT=${KOTIR_VERSION_HEADER}
          -P ${CMAKE_CURRENT_LIST_DIR}/write_version.cmake
  BYPRODUCTS ${KOTIR_VERSION_HEADER}
  VERBATIM)
# `#include "kotir_version.h"` for whoever links this.
add_library(kotir_version INTERFACE)
target_include_directories(kotir_version INTERFACE ${KOTIR_GENERATED_INCLUDE_DIR})
add_dependencies(kotir_version kotir_version_header)
