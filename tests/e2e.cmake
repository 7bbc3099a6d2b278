# The built game in a real X server, with sound captured by SDL's disk driver.
if(MEMGAME_DESKTOP AND MEMGAME_ASSETS AND TARGET memgame)
  add_test(NAME end_to_end_xvfb
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/run_e2e.sh $<TARGET_FILE:memgame>
                   ${CMAKE_CURRENT_BINARY_DIR}/e2e ${MEMGAME_ASSETS_BUILD_DIR}/sounds)
  set_tests_properties(end_to_end_xvfb PROPERTIES TIMEOUT 240)
endif()
