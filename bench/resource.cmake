# Resource file benchmarks; included from bench/CMakeLists.txt.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(resource_bench ${CMAKE_CURRENT_LIST_DIR}/resource_bench.cpp)
target_link_libraries(resource_bench PRIVATE fw_core resource_writer benchmark::benchmark)
# The fixture files are shared with the tests.
target_include_directories(resource_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
