# Resource file tests; included from tests/CMakeLists.txt after memgame_tests exists.
target_sources(memgame_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/resource_file_test.cpp)
target_include_directories(memgame_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/framework/core)
target_link_libraries(memgame_tests PRIVATE fw_core resource_writer)
# The compiler tests run the real rescomp binary.
add_dependencies(memgame_tests rescomp)
target_compile_definitions(memgame_tests PRIVATE RESCOMP_PATH="$<TARGET_FILE:rescomp>")

if(MEMGAME_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MEMGAME_FUZZ needs clang (libFuzzer)")
  endif()
  # The parser is compiled into the fuzzer itself so it carries the coverage
  # instrumentation the fuzzer steers by.
  add_executable(resource_fuzz
    ${CMAKE_CURRENT_LIST_DIR}/fuzz/resource_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/src/framework/core/ResourceFile.cpp)
  target_include_directories(resource_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src/framework/core)
  target_compile_options(resource_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(resource_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)

  # The seeds, made by the resource writer when the tests run: a card-shaped
  # file of about 50 KB, among others. Inputs may grow to 128.5 KB so that the
  # fuzzer reaches maps as large as the layout's 16-bit offsets can address
  # (kMaxMapReach, 131,325 bytes, after the header and a small data area).
  add_executable(resource_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/fuzz/make_seeds.cpp)
  target_include_directories(resource_fuzz_seeds PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
  target_link_libraries(resource_fuzz_seeds PRIVATE resource_writer)
  set(RESOURCE_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/resource_fuzz_corpus)
  add_test(NAME resource_fuzz_seeds COMMAND resource_fuzz_seeds ${RESOURCE_FUZZ_CORPUS})
  set_tests_properties(resource_fuzz_seeds PROPERTIES FIXTURES_SETUP resource_fuzz_corpus)
  add_test(NAME resource_fuzz_smoke
           COMMAND resource_fuzz -max_len=131584 -max_total_time=10 ${RESOURCE_FUZZ_CORPUS})
  set_tests_properties(resource_fuzz_smoke PROPERTIES FIXTURES_REQUIRED resource_fuzz_corpus)
endif()
