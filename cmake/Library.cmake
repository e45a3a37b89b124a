# kq_add_library(SOURCES <sources and headers...> [PUBLIC <libs...>] [PRIVATE <libs...>])
#
# The one library of the calling folder. Its name is the folder's path below the root with "/"
# as "_" (xlib/core -> xlib_core), so the folder list, the layering check and the targets agree.
# Headers are listed with the sources, so moc, IDEs and the layering check see the same files.
# PUBLIC names what the library's headers need, PRIVATE what only its sources need: every
# project library whose headers a file includes is named here directly.
function(kq_add_library)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kq_add_library: unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "${folder}")
  add_library(${name} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()
