# keeper_code_options: what every target of the project's own compiles with, linked into
# each of them by the top level:
#  - the include root, the project's folder, so that includes name their subsystem
#    ("classlib/form.h");
#  - the warning set, for C and C++ sources (never for resource scripts);
#    KEEPER_WERROR turns warnings into errors.
option(KEEPER_WERROR "Treat compiler warnings as errors" ON)

set(keeper_warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false -Wrestrict overlaps inside libstdc++'s std::string (GCC PR 105329).
  list(APPEND keeper_warnings -Wno-restrict)
endif()
if(KEEPER_WERROR)
  list(APPEND keeper_warnings -Werror)
endif()

add_library(keeper_code_options INTERFACE)
target_include_directories(keeper_code_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(keeper_code_options INTERFACE
  "$<$<COMPILE_LANGUAGE:C,CXX>:${keeper_warnings}>"
  "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>")
