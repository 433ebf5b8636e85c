# qm_check_value(<var> <file>...): the check value of the files' bytes taken
# one after the other, as the launcher checks a payload file: the CRC that
# cksum prints for them, as eight hexadecimal digits.
function(qm_check_value var)
  execute_process(COMMAND cat ${ARGN} COMMAND cksum OUTPUT_VARIABLE sum RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0" OR NOT sum MATCHES "^([0-9]+) ")
    message(FATAL_ERROR "qm_check_value: cksum failed on ${ARGN}")
  endif()
  math(EXPR hex "${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 2 -1 hex)
  string(TOUPPER "${hex}" hex)
  string(LENGTH "${hex}" n)
  while(n LESS 8)
    string(PREPEND hex "0")
    math(EXPR n "${n} + 1")
  endwhile()
  set(${var} ${hex} PARENT_SCOPE)
endfunction()
