# Objects a hand-edited layout places at the field's edges, played on the headless device.
vz_add_test(stage_field_edges_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_field_edges.cpp
            LIBS vz_app vz_sound LABELS stage OWN_FOLDERS TIMEOUT 300)
vz_use_game_folder(stage_field_edges_test)
