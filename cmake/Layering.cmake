# The layering check (CTest "layering", cmake/check_layering.cmake): a file of a library folder
# may include project headers only of its own folder and of folders before it in
# KQ_SOURCE_DIRS whose library its library links directly; its tests in tests/<folder> may use
# what the library links directly and what the test programs of tests/<folder> link directly.
# A link that only arrives through another library's links does not count: that library may
# drop it any day.
#
# kq_add_layering_test() runs at the end of the top CMakeLists.txt, once every target (tests
# included: it needs KQ_TESTS) exists. It writes the manifest the check reads: the folders in
# build order, each folder's library, its sources and the folders of the libraries it links
# directly, the folders that the test programs of tests/<folder> link directly, and those that
# the fakes link directly. CTest "layering_selftest" runs the check on the hand-written
# fixtures of tests/layering, so a check that cannot fail does not go unnoticed.

# The library target of a source folder: its path with "/" as "_" (xlib/core -> xlib_core).
function(_kq_folder_target dir out)
  string(REPLACE "/" "_" target "${dir}")
  set(${out} "${target}" PARENT_SCOPE)
endfunction()

# The kq libraries (as source folders) that the given targets link directly: their
# LINK_LIBRARIES, which hold the PUBLIC and the PRIVATE links. Aliases count as the target they
# name; imported targets (Qt, GoogleTest, ...) and other targets are not followed.
function(_kq_linked_folders out)
  set(folders "")
  set(links "")
  foreach(target IN LISTS ARGN)
    if(NOT TARGET "${target}")
      continue()
    endif()
    get_target_property(own "${target}" LINK_LIBRARIES)
    if(own)
      list(APPEND links ${own})
    endif()
  endforeach()
  foreach(link IN LISTS links)
    # Entries made in another directory carry a directory marker; generator expressions
    # name no plain target.
    if(link MATCHES "^::@" OR link MATCHES "^\\$<" OR NOT TARGET "${link}")
      continue()
    endif()
    get_target_property(aliased "${link}" ALIASED_TARGET)
    if(aliased)
      set(link "${aliased}")
    endif()
    foreach(dir IN LISTS KQ_SOURCE_DIRS)
      _kq_folder_target("${dir}" lib)
      if(lib STREQUAL link)
        list(APPEND folders "${dir}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

# The sources of a target as paths below the root; generated ones (in the build tree) are left
# out, the check has nothing to compare them with.
function(_kq_root_sources target out)
  get_target_property(sources "${target}" SOURCES)
  get_target_property(base "${target}" SOURCE_DIR)
  set(result "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inside)
    if(generated OR NOT inside)
      continue()
    endif()
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
    list(APPEND result "${path}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Writes the manifest of the current project to `manifest`: KQ_SOURCE_DIRS, each folder's
# library, and tests/<folder> and tests/fakes where they exist.
function(kq_write_layering_manifest manifest)
  set(text "# Written by cmake/Layering.cmake at configure time; read by cmake/check_layering.cmake.\n")
  string(APPEND text "set(KQ_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(KQ_SOURCE_DIRS \"${KQ_SOURCE_DIRS}\")\n")
  foreach(dir IN LISTS KQ_SOURCE_DIRS)
    _kq_folder_target("${dir}" lib)
    if(NOT TARGET "${lib}")
      message(FATAL_ERROR "${dir}/CMakeLists.txt defines no library ${lib}")
    endif()
    _kq_linked_folders(linked "${lib}")
    list(REMOVE_ITEM linked "${dir}")
    string(MAKE_C_IDENTIFIER "${dir}" id)
    string(APPEND text "set(KQ_TARGET_${id} \"${lib}\")\n")
    string(APPEND text "set(KQ_LINKS_${id} \"${linked}\")\n")
    _kq_root_sources("${lib}" sources)
    string(APPEND text "set(KQ_SOURCES_${id} \"${sources}\")\n")

    set(test_links "")
    if(EXISTS "${PROJECT_SOURCE_DIR}/tests/${dir}/CMakeLists.txt")
      get_property(test_targets DIRECTORY "${PROJECT_SOURCE_DIR}/tests/${dir}"
                   PROPERTY BUILDSYSTEM_TARGETS)
      _kq_linked_folders(test_links ${test_targets})
    endif()
    string(APPEND text "set(KQ_TEST_LINKS_${id} \"${test_links}\")\n")
  endforeach()
  set(fake_links "")
  if(EXISTS "${PROJECT_SOURCE_DIR}/tests/fakes/CMakeLists.txt")
    get_property(fake_targets DIRECTORY "${PROJECT_SOURCE_DIR}/tests/fakes"
                 PROPERTY BUILDSYSTEM_TARGETS)
    _kq_linked_folders(fake_links ${fake_targets})
  endif()
  string(APPEND text "set(KQ_FAKES_LINKS \"${fake_links}\")\n")
  file(WRITE "${manifest}" "${text}")
endfunction()

function(kq_add_layering_test)
  set(manifest "${CMAKE_BINARY_DIR}/kq_layering_manifest.cmake")
  kq_write_layering_manifest("${manifest}")
  add_test(NAME layering
           COMMAND ${CMAKE_COMMAND} -DKQ_MANIFEST=${manifest}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_layering.cmake)
  # The check on fixtures with known faults: it must fail on them with exactly the expected
  # messages, and pass on a clean one. One fixture is a tiny project whose manifest this file
  # writes, so the links read from the targets are tested too.
  add_test(NAME layering_selftest
           COMMAND ${CMAKE_COMMAND} -DKQ_CHECK=${PROJECT_SOURCE_DIR}/cmake/check_layering.cmake
                   -DKQ_FIXTURES=${PROJECT_SOURCE_DIR}/tests/layering
                   -DKQ_WORK=${CMAKE_BINARY_DIR}/layering_selftest
                   "-DKQ_GENERATOR=${CMAKE_GENERATOR}"
                   -DKQ_CXX=${CMAKE_CXX_COMPILER}
                   -P ${PROJECT_SOURCE_DIR}/tests/layering/selftest.cmake)
  # CTest "map_names" (cmake/check_map_names.cmake): every reflected class and literal logger
  # name of the library folders is named in docs/map.md. It reads the same manifest.
  add_test(NAME map_names
           COMMAND ${CMAKE_COMMAND} -DKQ_MANIFEST=${manifest}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_map_names.cmake)
endfunction()
