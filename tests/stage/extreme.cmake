# Extreme numbers in every data file while a stage is played.
vz_add_test(stage_extreme_data_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_extreme_data.cpp
            LIBS vz_app vz_sound LABELS stage OWN_FOLDERS TIMEOUT 300)
target_include_directories(stage_extreme_data_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics
                           ${PROJECT_SOURCE_DIR}/tests/scenes)
target_compile_definitions(stage_extreme_data_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
add_dependencies(stage_extreme_data_test game_content)
