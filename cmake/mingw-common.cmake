# What both Windows toolchains share: the compilers, the target system and where to find
# its libraries. Cross-building from Linux it names Debian's mingw-w64 compilers; on
# Windows itself (MSYS2's MinGW-w64 shells) nothing is cross-built, and the shell's own
# compilers for the same triple serve. The build's policy is cmake/BuildPolicy.cmake.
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
