# Windows test programs run under Wine in a test bed of their own: a prefix inside this
# build tree, drive D: mapped to a fresh folder holding the stand-in target as
# D:\Hi\Zantrel1.exe, and every process the test started ended afterwards.
set(KEEPER_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run)
set(KEEPER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)

# keeper_wine_test(NAME name COMMAND target [args...] [TIMEOUT seconds] [LOG_PIXELS ppi])
# With LOG_PIXELS the test runs at that display scale, in a prefix of its own
# (wineprefix-<ppi>ppi) so that the other tests keep 96.
function(keeper_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT;LOG_PIXELS" "COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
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
