# The built game as a person starts it: in a real X server (Xvfb) with sound
# captured by SDL's disk driver; and where it cannot run as it should (no
# display, its application resources missing or damaged).
# The scripts that play the game run under a session bus of their own, as on
# a desktop, where one can be started: without one the toolkit may have the
# bus started on the test's X display, and that bus would outlive the test.
find_program(MEMGAME_DBUS_RUN_SESSION dbus-run-session)
set(MEMGAME_E2E_BUS "")
if(MEMGAME_DBUS_RUN_SESSION)
  set(MEMGAME_E2E_BUS ${MEMGAME_DBUS_RUN_SESSION} --)
endif()

if(MEMGAME_DESKTOP AND MEMGAME_ASSETS AND TARGET memgame)
  add_test(NAME end_to_end_xvfb
           COMMAND ${MEMGAME_E2E_BUS} bash ${CMAKE_CURRENT_LIST_DIR}/e2e/run_e2e.sh $<TARGET_FILE:memgame>
                   ${CMAKE_CURRENT_BINARY_DIR}/end_to_end_xvfb ${MEMGAME_ASSETS_BUILD_DIR}/sounds)
  set_tests_properties(end_to_end_xvfb PROPERTIES TIMEOUT 240)
  add_test(NAME start_faults
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/run_start_faults.sh $<TARGET_FILE:memgame>
                   ${CMAKE_CURRENT_BINARY_DIR}/start_faults)
  set_tests_properties(start_faults PROPERTIES TIMEOUT 120)
endif()

# The speech worker of the built game: a damaged dictionary crashes only the
# worker, and the worker ends with the game.
if(MEMGAME_DESKTOP AND MEMGAME_ASSETS AND TARGET memgame)
  add_test(NAME end_to_end_speech_worker
           COMMAND ${MEMGAME_E2E_BUS} bash ${CMAKE_CURRENT_LIST_DIR}/e2e/speech_worker.sh $<TARGET_FILE:memgame>
                   ${CMAKE_CURRENT_BINARY_DIR}/e2e-speech ${MEMGAME_ESPEAK_DATA})
  set_tests_properties(end_to_end_speech_worker PROPERTIES TIMEOUT 180)
endif()
