# cmake -DKQ_NINJA_FILE=<build>/build.ninja -P cmake/check_zmq_links.cmake
#
# Fails when a program or shared library links libzmq without a reason to. Reads the link lines
# Ninja runs (the LINK_LIBRARIES of each link step), so what is checked is what is linked, however
# the CMake files got there. Static libraries have no link step: a library that drags libzmq in
# shows in the programs that link it, its own tests first.
cmake_minimum_required(VERSION 3.25)

# Who may link libzmq, and why: a link step may when its target is named here or one of the
# libraries on its link line is. platform_zmq is not named on purpose: a library that links it
# would pass every program above it.
set(KQ_ZMQ_USERS
  zorv_transport                 # the log transport owns the DEALER socket (the panel, its tests)
  fake_log_broker                # the fake broker is a ZeroMQ peer (its program, tests, benchmarks)
  platform_zmq_tests             # the ZeroMQ half of the framing, tested on its own
  kqz_fake_broker_program_tests  # talks ZeroMQ to the fake broker's program
)

if(NOT KQ_NINJA_FILE OR NOT EXISTS "${KQ_NINJA_FILE}")
  message(FATAL_ERROR "zmq_links: no Ninja file; run with -DKQ_NINJA_FILE=<build>/build.ninja")
endif()

file(STRINGS "${KQ_NINJA_FILE}" lines
     REGEX "^# Link build statements for [A-Z_]+ target |^  LINK_LIBRARIES = ")

set(zmq "(^|[ /])libzmq[.](so|a)([. ]|$)|(^| )-lzmq( |$)")
set(target "")
set(steps 0)
set(users 0)
set(offenders "")
foreach(line IN LISTS lines)
  if(line MATCHES "^# Link build statements for [A-Z_]+ target (.+)$")
    set(target "${CMAKE_MATCH_1}")
    continue()
  endif()
  if(target STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^  LINK_LIBRARIES = " "" libs "${line}")
  set(current "${target}")
  set(target "")  # one link line per link step
  math(EXPR steps "${steps} + 1")
  if(NOT libs MATCHES "${zmq}")
    continue()
  endif()
  math(EXPR users "${users} + 1")
  set(allowed FALSE)
  foreach(user IN LISTS KQ_ZMQ_USERS)
    if(current STREQUAL user OR libs MATCHES "(^|[ /])lib${user}[.](a|so)([. ]|$)")
      set(allowed TRUE)
      break()
    endif()
  endforeach()
  if(NOT allowed)
    # The project libraries on the line: one of them brought libzmq in.
    string(REGEX MATCHALL "[^ ]*/lib[A-Za-z0-9_]+[.]a" archives "${libs}")
    set(suspects "")
    foreach(archive IN LISTS archives)
      if(NOT IS_ABSOLUTE "${archive}")
        get_filename_component(name "${archive}" NAME_WE)
        string(REGEX REPLACE "^lib" "" name "${name}")
        list(APPEND suspects "${name}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES suspects)
    list(JOIN suspects " " suspects)
    list(APPEND offenders "  ${current} (through one of: ${suspects})")
  endif()
endforeach()

# A check that finds nothing to check proves nothing: the transport's tests link libzmq.
if(steps EQUAL 0)
  message(FATAL_ERROR "zmq_links: no link step found in ${KQ_NINJA_FILE}")
endif()
if(users EQUAL 0)
  message(FATAL_ERROR "zmq_links: none of ${steps} link steps links libzmq; the check no longer "
                      "recognises it")
endif()
if(offenders)
  list(LENGTH offenders count)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "zmq_links: ${count} link steps link libzmq without a reason to (allowed: a "
                      "target named in KQ_ZMQ_USERS of cmake/check_zmq_links.cmake, or one that "
                      "links a library named there):\n${text}")
endif()
message(STATUS "zmq_links: ${users} of ${steps} link steps link libzmq, all of them allowed")
