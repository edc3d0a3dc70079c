# Tests of the balls, wires and wire types, the shield rings, the players, the items and the item
# set, and the cockpit, on the headless device with the game's own records, parameters and
# pictures copied from the game folder.
foreach(_t ball wire ring player item cockpit)
  vz_add_test(stage_${_t}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp
              LIBS vz_stage
              LABELS stage)
  vz_use_game_folder(stage_${_t}_test)
endforeach()
