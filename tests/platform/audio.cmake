# Sound: the DirectSound mixer pulled by hand (also run under ThreadSanitizer), the MPEG decoder
# on hand-made frames, RIFF reading, and the SDL audio device on SDL's dummy driver.
vz_add_test(platform_audio_mixer_test SOURCES test_audio_mixer.cpp LIBS vz_audio LABELS tsan)
vz_add_test(platform_audio_acm_test SOURCES test_audio_acm.cpp LIBS vz_audio)
vz_add_test(platform_audio_mmio_test SOURCES test_audio_mmio.cpp LIBS vz_platform)
find_package(SDL2 REQUIRED)
vz_add_test(platform_audio_sdl_test SOURCES test_audio_sdl.cpp LIBS vz_sdl_host SDL2::SDL2)
