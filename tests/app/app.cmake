# The application frame: the main loop and frame passes, start-up, the window and its release
# (headless, on the in-memory window table with a fake clock), the single-instance guard across
# two processes, and the real program run end to end on SDL's dummy drivers.
vz_add_test(app_frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_frame.cpp LIBS vz_app)
vz_add_test(app_window_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window.cpp LIBS vz_app)

add_executable(app_instance_probe ${CMAKE_CURRENT_LIST_DIR}/instance_probe.cpp)
target_link_libraries(app_instance_probe PRIVATE vz_app vz_warnings)
vz_add_test(app_instance_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_instance.cpp LIBS vz_app)
target_compile_definitions(app_instance_test PRIVATE VZ_APP_INSTANCE_PROBE="$<TARGET_FILE:app_instance_probe>")
add_dependencies(app_instance_test app_instance_probe)

vz_add_test(app_end_to_end_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_end_to_end.cpp LIBS vz_app)
target_compile_definitions(app_end_to_end_test PRIVATE VZ_GAME_EXECUTABLE="$<TARGET_FILE:Veroraz2006>")
add_dependencies(app_end_to_end_test Veroraz2006)
if(TARGET game_content)
  add_dependencies(app_end_to_end_test game_content)
endif()

# The tests read pixels with the drawing tests' helpers.
foreach(_t app_frame_test app_window_test app_instance_test app_end_to_end_test app_instance_probe)
  target_include_directories(${_t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics)
endforeach()
# The instance probe records the window's show and raise with the platform tests' host; the
# tests that take the single-instance guard keep its files in a runtime folder of their own.
foreach(_t app_instance_probe app_instance_test app_frame_test)
  target_include_directories(${_t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
endforeach()
