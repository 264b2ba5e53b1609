# Windows test programs run under Wine in a test bed of their own: a prefix inside this
# build tree, drive D: mapped to a fresh folder holding the stand-in target as
# D:\Hi\Zantrel1.exe, and every process the test started ended afterwards.
set(KEEPER_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run)
set(KEEPER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)

# Where the kernel refuses 32-bit code, the test command configures and runs the 32-bit
# tree under emulation (scripts/wine-env.sh registers qemu in a binfmt_misc of its own
# namespace), and each start of a 32-bit process takes longer: a suite that makes many
# adds, for each, the allowance that the test bed's limits take (tests/testbed/emulation.h).
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/testbed/emulation.h keeper_emulated_start
     REGEX "kEmulatedProcessStart\\{[0-9]+\\}")
string(REGEX MATCH "[0-9]+" keeper_emulated_start_ms "${keeper_emulated_start}")
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND EXISTS /proc/sys/fs/binfmt_misc/keeper-i386)
  set(keeper_emulated_32bit ON)
endif()

# keeper_wine_test(NAME name COMMAND target [args...] [TIMEOUT seconds] [STARTS count]
#                  [LOG_PIXELS ppi])
# STARTS: about how many processes the suite starts, for the allowance under emulation.
# With LOG_PIXELS the test runs at that display scale, in a prefix of its own
# (wineprefix-<ppi>ppi) so that the other tests keep 96.
function(keeper_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT;STARTS;LOG_PIXELS" "COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(keeper_emulated_32bit AND arg_STARTS)
    math(EXPR arg_TIMEOUT "${arg_TIMEOUT} + ${arg_STARTS} * ${keeper_emulated_start_ms} / 1000")
  endif()
  set(prefix --prefix ${KEEPER_WINE_PREFIX})
  if(arg_LOG_PIXELS)
    set(prefix --prefix ${KEEPER_WINE_PREFIX}-${arg_LOG_PIXELS}ppi --log-pixels ${arg_LOG_PIXELS})
  endif()
  list(POP_FRONT arg_COMMAND program)
  add_test(NAME ${arg_NAME}
           COMMAND ${KEEPER_WINE_RUN} ${prefix}
                   --stand-in $<TARGET_FILE:zantrel1_stand_in>
                   $<TARGET_FILE:${program}> ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT} RUN_SERIAL TRUE LABELS wine)
endfunction()
