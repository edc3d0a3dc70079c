# Players and their cockpit, items and the item set.
target_sources(vz_stage PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cockpit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemSet.cpp)
