find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(memgame_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/desktop_test.cpp ${CMAKE_CURRENT_LIST_DIR}/desktop_sound_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp)
target_link_libraries(memgame_tests PRIVATE fw_desktop Qt6::Test)
# The mix tests read what SDL_mixer makes of the sounds.
find_package(SDL2 REQUIRED)
find_package(SDL2_mixer REQUIRED)
target_link_libraries(memgame_tests PRIVATE SDL2::SDL2 SDL2_mixer::SDL2_mixer)
# The speech tests talk to the real speech worker, and damage a copy of the
# speech library's data.
add_dependencies(memgame_tests memgame-speech)
target_compile_definitions(memgame_tests PRIVATE
  MEMGAME_SPEECH_WORKER="$<TARGET_FILE:memgame-speech>"
  MEMGAME_ESPEAK_DATA="${MEMGAME_ESPEAK_DATA}")
