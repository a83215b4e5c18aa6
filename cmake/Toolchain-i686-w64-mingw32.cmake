# Cross build for 32-bit Windows with the POSIX-threads flavour of the i686-w64-mingw32 compilers.
#   cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/Toolchain-i686-w64-mingw32.cmake
# The programs and tests it builds run here under wine (see WindowsBuild.cmake).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TAPE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TAPE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAPE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAPE_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TAPE_MINGW_TRIPLE}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${TAPE_MINGW_TRIPLE}-ranlib CACHE FILEPATH "Archive indexer")

set(CMAKE_FIND_ROOT_PATH /usr/${TAPE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
