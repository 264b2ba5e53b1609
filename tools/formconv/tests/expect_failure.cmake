# Runs formconv on a bad input and checks that it fails the way users rely on:
# non-zero exit, "IN:LINE:COL: message" or "IN: offset N: message" on standard
# error, and no OUT left behind, not even one from an earlier run.
#   cmake -DFORMCONV=... -DIN=... -DOUT=... -DEXPECT=regex -P expect_failure.cmake
file(WRITE ${OUT} "stale output of an earlier run")
execute_process(COMMAND ${FORMCONV} ${IN} ${OUT}
                RESULT_VARIABLE status ERROR_VARIABLE stderr OUTPUT_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "formconv succeeded on ${IN}")
endif()
if(NOT stderr MATCHES "${EXPECT}")
  message(FATAL_ERROR "formconv's message\n  ${stderr}does not match\n  ${EXPECT}")
endif()
if(EXISTS ${OUT})
  message(FATAL_ERROR "formconv left ${OUT} behind")
endif()
file(GLOB leftovers ${OUT}.formconv-*)
if(leftovers)
  message(FATAL_ERROR "formconv left temporary files behind: ${leftovers}")
endif()
