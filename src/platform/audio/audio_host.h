// The seam between the mixer (plain C++) and the machine's sound device. The SDL side installs a
// host; DirectSoundCreate asks it for an output that pulls mixed frames from its own thread.
#pragma once

#include <cstdint>
#include <memory>

namespace vz::audio {

// The output format of the mixer: interleaved PCM.
struct OutputFormat {
  uint32_t rate = 22050;
  uint16_t channels = 2;
  uint16_t bits = 8;  // 8 (unsigned) or 16 (signed, native byte order)
  uint32_t BlockAlign() const { return channels * (bits / 8u); }
};

// What an output pulls from: called on the output's own thread.
class AudioSource {
 public:
  virtual void Render(void* out, uint32_t frames) = 0;

 protected:
  ~AudioSource() = default;
};

// One open device. Destroying it closes the device; no Render call is running or follows after
// the destructor has returned.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Frames pulled per call (the mixer period).
  virtual uint32_t PeriodFrames() const = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // Opens the device for format and starts pulling from source; null when no device opens.
  virtual std::unique_ptr<AudioOutput> Open(const OutputFormat& format, AudioSource* source) = 0;
};

// The installed host (null: no sound device, DirectSoundCreate fails with DSERR_NODRIVER). The
// host must outlive every output it opened.
void SetAudioHost(AudioHost* host);
AudioHost* GetAudioHost();

}  // namespace vz::audio
