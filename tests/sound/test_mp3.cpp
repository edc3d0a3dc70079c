// The MP3 decoder: the frame header and tag table of ParseAndOpen, and a real conversion of frames
// built here (MPEG-1 layer 3, 128 kbit/s, 44.1 kHz, digital silence) through ACM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/Mp3Stream.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

// One frame: the header FF FB 90 xx (MPEG-1, layer 3, no CRC, 128 kbit/s, 44.1 kHz, no padding)
// and 413 zero bytes, which are all-zero side information (no main data) and so decode to silence.
// 144000 * 128 / 44100 = 417 bytes.
std::string SilentFrame(BYTE mode = 0x00) {
  std::string frame(417, '\0');
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xFB);
  frame[2] = static_cast<char>(0x90);
  frame[3] = static_cast<char>(mode);
  return frame;
}

std::string Frames(int count, BYTE mode = 0x00) {
  std::string s;
  for (int i = 0; i < count; ++i) s += SilentFrame(mode);
  return s;
}

// An ID3v2 tag of the given body size (synchsafe), version 3 or 4, with or without a footer.
std::string Id3v2(DWORD bodyBytes, BYTE version, bool footer) {
  std::string tag = "ID3";
  tag += static_cast<char>(version);
  tag += '\0';
  tag += static_cast<char>(footer ? 0x10 : 0x00);
  tag += static_cast<char>((bodyBytes >> 21) & 0x7F);
  tag += static_cast<char>((bodyBytes >> 14) & 0x7F);
  tag += static_cast<char>((bodyBytes >> 7) & 0x7F);
  tag += static_cast<char>(bodyBytes & 0x7F);
  tag += std::string(bodyBytes, 'x');
  if (footer && version >= 4) tag += "3DI" + tag.substr(3, 7);
  return tag;
}

std::string Id3v1() { return "TAG" + std::string(125, 't'); }

std::string WithHeader(BYTE b1, BYTE b2, BYTE b3) {
  std::string s = Frames(3);
  s[1] = static_cast<char>(b1);
  s[2] = static_cast<char>(b2);
  s[3] = static_cast<char>(b3);
  return s;
}

int Parse(CMp3Stream& mp3, const std::string& bytes) {
  return mp3.ParseAndOpen(reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

}  // namespace

TEST(Mp3Stream, FrameHeaderTable) {
  struct Case {
    BYTE b1, b2, b3;
    bool valid;
    int layer, mpeg1, kbps, rate, channels;
  } cases[] = {
      {0xFB, 0x90, 0x00, true, 3, 1, 128, 44100, 2},  // MPEG-1 layer 3 128 kbit/s 44.1 kHz stereo
      {0xFB, 0x94, 0xC0, true, 3, 1, 128, 48000, 1},  // 48 kHz mono
      {0xFB, 0xE8, 0x40, true, 3, 1, 320, 32000, 2},  // joint stereo is two channels
      {0xFD, 0x10, 0x00, true, 2, 1, 32, 44100, 2},   // layer 2
      {0xFF, 0xE0, 0x00, true, 1, 1, 448, 44100, 2},  // layer 1
      {0xF3, 0x80, 0x00, true, 3, 0, 64, 22050, 2},   // MPEG-2 layer 3
      {0xF3, 0x14, 0xC0, true, 3, 0, 8, 24000, 1},    // MPEG-2 24 kHz mono
      {0xE3, 0x18, 0x00, true, 3, 0, 8, 16000, 2},    // MPEG 2.5 takes the MPEG-2 tables
      {0xF7, 0x90, 0x00, true, 1, 0, 144, 22050, 2},  // MPEG-2 layer 1
      {0xF9, 0x90, 0x00, false, 0, 0, 0, 0, 0},       // reserved layer
      {0xFB, 0x0C, 0x00, false, 0, 0, 0, 0, 0},       // bit rate 0 (free format) and rate index 3
      {0xFB, 0x00, 0x00, false, 0, 0, 0, 0, 0},       // free format
      {0xFB, 0xF0, 0x00, false, 0, 0, 0, 0, 0},       // bit rate index 15
      {0xFB, 0x9C, 0x00, false, 0, 0, 0, 0, 0},       // sampling-rate index 3
      {0xF3, 0x8C, 0x00, false, 0, 0, 0, 0, 0},       // MPEG-2 sampling-rate index 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int(c.b1) << " " << int(c.b2) << " " << int(c.b3));
    Mp3FrameInfo info = {};
    ASSERT_EQ(CMp3Stream::ReadFrameHeader(c.b1, c.b2, c.b3, &info), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(info.nLayer, c.layer);
    EXPECT_EQ(info.bMpeg1, c.mpeg1);
    EXPECT_EQ(info.nBitRateKbps, c.kbps);
    EXPECT_EQ(info.nSamplesPerSec, c.rate);
    EXPECT_EQ(info.nChannels, c.channels);
  }
}

TEST(Mp3Stream, SourceFormatOfA128kbitFrame) {
  CMp3Stream mp3;
  const std::string stream = Frames(3);
  ASSERT_EQ(Parse(mp3, stream), 0);
  const MPEGLAYER3WAVEFORMAT& f = mp3.GetSourceFormat();
  EXPECT_EQ(f.wfx.wFormatTag, 85);
  EXPECT_EQ(f.wfx.nChannels, 2);
  EXPECT_EQ(f.wfx.nSamplesPerSec, 44100u);
  EXPECT_EQ(f.wfx.nAvgBytesPerSec, 16000u);
  EXPECT_EQ(f.wfx.nBlockAlign, 1);
  EXPECT_EQ(f.wfx.wBitsPerSample, 0);
  EXPECT_EQ(f.wfx.cbSize, 12);
  EXPECT_EQ(f.wID, 1);
  EXPECT_EQ(f.fdwFlags, 2u);
  EXPECT_EQ(f.nBlockSize, 417);
  EXPECT_EQ(f.nFramesPerBlock, 1);
  EXPECT_EQ(f.nCodecDelay, 1393);
  EXPECT_TRUE(mp3.IsOpen());
  ASSERT_NE(mp3.GetDstFormat(), nullptr);
  EXPECT_EQ(mp3.GetDstFormat()->wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(mp3.GetDstFormat()->nSamplesPerSec, 44100u);
  EXPECT_EQ(mp3.GetDstFormat()->nChannels, 2);
  EXPECT_EQ(mp3.GetDstFormat()->wBitsPerSample, 16);
  EXPECT_GT(mp3.GetDstBytes(), 0u);
}

TEST(Mp3Stream, TagsAndShortOrDamagedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"plain frames", Frames(3), 0},
      {"ID3v2.3", Id3v2(200, 3, false) + Frames(3), 0},
      {"ID3v2.4 with footer", Id3v2(200, 4, true) + Frames(3), 0},
      // The footer flag counts only from version 4: a v3 tag has none, so its 20 bytes are no tag.
      {"ID3v2.3 with the footer flag", Id3v2(200, 3, true) + Frames(3), 0},
      {"ID3v2 and ID3v1", Id3v2(50, 3, false) + Frames(3) + Id3v1(), 0},
      {"ID3v1 only", Frames(3) + Id3v1(), 0},
      {"128 bytes", Frames(1).substr(0, 128), 1},
      {"empty", "", 1},
      {"no sync", std::string(1, '\x00') + Frames(3), 1},
      {"no sync after the ID3v2 tag", Id3v2(20, 3, false) + "x" + Frames(3), 1},
      {"ID3v2 tag leaves 128 bytes", Id3v2(20, 3, false) + Frames(1).substr(0, 128), 1},
      {"ID3v2 tag longer than the file", Id3v2(5000, 3, false).substr(0, 10) + Frames(1), 1},
      // 129 bytes after the tag whose last 128 are an ID3v1 tag: one byte is left, no header.
      {"ID3v1 cut leaves one byte", Id3v2(20, 3, false) + "\xFF" + Id3v1(), 1},
      {"ID3v1 cut leaves the header only", Frames(1).substr(0, 4) + Id3v1(), 1},
      {"reserved sampling-rate index", WithHeader(0xFB, 0x9C, 0x00), 1},
      {"free format", WithHeader(0xFB, 0x00, 0x00), 1},
      {"bit-rate index 15", WithHeader(0xFB, 0xF0, 0x00), 1},
      {"reserved layer", WithHeader(0xF9, 0x90, 0x00), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMp3Stream mp3;
    const int result = Parse(mp3, c.bytes);
    if (c.result == 0) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(mp3.IsOpen());
    } else {
      EXPECT_EQ(result, c.result);
      EXPECT_FALSE(mp3.IsOpen());
      EXPECT_EQ(mp3.GetDstFormat(), nullptr);
      EXPECT_EQ(mp3.GetDstBytes(), 0u);
    }
  }
}

TEST(Mp3Stream, ConvertsSilentFramesToSilentPcm) {
  CMp3Stream mp3;
  EXPECT_EQ(mp3.Convert(nullptr), 1);  // not open
  const std::string stream = Frames(8);
  ASSERT_EQ(Parse(mp3, stream), 0);
  const DWORD bytes = mp3.GetDstBytes();
  ASSERT_GE(bytes, 1152u * 4u);
  std::vector<BYTE> pcm(bytes, 0x5A);
  ASSERT_EQ(mp3.Convert(pcm.data()), 0);
  const DWORD used = mp3.GetConvertedBytes();
  // Every frame the decoder has seen is 1152 stereo samples of silence.
  ASSERT_GE(used, 1152u * 4u);
  EXPECT_LE(used, bytes);
  for (DWORD i = 0; i < used; ++i) ASSERT_EQ(pcm[i], 0) << "byte " << i;

  // The same object converts again, and closes.
  ASSERT_EQ(mp3.Convert(pcm.data()), 0);
  mp3.Close();
  EXPECT_FALSE(mp3.IsOpen());
  EXPECT_EQ(mp3.Convert(pcm.data()), 1);
}

// The decoder is handed the first frame with its header: starting four bytes later, at the first
// frame's side information, would lose that frame. Every frame is 1152 stereo samples.
TEST(Mp3Stream, EveryFrameIsDecodedFromTheFirst) {
  for (int frames = 2; frames <= 5; ++frames) {
    SCOPED_TRACE(frames);
    const std::string stream = Frames(frames);  // the conversion reads from it
    CMp3Stream mp3;
    ASSERT_EQ(Parse(mp3, stream), 0);
    std::vector<BYTE> pcm(mp3.GetDstBytes());
    ASSERT_EQ(mp3.Convert(pcm.data()), 0);
    EXPECT_EQ(mp3.GetConvertedBytes(), static_cast<DWORD>(frames) * 1152u * 4u);
  }
}

TEST(Mp3Stream, LoadFileReadsAndOpensAFile) {
  WriteFile("silence.mp3", Id3v2(30, 4, true) + Frames(4) + Id3v1());
  CMp3Stream mp3;
  ASSERT_EQ(mp3.LoadFile("silence.mp3"), 0);
  EXPECT_TRUE(mp3.IsOpen());
  std::vector<BYTE> pcm(mp3.GetDstBytes());
  EXPECT_EQ(mp3.Convert(pcm.data()), 0);
  // Freeing the image closes the conversion that reads from it.
  mp3.FreeFile();
  EXPECT_FALSE(mp3.IsOpen());

  EXPECT_EQ(mp3.LoadFile("no_such_file.mp3"), 1);
  EXPECT_EQ(mp3.LoadFile(nullptr), 1);
  WriteFile("short.mp3", Frames(1).substr(0, 100));
  EXPECT_EQ(mp3.LoadFile("short.mp3"), 1);
  // The image stays with the object until it is freed or the object goes.
  ASSERT_EQ(mp3.LoadFile("silence.mp3"), 0);
}
