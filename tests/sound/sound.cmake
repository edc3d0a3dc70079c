# Tests of sound, on the platform's manual sound device (no sound card): the WAV reader, the
# sound-effect manager, the music streamer (one worker pass at a time, and with its real worker
# thread under the tsan label), the MP3 decoder and the static-buffer player.
vz_add_test(sound_wave_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_wave.cpp LIBS vz_sound)
vz_add_test(sound_pcm_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pcm_manager.cpp LIBS vz_sound)
# One check loads the 28 fixed sounds from the game folder that the content build fills.
target_compile_definitions(sound_pcm_test PRIVATE VZ_GAME_DIR="${VZ_GAME_DIR}")
if(TARGET game_content)
  add_dependencies(sound_pcm_test game_content)
endif()
vz_add_test(sound_bgm_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bgm_stream.cpp LIBS vz_sound)
vz_add_test(sound_bgm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bgm_thread.cpp LIBS vz_sound LABELS tsan)
vz_add_test(sound_mp3_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mp3.cpp LIBS vz_sound)
vz_add_test(sound_static_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_static_player.cpp LIBS vz_sound)
# The music streamer on SDL's dummy audio device: the device's thread, the worker and the caller.
find_package(SDL2 REQUIRED)
vz_add_test(sound_bgm_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bgm_sdl.cpp LIBS vz_sound vz_sdl_host SDL2::SDL2 LABELS tsan)
