# keeper_shipped_executable(TARGET): what a shipped Windows executable gets beyond the
# common flags.
#  - It is optimised across files as it is linked (keeper_link_time_optimized).
#  - Its debug information moves to TARGET's file name + .debug beside it, and the
#    executable, stripped, names that file in a .gnu_debuglink section with its CRC, so
#    it ships lean and a debugger still reads a crash with symbols and lines.
#  - Its header's time stamp is zero, so that a build of the same sources gives the same
#    bytes.
#  - A linker map beside it (TARGET's file name + .map): scripts/bench.sh sums it per
#    object to show what takes the room.
include_guard(GLOBAL)

include(CheckIPOSupported)
check_ipo_supported(RESULT keeper_ipo OUTPUT keeper_ipo_output LANGUAGES CXX)
if(NOT keeper_ipo)
  message(FATAL_ERROR "link-time optimisation is not available: ${keeper_ipo_output}")
endif()

# The libraries LINKS with each static library of this project replaced by its copy
# compiled for link-time optimisation (keeper_optimized_copy), in OUT.
function(keeper_optimized_links links out)
  set(result)
  foreach(link IN LISTS links)
    if(TARGET ${link})
      get_target_property(type ${link} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        keeper_optimized_copy(${link})
        set(link ${link}_optimized)
      endif()
    endif()
    list(APPEND result ${link})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# LIBRARY_optimized: LIBRARY's sources, built as LIBRARY is, but compiled to the
# compiler's intermediate form. Only a program linked whole with link-time optimisation
# may use it: the PE linker cannot merge a template instantiated both in an object of
# that form and in an ordinary one, so the tests keep linking the ordinary libraries.
function(keeper_optimized_copy library)
  if(TARGET ${library}_optimized)
    return()
  endif()
  get_target_property(relative ${library} SOURCES)
  get_target_property(directory ${library} SOURCE_DIR)
  set(sources)
  foreach(source IN LISTS relative)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory})
    list(APPEND sources ${source})
  endforeach()
  add_library(${library}_optimized STATIC EXCLUDE_FROM_ALL ${sources})
  foreach(property IN ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                            INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(value ${library} ${property})
    if(value)
      set_property(TARGET ${library}_optimized PROPERTY ${property} "${value}")
    endif()
  endforeach()
  foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(links ${library} ${property})
    if(links)
      keeper_optimized_links("${links}" optimized)
      set_property(TARGET ${library}_optimized PROPERTY ${property} "${optimized}")
    endif()
  endforeach()
  set_property(TARGET ${library}_optimized PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
endfunction()

# keeper_link_time_optimized(TARGET): TARGET, and every library of this project it
# links, is optimised as one program when TARGET is linked. The linker then keeps only
# what the program reaches and inlines across files: most of what makes Keeper.exe
# small, since the PE linker keeps every unwind table and with it most functions, so
# --gc-sections alone drops little.
function(keeper_link_time_optimized target)
  get_target_property(links ${target} LINK_LIBRARIES)
  keeper_optimized_links("${links}" optimized)
  set_target_properties(${target} PROPERTIES LINK_LIBRARIES "${optimized}"
                                             INTERPROCEDURAL_OPTIMIZATION ON)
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
