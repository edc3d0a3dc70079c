# vz_audio: the DirectSound mixer, COM initialisation and the Audio Compression Manager on
# libmpg123, in plain C++ (no SDL, no dependency on the rest of the platform layer). vz_platform
# links it publicly, so game code reaches it through vz_platform. The RIFF file functions (mmio)
# open named files through the platform's file layer and so are built into vz_platform itself.
# The sound device is reached through the audio host (audio/audio_host.h) that the SDL side
# installs.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VZ_MPG123 REQUIRED IMPORTED_TARGET libmpg123)

add_library(vz_audio STATIC
  include/directsound.h include/mmsystem.h include/msacm.h include/audio_testing.h
  audio/audio_host.h audio/mixer.h audio/mixer.cpp audio/directsound.cpp audio/com.cpp
  audio/acm.cpp)
target_include_directories(vz_audio PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vz_audio PUBLIC Threads::Threads PRIVATE PkgConfig::VZ_MPG123 vz_warnings)
target_link_libraries(vz_platform PUBLIC vz_audio)

target_sources(vz_platform PRIVATE audio/mmio.cpp)
