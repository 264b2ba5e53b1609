# What both Windows toolchains share. Cross-building from Linux it names Debian's mingw-w64
# compilers; on Windows itself (MSYS2's MinGW-w64 shells) nothing is cross-built, and the
# shell's own compilers for the same triple serve.
if(CMAKE_HOST_WIN32)
  set(CMAKE_C_COMPILER ${KEEPER_MINGW_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${KEEPER_MINGW_TRIPLE}-g++)
  set(CMAKE_RC_COMPILER windres)
else()
  set(CMAKE_SYSTEM_NAME Windows)
  set(CMAKE_SYSTEM_PROCESSOR ${KEEPER_MINGW_PROCESSOR})
  # The -posix variant is the one with std::thread and std::mutex, which GoogleTest needs.
  set(CMAKE_C_COMPILER ${KEEPER_MINGW_TRIPLE}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${KEEPER_MINGW_TRIPLE}-g++-posix)
  set(CMAKE_RC_COMPILER ${KEEPER_MINGW_TRIPLE}-windres)
  set(CMAKE_FIND_ROOT_PATH /usr/${KEEPER_MINGW_TRIPLE})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
endif()

# Line tables and function names for every program, so that the shipped executable's
# separate debug file can place a crash; each function and datum in a section of its
# own, so that the linker can drop what nothing uses. (The PE linker keeps every unwind
# table, and with it most functions: what keeps unused code out of Keeper.exe is that it
# is optimised as one program when it is linked, see ShippedExecutable.cmake, and, for
# the other programs, that a static archive's member joins the link only when something
# uses it, so code that a program may not need goes in a file of its own.)
set(CMAKE_C_FLAGS_INIT "-g1 -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-g1 -ffunction-sections -fdata-sections")

# One file, no runtime DLLs of ours: libgcc, libstdc++ and winpthread are linked in.
# ASLR and DEP are on. Every thread, the main one and the watchdogs, reserves the usual
# 1 MiB of stack of a Windows GUI program (the linker's default is 2 MiB): the shell
# runs extensions and compatibility code on the calling thread's stack.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat \
-Wl,--stack,1048576 -Wl,--gc-sections")
if(KEEPER_MINGW_TRIPLE STREQUAL "i686-w64-mingw32")
  # A 32-bit process may use the full 4 GiB under WOW64.
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
else()
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--high-entropy-va")
endif()
