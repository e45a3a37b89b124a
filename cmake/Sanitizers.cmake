if(KQ_SANITIZE AND KQ_TSAN)
  message(FATAL_ERROR "KQ_SANITIZE and KQ_TSAN exclude each other")
endif()
if(KQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KQ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # Every program (tests, fakes, the panel) carries the options of cmake/tsan_default_options.cpp.
  # An object library: its definition must replace the runtime's weak one, which a member of an
  # archive never does.
  add_library(kq_tsan_options OBJECT cmake/tsan_default_options.cpp)
  link_libraries(kq_tsan_options)
endif()
