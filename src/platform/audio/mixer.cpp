/*
 * Mixes the attached voices into the output format. Each chunk adds every playing voice into a
 * float stereo accumulator on the 16-bit scale, blending neighbouring frames at a 32.32
 * fixed-point step, then applies the master gains, folds to mono when asked and clamps to 8- or
 * 16-bit PCM. Render locks the mutex for the output thread, and each Locked method expects its
 * caller to hold it. Volumes and pans arrive in hundredths of a decibel and become linear gains
 * here.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vz::audio {

namespace {

// Bounds the float accumulator: longer requests are mixed in chunks of this many frames.
constexpr uint32_t kChunkFrames = 1024;
// Turns the low 32 bits of a position into a fraction in [0, 1).
constexpr float kFraction = 1.0f / 4294967296.0f;

// One frame of a voice as left and right samples on the 16-bit scale.
template <int Bits, int Channels>
inline void Fetch(const uint8_t* data, uint32_t frame, float* left, float* right) {
  if constexpr (Bits == 8) {
    // 8-bit samples are unsigned; centring them and multiplying by 256 puts them on the 16-bit
    // scale, e.g. 0xFF gives 127 × 256 = 32512.
    const uint8_t* p = data + static_cast<size_t>(frame) * Channels;
    *left = (static_cast<float>(p[0]) - 128.0f) * 256.0f;
    *right = Channels == 2 ? (static_cast<float>(p[Channels - 1]) - 128.0f) * 256.0f : *left;
  } else {
    const uint8_t* p = data + static_cast<size_t>(frame) * Channels * 2;
    int16_t l;
    std::memcpy(&l, p, 2);
    *left = static_cast<float>(l);
    if constexpr (Channels == 2) {
      int16_t r;
      std::memcpy(&r, p + 2, 2);
      *right = static_cast<float>(r);
    } else {
      *right = *left;
    }
  }
}

// Adds frames of the voice (stereo, interleaved) into acc and advances it; a voice that is not
// looping stops at its end and rewinds.
template <int Bits, int Channels>
void MixVoice(Voice& voice, float* acc, uint32_t frames, uint64_t step) {
  const uint8_t* data = voice.data.data();
  const uint64_t end = static_cast<uint64_t>(voice.frames) << 32;
  const uint32_t last = voice.frames - 1;
  const bool looping = voice.looping;
  const float gainLeft = voice.gainLeft;
  const float gainRight = voice.gainRight;
  uint64_t position = voice.position;
  for (uint32_t n = 0; n < frames; ++n) {
    const uint32_t i = static_cast<uint32_t>(position >> 32);
    // The frame to blend towards: the next one, frame 0 past the end of a looping voice, or the
    // last frame itself when the voice does not loop.
    const uint32_t j = i < last ? i + 1 : (looping ? 0 : i);
    const float t = static_cast<float>(static_cast<uint32_t>(position)) * kFraction;
    float l0, r0, l1, r1;
    Fetch<Bits, Channels>(data, i, &l0, &r0);
    Fetch<Bits, Channels>(data, j, &l1, &r1);
    acc[2 * n] += (l0 + (l1 - l0) * t) * gainLeft;
    acc[2 * n + 1] += (r0 + (r1 - r0) * t) * gainRight;
    position += step;
    if (position >= end) {
      if (!looping) {
        voice.playing = false;
        voice.position = 0;
        return;
      }
      position %= end;
    }
  }
  voice.position = position;
}

// A silent voice only moves on.
void AdvanceVoice(Voice& voice, uint32_t frames, uint64_t step) {
  const uint64_t end = static_cast<uint64_t>(voice.frames) << 32;
  // The same end handling as MixVoice, done in one step for all the frames.
  const uint64_t position = voice.position + step * frames;
  if (position < end) {
    voice.position = position;
  } else if (voice.looping) {
    voice.position = position % end;
  } else {
    voice.playing = false;
    voice.position = 0;
  }
}

}  // namespace

float GainOfVolume(int32_t volume) {
  if (volume <= -10000) return 0.0f;
  if (volume >= 0) return 1.0f;
  // Hundredths of a decibel: -2000 gives 10^-1 = 0.1, and -10000 or less is silence.
  return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

// Pan only lowers the far side: pan 1000 leaves right at 1 and sets left to GainOfVolume(-1000) ≈
// 0.316.
void GainsOfPan(int32_t pan, float* left, float* right) {
  *left = pan > 0 ? GainOfVolume(-pan) : 1.0f;
  *right = pan < 0 ? GainOfVolume(pan) : 1.0f;
}

void Mixer::AttachLocked(Voice* voice) {
  // Attaching the same voice twice adds it only once.
  if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
}

void Mixer::DetachLocked(Voice* voice) {
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

bool Mixer::AnyVoicePlayingLocked() const {
  for (const Voice* voice : voices_)
    if (voice->playing) return true;
  return false;
}

uint32_t Mixer::WriteLeadBytesLocked(const Voice& voice) const {
  if (voice.frames <= 1) return 0;
  // Counts the voice frames read in one period, rounded up, plus one for the frame that is blended
  // in. E.g. period 512, a 44100 Hz voice and 22050 Hz output give 1024 + 1 = 1025 frames, 4100
  // bytes at block 4. The result is capped at the voice length less one.
  const uint64_t frames =
      (static_cast<uint64_t>(periodFrames_) * voice.frequency + format_.rate - 1) / format_.rate + 1;
  const uint64_t capped = std::min<uint64_t>(frames, voice.frames - 1);
  return static_cast<uint32_t>(capped * voice.blockAlign);
}

void Mixer::Render(void* out, uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  MixLocked(out, frames);
}

void Mixer::MixLocked(void* out, uint32_t frames) {
  uint8_t* bytes = static_cast<uint8_t*>(out);
  const uint32_t blockAlign = format_.BlockAlign();
  while (frames > 0) {
    const uint32_t chunk = std::min(frames, kChunkFrames);
    MixChunkLocked(bytes, chunk);
    bytes += static_cast<size_t>(chunk) * blockAlign;
    frames -= chunk;
  }
}

void Mixer::MixChunkLocked(uint8_t* out, uint32_t frames) {
  accumulator_.assign(static_cast<size_t>(frames) * 2, 0.0f);
  float* acc = accumulator_.data();
  for (Voice* voice : voices_) {
    if (!voice->playing || voice->lost || voice->frames == 0) continue;
    // Source frames per output frame in 32.32: 11025 Hz into 22050 Hz gives 1 << 31, half a frame.
    const uint64_t step = (static_cast<uint64_t>(voice->frequency) << 32) / format_.rate;
    if (voice->gainLeft == 0.0f && voice->gainRight == 0.0f) {
      // Muted voices skip the sample work but keep their timing.
      AdvanceVoice(*voice, frames, step);
      continue;
    }
    const bool stereo = voice->channels == 2;
    if (voice->bits == 8) {
      if (stereo)
        MixVoice<8, 2>(*voice, acc, frames, step);
      else
        MixVoice<8, 1>(*voice, acc, frames, step);
    } else {
      if (stereo)
        MixVoice<16, 2>(*voice, acc, frames, step);
      else
        MixVoice<16, 1>(*voice, acc, frames, step);
    }
  }
  // Counted whether or not any voice played; the primary buffer's cursors are derived from it.
  framesMixed_ += frames;

  const bool mono = format_.channels == 1;
  const bool eightBit = format_.bits == 8;
  size_t o = 0;
  for (uint32_t n = 0; n < frames; ++n) {
    float samples[2] = {acc[2 * n] * masterLeft_, acc[2 * n + 1] * masterRight_};
    // Mono output averages the two channels after the master gains.
    if (mono) samples[0] = (samples[0] + samples[1]) * 0.5f;
    for (int c = 0; c < (mono ? 1 : 2); ++c) {
      const float s = std::clamp(samples[c], -32768.0f, 32767.0f);
      const int16_t value = static_cast<int16_t>(std::lrint(s));
      if (eightBit) {
        // The top byte of the 16-bit value, shifted back up to unsigned.
        out[o++] = static_cast<uint8_t>((value >> 8) + 128);
      } else {
        std::memcpy(out + o, &value, 2);
        o += 2;
      }
    }
  }
}

}  // namespace vz::audio
