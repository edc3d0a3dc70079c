// The sound device on SDL: an audio host for the DirectSound mixer. While it is installed,
// DirectSoundCreate opens an SDL audio device that pulls the mixer from SDL's audio thread.
#pragma once

namespace vz {
namespace sdl {

// Starts SDL's audio subsystem and installs the host. false (nothing installed, so the game runs
// without sound) when SDL has no audio driver to start.
bool InstallAudio();
// Closes every audio device still open (their DirectSound devices go silent), removes the host
// and stops SDL's audio subsystem. Call before SDL shuts down.
void UninstallAudio();

}  // namespace sdl
}  // namespace vz
