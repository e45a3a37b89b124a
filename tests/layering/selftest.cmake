# cmake -DKQ_CHECK=cmake/check_layering.cmake -DKQ_FIXTURES=tests/layering -P tests/layering/selftest.cmake
#
# The layering check must find every fault of the fixture "bad" (one of each kind it knows),
# each reported exactly as bad/expected.txt says and nothing more, and must pass on "clean".
# A check that stops reading some includes would pass the real tree just the same; here it
# would not.
cmake_minimum_required(VERSION 3.25)

if(NOT KQ_CHECK OR NOT KQ_FIXTURES)
  message(FATAL_ERROR "layering_selftest: run with -DKQ_CHECK=<check_layering.cmake> -DKQ_FIXTURES=<tests/layering>")
endif()

# The check's result and its "layering: " lines (the summary of a failure is indented by CMake
# and is not among them).
function(kq_run_check fixture out_code out_lines)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DKQ_MANIFEST=${KQ_FIXTURES}/${fixture}/manifest.cmake -P ${KQ_CHECK}
    RESULT_VARIABLE code
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" output "${output}")
  set(lines "")
  foreach(line IN LISTS output)
    if(line MATCHES "^layering: ")
      list(APPEND lines "${line}")
    endif()
  endforeach()
  set(${out_code} "${code}" PARENT_SCOPE)
  set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

set(problems "")

kq_run_check(bad code reported)
if(code EQUAL 0)
  list(APPEND problems "the check passed the fixture \"bad\"; it must fail on it")
endif()
file(STRINGS "${KQ_FIXTURES}/bad/expected.txt" expected)
list(LENGTH expected expectedCount)
list(LENGTH reported reportedCount)
if(NOT expectedCount EQUAL reportedCount)
  list(APPEND problems "${reportedCount} fault(s) reported, ${expectedCount} expected")
endif()
foreach(line IN LISTS expected)
  if(NOT line IN_LIST reported)
    list(APPEND problems "missing:    ${line}")
  endif()
endforeach()
foreach(line IN LISTS reported)
  if(NOT line IN_LIST expected)
    list(APPEND problems "unexpected: ${line}")
  endif()
endforeach()

kq_run_check(clean code reported)
if(NOT code EQUAL 0)
  list(APPEND problems "the check failed the fixture \"clean\"; it must pass it")
  foreach(line IN LISTS reported)
    list(APPEND problems "  ${line}")
  endforeach()
endif()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "layering_selftest:\n${text}")
endif()
list(LENGTH expected count)
message("layering_selftest: all ${count} faults of \"bad\" reported as expected; \"clean\" passes")
