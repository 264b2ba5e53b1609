# How every Windows program of this project is built: one self-contained file, hardened,
# and the same bytes from the same sources wherever they are built. Included by the top
# level before any target, so that every target of a Windows tree gets it.
include_guard(GLOBAL)

# Line tables and function names for every program, so that the shipped executable's
# separate debug file can place a crash; each function and datum in a section of its
# own, so that the linker can drop what nothing uses. (The PE linker keeps every unwind
# table, and with it most functions: what keeps unused code out of Keeper.exe is that it
# is optimised as one program when it is linked, see ShippedExecutable.cmake, and, for
# the other programs, that a static archive's member joins the link only when something
# uses it, so code that a program may not need goes in a file of its own.)
# Functions that hold arrays check their stack frame's guard before they return.
# The debug information names the sources and the build folder relative to where they
# are ("." and "build"), not by where this tree happens to be; the last map that fits a
# path wins, and the build folder may lie inside the sources.
set(keeper_windows_flags
    "-g1 -ffunction-sections -fdata-sections -fstack-protector-strong \
-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
# Compile and link flags both: a program optimised at link time compiles there too.
string(APPEND CMAKE_C_FLAGS " ${keeper_windows_flags}")
string(APPEND CMAKE_CXX_FLAGS " ${keeper_windows_flags}")

# One file, no runtime DLLs of ours: libgcc, libstdc++, winpthread and the stack guard's
# libssp are linked in. ASLR with relocations, DEP and terminal-server awareness are on,
# as on every current Windows program; the header carries no build time. Every thread,
# the main one and the watchdogs, reserves the usual 1 MiB of stack of a Windows GUI
# program (the linker's default is 2 MiB): the shell runs extensions and compatibility
# code on the calling thread's stack.
# A program is linked from the ordinary code of its objects unless it asks to be optimised
# as one program (keeper_link_time_optimized, which takes this option away again): the
# libraries that such a program links carry intermediate code too.
add_link_options(-fno-lto)
string(APPEND CMAKE_EXE_LINKER_FLAGS
       " -static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat"
       " -Wl,--tsaware -Wl,--no-insert-timestamp -Wl,--stack,1048576 -Wl,--gc-sections")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # A 32-bit process may use the full 4 GiB under WOW64.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--large-address-aware")
else()
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--high-entropy-va")
endif()
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -static-libgcc -Wl,--no-insert-timestamp")
