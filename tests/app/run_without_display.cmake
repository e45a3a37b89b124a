# Runs PROGRAM with the blank-separated items ARGS with no display at all and checks how it ends:
#   cmake -DPROGRAM=... -DARGS=... -DEXPECT_CODE=N -DEXPECT_OUTPUT=regex -P run_without_display.cmake
# The exit code must be exactly EXPECT_CODE (a crash gives a text or 128 + signal, never a
# match), and stdout plus stderr must match EXPECT_OUTPUT.
separate_arguments(items UNIX_COMMAND "${ARGS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          ${PROGRAM} ${items}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 60)
message("exit code: ${code}\n--- stdout:\n${out}--- stderr:\n${err}")
if(NOT "${code}" STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "expected exit code ${EXPECT_CODE}, got ${code}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${EXPECT_OUTPUT}")
endif()
