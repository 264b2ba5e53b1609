set(CMAKE_C_COMPILER ${KEEPER_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEEPER_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KEEPER_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KEEPER_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# One file, no runtime DLLs of ours: libgcc, libstdc++ and winpthread are linked in.
# ASLR and DEP are on, and a 32-bit process may use the full 4 GiB under WOW64.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat")
if(KEEPER_MINGW_TRIPLE STREQUAL "i686-w64-mingw32")
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
else()
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--high-entropy-va")
endif()

