# The layering check (CTest "layering", cmake/check_layering.cmake): a file of a library folder,
# or of its tests in tests/<folder>, may include project headers only of its own folder and of
# folders before it in KQ_SOURCE_DIRS whose library it links, directly or through its links.
#
# kq_add_layering_test() runs at the end of the top CMakeLists.txt, once every target (tests
# included: it needs KQ_TESTS) exists. It
# writes the manifest the check reads: the folders in build order, each folder's library and
# the folders of the libraries it links, and the folders that the test programs of
# tests/<folder> and the fakes link.

# The library target of a source folder: its path with "/" as "_" (xlib/core -> xlib_core).
function(_kq_folder_target dir out)
  string(REPLACE "/" "_" target "${dir}")
  set(${out} "${target}" PARENT_SCOPE)
endfunction()

# The kq libraries (as source folders) that the given targets link, directly or through the
# targets they link. Imported targets (Qt, GoogleTest, ...) are not followed.
function(_kq_linked_folders out)
  set(folders "")
  set(seen "")
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue target)
    if(target IN_LIST seen OR NOT TARGET "${target}")
      continue()
    endif()
    list(APPEND seen "${target}")
    get_target_property(imported "${target}" IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(aliased "${target}" ALIASED_TARGET)
    if(aliased)
      list(APPEND queue "${aliased}")
      continue()
    endif()
    foreach(dir IN LISTS KQ_SOURCE_DIRS)
      _kq_folder_target("${dir}" lib)
      if(lib STREQUAL target)
        list(APPEND folders "${dir}")
      endif()
    endforeach()
    get_target_property(links "${target}" LINK_LIBRARIES)
    if(links)
      foreach(link IN LISTS links)
        # Entries made in another directory carry a directory marker; generator expressions
        # name no plain target.
        if(link MATCHES "^::@" OR link MATCHES "^\\$<")
          continue()
        endif()
        list(APPEND queue "${link}")
      endforeach()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES folders)
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

function(kq_add_layering_test)
  set(manifest "${CMAKE_BINARY_DIR}/kq_layering_manifest.cmake")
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
    get_target_property(sources "${lib}" SOURCES)
    string(APPEND text "set(KQ_SOURCES_${id} \"${sources}\")\n")

    set(test_links "")
    if(EXISTS "${PROJECT_SOURCE_DIR}/tests/${dir}/CMakeLists.txt")
      get_property(test_targets DIRECTORY "${PROJECT_SOURCE_DIR}/tests/${dir}"
                   PROPERTY BUILDSYSTEM_TARGETS)
      _kq_linked_folders(test_links ${test_targets})
    endif()
    string(APPEND text "set(KQ_TEST_LINKS_${id} \"${test_links}\")\n")
  endforeach()
  get_property(fake_targets DIRECTORY "${PROJECT_SOURCE_DIR}/tests/fakes"
               PROPERTY BUILDSYSTEM_TARGETS)
  _kq_linked_folders(fake_links ${fake_targets})
  string(APPEND text "set(KQ_FAKES_LINKS \"${fake_links}\")\n")
  file(WRITE "${manifest}" "${text}")

  add_test(NAME layering
           COMMAND ${CMAKE_COMMAND} -DKQ_MANIFEST=${manifest}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_layering.cmake)
endfunction()
