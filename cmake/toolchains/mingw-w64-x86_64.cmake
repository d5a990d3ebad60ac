# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the posix thread model, which
# std::thread and std::mutex need). Programs built here run on the build machine under wine:
# CMake uses wine-run.sh as the emulator for tests and for anything it runs at build time.
#
#   cmake --preset windows        (or: cmake -S . -B build-win --toolchain <this file>)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLUIE_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${PLUIE_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${PLUIE_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PLUIE_MINGW_TRIPLE}-windres REQUIRED)
find_program(CMAKE_AR NAMES ${PLUIE_MINGW_TRIPLE}-gcc-ar-posix ${PLUIE_MINGW_TRIPLE}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${PLUIE_MINGW_TRIPLE}-gcc-ranlib-posix ${PLUIE_MINGW_TRIPLE}-ranlib
             REQUIRED)

# Headers and libraries come from the cross sysroot only; tools from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PLUIE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The wrapper makes the wine prefix on first use and keeps wine quiet; its prefix is
# WINEPREFIX when set, else wineprefix/ in the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
