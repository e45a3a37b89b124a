# kq_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS threads] [RESOURCE_LOCK name] [SERIAL]
#             [APP_MAIN])
# One GoogleTest program, with the shared test code (tests/support); each test case becomes one
# CTest entry. APP_MAIN: the program's main makes the QApplication and libcurl's global state
# once for all its tests (tests/support/app_test_main.cpp), instead of GoogleTest's plain main.
function(kq_add_test name)
  cmake_parse_arguments(T "SERIAL;APP_MAIN" "" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set(main GTest::gtest_main)
  if(T_APP_MAIN)
    set(main kq_test_app_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} kq_test_support GTest::gtest ${main}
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
