# A fair start on every stage of the game: the balls leave idle players alone for the first
# seconds of play.
vz_add_test(stage_fair_start_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fair_start.cpp
            LIBS vz_app vz_sound LABELS stage content)
vz_use_game_folder(stage_fair_start_test)
