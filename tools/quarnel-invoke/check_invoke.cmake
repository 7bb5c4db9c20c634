# Runs quarnel-invoke once and checks its exit status and standard output exactly.
#   cmake -DTOOL=... -DARGS="a;b" -DSTATUS=0 -DSTDOUT="null" -P check_invoke.cmake
# Standard output is compared without its final line break.
execute_process(COMMAND ${TOOL} ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "\n$" "" out "${out}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT out STREQUAL STDOUT)
  message(FATAL_ERROR "stdout `${out}`, expected `${STDOUT}`\nstderr: ${err}")
endif()
if(DEFINED STDERR AND NOT err STREQUAL STDERR)
  message(FATAL_ERROR "stderr `${err}`, expected `${STDERR}`")
endif()
