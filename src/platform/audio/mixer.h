// The software mixer behind DirectSound: secondary buffers (voices) of any PCM format, resampled
// with linear interpolation and mixed into the output format of the primary buffer.
//
// One mutex guards the voices and the output state. The output thread (or a test's manual pull)
// mixes under it, and every buffer operation of the game or its music thread takes it, so a voice
// is never read while it changes and never after it has been detached.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/audio_host.h"

namespace vz::audio {

// Gain of a volume in hundredths of a decibel: 10^(volume / 2000); -10000 and below is silence.
float GainOfVolume(int32_t volume);
// Left and right gains of a pan (-10000 left .. 10000 right): the far side is attenuated.
void GainsOfPan(int32_t pan, float* left, float* right);

// The sound and playing state of one secondary buffer. Owned by the buffer object; every field is
// guarded by the mixer's mutex while the voice is attached.
struct Voice {
  std::vector<uint8_t> data;
  uint32_t frames = 0;  // whole frames in data
  uint16_t channels = 1;
  uint16_t bits = 16;
  uint32_t blockAlign = 2;
  uint32_t frequency = 22050;  // playing rate in frames per second
  float gainLeft = 1.0f;
  float gainRight = 1.0f;
  bool playing = false;
  bool looping = false;
  bool lost = false;
  int restoreFailures = 0;  // Restore calls that still fail after a simulated loss
  uint64_t position = 0;  // in frames, 32.32 fixed point (always below frames << 32)

  uint32_t PositionBytes() const { return static_cast<uint32_t>(position >> 32) * blockAlign; }
};

class Mixer final : public AudioSource {
 public:
  Mixer() = default;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  std::mutex& mutex() { return mutex_; }

  // Under the mutex:
  void AttachLocked(Voice* voice);
  void DetachLocked(Voice* voice);
  const OutputFormat& FormatLocked() const { return format_; }
  void SetFormatLocked(const OutputFormat& format) { format_ = format; }
  uint32_t PeriodFramesLocked() const { return periodFrames_; }
  // 1 .. 65536 frames.
  void SetPeriodFramesLocked(uint32_t frames) { periodFrames_ = frames == 0 ? 1 : (frames > 65536 ? 65536 : frames); }
  void SetMasterGainsLocked(float left, float right) {
    masterLeft_ = left;
    masterRight_ = right;
  }
  uint64_t FramesMixedLocked() const { return framesMixed_; }
  bool AnyVoicePlayingLocked() const;
  std::vector<Voice*>& VoicesLocked() { return voices_; }
  // Mixes frames of output into out (frames * BlockAlign bytes) and advances the voices.
  void MixLocked(void* out, uint32_t frames);
  // Bytes a playing voice advances in one mixer period, and the frame after it that
  // interpolation reads: the distance from its play cursor to its write cursor.
  uint32_t WriteLeadBytesLocked(const Voice& voice) const;

  // The output thread's pull: takes the mutex and mixes.
  void Render(void* out, uint32_t frames) override;

 private:
  void MixChunkLocked(uint8_t* out, uint32_t frames);

  std::mutex mutex_;
  std::vector<Voice*> voices_;
  OutputFormat format_;
  uint32_t periodFrames_ = 512;
  float masterLeft_ = 1.0f;
  float masterRight_ = 1.0f;
  uint64_t framesMixed_ = 0;
  std::vector<float> accumulator_;
};

}  // namespace vz::audio
