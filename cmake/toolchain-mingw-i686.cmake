# Build for 32-bit Windows: the shipped Keeper.exe.
set(KEEPER_MINGW_TRIPLE i686-w64-mingw32)
set(KEEPER_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
