# Sources of sound.
target_sources(vz_sound PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sound.h
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PCMManager.h
  ${CMAKE_CURRENT_LIST_DIR}/PCMManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BgmWave.h
  ${CMAKE_CURRENT_LIST_DIR}/BgmWave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mp3Stream.h
  ${CMAKE_CURRENT_LIST_DIR}/Mp3Stream.cpp)
