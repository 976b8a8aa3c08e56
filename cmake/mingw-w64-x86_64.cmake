# Cross-building the Windows programs on Debian with its mingw-w64 compilers. The -posix ones:
# the default -win32 thread model has no std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KOTIR_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOTIR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOTIR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KOTIR_MINGW}-windres)
# SDL2 and libpng built from Debian's sources by scripts/windows-deps.sh.
set(KOTIR_WINDOWS_PREFIX "" CACHE PATH "The prefix of the libraries built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${KOTIR_MINGW} ${KOTIR_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
