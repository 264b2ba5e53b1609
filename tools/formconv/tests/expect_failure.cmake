# Runs formconv with ARGUMENTS (comma-separated; the word OUT stands for the file OUT)
# and checks that it fails the way users rely on: exit status STATUS, standard error
# matching EXPECT, and when OUT was given, no OUT left behind, not even one from an
# earlier run, and no temporary file.
#   cmake -DFORMCONV=... -DSTATUS=n -DARGUMENTS=a,b -DOUT=... -DEXPECT=regex -P expect_failure.cmake
string(REPLACE "," ";" arguments "${ARGUMENTS}")
list(FIND arguments OUT out_index)
if(out_index GREATER_EQUAL 0)
  list(TRANSFORM arguments REPLACE "^OUT$" "${OUT}")
  file(WRITE ${OUT} "stale output of an earlier run")
endif()
execute_process(COMMAND ${FORMCONV} ${arguments}
                RESULT_VARIABLE status ERROR_VARIABLE stderr OUTPUT_QUIET)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "formconv ${arguments} exited with ${status}, expected ${STATUS}\n${stderr}")
endif()
if(NOT stderr MATCHES "${EXPECT}")
  message(FATAL_ERROR "formconv's message\n  ${stderr}does not match\n  ${EXPECT}")
endif()
if(out_index GREATER_EQUAL 0)
  if(EXISTS ${OUT})
    message(FATAL_ERROR "formconv left ${OUT} behind")
  endif()
  file(GLOB leftovers ${OUT}.formconv-*)
  if(leftovers)
    message(FATAL_ERROR "formconv left temporary files behind: ${leftovers}")
  endif()
endif()
