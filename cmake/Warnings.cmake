# The warning set of our own targets. Test code drops -Wshadow: fixtures and table rows reuse
# the names of what they test on purpose. KQ_WERROR turns every warning into an error.
set(KQ_PRODUCT_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast
  -Wsign-conversion)
set(KQ_TEST_WARNINGS ${KQ_PRODUCT_WARNINGS})
list(REMOVE_ITEM KQ_TEST_WARNINGS -Wshadow)
# Table rows name only the fields they set; GCC 12 warns on designated initializers that leave
# the others to their defaults, and at -O3 takes those defaulted strings for uninitialised.
# Clang does not warn on designated initializers, so it keeps both checks.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KQ_TEST_WARNINGS -Wno-missing-field-initializers -Wno-maybe-uninitialized)
endif()

# Adds the warning set to every compiled target made in `dir` and the folders below it.
# `kind` is PRODUCT or TEST.
function(kq_apply_warnings dir kind)
  set(options ${KQ_${kind}_WARNINGS})
  if(KQ_WERROR)
    list(APPEND options -Werror)
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${options})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kq_apply_warnings(${subdir} ${kind})
  endforeach()
endfunction()
