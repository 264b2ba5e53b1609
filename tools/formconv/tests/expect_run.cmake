# Runs formconv with ARGUMENTS (comma-separated; the word OUT stands for the file OUT)
# and checks that it ends the way users rely on: exit status STATUS and its output
# (standard output and standard error) matching EXPECT. When OUT was given:
#  - on bad input (status 1) no OUT is left behind, not even one from an earlier run;
#  - on wrong arguments (status 2) none is made;
#  - either way, no temporary file is left.
#   cmake -DFORMCONV=... -DSTATUS=n -DARGUMENTS=a,b -DOUT=... -DEXPECT=regex -P expect_run.cmake
string(REPLACE "," ";" arguments "${ARGUMENTS}")
list(FIND arguments OUT out_index)
if(out_index GREATER_EQUAL 0)
  list(TRANSFORM arguments REPLACE "^OUT$" "${OUT}")
  file(REMOVE ${OUT})
  if(STATUS STREQUAL "1")
    file(WRITE ${OUT} "stale output of an earlier run")
  endif()
endif()
execute_process(COMMAND ${FORMCONV} ${arguments}
                RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "formconv ${arguments} exited with ${status}, expected ${STATUS}\n${stderr}")
endif()
if(NOT "${stdout}${stderr}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "formconv's output\n  ${stdout}${stderr}does not match\n  ${EXPECT}")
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
