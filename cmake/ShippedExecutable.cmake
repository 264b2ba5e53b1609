# keeper_shipped_executable(TARGET): what a shipped Windows executable gets beyond the
# common flags.
#  - It is optimised as one program when it is linked (keeper_link_time_optimized).
#  - Its debug information moves to TARGET's file name + .debug beside it, and the
#    executable, stripped, names that file in a .gnu_debuglink section with its CRC, so
#    it ships lean and a debugger still reads a crash with symbols and lines.
#  - Its header's time stamp is zero, so that a build of the same sources gives the same
#    bytes.
#  - A linker map beside it (TARGET's file name + .map): scripts/bench.sh sums it per
#    object to show what takes the room, and the PE check finds the stack guard in it.
include_guard(GLOBAL)

include(CheckIPOSupported)
check_ipo_supported(RESULT keeper_ipo OUTPUT keeper_ipo_output LANGUAGES CXX)
if(NOT keeper_ipo)
  message(FATAL_ERROR "link-time optimisation is not available: ${keeper_ipo_output}")
endif()

# The static libraries of this project that TARGET links, directly or through another.
function(keeper_project_libraries target out)
  set(found)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${current} ${property})
      foreach(link IN LISTS links)
        if(TARGET ${link} AND NOT link IN_LIST found)
          get_target_property(type ${link} TYPE)
          if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND found ${link})
            list(APPEND pending ${link})
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# keeper_link_time_optimized(TARGET): TARGET, and every library of this project it
# links, is optimised as one program when TARGET is linked. The linker then keeps only
# what the program reaches and inlines across files: most of what makes Keeper.exe
# small, since the PE linker keeps every unwind table and with it most functions, so
# --gc-sections alone drops little. Each library is still compiled once: its objects
# carry the compiler's intermediate code beside the ordinary code. TARGET's link reads
# the first; every other program (the tests) links the second, as from any library.
function(keeper_link_time_optimized target)
  keeper_project_libraries(${target} libraries)
  foreach(library IN LISTS libraries)
    target_compile_options(${library} PRIVATE -flto=auto -ffat-lto-objects)
  endforeach()
  get_target_property(link_options ${target} LINK_OPTIONS)
  list(REMOVE_ITEM link_options -fno-lto)
  set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON
                                             LINK_OPTIONS "${link_options}")
endfunction()

function(keeper_shipped_executable target)
  keeper_link_time_optimized(${target})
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
