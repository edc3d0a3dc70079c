# Sound: DirectSound set-up and the WAV reader, the sound-effect manager, the music streamer with
# its worker thread, and the MP3 decoder over ACM.
add_library(vz_sound STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sound.h
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PCMManager.h
  ${CMAKE_CURRENT_LIST_DIR}/PCMManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BgmWave.h
  ${CMAKE_CURRENT_LIST_DIR}/BgmWave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mp3Stream.h
  ${CMAKE_CURRENT_LIST_DIR}/Mp3Stream.cpp)
target_include_directories(vz_sound PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vz_sound PUBLIC vz_mcl vz_pack vz_core vz_platform PRIVATE vz_warnings)
