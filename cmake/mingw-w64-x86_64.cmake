# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads, as Qt needs).
# Used for Qt's own cross-build (scripts/windows-build.sh) and, through the cross-built Qt's
# qt.toolchain.cmake, for kesta itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(KESTA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KESTA_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${KESTA_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# Libraries and headers come from the mingw-w64 root and the prefixes given (the
# cross-built Qt, FFTW); programs (moc, rcc, qsb...) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KESTA_MINGW_TRIPLE})
if(DEFINED ENV{KESTA_WINDOWS_PREFIXES})
  string(REPLACE ":" ";" _kesta_prefixes "$ENV{KESTA_WINDOWS_PREFIXES}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${_kesta_prefixes})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
