# Card catalogue benchmarks; included from bench/CMakeLists.txt. They build
# their fixture bundles with the test support library, so they need the tests.
if(NOT TARGET test_support)
  return()
endif()
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(cards_bench ${CMAKE_CURRENT_LIST_DIR}/cards_bench.cpp)
target_link_libraries(cards_bench PRIVATE test_support benchmark::benchmark)
if(MEMGAME_ASSETS AND TARGET bundle)
  # Measured against the real bundle when the build made one.
  target_compile_definitions(cards_bench PRIVATE MEMGAME_BUNDLE_DIR="${MEMGAME_BUNDLE_DIR}")
  add_dependencies(cards_bench bundle)
endif()
