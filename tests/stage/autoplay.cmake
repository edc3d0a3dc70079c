# The automatic player: every stage played through by keys, and the replay of a recorded play.
foreach(_t autoplay replay)
  vz_add_test(stage_${_t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp
              LIBS vz_app vz_sound LABELS stage autoplay)
  vz_use_game_folder(stage_${_t}_test)
endforeach()
# The real program from the caution screen into stage 1 by keys only.
vz_add_test(stage_play_end_to_end_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_play_end_to_end.cpp LIBS vz_app
            LABELS stage autoplay end_to_end)
target_include_directories(stage_play_end_to_end_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app
                           ${PROJECT_SOURCE_DIR}/tests/graphics)
target_compile_definitions(stage_play_end_to_end_test PRIVATE VZ_GAME_EXECUTABLE="$<TARGET_FILE:Veroraz2006>")
add_dependencies(stage_play_end_to_end_test Veroraz2006 game_content)
