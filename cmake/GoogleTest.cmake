# GoogleTest is built from Debian's googletest sources, for whichever target this tree
# builds; on Windows without those sources, it is the installed package (CMakeLists.txt
# found it).
if(GTest_FOUND)
  include(GoogleTest)
  return()
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KEEPER_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)
