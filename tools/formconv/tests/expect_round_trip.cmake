# Converts the form text FORM to binary, back to text and to binary again, and checks
# that both binaries hold the same bytes, that the first holds the bytes STREAM_HEX (in
# lowercase hex) and that the printed text holds the line TEXT_LINE and no string with
# a kind suffix glued to it. The files go to WORK.
#   cmake -DFORMCONV=... -DFORM=... -DSTREAM_HEX=... -DTEXT_LINE=... -DWORK=... -P expect_round_trip.cmake
function(convert in out)
  execute_process(COMMAND ${FORMCONV} ${in} ${out} RESULT_VARIABLE status ERROR_VARIABLE stderr)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "formconv ${in} ${out} exited with ${status}\n${stderr}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
convert(${FORM} ${WORK}/first.bin)
convert(${WORK}/first.bin ${WORK}/printed.dfm)
convert(${WORK}/printed.dfm ${WORK}/second.bin)

file(READ ${WORK}/first.bin first HEX)
file(READ ${WORK}/second.bin second HEX)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "text to binary to text to binary changed the bytes:\n${first}\n${second}")
endif()
string(FIND "${first}" "${STREAM_HEX}" at)
if(at LESS 0)
  message(FATAL_ERROR "the stream of ${FORM} does not hold ${STREAM_HEX}:\n${first}")
endif()

file(READ ${WORK}/printed.dfm printed)
string(FIND "${printed}" "\n${TEXT_LINE}\n" at)
if(at LESS 0)
  message(FATAL_ERROR "the printed text does not hold the line\n${TEXT_LINE}\n${printed}")
endif()
if(printed MATCHES "('|#[0-9]+)[A-Za-z]( \\+)?\n")
  message(FATAL_ERROR "the printed text glues a suffix to a string:\n${printed}")
endif()
