# Resource file benchmarks; included from bench/CMakeLists.txt.
if(NOT TARGET benchmark::benchmark)
  find_package(benchmark REQUIRED)
endif()
add_executable(resource_bench ${CMAKE_CURRENT_LIST_DIR}/resource_bench.cpp)
target_link_libraries(resource_bench PRIVATE fw_core resource_writer benchmark::benchmark)
