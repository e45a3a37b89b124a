# kq_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS threads] [RESOURCE_LOCK name] [SERIAL])
# One GoogleTest program, with the shared test code (tests/support); each test case becomes one
# CTest entry.
function(kq_add_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kq_test_support GTest::gtest GTest::gtest_main
                                        Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  # A SERIAL test runs alone: for one whose timing cannot hold while other tests load the
  # machine. Loopback peers meet the program's bounds of seconds under any load.
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${props})
endfunction()

if(KQ_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
