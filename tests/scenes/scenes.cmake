# Tests of the scenes on the headless device: the caution screen, the splash logo, the scene
# manager's state machine, the title screen and the screens around the stages.
foreach(_t logo caution scene_manager title screens)
  vz_add_test(scenes_${_t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp
              LIBS vz_scenes
              LABELS scenes)
  target_include_directories(scenes_${_t}_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics)
endforeach()
# The scenes with the game's own pictures from the game folder.
foreach(_t scene_manager title screens)
  target_compile_definitions(scenes_${_t}_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
  add_dependencies(scenes_${_t}_test game_content)
endforeach()
