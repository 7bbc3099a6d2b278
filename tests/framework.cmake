# Framework tests: the core model, event loop, timers, windows, menus, files,
# resource forks and the headless backend, tested on their own.
target_sources(memgame_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/framework_loop_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_services_test.cpp)
target_include_directories(memgame_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
