# Build of the same sources for 64-bit Windows. Used to run the Windows test suites under
# Wine on hosts whose kernel cannot execute 32-bit code.
set(KEEPER_MINGW_TRIPLE x86_64-w64-mingw32)
set(KEEPER_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
