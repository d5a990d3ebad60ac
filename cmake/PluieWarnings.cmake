# Warnings for the project's own targets (not for generated or third-party code).
function(pluie_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast
                                           -Woverloaded-virtual)
  if(PLUIE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
