# Tests of the field: blocks and the block grid, gates and ground wipers, enemies and the frame
# effect, on the headless device with fixture pictures and records in each test's folder.
foreach(_t blocks gates enemies)
  vz_add_test(stage_field_${_t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_field_${_t}.cpp
              LIBS vz_stage
              LABELS stage)
  target_include_directories(stage_field_${_t}_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics
                             ${PROJECT_SOURCE_DIR}/tests/scenes)
endforeach()
# The blocks, gates and wipers with the game's own pictures and records.
foreach(_t blocks gates)
  target_compile_definitions(stage_field_${_t}_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
  if(TARGET game_content)
    add_dependencies(stage_field_${_t}_test game_content)
  endif()
endforeach()
# The field of every stage of the game, through the whole stage.
vz_add_test(stage_field_stages_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_field_stages.cpp
            LIBS vz_stage LABELS stage content)
vz_use_game_folder(stage_field_stages_test)
