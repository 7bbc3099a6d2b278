# The built game as a person starts it: in a real X server (Xvfb) with sound
# captured by SDL's disk driver; and where it cannot run as it should (no
# display, its application resources missing or damaged).
if(MEMGAME_DESKTOP AND MEMGAME_ASSETS AND TARGET memgame)
  foreach(script IN ITEMS end_to_end_xvfb:run_e2e start_faults:run_start_faults)
    string(REPLACE ":" ";" parts ${script})
    list(GET parts 0 name)
    list(GET parts 1 file)
    add_test(NAME ${name}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/${file}.sh $<TARGET_FILE:memgame>
                     ${CMAKE_CURRENT_BINARY_DIR}/${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
