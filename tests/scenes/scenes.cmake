# Tests of the scenes on the headless device: the caution screen, the splash logo and the scene
# manager's state machine.
foreach(_t logo caution scene_manager)
  vz_add_test(scenes_${_t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp
              LIBS vz_scenes
              LABELS scenes)
  target_include_directories(scenes_${_t}_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics)
endforeach()
# The scenes with the game's own pictures from the game folder.
target_compile_definitions(scenes_scene_manager_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
add_dependencies(scenes_scene_manager_test game_content)
