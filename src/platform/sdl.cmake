# The window, the message queue and input on the game's side (plain C++ in vz_platform), and the
# SDL host that drives them from a real window and the sound device that pulls the DirectSound
# mixer (vz_sdl_host, the only code that sees SDL).
target_sources(vz_platform PRIVATE
  include/synch.h include/toolhelp.h include/joystick.h win32/waitable.h
  win32/present.cpp win32/messages.cpp win32/input.cpp win32/joystick.cpp win32/instance.cpp)
target_sources(vz_sdl_host PRIVATE sdl/sdl_host.h sdl/host.cpp sdl/keys.h sdl/keys.cpp sdl/sdl_audio.h sdl/audio.cpp)
