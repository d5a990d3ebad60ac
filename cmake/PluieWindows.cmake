# The Windows build (cross-built with mingw-w64, see cmake/toolchains/): a statically linked
# program that needs no DLL beyond the system's, GoogleTest compiled from source with the same
# compiler, and tests run under wine in a prefix of the build folder's own.
if(NOT WIN32)
  return()
endif()

if(MINGW)
  # The C and C++ runtimes and winpthread go into each executable.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(CMAKE_CROSSCOMPILING)
  set(PLUIE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
      "Wine prefix in which the cross-built tests run (made on first use)")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --prefix
                                    ${PLUIE_WINEPREFIX})
endif()

# Debian's googletest package ships the sources, not libraries for this target: build them
# here with the project's compiler (no download). GTEST_SOURCE_DIR names another copy.
if(PLUIE_TESTS)
  set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  if(NOT EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${GTEST_SOURCE_DIR} "
                        "(Debian package googletest; or set GTEST_SOURCE_DIR)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(GTest_FOUND TRUE)
endif()
