target_sources(memgame_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp)
