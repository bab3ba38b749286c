# Runs the scenario runner on FILE and checks its exit code (CODE) and that its report
# holds each of the ';'-separated texts in WANT.
execute_process(COMMAND ${RUNNER} ${FILE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT rc EQUAL CODE)
  message(FATAL_ERROR "exit code ${rc}, expected ${CODE}; report:\n${all}")
endif()
foreach(w ${WANT})
  string(FIND "${all}" "${w}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "report lacks \"${w}\":\n${all}")
  endif()
endforeach()
