# Fuzz targets of sound: the RIFF/WAVE reader and the MP3 header parser.
vz_add_fuzzer(sound_wave_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_wave.cpp
              LIBS vz_sound SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/sound_wave)
vz_add_fuzzer(sound_mp3_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_mp3.cpp
              LIBS vz_sound SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/sound_mp3)
