# The stage: its layout reader, banners and clear bonus, the whole stage's states and frames, and
# the content check of the game's layouts.
vz_add_test(stage_locate_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stage_locate.cpp
            LIBS vz_stage LABELS stage)
# The content check reads the game folder that the build makes.
vz_add_test(stage_content_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stage_content.cpp
            LIBS vz_stage LABELS stage content)
target_compile_definitions(stage_content_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
add_dependencies(stage_content_test game_content)
# The whole stage on the headless device, with the game's records and pictures and a few test
# stages of its own.
foreach(_t states frames)
  vz_add_test(stage_${_t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_stage_${_t}.cpp
              LIBS vz_app vz_sound LABELS stage)
  vz_use_game_folder(stage_${_t}_test)
endforeach()
