# The scene manager and its screens: caution, splash logo, title with its menus, ending, map
# move, clear screen and staff roll.
target_sources(vz_scenes PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CautionScene.h
  ${CMAKE_CURRENT_LIST_DIR}/CautionScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Logo.h
  ${CMAKE_CURRENT_LIST_DIR}/Clear.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropLogo.h
  ${CMAKE_CURRENT_LIST_DIR}/DropLogo.cpp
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
