# Sound: the DirectSound mixer, COM initialisation and the Audio Compression Manager on
# libmpg123 (vz_audio, plain C++ with no dependency on the rest of the platform layer). The RIFF
# file functions (mmio) open named files through the platform's file layer and so are built into
# vz_platform itself. The sound device is reached through the audio host (audio/audio_host.h)
# that the SDL side installs.
target_sources(vz_audio PRIVATE
  include/directsound.h include/mmsystem.h include/msacm.h include/audio_testing.h
  audio/audio_host.h audio/mixer.h audio/mixer.cpp audio/directsound.cpp audio/com.cpp
  audio/acm.cpp)
target_sources(vz_platform PRIVATE audio/mmio.cpp)
