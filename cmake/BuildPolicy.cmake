# The build's policy: how every target of this tree is compiled and linked. The top level
# includes it before any target exists, so that every target starts from these options of
# the top folder, GoogleTest's too; a target states only where it differs, and its own
# options come after these and win.
#  - The include root, the project's folder, so that includes name their subsystem
#    ("classlib/form.h").
#  - The warnings, for C and C++ sources (never for resource scripts) of the project's own
#    targets: those added as SYSTEM (GoogleTest) keep their own. KEEPER_WERROR turns
#    warnings into errors. It is off unless asked for, so that a compiler newer than this
#    machine's, which may warn where this one does not, still builds the sources; the test
#    command (scripts/test.sh), which CI runs, turns it on.
#  - On Linux, AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (part of ASan
#    there) for the host tree's tests.
#  - On Windows, one self-contained file, hardened, and the same bytes from the same sources
#    wherever they are built.
include_guard(GLOBAL)

option(KEEPER_WERROR "Treat compiler warnings as errors" OFF)

if(WIN32)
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
  # The link is given them too: a program optimised as one program compiles there.
  set(keeper_code_generation
      -g1 -ffunction-sections -fdata-sections -fstack-protector-strong
      -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  # One file, no runtime DLLs of ours: libgcc, libstdc++, winpthread and the stack guard's
  # libssp are linked in. ASLR with relocations, DEP and terminal-server awareness are on,
  # as on every current Windows program; the header carries no build time. Every thread,
  # the main one and the watchdogs, reserves the usual 1 MiB of stack of a Windows GUI
  # program (the linker's default is 2 MiB): the shell runs extensions and compatibility
  # code on the calling thread's stack.
  set(keeper_program_link
      -static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat
      -Wl,--tsaware -Wl,--no-insert-timestamp -Wl,--stack,1048576 -Wl,--gc-sections)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # A 32-bit process may use the full 4 GiB under WOW64.
    list(APPEND keeper_program_link -Wl,--large-address-aware)
  else()
    list(APPEND keeper_program_link -Wl,--high-entropy-va)
  endif()
  set(keeper_dll_link -static-libgcc -Wl,--no-insert-timestamp)

  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${keeper_code_generation}>")
  add_link_options(
    ${keeper_code_generation}
    "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${keeper_program_link}>"
    "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:${keeper_dll_link}>")
else()
  option(KEEPER_SANITIZE "Build host code with ASan, UBSan and LSan" ON)
  if(KEEPER_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

set(keeper_warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(KEEPER_WERROR)
  list(APPEND keeper_warnings -Werror)
endif()

set(keeper_own "$<NOT:$<BOOL:$<TARGET_PROPERTY:SYSTEM>>>")
include_directories("$<${keeper_own}:${PROJECT_SOURCE_DIR}>")
add_compile_options(
  "$<$<AND:${keeper_own},$<COMPILE_LANGUAGE:C,CXX>>:${keeper_warnings}>"
  "$<$<AND:${keeper_own},$<COMPILE_LANGUAGE:CXX>>:-Wnon-virtual-dtor>")
