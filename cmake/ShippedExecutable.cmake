# keeper_shipped_executable(TARGET): what a shipped Windows executable gets beyond the
# common flags.
#  - Its debug information moves to TARGET's file name + .debug beside it, and the
#    executable, stripped, names that file in a .gnu_debuglink section with its CRC, so
#    it ships lean and a debugger still reads a crash with symbols and lines.
#  - A linker map beside it (TARGET's file name + .map): scripts/bench.sh sums it per
#    object to show what takes the room.
include_guard(GLOBAL)

function(keeper_shipped_executable target)
  set(file $<TARGET_FILE:${target}>)
  target_link_options(${target} PRIVATE "LINKER:-Map=${file}.map")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${CMAKE_STRIP} --strip-all ${file}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${file}.debug ${file}
    COMMENT "Moving the debug information of ${target} into a file of its own"
    VERBATIM)
endfunction()
