# keeper_warnings(target): the project's warning set; KEEPER_WERROR turns them into errors.
option(KEEPER_WERROR "Treat compiler warnings as errors" ON)

function(keeper_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion -Wnon-virtual-dtor)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false -Wrestrict overlaps inside libstdc++'s std::string (GCC PR 105329).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(KEEPER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
