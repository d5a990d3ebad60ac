# pluie_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...])
# Declares one GoogleTest executable and registers its cases with CTest.
function(pluie_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  pluie_warnings(${T_NAME})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under the emulator (wine) each start of a test program costs a second or more, several on
    # a loaded machine: the suite runs as one CTest test, its failing cases named in its output.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}"
                                              WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    include(GoogleTest)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${T_ENV}"
                         WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
endfunction()
