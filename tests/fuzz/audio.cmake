# Fuzz target of the RIFF reader (mmio), walking images as the game's WAV reader does.
vz_add_fuzzer(audio_mmio SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_mmio.cpp
              LIBS vz_platform SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/audio_mmio)
