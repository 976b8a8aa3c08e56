# The browser build's first part, before any target: its compile options, and the build tools
# (the font table generator, the title picture's and the icons' drawing tools and, for the
# tests, the replay harness) built and run for the build machine, since their output is data for the page.
# The Windows build takes its tools here too.

# The program ends through an exception (Halt), as everywhere else.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

set(KOTIR_HOST_TOOLS_DIR "" CACHE PATH
    "A native build directory whose psf2cp866, make_title, make_icons and kotir-replay to use; empty: build them here")

if(KOTIR_HOST_TOOLS_DIR)
  set(KOTIR_HOST_DIR ${KOTIR_HOST_TOOLS_DIR})
  add_custom_target(kotir_host_tools)
else()
  # The toolchain file leaves programs to the host's search, so this is the native compiler.
  find_program(KOTIR_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  set(KOTIR_HOST_DIR ${CMAKE_BINARY_DIR}/host)
  set(host_targets psf2cp866 make_title make_icons)
  if(KOTIR_TESTS)
    list(APPEND host_targets kotir-replay)
  endif()
  include(ExternalProject)
  # The same sources as a plain native build without the window and the tests; it is built at
  # every build of the page, so that an edit of a tool or the platform reaches the site.
  ExternalProject_Add(kotir_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${KOTIR_HOST_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${KOTIR_HOST_CXX}
               -DKOTIR_SDL=OFF -DKOTIR_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${host_targets}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KOTIR_HOST_DIR}/psf2cp866 ${KOTIR_HOST_DIR}/make_title
                     ${KOTIR_HOST_DIR}/make_icons ${KOTIR_HOST_DIR}/kotir-replay)
endif()

set(KOTIR_PSF2CP866 ${KOTIR_HOST_DIR}/psf2cp866)
set(KOTIR_MAKE_TITLE ${KOTIR_HOST_DIR}/make_title)
set(KOTIR_MAKE_ICONS ${KOTIR_HOST_DIR}/make_icons)
set(KOTIR_HOST_REPLAY ${KOTIR_HOST_DIR}/kotir-replay)
# The days' boards' server, for the page's end-to-end test, where the native build made one.
set(KOTIR_HOST_BOARD ${KOTIR_HOST_DIR}/kotir-board)
