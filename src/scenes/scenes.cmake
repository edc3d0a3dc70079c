# The scene manager, the caution screen and the splash logo.
target_sources(vz_scenes PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CautionScene.h
  ${CMAKE_CURRENT_LIST_DIR}/CautionScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Logo.h
  ${CMAKE_CURRENT_LIST_DIR}/Logo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneManager.cpp)
