# The stage: set-up, states, frame and collision pass, the layout reader, banners and the clear
# bonus.
target_sources(vz_stage PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StageClearTimeBonus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StageLocate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StageText.cpp)
