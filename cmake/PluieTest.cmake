# The two kinds of tests: GoogleTest suites (pluie_add_test) and scripts that run the real
# program under a private X server (pluie_add_display_test, see tests/lib/display.sh).

include(GoogleTest)

# pluie_add_test(NAME name SOURCES a.cpp ... DEPS lib ... [ENV VAR=value ...])
# One GoogleTest executable; each of its cases becomes a CTest test.
function(pluie_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;DEPS;ENV" ${ARGN})
  pluie_check_arguments(pluie_add_test "${T_NAME}" "${T_SOURCES}" ${T_UNPARSED_ARGUMENTS})
  pluie_add_executable(NAME ${T_NAME} SOURCES ${T_SOURCES}
                       DEPS ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under the emulator (wine) each start of a test program costs a second or more, several on
    # a loaded machine: the suite runs as one CTest test, its failing cases named in its output.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}"
                                              WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${T_ENV}"
                         WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
endfunction()

# What every display test needs: the X server, the tools that drive and inspect it, and
# ImageMagick's commands (called by their full path, so that no other "convert" is met).
set(PLUIE_DISPLAY_PROGRAMS Xvfb xdotool xwininfo xdpyinfo)
set(PLUIE_IMAGEMAGICK_COMMANDS /usr/bin/import /usr/bin/convert /usr/bin/compare /usr/bin/identify)

# pluie_add_display_test(NAME name LABELS label ... COMMAND command ... [NEEDS program ...]
#                        [TARGETS program ...] [ENV VAR=value ...] [TIMEOUT seconds])
# A test of a real program under Xvfb, labelled "display" and LABELS. It is registered only
# when every program of the project that COMMAND names ($<TARGET_FILE:...>) or TARGETS lists
# is built and every tool it needs (the common ones and NEEDS) is found; otherwise the
# configuration says once per first label what is missing. Display tests run one at a time: the rain keeps a core busy, and
# their screenshots are taken at given moments.
function(pluie_add_display_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABELS;COMMAND;NEEDS;ENV;TARGETS" ${ARGN})
  pluie_check_arguments(pluie_add_display_test "${T_NAME}" "${T_COMMAND}" ${T_UNPARSED_ARGUMENTS})
  if(NOT T_LABELS)
    message(FATAL_ERROR "pluie_add_display_test(${T_NAME}): no LABELS")
  endif()
  list(GET T_LABELS 0 label)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()

  set(missing)
  string(REGEX MATCHALL [[\$<TARGET_FILE:[^>]+>]] programs "${T_COMMAND}")
  foreach(program ${programs})
    string(REGEX REPLACE [[^\$<TARGET_FILE:(.+)>$]] [[\1]] program "${program}")
    list(APPEND T_TARGETS ${program})
  endforeach()
  foreach(program ${T_TARGETS})
    if(NOT TARGET ${program})
      list(APPEND missing "the program ${program}")
    endif()
  endforeach()
  foreach(program ${PLUIE_DISPLAY_PROGRAMS} ${T_NEEDS})
    find_program(PLUIE_PROGRAM_${program} ${program})
    if(NOT PLUIE_PROGRAM_${program})
      list(APPEND missing ${program})
    endif()
  endforeach()
  foreach(command ${PLUIE_IMAGEMAGICK_COMMANDS})
    if(NOT EXISTS ${command})
      list(APPEND missing ${command})
    endif()
  endforeach()
  if(missing)
    get_property(reported GLOBAL PROPERTY PLUIE_DISPLAY_TESTS_REPORTED)
    if(NOT label IN_LIST reported)
      set_property(GLOBAL APPEND PROPERTY PLUIE_DISPLAY_TESTS_REPORTED ${label})
      list(JOIN missing ", " missing_text)
      message(STATUS "${label} tests: not registered (missing: ${missing_text})")
    endif()
    return()
  endif()

  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "display;${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                                            RUN_SERIAL TRUE ENVIRONMENT "${T_ENV}")
endfunction()
