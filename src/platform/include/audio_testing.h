// Hooks for tests of sound: DirectSound devices without a sound card whose output is pulled by
// hand, and simulated loss of buffers. Not for game code.
#pragma once

#include "directsound.h"

namespace vz::audio::testing {

// While on, DirectSoundCreate makes manual devices (see CreateManualDirectSound) instead of
// opening the audio host's device, so that game code runs its real set-up in tests.
void SetManualDevices(bool on);

// Makes a device with no output: its buffers play only as far as MixFrames pulls them.
// periodFrames is the mixer period, the distance between play and write cursor while playing.
HRESULT CreateManualDirectSound(LPDIRECTSOUND* ppDS, DWORD periodFrames = 512);

// Mixes the next frames of output into out (frames * the output's nBlockAlign bytes, in the
// format the primary buffer was given; 22050 Hz 8-bit stereo before SetFormat) and advances
// every playing buffer. DSERR_INVALIDCALL for a device that has a real output pulling it.
HRESULT MixFrames(LPDIRECTSOUND ds, void* out, DWORD frames);

// The size in bytes of the largest secondary buffer the device has made (0 for none).
DWORD LargestBufferBytes(LPDIRECTSOUND ds);

// Marks every secondary buffer of the device lost (as when another program takes the sound
// device): they stop, Lock and Play fail with DSERR_BUFFERLOST and GetStatus reports
// DSBSTATUS_BUFFERLOST. The next restoreFailures calls of Restore still fail with
// DSERR_BUFFERLOST; the one after that succeeds.
void LoseBuffers(LPDIRECTSOUND ds, int restoreFailures = 0);

// A PCM format with its block alignment and byte rate worked out.
inline WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

}  // namespace vz::audio::testing
