# Tests of the card catalogue, the resource accessors and the built bundle;
# included from tests/CMakeLists.txt after memgame_tests exists.
target_sources(memgame_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bundle_test.cpp)

# The bundle test checks the bundle that the build made; without it (assets
# switched off) that test is left out.
if(MEMGAME_ASSETS AND TARGET bundle)
  target_compile_definitions(memgame_tests PRIVATE
    MEMGAME_BUNDLE_DIR="${MEMGAME_BUNDLE_DIR}"
    MEMGAME_ASSETS_BUILD_DIR="${MEMGAME_ASSETS_BUILD_DIR}"
    MEMGAME_ASSETS_SOURCE_DIR="${PROJECT_SOURCE_DIR}/assets")
  add_dependencies(memgame_tests bundle)
endif()
