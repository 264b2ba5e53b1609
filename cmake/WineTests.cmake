# Each Windows test program runs through the test bed's suite runner (tests/runner/), which
# puts the stand-in target in D:\Hi\Zantrel1.exe and ends, through a job object, every
# process the suite left running.
#  - Cross-built on Linux, the runner runs under Wine, in a test bed of its own: a fresh
#    copy of the tree's Wine prefix, a virtual display and a drive D: (scripts/wine-run),
#    so that suites run side by side without meeting.
#  - On Windows itself the runner alone runs each suite, one at a time, since D:, the
#    desktop, the mouse and the keyboard are the session's; a suite that needs what only
#    the Linux test bed gives, a display of another scale, is skipped there, saying why.
set(KEEPER_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run)
set(KEEPER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)

# Where the kernel refuses 32-bit code, the 32-bit test programs, and Keeper, run under
# emulation, and each start of a 32-bit process takes longer: a suite that makes many
# adds, for each, the allowance that the test bed's limits take (tests/testbed/
# emulation.h). Whether a run is emulated is known only when it runs, so the time-out
# given to CTest is the emulated one; scripts/wine-run holds a native run to the native
# limit (--native-timeout).
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/testbed/emulation.h keeper_emulated_start
     REGEX "kEmulatedProcessStart\\{[0-9]+\\}")
string(REGEX MATCH "[0-9]+" keeper_emulated_start_ms "${keeper_emulated_start}")

# The stand-in target is a test double. Where the 32-bit programs run under emulation, its
# 64-bit build stands in for it (scripts/wine-run --stand-in-64): it starts natively,
# where each emulated start would cost half a second, thousands of times over. Keeper and
# the test programs stay the 32-bit ones that start it. The 64-bit build comes from a
# sub-build with the 64-bit toolchain, where that compiler is installed.
set(KEEPER_STAND_IN_64 "")
find_program(KEEPER_MINGW64_CXX x86_64-w64-mingw32-g++-posix)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND KEEPER_MINGW64_CXX AND NOT CMAKE_HOST_WIN32)
  include(ExternalProject)
  set(stand_in_64_dir ${CMAKE_BINARY_DIR}/stand-in-64)
  set(KEEPER_STAND_IN_64 ${stand_in_64_dir}/tests/zantrel1_stand_in.exe)
  ExternalProject_Add(keeper_stand_in_64
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${stand_in_64_dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-x86_64.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DKEEPER_TESTS=OFF -DKEEPER_WERROR=${KEEPER_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zantrel1_stand_in
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KEEPER_STAND_IN_64}
    INSTALL_COMMAND ""
    TEST_COMMAND "")
endif()

# A test that cannot run on this host, listed as skipped with its reason.
function(keeper_skipped_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
endfunction()

# A suite on Windows itself, through the runner alone, which holds it to TIMEOUT and then
# still has the time to clear up before CTest's own limit.
function(keeper_windows_test name timeout log_pixels stand_in)
  if(log_pixels)
    keeper_skipped_test(${name} "needs a display of ${log_pixels} pixels per inch beside the session's, which only the Linux test bed gives")
    return()
  endif()
  add_test(NAME ${name} COMMAND $<TARGET_FILE:suite_runner> --stand-in ${stand_in}
                                --timeout ${timeout} ${ARGN})
  math(EXPR ctest_timeout "${timeout} + 60")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ctest_timeout} LABELS windows
                       RESOURCE_LOCK keeper_windows_session)
endfunction()

# keeper_wine_test(NAME name COMMAND target [args...] [TIMEOUT seconds] [STARTS count]
#                  [COST weight] [PROCESSORS n] [LOG_PIXELS ppi] [STAND_IN exe]
#                  [STAND_IN_64 exe | ONLY_STAND_IN] [NICE n])
# STARTS: about how many 32-bit processes the suite starts, for the allowance under
#   emulation.
# COST: about how long the suite takes, so that CTest starts the longest first.
# PROCESSORS: how many cores the suite keeps busy, where it is more than one.
# LOG_PIXELS: the display scale of the suite's prefix, in pixels per inch.
# NICE: a lower priority for the suite and everything it starts, for one that keeps every
#   core busy on purpose, so that the suites beside it keep their pace.
# STAND_IN: the stand-in target to copy to D: (the tree's own unless given).
# STAND_IN_64: the 64-bit stand-in that may take the 32-bit one's place where emulated
#   (KEEPER_STAND_IN_64 unless given); ONLY_STAND_IN keeps STAND_IN everywhere.
function(keeper_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "ONLY_STAND_IN" "NAME;TIMEOUT;STARTS;COST;PROCESSORS;LOG_PIXELS;STAND_IN;STAND_IN_64;NICE"
                        "COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set(timeout ${arg_TIMEOUT})
  if(arg_STARTS)
    math(EXPR timeout "${arg_TIMEOUT} + ${arg_STARTS} * ${keeper_emulated_start_ms} / 1000")
  endif()
  if(NOT arg_STAND_IN_64 AND NOT arg_ONLY_STAND_IN)
    set(arg_STAND_IN_64 ${KEEPER_STAND_IN_64})
  endif()
  if(NOT arg_STAND_IN)
    set(arg_STAND_IN $<TARGET_FILE:zantrel1_stand_in>)
  endif()
  set(options --copy-of ${KEEPER_WINE_PREFIX} --native-timeout ${arg_TIMEOUT}
              --stand-in ${arg_STAND_IN})
  if(arg_STAND_IN_64 AND NOT arg_ONLY_STAND_IN)
    list(APPEND options --stand-in-64 ${arg_STAND_IN_64})
  endif()
  if(arg_LOG_PIXELS)
    list(APPEND options --log-pixels ${arg_LOG_PIXELS})
  endif()
  set(run ${KEEPER_WINE_RUN})
  if(arg_NICE)
    set(run nice -n ${arg_NICE} ${KEEPER_WINE_RUN})
  endif()
  list(POP_FRONT arg_COMMAND program)
  if(CMAKE_HOST_WIN32)
    keeper_windows_test(${arg_NAME} ${arg_TIMEOUT} "${arg_LOG_PIXELS}" ${arg_STAND_IN}
                        $<TARGET_FILE:${program}> ${arg_COMMAND})
    return()
  endif()
  list(PREPEND options --runner $<TARGET_FILE:suite_runner>)
  add_test(NAME ${arg_NAME} COMMAND ${run} ${options} $<TARGET_FILE:${program}> ${arg_COMMAND})
  # Each suite takes a virtual display of its own, whatever display the caller has.
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${timeout} LABELS wine
                       ENVIRONMENT_MODIFICATION DISPLAY=unset:)
  if(arg_COST)
    set_tests_properties(${arg_NAME} PROPERTIES COST ${arg_COST})
  endif()
  if(arg_PROCESSORS)
    set_tests_properties(${arg_NAME} PROPERTIES PROCESSORS ${arg_PROCESSORS})
  endif()
endfunction()
