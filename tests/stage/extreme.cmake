# Extreme numbers in every data file while a stage is played.
vz_add_test(stage_extreme_data_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_extreme_data.cpp
            LIBS vz_app vz_sound LABELS stage OWN_FOLDERS TIMEOUT 300)
vz_use_game_folder(stage_extreme_data_test)
