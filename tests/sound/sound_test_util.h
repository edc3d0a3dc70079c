// Shared pieces of the sound tests: RIFF/WAVE images built byte by byte, sound data whose samples
// count up (so a gap, a repeat or an overlap in what is heard shows at once), and a fixture that
// sets up DirectSound on a manual device whose output the test pulls by hand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../core/test_debug_capture.h"
#include "audio_testing.h"
#include "sound/sound.h"

namespace soundtest {

inline std::string U16(uint32_t v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(v & 0xFF);
  s[1] = static_cast<char>((v >> 8) & 0xFF);
  return s;
}

inline std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A chunk with its header; an odd body gets the pad byte RIFF requires.
inline std::string Chunk(const char* id, const std::string& body) {
  std::string s = std::string(id, 4) + U32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2 != 0) s += '\0';
  return s;
}

// A chunk header that claims a size of its own (for damaged files).
inline std::string ChunkClaiming(const char* id, uint32_t claimedSize, const std::string& body) {
  return std::string(id, 4) + U32(claimedSize) + body;
}

inline std::string Riff(const char* form, const std::string& chunks) {
  return Chunk("RIFF", std::string(form, 4) + chunks);
}

// The 16 bytes of a PCM "fmt " body.
inline std::string PcmFormat(int channels, int rate, int bits, int tag = 1) {
  const int align = channels * bits / 8;
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

inline std::string MakeWav(int channels, int rate, int bits, const std::string& data) {
  return Riff("WAVE", Chunk("fmt ", PcmFormat(channels, rate, bits)) + Chunk("data", data));
}

// Frames of 16-bit stereo sound numbered first, first + 1, ...: frame k holds (k & 0x7FFF) on the
// left and (k >> 15) & 0x7FFF on the right, so every frame of a piece up to 2^30 frames differs.
inline std::string CountingFrames(uint32_t first, uint32_t count) {
  std::string s;
  s.reserve(count * 4);
  for (uint32_t k = first; k < first + count; ++k) {
    s += U16(k & 0x7FFF);
    s += U16((k >> 15) & 0x7FFF);
  }
  return s;
}

// The frame number a heard stereo frame carries (see CountingFrames).
inline uint32_t FrameNumber(int16_t left, int16_t right) {
  return static_cast<uint32_t>(static_cast<uint16_t>(left)) |
         (static_cast<uint32_t>(static_cast<uint16_t>(right)) << 15);
}

// Polls a condition that another thread makes true until it holds or a minute has passed: tests
// with threads wait for what happens, never for a length of time.
inline bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace soundtest

// DirectSound on a manual device: the game's own InitDirectSound runs, and the output is pulled by
// the test with Pull. FreeDirectSound runs after each test.
class ManualSoundTest : public DebugCaptureTest {
 protected:
  void SetUp() override {
    DebugCaptureTest::SetUp();
    vz::audio::testing::SetManualDevices(true);
    ASSERT_EQ(InitDirectSound(nullptr), 1);
    ASSERT_NE(g_lpDS, nullptr);
    ASSERT_EQ(g_bSoundReady, 1);
  }
  void TearDown() override {
    FreeDirectSound();
    vz::audio::testing::SetManualDevices(false);
    DebugCaptureTest::TearDown();
  }

  // The next frames of output (16-bit stereo, interleaved).
  static std::vector<int16_t> Pull(DWORD frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    EXPECT_EQ(vz::audio::testing::MixFrames(g_lpDS, out.data(), frames), S_OK);
    return out;
  }

  static bool CapturedContains(const std::string& text) {
    for (const std::string& line : Captured())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};
