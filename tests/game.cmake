# Behaviour tests of the game window, driven through the headless backend.
target_sources(memgame_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/game_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_play_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_soak_test.cpp
)
