# A tree the layering check must pass, written by hand in the format of cmake/Layering.cmake:
# quoted, angle and relative includes, an .inl and a header in a subfolder, a library folder
# inside another, a test and a fake, each using only what is linked directly.
set(KQ_ROOT "${CMAKE_CURRENT_LIST_DIR}")
set(KQ_SOURCE_DIRS "base;core;core/nested")
set(KQ_TARGET_base "base")
set(KQ_LINKS_base "")
set(KQ_SOURCES_base "base/base.cpp;base/base.h")
set(KQ_TEST_LINKS_base "")
set(KQ_TARGET_core "core")
set(KQ_LINKS_core "base")
set(KQ_SOURCES_core "core/core.cpp;core/core.h;core/detail/core_impl.inl;core/detail/helper.h")
set(KQ_TEST_LINKS_core "core")
set(KQ_TARGET_core_nested "core_nested")
set(KQ_LINKS_core_nested "core;base")
set(KQ_SOURCES_core_nested "core/nested/nested.h")
set(KQ_TEST_LINKS_core_nested "")
set(KQ_FAKES_LINKS "base")
