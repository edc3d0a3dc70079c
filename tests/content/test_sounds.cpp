// The sound folder the content generator writes: all 28 sounds of the sound-effect table exist
// as 16-bit PCM WAV at 22050 Hz (mono effects and voices, stereo music), with lengths that suit
// their use, no clipping, click-free edges, seamless music loops, and the same bytes on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "generators.h"
#include "sounds.h"

namespace {

namespace fs = std::filesystem;

// Kind sets the channel count (stereo only for Music), whether the edges must be near silent (all
// but Music), and whether the bytes must repeat across runs (Voice is skipped).
enum class Kind { Effect, Voice, Jingle, Music };

struct Expect {
  const char* name;
  Kind kind;
  double minSeconds;
  double maxSeconds;
};

// The table the sound-effect manager loads, with the length each sound may have.
const Expect kSounds[] = {
    {"88lumens.wav", Kind::Jingle, 0.5, 2.0},       // splash chime and voice, before the fade
    {"AreYouReady.wav", Kind::Voice, 0.3, 0.8},
    {"ClearBonus1.wav", Kind::Effect, 0.003, 0.016},  // restarts every frame while counting
    {"ClearBonus2.wav", Kind::Effect, 0.1, 0.5},      // one per 500 ms life count step
    {"Extend1up.wav", Kind::Jingle, 0.3, 1.5},
    {"GetDoubleWire.wav", Kind::Effect, 0.1, 0.8},
    {"GetSpeedUp.wav", Kind::Effect, 0.1, 0.8},
    {"GetVobBurger.wav", Kind::Effect, 0.1, 0.8},
    {"VobBound.wav", Kind::Effect, 0.05, 0.3},  // every bounce of every ball
    {"VobBroken.wav", Kind::Effect, 0.1, 0.6},
    {"LetsGo.wav", Kind::Voice, 0.2, 0.8},
    {"Pi.wav", Kind::Effect, 0.02, 0.2},
    {"Pirori.wav", Kind::Effect, 0.1, 0.6},
    {"WallBroken.wav", Kind::Effect, 0.1, 0.8},
    {"WallStuck.wav", Kind::Effect, 0.05, 0.4},
    {"WireLaunch.wav", Kind::Effect, 0.1, 0.5},
    {"GameOver.wav", Kind::Voice, 0.2, 0.8},
    {"Title.wav", Kind::Jingle, 0.3, 1.5},
    {"VobClear.wav", Kind::Jingle, 1.0, 4.0},
    {"VobGameover.wav", Kind::Jingle, 1.0, 4.0},
    {"VobTitleBGM.wav", Kind::Music, 30.0, 60.0},
    {"VobStageBGM.wav", Kind::Music, 30.0, 60.0},
    {"1pGameStart.wav", Kind::Voice, 0.2, 0.8},
    {"1pPlayerDown.wav", Kind::Voice, 0.1, 0.8},
    {"1pStageClear.wav", Kind::Voice, 0.2, 0.8},
    {"2pGameStart.wav", Kind::Voice, 0.2, 0.8},
    {"2pPlayerDown.wav", Kind::Voice, 0.1, 0.8},
    {"2pStageClear.wav", Kind::Voice, 0.2, 0.8},
};

// ok is set only when Parse reaches a valid data chunk; otherwise error says why. Seconds divides
// the interleaved samples by channels and rate, so 44100 samples in stereo at 22050 Hz give 1 s,
// and zero channels give 0.
struct Wave {
  bool ok = false;
  std::string error;
  int format = 0, channels = 0, rate = 0, bits = 0, blockAlign = 0, byteRate = 0;
  std::vector<int16_t> samples;  // interleaved
  double Seconds() const { return channels ? double(samples.size()) / channels / rate : 0; }
};

// Each char is cast to uint8_t before widening, so bytes of 0x80 or more do not sign-extend into
// the higher bits.
uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A strict reader: RIFF size matches the file, a 16-byte "fmt " chunk, then a "data" chunk that
// ends exactly at the end of the file.
Wave Parse(const std::string& b) {
  Wave w;
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    w.error = "not RIFF/WAVE";
    return w;
  }
  // The RIFF size counts every byte after the 8-byte "RIFF" tag and size field.
  if (U32(b, 4) != b.size() - 8) {
    w.error = "RIFF size does not match the file";
    return w;
  }
  size_t pos = 12;
  bool haveFmt = false;
  while (pos + 8 <= b.size()) {
    const std::string id = b.substr(pos, 4);
    const uint32_t size = U32(b, pos + 4);
    const size_t body = pos + 8;
    // Rejecting a chunk that overruns the file keeps every later read in bounds.
    if (body + size > b.size()) {
      w.error = "chunk " + id + " runs past the end";
      return w;
    }
    if (id == "fmt ") {
      // A fmt chunk longer than 16 bytes is accepted; only the first 16 bytes are read.
      if (size < 16) {
        w.error = "short fmt chunk";
        return w;
      }
      w.format = U16(b, body);
      w.channels = U16(b, body + 2);
      w.rate = int(U32(b, body + 4));
      w.byteRate = int(U32(b, body + 8));
      w.blockAlign = U16(b, body + 12);
      w.bits = U16(b, body + 14);
      haveFmt = true;
    } else if (id == "data") {
      if (!haveFmt) {
        w.error = "data before fmt";
        return w;
      }
      if (body + size != b.size()) {
        w.error = "data chunk does not end the file";
        return w;
      }
      if (w.blockAlign == 0 || size % w.blockAlign != 0) {
        w.error = "data size is not whole frames";
        return w;
      }
      // Two bytes per sample is assumed here. The bit depth is checked by the tests, not by Parse.
      w.samples.resize(size / 2);
      for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t(U16(b, body + 2 * i));
      w.ok = true;
      return w;
    }
    // RIFF chunks are padded to an even length, so an odd size skips one pad byte.
    pos = body + size + (size & 1);
  }
  w.error = "no data chunk";
  return w;
}

// Generates into a wiped folder under the working directory and returns its "sound" subfolder. A
// failed generation is recorded without stopping the test.
fs::path Generate(const std::string& folder) {
  const fs::path dir = fs::current_path() / folder;
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_TRUE(content::GenerateSounds(dir.string()));
  return dir / "sound";
}

class Sounds : public ::testing::Test {
 protected:
  // Generated once per suite into sounds_a and shared by every fixture test. TearDownTestSuite
  // frees only the path object; the folder itself is left on disk.
  static void SetUpTestSuite() { dir_ = new fs::path(Generate("sounds_a")); }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Parses afresh on each call. An unreadable file gives an empty string, which Parse rejects as
  // not RIFF/WAVE.
  static Wave Load(const char* name) { return Parse(ReadFile(*dir_ / name)); }
  static fs::path* dir_;
};
fs::path* Sounds::dir_ = nullptr;

TEST_F(Sounds, EveryTableSoundIsPcmWavInItsFormat) {
  std::vector<std::string> names;
  for (const Expect& e : kSounds) {
    SCOPED_TRACE(e.name);
    names.push_back(e.name);
    ASSERT_TRUE(fs::is_regular_file(*dir_ / e.name));
    const Wave w = Load(e.name);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.channels, e.kind == Kind::Music ? 2 : 1);
    EXPECT_EQ(w.blockAlign, 2 * w.channels);
    // In stereo, blockAlign is 4 and byteRate is 88200; in mono they are 2 and 44100.
    EXPECT_EQ(w.byteRate, 22050 * w.blockAlign);
  }
  // Nothing else lands in the folder.
  std::vector<std::string> found;
  // Sorting both lists and comparing them catches extra files as well as missing ones.
  for (const auto& entry : fs::directory_iterator(*dir_)) found.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, names);
}

TEST_F(Sounds, LengthsSuitTheirUse) {
  for (const Expect& e : kSounds) {
    SCOPED_TRACE(e.name);
    const Wave w = Load(e.name);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_GE(w.Seconds(), e.minSeconds);
    EXPECT_LT(w.Seconds(), e.maxSeconds);
  }
  // The title and the stage play two different pieces.
  EXPECT_NE(Load("VobTitleBGM.wav").samples.size(), Load("VobStageBGM.wav").samples.size());
}

TEST_F(Sounds, LevelsAreFullWithoutClippingOrOffset) {
  for (const Expect& e : kSounds) {
    SCOPED_TRACE(e.name);
    const Wave w = Load(e.name);
    ASSERT_TRUE(w.ok) << w.error;
    int peak = 0, run = 0, longestRun = 0;
    double sum = 0;
    for (int16_t s : w.samples) {
      const int a = std::abs(int(s));
      peak = std::max(peak, a);
      // run counts consecutive samples at magnitude 32700 or more. Because longestRun must stay 0,
      // even one such sample fails the test.
      run = a >= 32700 ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
      sum += s;
    }
    EXPECT_EQ(longestRun, 0) << "samples at full scale";
    // The peak must exceed a quarter of full scale, 8192.
    EXPECT_GT(peak, 32768 / 4) << "too quiet";
    EXPECT_LT(std::abs(sum / double(w.samples.size())), 300.0) << "DC offset";
  }
}

TEST_F(Sounds, OneShotsStartAndEndSilentAndMusicLoopsWithoutASeam) {
  for (const Expect& e : kSounds) {
    SCOPED_TRACE(e.name);
    const Wave w = Load(e.name);
    ASSERT_TRUE(w.ok) << w.error;
    if (e.kind != Kind::Music) {
      // Every sound but Music, voices included, must start and end within 200 of zero.
      EXPECT_LT(std::abs(int(w.samples.front())), 200);
      EXPECT_LT(std::abs(int(w.samples.back())), 200);
      continue;
    }
    // The jump from the last frame to the first is no larger than the jumps inside the piece.
    const int ch = w.channels;
    const size_t frames = w.samples.size() / ch;
    for (int c = 0; c < ch; ++c) {
      std::vector<int> steps;
      for (size_t f = 1; f < frames; ++f) steps.push_back(std::abs(w.samples[f * ch + c] - w.samples[(f - 1) * ch + c]));
      std::sort(steps.begin(), steps.end());
      // The 99th-percentile step between neighbouring frames: with 1,000,000 steps this is the one
      // at index 990000 after sorting.
      const int typicalLarge = steps[steps.size() * 99 / 100];
      // The seam is the jump from the last frame back to the first, taken in the same channel.
      const int seam = std::abs(w.samples[c] - w.samples[(frames - 1) * ch + c]);
      EXPECT_LE(seam, typicalLarge) << "channel " << c;
    }
  }
}

TEST_F(Sounds, MusicIsTrueStereoAndThePiecesDiffer) {
  for (const char* name : {"VobTitleBGM.wav", "VobStageBGM.wav"}) {
    SCOPED_TRACE(name);
    const Wave w = Load(name);
    ASSERT_TRUE(w.ok) << w.error;
    size_t differing = 0;
    // Compares the left and right sample of each frame. samples.size() / 4 is half the frame
    // count, so more than half of the frames must differ.
    for (size_t i = 0; i + 1 < w.samples.size(); i += 2) differing += w.samples[i] != w.samples[i + 1];
    EXPECT_GT(differing, w.samples.size() / 4);
  }
}

// A second generation into sounds_b is compared byte for byte. Its parent folder is removed at the
// end, unless an assertion stops the test first.
TEST_F(Sounds, SynthesizedSoundsAreTheSameOnEveryRun) {
  const fs::path other = Generate("sounds_b");
  for (const Expect& e : kSounds) {
    if (e.kind == Kind::Voice || std::string(e.name) == "88lumens.wav" || std::string(e.name) == "Title.wav")
      continue;  // spoken lines depend on the installed speech synthesizer
    SCOPED_TRACE(e.name);
    const std::string a = ReadFile(*dir_ / e.name), b = ReadFile(other / e.name);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
  }
  fs::remove_all(other.parent_path());
}

TEST(SoundsWithoutSpeech, VoicesFallBackToTheBuiltInVoice) {
  // A path that does not exist forces the built-in voice. The speech program is set to
  // /usr/bin/espeak-ng again before any check, so a failed assertion cannot leave the missing path
  // in place for later tests.
  content::sounds::SetSpeechProgram("/nonexistent/espeak-ng");
  const fs::path dir = Generate("sounds_nospeech");
  content::sounds::SetSpeechProgram("/usr/bin/espeak-ng");
  for (const Expect& e : kSounds) {
    SCOPED_TRACE(e.name);
    const Wave w = Parse(ReadFile(dir / e.name));
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_GE(w.Seconds(), e.minSeconds);
    EXPECT_LT(w.Seconds(), e.maxSeconds);
    int peak = 0;
    for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 32768 / 4);
    // The fallback voices must be loud enough but stay below the full-scale level that the
    // clipping test rejects.
    EXPECT_LT(peak, 32700);
  }
  fs::remove_all(dir.parent_path());
}

}  // namespace
