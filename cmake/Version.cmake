# The program's version: major, minor and release from the project VERSION, and a build number
# that a build machine gives as the cache variable or the environment variable KQ_BUILD_NUMBER
# (the environment wins when set at configure time). platform/sysinfo writes all four into the
# generated header kq_version.h.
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
