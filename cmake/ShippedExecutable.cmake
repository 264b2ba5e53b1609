# keeper_shipped_executable(TARGET): what a shipped Windows executable gets beyond the
# build's policy.
#  - It is optimised as one program when it is linked (INTERPROCEDURAL_OPTIMIZATION). The
#    linker then keeps only what the program reaches and inlines across files: most of
#    what makes Keeper.exe small, since the PE linker keeps every unwind table and with it
#    most functions, so --gc-sections alone drops little. The libraries it links take part
#    when they carry intermediate code (keeper_link_time_libraries).
#  - Its debug information moves to TARGET's file name + .debug beside it, and the
#    executable, stripped, names that file in a .gnu_debuglink section with its CRC, so
#    it ships lean and a debugger still reads a crash with symbols and lines.
#  - Its header's time stamp is zero, so that a build of the same sources gives the same
#    bytes.
#  - It takes the class layer's terminate handler and the standard library's throw
#    helpers (keeper_run_time_hooks) in place of the run time's, which write to a standard
#    error stream that a GUI program lacks and build copy-on-write strings: with them
#    comes close to half of what the program would otherwise be.
#  - A linker map beside it (TARGET's file name + .map): scripts/bench.sh sums it per
#    object to show what takes the room, the PE check finds the stack guard in it, and the
#    link-map check (tests/pe/check_link_map.py) that none of the run time's unused pieces
#    came back.
include_guard(GLOBAL)

include(CheckIPOSupported)
check_ipo_supported(RESULT keeper_ipo OUTPUT keeper_ipo_output LANGUAGES CXX)
if(NOT keeper_ipo)
  message(FATAL_ERROR "link-time optimisation is not available: ${keeper_ipo_output}")
endif()

# keeper_link_time_libraries(LIBRARY...): each LIBRARY is compiled once, its objects
# carrying the compiler's intermediate code, which a program optimised as one program
# links, beside ordinary code, which every other program (the tests) links. GCC optimises
# at link time whatever objects carry intermediate code unless the link says -fno-lto, so
# the library says it to every program that links it and is not optimised as one program.
function(keeper_link_time_libraries)
  foreach(library IN LISTS ARGN)
    set_target_properties(${library} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
    target_compile_options(${library} PRIVATE -ffat-lto-objects)
    target_link_options(${library} INTERFACE
      "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:INTERPROCEDURAL_OPTIMIZATION>>>:-fno-lto>")
  endforeach()
endfunction()

function(keeper_shipped_executable target)
  set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
  target_link_libraries(${target} PRIVATE keeper_run_time_hooks)
  set(file $<TARGET_FILE:${target}>)
  target_link_options(${target} PRIVATE "LINKER:-Map=${file}.map")
  # objcopy stamps the time it writes a PE file into its header, unless the environment
  # gives one: the header's time stamp is left at zero, as the linker leaves it.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug ${file} ${file}.debug
    COMMAND ${objcopy} --strip-all ${file}
    COMMAND ${objcopy} --add-gnu-debuglink=${file}.debug ${file}
    COMMENT "Moving the debug information of ${target} into a file of its own"
    VERBATIM)
endfunction()
