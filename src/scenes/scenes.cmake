# The scenes and the game flow: the scene manager and its screens. They belong to vz_app, since the
# application frame runs the scene manager and the scenes read the frame's globals.
target_sources(vz_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CautionScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clear.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ending.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Logo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapMove.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaffRoll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Title.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TitleBallMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TitleGirl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TitleLogo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TitleMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TitleTimer.cpp)
