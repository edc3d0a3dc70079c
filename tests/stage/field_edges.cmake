# Objects a hand-edited layout places at the field's edges, played on the headless device.
vz_add_test(stage_field_edges_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_field_edges.cpp
            LIBS vz_app vz_sound LABELS stage OWN_FOLDERS TIMEOUT 300)
target_include_directories(stage_field_edges_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics
                           ${PROJECT_SOURCE_DIR}/tests/scenes)
target_compile_definitions(stage_field_edges_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
add_dependencies(stage_field_edges_test game_content)
