# The program's version: major, minor and release from the project VERSION, and a build number
# that a build machine gives as the cache variable or the environment variable KQ_BUILD_NUMBER
# (the environment wins when set at configure time). platform/sysinfo writes the first three
# into the generated header kq_version.h and the build number into a generated source file.
set(KQ_BUILD_NUMBER 0 CACHE STRING "Build number, the fourth part of the program's version")
if(DEFINED ENV{KQ_BUILD_NUMBER})
  set(KQ_BUILD_NUMBER "$ENV{KQ_BUILD_NUMBER}" CACHE STRING
      "Build number, the fourth part of the program's version" FORCE)
endif()

# Each part is a 16-bit number, as in a file version.
foreach(part IN ITEMS PROJECT_VERSION_MAJOR PROJECT_VERSION_MINOR PROJECT_VERSION_PATCH
                      KQ_BUILD_NUMBER)
  if(NOT "${${part}}" MATCHES "^[0-9]+$" OR "${${part}}" GREATER 65535)
    message(FATAL_ERROR "${part} must be a whole number from 0 to 65535, not '${${part}}'")
  endif()
  math(EXPR ${part} "${${part}}")  # "007" becomes 7
endforeach()

# kq_set_build_number(target number): the executable `target` carries `number` as its build
# number instead of KQ_BUILD_NUMBER. It links a small generated source file with its own
# definitions of the build number and its texts; the libraries are the same compiled ones, so
# two builds told apart by their number cost one more link, not one more build.
function(kq_set_build_number target number)
  if(NOT "${number}" MATCHES "^[0-9]+$" OR "${number}" GREATER 65535)
    message(FATAL_ERROR "the build number of ${target} must be a whole number from 0 to 65535")
  endif()
  math(EXPR KQ_BUILD_NUMBER "${number}")
  set(KQ_BUILD_WEAK "")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_number.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/platform/sysinfo/kq_build_number.cpp.in ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
  target_link_libraries(${target} PRIVATE platform_sysinfo)
endfunction()
