# cmake -DKQ_CHECK=cmake/check_layering.cmake -DKQ_FIXTURES=tests/layering -DKQ_WORK=<scratch>
#       [-DKQ_GENERATOR=Ninja] [-DKQ_CXX=<compiler>] -P tests/layering/selftest.cmake
#
# The layering check must find every fault of the fixture "bad" (one of each kind it knows),
# each reported exactly as bad/expected.txt says and nothing more, and must pass on "clean".
# "project" is a tiny CMake project configured into KQ_WORK: the manifest cmake/Layering.cmake
# writes for it must lead to exactly project/expected.txt. A check that stops reading some
# includes, or a manifest that counts links again through other libraries, would pass the real
# tree just the same; here it would not.
cmake_minimum_required(VERSION 3.25)

if(NOT KQ_CHECK OR NOT KQ_FIXTURES OR NOT KQ_WORK)
  message(FATAL_ERROR "layering_selftest: run with -DKQ_CHECK=<check_layering.cmake> "
                      "-DKQ_FIXTURES=<tests/layering> -DKQ_WORK=<scratch folder>")
endif()

set(problems "")

# Runs the check on `manifest`; its result and its "layering: " lines (the summary of a failure
# is indented by CMake and is not among them).
function(kq_run_check manifest out_code out_lines)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DKQ_MANIFEST=${manifest} -P ${KQ_CHECK}
    RESULT_VARIABLE code
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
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

# The check must fail on `manifest` with exactly the lines of `expected_file`.
function(kq_expect_faults name manifest expected_file)
  kq_run_check("${manifest}" code reported)
  set(found "")
  if(code EQUAL 0)
    list(APPEND found "${name}: the check passed; it must fail")
  endif()
  file(STRINGS "${expected_file}" expected)
  list(LENGTH expected expectedCount)
  list(LENGTH reported reportedCount)
  if(NOT expectedCount EQUAL reportedCount)
    list(APPEND found "${name}: ${reportedCount} fault(s) reported, ${expectedCount} expected")
  endif()
  foreach(line IN LISTS expected)
    if(NOT line IN_LIST reported)
      list(APPEND found "${name}: missing:    ${line}")
    endif()
  endforeach()
  foreach(line IN LISTS reported)
    if(NOT line IN_LIST expected)
      list(APPEND found "${name}: unexpected: ${line}")
    endif()
  endforeach()
  set(problems ${problems} ${found} PARENT_SCOPE)
endfunction()

kq_expect_faults(bad "${KQ_FIXTURES}/bad/manifest.cmake" "${KQ_FIXTURES}/bad/expected.txt")

kq_run_check("${KQ_FIXTURES}/clean/manifest.cmake" code reported)
if(NOT code EQUAL 0)
  list(APPEND problems "clean: the check failed; it must pass")
  foreach(line IN LISTS reported)
    list(APPEND problems "clean:   ${line}")
  endforeach()
endif()

file(REMOVE_RECURSE "${KQ_WORK}")
set(configure ${CMAKE_COMMAND} -S ${KQ_FIXTURES}/project -B ${KQ_WORK})
if(KQ_GENERATOR)
  list(APPEND configure -G ${KQ_GENERATOR})
endif()
if(KQ_CXX)
  list(APPEND configure -DCMAKE_CXX_COMPILER=${KQ_CXX})
endif()
execute_process(COMMAND ${configure} RESULT_VARIABLE code OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT code EQUAL 0)
  list(APPEND problems "project: configuring ${KQ_FIXTURES}/project failed:\n${output}")
else()
  kq_expect_faults(project "${KQ_WORK}/kq_layering_manifest.cmake"
                   "${KQ_FIXTURES}/project/expected.txt")
endif()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "layering_selftest:\n${text}")
endif()
message("layering_selftest: \"bad\" and \"project\" fail with the expected messages; \"clean\" passes")
