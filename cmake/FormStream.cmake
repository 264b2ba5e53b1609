# Forms are written as text (.dfm) and embedded as binary form streams, which formconv
# makes at build time. Every tree makes its own formconv from the sources:
#  - a tree that builds for the machine it runs on (the host tree, or a Windows tree on
#    Windows itself) builds formconv in the tree;
#  - a tree cross-built for Windows builds formconv for the build machine in a sub-build
#    of this project, with the build machine's own compiler and no sanitizers.
# KEEPER_FORMCONV_IN_TREE forces the first way on a cross build too; with
# CMAKE_CROSSCOMPILING_EMULATOR set, CMake then runs the Windows formconv through it.
include_guard(GLOBAL)

if(CMAKE_CROSSCOMPILING)
  set(keeper_formconv_in_tree_default OFF)
else()
  set(keeper_formconv_in_tree_default ON)
endif()
option(KEEPER_FORMCONV_IN_TREE "Build formconv in this tree, for the tree's own target"
       ${keeper_formconv_in_tree_default})

if(KEEPER_FORMCONV_IN_TREE)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "KEEPER_FORMCONV_IN_TREE is on in a cross build without "
                        "CMAKE_CROSSCOMPILING_EMULATOR: nothing could run this tree's formconv")
  endif()
  # A target name as the command: CMake puts the emulator in front when there is one.
  set(KEEPER_FORMCONV_COMMAND formconv)
  set(KEEPER_FORMCONV_DEPENDS formconv)
else()
  include(ExternalProject)
  set(build_machine_dir ${CMAKE_BINARY_DIR}/build-machine)
  set(build_machine_formconv
      ${build_machine_dir}/tools/formconv/formconv${CMAKE_HOST_EXECUTABLE_SUFFIX})
  # The sub-build is configured with the build machine's own cc and c++, never this
  # tree's toolchain file, whatever the environment names for the cross build (CC, CXX,
  # flags, a toolchain file), and makes formconv alone. A new warning of the machine's
  # compiler does not stop the build of the tree that needs it.
  ExternalProject_Add(keeper_build_machine_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${build_machine_dir}
    CONFIGURE_COMMAND
      ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS
        --unset=LDFLAGS --unset=CMAKE_TOOLCHAIN_FILE
      ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G ${CMAKE_GENERATOR}
        -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++ -DCMAKE_BUILD_TYPE=Release
        -DKEEPER_TESTS=OFF -DKEEPER_SANITIZE=OFF -DKEEPER_WERROR=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${build_machine_dir} --target formconv
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${build_machine_formconv}
    INSTALL_COMMAND ""
    TEST_COMMAND "")
  set(KEEPER_FORMCONV_COMMAND ${build_machine_formconv})
  set(KEEPER_FORMCONV_DEPENDS keeper_build_machine_tools ${build_machine_formconv})
endif()

# keeper_form_stream(TARGET DFM... [DIRECTORY DIR])
# Converts each form text DFM (relative to the calling folder) to its binary stream
# DIR/<name>.dfm.bin at build time; DIR is the calling folder's build folder unless
# given. TARGET (built by default) makes them, and its FORM_STREAMS property lists the
# streams, e.g. for a resource script's OBJECT_DEPENDS.
function(keeper_form_stream target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIRECTORY" "")
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "keeper_form_stream(${target}): no form named")
  endif()
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(streams)
  foreach(dfm IN LISTS arg_UNPARSED_ARGUMENTS)
    get_filename_component(source ${dfm} ABSOLUTE)
    get_filename_component(name ${source} NAME)
    set(stream ${arg_DIRECTORY}/${name}.bin)
    add_custom_command(
      OUTPUT ${stream}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_DIRECTORY}
      COMMAND ${KEEPER_FORMCONV_COMMAND} ${source} ${stream}
      DEPENDS ${KEEPER_FORMCONV_DEPENDS} ${source}
      COMMENT "Converting ${name} to its form stream"
      VERBATIM)
    list(APPEND streams ${stream})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${streams})
  set_target_properties(${target} PROPERTIES FORM_STREAMS "${streams}")
endfunction()
