# A fair start on every stage of the game: the balls leave idle players alone for the first
# seconds of play.
vz_add_test(stage_fair_start_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fair_start.cpp
            LIBS vz_app vz_sound LABELS stage content)
target_include_directories(stage_fair_start_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics
                           ${PROJECT_SOURCE_DIR}/tests/scenes)
target_compile_definitions(stage_fair_start_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
add_dependencies(stage_fair_start_test game_content)
