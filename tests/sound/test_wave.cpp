// The RIFF/WAVE reader: which files open (the header table), what a reader hands out, and the
// reads at and past the end of the data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/sound.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

struct HeaderCase {
  const char* name;
  std::string bytes;
  bool opens;
  std::string data;  // the sound the reader must hand out (when it opens)
  WORD formatTag;
  std::string extra;  // the format's extra bytes (cbSize of them)
};

std::string Data(size_t bytes) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>(i * 7 + 1);
  return s;
}

std::vector<HeaderCase> HeaderCases() {
  const std::string d = Data(64);
  const std::string fmt16 = PcmFormat(1, 22050, 16);
  std::vector<HeaderCase> cases = {
      {"fmt of 16 bytes", Riff("WAVE", Chunk("fmt ", fmt16) + Chunk("data", d)), true, d, 1, ""},
      {"fmt of 18 bytes", Riff("WAVE", Chunk("fmt ", fmt16 + U16(0)) + Chunk("data", d)), true, d,
       1, ""},
      {"non-PCM with extra bytes",
       Riff("WAVE", Chunk("fmt ", PcmFormat(1, 22050, 4, 2) + U16(4) + "abcd") + Chunk("data", d)),
       true, d, 2, "abcd"},
      // A 16-byte chunk has no cbSize; the next chunk's header must not be read as one.
      {"non-PCM fmt of 16 bytes",
       Riff("WAVE", Chunk("fmt ", PcmFormat(1, 22050, 4, 2)) + Chunk("data", d)), true, d, 2, ""},
      {"non-PCM cbSize past the chunk",
       Riff("WAVE", Chunk("fmt ", PcmFormat(1, 22050, 4, 2) + U16(40) + "ab") + Chunk("data", d)),
       false, "", 0, ""},
      {"fmt of 14 bytes", Riff("WAVE", Chunk("fmt ", fmt16.substr(0, 14)) + Chunk("data", d)),
       false, "", 0, ""},
      {"no fmt chunk", Riff("WAVE", Chunk("data", d)), false, "", 0, ""},
      {"no data chunk", Riff("WAVE", Chunk("fmt ", fmt16)), false, "", 0, ""},
      {"odd chunks padded",
       Riff("WAVE", Chunk("LIST", "abc") + Chunk("fmt ", fmt16) + Chunk("junk", "x") +
                        Chunk("data", "12345")),
       true, "12345", 1, ""},
      {"data before fmt", Riff("WAVE", Chunk("data", d) + Chunk("fmt ", fmt16)), true, d, 1, ""},
      {"empty data", Riff("WAVE", Chunk("fmt ", fmt16) + Chunk("data", "")), true, "", 1, ""},
      {"not RIFF", Chunk("RIFX", "WAVE" + Chunk("fmt ", fmt16) + Chunk("data", d)), false, "", 0,
       ""},
      {"not WAVE", Riff("AVI ", Chunk("fmt ", fmt16) + Chunk("data", d)), false, "", 0, ""},
      {"cut inside the fmt chunk", Riff("WAVE", Chunk("fmt ", fmt16)).substr(0, 24), false, "", 0,
       ""},
      {"only the RIFF header", std::string("RIFF") + U32(4) + "WAVE", false, "", 0, ""},
      {"empty file", "", false, "", 0, ""},
      {"text", "not a sound at all, just some words", false, "", 0, ""},
  };
  return cases;
}

std::string ReadAll(CWaveReader& reader, HRESULT* last) {
  std::string out;
  BYTE block[17];
  for (;;) {
    UINT got = 0;
    *last = reader.Read(sizeof(block), block, &got);
    if (FAILED(*last) || got == 0) break;
    out.append(reinterpret_cast<char*>(block), got);
  }
  return out;
}

}  // namespace

TEST(WaveReader, HeaderTable) {
  int index = 0;
  for (const HeaderCase& c : HeaderCases()) {
    SCOPED_TRACE(c.name);
    const std::string file = "header" + std::to_string(index++) + ".wav";
    WriteFile(file, c.bytes);
    CWaveReader reader;
    const HRESULT hr = reader.Open(file.c_str());
    if (!c.opens) {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(reader.GetFormat(), nullptr);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(reader.GetFormat(), nullptr);
    const WAVEFORMATEX* wfx = reader.GetFormat();
    EXPECT_EQ(wfx->wFormatTag, c.formatTag);
    EXPECT_EQ(wfx->nSamplesPerSec, 22050u);
    ASSERT_EQ(wfx->cbSize, c.extra.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wfx) + 18, c.extra.size()), c.extra);
    EXPECT_EQ(reader.GetSize(), c.data.size());

    HRESULT last = S_OK;
    EXPECT_EQ(ReadAll(reader, &last), c.data);
    EXPECT_EQ(last, S_OK);
    // Reset goes back to the first data byte.
    ASSERT_EQ(reader.Reset(), S_OK);
    EXPECT_EQ(ReadAll(reader, &last), c.data);
  }
}

TEST(WaveReader, MissingFileFailsAndReaderCanBeReused) {
  CWaveReader reader;
  EXPECT_EQ(reader.Open("no_such_sound.wav"), E_FAIL);
  EXPECT_EQ(reader.GetFormat(), nullptr);
  EXPECT_EQ(reader.Open(nullptr), E_FAIL);

  WriteFile("reuse.wav", MakeWav(1, 22050, 16, "abcd"));
  ASSERT_EQ(reader.Open("reuse.wav"), S_OK);
  EXPECT_EQ(reader.GetSize(), 4u);
  // A failed open after a good one leaves nothing behind.
  EXPECT_EQ(reader.Open("no_such_sound.wav"), E_FAIL);
  EXPECT_EQ(reader.GetFormat(), nullptr);
  UINT got = 99;
  EXPECT_EQ(reader.Read(4, nullptr, &got), E_FAIL);
  EXPECT_EQ(got, 0u);
}

// A data chunk that claims more bytes than the file holds opens; reading what is there works, and
// reading past the end of the file fails rather than hand out bytes from outside it.
TEST(WaveReader, TruncatedDataNeverReadsPastTheFile) {
  const std::string data = Data(100);
  WriteFile("truncated.wav", Riff("WAVE", Chunk("fmt ", PcmFormat(1, 22050, 16)) +
                                              ChunkClaiming("data", 1000, data)));
  CWaveReader reader;
  ASSERT_EQ(reader.Open("truncated.wav"), S_OK);
  EXPECT_EQ(reader.GetSize(), 1000u);
  std::vector<BYTE> dest(1000, 0xEE);
  UINT got = 0;
  ASSERT_EQ(reader.Read(100, dest.data(), &got), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dest.data()), 100), data);
  EXPECT_EQ(reader.Read(1, dest.data(), &got), E_FAIL);
  EXPECT_EQ(got, 0u);

  // A data chunk outside the RIFF chunk's own size is not found at all.
  WriteFile("outside.wav",
            Riff("WAVE", Chunk("fmt ", PcmFormat(1, 22050, 16))) + Chunk("data", data));
  EXPECT_EQ(reader.Open("outside.wav"), E_FAIL);
}

TEST(WaveReader, ReadsPastTheEndReturnTheRestThenNothing) {
  WriteFile("short.wav", MakeWav(1, 22050, 16, "0123456789"));
  CWaveReader reader;
  ASSERT_EQ(reader.Open("short.wav"), S_OK);

  BYTE dest[32] = {};
  UINT got = 0;
  ASSERT_EQ(reader.Read(4, dest, &got), S_OK);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(reader.GetSize(), 6u);
  ASSERT_EQ(reader.Read(32, dest, &got), S_OK);
  EXPECT_EQ(got, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 6), "456789");
  ASSERT_EQ(reader.Read(32, dest, &got), S_OK);
  EXPECT_EQ(got, 0u);
  // A null destination skips instead of copying.
  ASSERT_EQ(reader.Reset(), S_OK);
  ASSERT_EQ(reader.Read(3, nullptr, &got), S_OK);
  EXPECT_EQ(got, 3u);
  ASSERT_EQ(reader.Read(2, dest, &got), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 2), "34");
}

TEST(WaveReader, SeekMsSkipsWholeBlocks) {
  // 1000 frames per second of 16-bit stereo: 4000 bytes a second, blocks of 4.
  WriteFile("seek.wav", MakeWav(2, 1000, 16, CountingFrames(0, 1000)));
  CWaveReader reader;
  ASSERT_EQ(reader.Open("seek.wav"), S_OK);
  struct {
    int ms;
    DWORD firstFrame;
  } cases[] = {{0, 0}, {1, 1}, {250, 250}, {999, 999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    ASSERT_EQ(reader.Reset(), S_OK);
    ASSERT_EQ(reader.SeekMs(c.ms), S_OK);
    int16_t frame[2] = {};
    UINT got = 0;
    ASSERT_EQ(reader.Read(4, reinterpret_cast<BYTE*>(frame), &got), S_OK);
    ASSERT_EQ(got, 4u);
    EXPECT_EQ(FrameNumber(frame[0], frame[1]), c.firstFrame);
  }

  // Four 8-bit channels at 750 Hz: 3000 bytes a second in blocks of 4, so 10 ms (30 bytes) is
  // rounded up to 32 bytes.
  WriteFile("seek3.wav",
            Riff("WAVE", Chunk("fmt ", U16(1) + U16(4) + U32(750) + U32(3000) + U16(4) + U16(8)) +
                             Chunk("data", Data(400))));
  ASSERT_EQ(reader.Open("seek3.wav"), S_OK);
  ASSERT_EQ(reader.SeekMs(10), S_OK);
  EXPECT_EQ(reader.GetSize(), 400u - 32u);
}

TEST(WaveReader, OpenWaveFileAndHeaderFunctions) {
  WriteFile("byname.wav", Riff("WAVE", Chunk("fmt ", PcmFormat(1, 22050, 4, 2) + U16(2) + "xy") +
                                           Chunk("data", "abcdef")));
  HMMIO hmmio = nullptr;
  WAVEFORMATEX* wfx = nullptr;
  MMCKINFO riff;
  std::memset(&riff, 0, sizeof(riff));
  ASSERT_EQ(OpenWaveFile("byname.wav", &hmmio, &wfx, &riff), S_OK);
  ASSERT_NE(wfx, nullptr);
  EXPECT_EQ(wfx->cbSize, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wfx) + 18, 2), "xy");

  MMCKINFO data;
  std::memset(&data, 0, sizeof(data));
  ASSERT_EQ(SeekWaveData(hmmio, &data, &riff), S_OK);
  EXPECT_EQ(data.cksize, 6u);
  BYTE dest[8] = {};
  UINT got = 0;
  ASSERT_EQ(ReadWaveData(hmmio, 8, dest, &data, &got), S_OK);
  EXPECT_EQ(got, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 6), "abcdef");
  FreeWaveFormat(wfx);
  mmioClose(hmmio, 0);

  EXPECT_EQ(OpenWaveFile("no_such_sound.wav", &hmmio, &wfx, &riff), E_FAIL);
  EXPECT_EQ(wfx, nullptr);
}
