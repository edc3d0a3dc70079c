# vz_app: the game code above the drawing classes. It holds the application frame of this folder
# (entry, start-up, window, main loop, input, the single-instance guard) and the scenes of
# src/scenes, which add their sources to it: the two call each other (the frame runs the scene
# manager, the scenes read the frame's globals), so they are one library. The executable adds
# only WinMain.
add_library(vz_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/App.h
  ${CMAKE_CURRENT_LIST_DIR}/globals.h
  ${CMAKE_CURRENT_LIST_DIR}/Globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowProc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.h
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp)
target_include_directories(vz_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vz_app PUBLIC vz_graphics vz_records vz_pack vz_platform PRIVATE vz_warnings)
if(TARGET vz_sound)
  target_link_libraries(vz_app PUBLIC vz_sound)
endif()
