// One second of the game's output (22050 Hz, 16-bit stereo) mixed from its 28 effects playing at
// once (22050 Hz mono 16-bit, four of them 11025 Hz 8-bit) and the 3-second looping music buffer
// (22050 Hz stereo 16-bit), pulled a device period (1024 frames) at a time. The "share" counter
// is the cost as a share of real time: the seconds of one core spent per second of sound.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio_testing.h"
#include "directsound.h"

namespace {

constexpr DWORD kOutputRate = 22050;
constexpr DWORD kPeriod = 1024;

WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
  return vz::audio::testing::PcmFormat(rate, channels, bits);
}

// A buffer of seconds of a tone, filled and started looping.
LPDIRECTSOUNDBUFFER Tone(LPDIRECTSOUND ds, const WAVEFORMATEX& format, double seconds, double hertz, LONG volume) {
  WAVEFORMATEX f = format;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
  desc.dwBufferBytes = static_cast<DWORD>(seconds * f.nSamplesPerSec) * f.nBlockAlign;
  desc.lpwfxFormat = &f;
  LPDIRECTSOUNDBUFFER b = nullptr;
  if (ds->CreateSoundBuffer(&desc, &b, nullptr) != DS_OK) return nullptr;
  void* p = nullptr;
  DWORD n = 0;
  b->Lock(0, desc.dwBufferBytes, &p, &n, nullptr, nullptr, 0);
  const DWORD frames = n / f.nBlockAlign;
  for (DWORD i = 0; i < frames; ++i) {
    const double s = std::sin(i * hertz * 6.283185307 / f.nSamplesPerSec) * 0.3;
    for (WORD c = 0; c < f.nChannels; ++c) {
      if (f.wBitsPerSample == 8) {
        static_cast<uint8_t*>(p)[i * f.nChannels + c] = static_cast<uint8_t>(128 + s * 127);
      } else {
        const int16_t v = static_cast<int16_t>(s * 32767);
        std::memcpy(static_cast<uint8_t*>(p) + (i * f.nChannels + c) * 2, &v, 2);
      }
    }
  }
  b->Unlock(p, n, nullptr, 0);
  b->SetVolume(volume);
  b->Play(0, 0, DSBPLAY_LOOPING);
  return b;
}

void BM_MixOneSecond(benchmark::State& state) {
  LPDIRECTSOUND ds = nullptr;
  vz::audio::testing::CreateManualDirectSound(&ds, kPeriod);
  ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  LPDIRECTSOUNDBUFFER primary = nullptr;
  ds->CreateSoundBuffer(&desc, &primary, nullptr);
  const WAVEFORMATEX out = Pcm(kOutputRate, 2, 16);
  primary->SetFormat(&out);

  std::vector<LPDIRECTSOUNDBUFFER> voices;
  for (int i = 0; i < 28; ++i) {
    const bool small = i % 7 == 3;  // four of the 28 are 11025 Hz 8-bit
    voices.push_back(Tone(ds, small ? Pcm(11025, 1, 8) : Pcm(22050, 1, 16), 0.5 + 0.05 * i, 220.0 + 30 * i,
                          -200 * (i % 5)));
  }
  voices.push_back(Tone(ds, Pcm(22050, 2, 16), 3.0, 110.0, 0));

  std::vector<int16_t> output(kPeriod * 2);
  for (auto _ : state) {
    for (DWORD done = 0; done < kOutputRate; done += kPeriod) {
      const DWORD frames = kOutputRate - done < kPeriod ? kOutputRate - done : kPeriod;
      vz::audio::testing::MixFrames(ds, output.data(), frames);
    }
    benchmark::DoNotOptimize(output.data());
  }
  // Each iteration is one second of sound: seconds per iteration is the share of real time.
  state.counters["share"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel("29 voices, 1 s of 22050 Hz stereo");
  for (LPDIRECTSOUNDBUFFER b : voices)
    if (b) b->Release();
  primary->Release();
  ds->Release();
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
