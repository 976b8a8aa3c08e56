# The Windows build's first part, cross-built with cmake/mingw-w64-x86_64.cmake: the libraries
# from the prefix that scripts/windows-deps.sh fills, the build tools of a native build (their
# output is data), and programs that need no DLL beyond Windows' own.
include(${CMAKE_CURRENT_LIST_DIR}/web_host_tools.cmake)

set(ZLIB_USE_STATIC_LIBS ON)
find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_package(ZLIB REQUIRED)
find_library(PNG_LIBRARY NAMES libpng16.a libpng.a REQUIRED)
find_package(PNG REQUIRED)

# CommandLineToArgvW and the known folders.
link_libraries(shell32 ole32 uuid)
# The C++ and GCC runtimes and winpthread inside the programs.
add_link_options(-static -static-libgcc -static-libstdc++)
# Unicode Windows calls, and no min/max macros in the way of std::min.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
# No build machine's path inside the programs: the sources' folder as a name of its own.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=kotir
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
# GCC 12 warns of overlapping copies inside its own std::string at -O2 and above, where none
# can be (GCC's bug 105329); only this compiler's build sees it.
add_compile_options(-Wno-restrict)
