# The project's own targets: every library and program of the tree is declared through these
# helpers, so that each gets the same include root (the top of the tree: headers are included
# as "ui/Forms.h", "rain/Renderer.h") and the same warnings.

# Warnings for the project's own code (not for third-party code).
function(pluie_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast
                                           -Woverloaded-virtual)
  if(PLUIE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Stops the configuration when a helper is called without a name or sources, or with words it
# does not know, so that a misspelt keyword cannot drop sources or libraries without a word.
function(pluie_check_arguments helper name sources)
  if(NOT name OR NOT sources)
    message(FATAL_ERROR "${helper}: a NAME and its SOURCES (a display test: its COMMAND) are needed")
  endif()
  if(ARGN)
    message(FATAL_ERROR "${helper}(${name}): unknown arguments: ${ARGN}")
  endif()
endfunction()

# What every target of the project's own code gets: the include root and the warnings.
function(pluie_own_code target scope)
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
  pluie_warnings(${target})
endfunction()

# pluie_add_library(NAME name SOURCES a.cpp ... [DEPS lib ...] [PRIVATE_DEPS lib ...])
# A static library. DEPS are the libraries its headers need (PUBLIC), PRIVATE_DEPS those only
# its sources use.
function(pluie_add_library)
  cmake_parse_arguments(L "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  pluie_check_arguments(pluie_add_library "${L_NAME}" "${L_SOURCES}" ${L_UNPARSED_ARGUMENTS})
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  pluie_own_code(${L_NAME} PUBLIC)
endfunction()

# pluie_add_executable(NAME name SOURCES a.cpp ... [DEPS lib ...])
function(pluie_add_executable)
  cmake_parse_arguments(E "" "NAME" "SOURCES;DEPS" ${ARGN})
  pluie_check_arguments(pluie_add_executable "${E_NAME}" "${E_SOURCES}" ${E_UNPARSED_ARGUMENTS})
  add_executable(${E_NAME} ${E_SOURCES})
  target_link_libraries(${E_NAME} PRIVATE ${E_DEPS})
  pluie_own_code(${E_NAME} PRIVATE)
endfunction()
