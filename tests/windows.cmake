target_sources(memgame_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp)
