// The Audio Compression Manager's MPEG decoder on hand-made frames. A frame whose side information
// is all zero (no Huffman data, global gain 0) is valid and decodes to digital silence, so a
// stream of such frames checks lengths, formats and the call sequence of the game's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "msacm.h"

namespace {

// One of the streams the parameterised tests run over. The tests take the expected PCM size for n
// frames from it as n × samplesPerFrame × channels × 2 bytes.
struct Stream {
  const char* name;
  BYTE header[4];  // sync, version/layer, bit rate/rate, mode
  // Bytes in one frame, header included. SilentFrames steps by this, and SourceFormat passes it on
  // as the block size.
  DWORD frameBytes;
  WORD tag;
  DWORD rate;
  WORD channels;
  // Samples per channel in one frame. This is 1152 or 576 in the table, so a mono 1152-sample
  // frame decodes to 2304 bytes of 16-bit PCM.
  DWORD samplesPerFrame;
};

// MPEG-1 layer 3 at 128 kbit/s 44.1 kHz (417-byte frames), MPEG-2 layer 3 at 64 kbit/s 22.05 kHz
// (208 bytes), MPEG-1 layer 2 at 128 kbit/s 44.1 kHz.
const Stream kStreams[] = {
    {"mpeg1_l3_mono", {0xFF, 0xFB, 0x90, 0xC0}, 417, WAVE_FORMAT_MPEGLAYER3, 44100, 1, 1152},
    {"mpeg1_l3_stereo", {0xFF, 0xFB, 0x90, 0x00}, 417, WAVE_FORMAT_MPEGLAYER3, 44100, 2, 1152},
    {"mpeg2_l3_mono", {0xFF, 0xF3, 0x80, 0xC0}, 208, WAVE_FORMAT_MPEGLAYER3, 22050, 1, 576},
    {"mpeg1_l2_stereo", {0xFF, 0xFD, 0x80, 0x00}, 417, WAVE_FORMAT_MPEG, 44100, 2, 1152},
};

// Builds `frames` back-to-back frames. Every byte is zero except each frame's four header bytes,
// so the side information after each header is all zero.
std::vector<BYTE> SilentFrames(const Stream& s, int frames) {
  std::vector<BYTE> bytes(static_cast<size_t>(s.frameBytes) * frames, 0);
  // The header goes at the start of each frame, at offsets 0, frameBytes, 2 × frameBytes and so
  // on. Nothing else is written, so the bytes between headers stay zero.
  for (int i = 0; i < frames; ++i) std::memcpy(&bytes[static_cast<size_t>(i) * s.frameBytes], s.header, 4);
  return bytes;
}

// The source format as the game builds it from the first frame header.
MPEGLAYER3WAVEFORMAT SourceFormat(const Stream& s) {
  // The value-initialised struct leaves every field not set below at zero.
  MPEGLAYER3WAVEFORMAT f{};
  f.wfx.wFormatTag = s.tag;
  f.wfx.nChannels = s.channels;
  f.wfx.nSamplesPerSec = s.rate;
  // These fixed values are the same for every stream, whatever its real bit rate.
  f.wfx.nAvgBytesPerSec = 16000;
  f.wfx.nBlockAlign = 1;
  f.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  f.wID = MPEGLAYER3_ID_MPEG;
  f.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
  // The block size is the frame length, and nFramesPerBlock below is one, so each block holds
  // exactly one frame.
  f.nBlockSize = static_cast<WORD>(s.frameBytes);
  f.nFramesPerBlock = 1;
  f.nCodecDelay = 1393;
  return f;
}

// Opens a stream to suggested PCM and converts src whole, as the game's decoder does.
struct Conversion {
  // Starts as an error so that a stream that fails to open comes back with a failing result and
  // empty PCM.
  MMRESULT result = MMSYSERR_ERROR;
  // The destination size acmStreamSize suggested for the whole source. Tests compare the PCM they
  // got against it.
  DWORD bound = 0;
  std::vector<BYTE> pcm;
};
// `skip` drops that many leading bytes, so the decoder is handed src from that offset on. The
// helper uses EXPECT rather than ASSERT so it can still return a Conversion after a failed check.
Conversion ConvertWhole(const Stream& s, const std::vector<BYTE>& src, size_t skip = 0) {
  Conversion c;
  MPEGLAYER3WAVEFORMAT source = SourceFormat(s);
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  EXPECT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, sizeof(pcm), ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  HACMSTREAM has = nullptr;
  EXPECT_EQ(acmStreamOpen(&has, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
            MMSYSERR_NOERROR);
  if (!has) return c;
  // The source length handed over, less the skipped bytes. For ten 417-byte frames with skip 4
  // this is 4166.
  const DWORD srcBytes = static_cast<DWORD>(src.size() - skip);
  EXPECT_EQ(acmStreamSize(has, srcBytes, &c.bound, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  // The destination is 64 bytes longer than the bound and filled with 0xEE. The guard byte at
  // dst[c.bound] then shows whether the converter wrote past the length it was given.
  std::vector<BYTE> dst(c.bound + 64, 0xEE);
  ACMSTREAMHEADER header{};
  header.cbStruct = 84;
  header.pbSrc = const_cast<BYTE*>(src.data() + skip);
  header.cbSrcLength = srcBytes;
  header.pbDst = dst.data();
  header.cbDstLength = c.bound;
  EXPECT_EQ(acmStreamPrepareHeader(has, &header, 0), MMSYSERR_NOERROR);
  c.result = acmStreamConvert(has, &header, 0);
  EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  // Every call must take the whole source, including damaged or headerless data.
  EXPECT_EQ(header.cbSrcLengthUsed, srcBytes);
  EXPECT_LE(header.cbDstLengthUsed, c.bound);
  EXPECT_EQ(dst[c.bound], 0xEE) << "nothing written past the destination";
  // Only the bytes the converter says it wrote become the result; the guard area is left out.
  c.pcm.assign(dst.begin(), dst.begin() + header.cbDstLengthUsed);
  EXPECT_EQ(acmStreamUnprepareHeader(has, &header, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(has, 0), MMSYSERR_NOERROR);
  return c;
}

// Each TEST_P below runs once per entry of kStreams.
class AcmStreamTest : public ::testing::TestWithParam<Stream> {};

TEST_P(AcmStreamTest, SilentFramesDecodeToSilentPcm) {
  const Stream& s = GetParam();
  // For mono MPEG-1 layer 3 this gives 20 × 1152 × 1 × 2 = 46080 bytes of PCM.
  const int frames = 20;
  const Conversion c = ConvertWhole(s, SilentFrames(s, frames));
  ASSERT_EQ(c.result, MMSYSERR_NOERROR);
  // 16-bit PCM per frame: 1152 samples × 2 channels × 2 bytes = 4608 for the stereo stream.
  const size_t frameBytes = s.samplesPerFrame * s.channels * 2;
  EXPECT_EQ(c.pcm.size(), frames * frameBytes);
  // Zero side information with global gain 0 must give exact zeros, not merely quiet samples.
  EXPECT_TRUE(std::all_of(c.pcm.begin(), c.pcm.end(), [](BYTE b) { return b == 0; }));
}

// A lone frame has no next header to confirm it, and still decodes.
TEST_P(AcmStreamTest, ASingleFrameDecodes) {
  const Stream& s = GetParam();
  const Conversion c = ConvertWhole(s, SilentFrames(s, 1));
  ASSERT_EQ(c.result, MMSYSERR_NOERROR);
  // A one-frame stream must still give a full frame's worth of PCM, 2304 bytes for mono MPEG-1.
  EXPECT_EQ(c.pcm.size(), s.samplesPerFrame * s.channels * 2u);
}

// Data handed over from four bytes after the first sync byte the data from four bytes after the first sync byte: the first frame
// has lost its header and is skipped, the rest decode.
TEST_P(AcmStreamTest, DataAfterTheFirstHeaderLosesOneFrame) {
  const Stream& s = GetParam();
  // Starting 4 bytes in cuts off the first header, so of the ten frames the decoder can only find
  // the nine later ones.
  const Conversion c = ConvertWhole(s, SilentFrames(s, 10), 4);
  ASSERT_EQ(c.result, MMSYSERR_NOERROR);
  // For stereo MPEG-1 that is 9 × 1152 × 2 × 2 = 41472 bytes.
  EXPECT_EQ(c.pcm.size(), 9u * s.samplesPerFrame * s.channels * 2);
}

// The last argument names each instance from Stream::name, so a failure reports the stream, for
// example mpeg2_l3_mono.
INSTANTIATE_TEST_SUITE_P(Streams, AcmStreamTest, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<Stream>& info) { return std::string(info.param.name); });

TEST(AcmTest, FormatSuggestionIsSixteenBitPcmOfTheSource) {
  // kStreams[1] is the stereo 44.1 kHz layer 3 stream.
  MPEGLAYER3WAVEFORMAT source = SourceFormat(kStreams[1]);
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  // A stray cbSize, which the suggestion must reset to 0.
  pcm.cbSize = 99;
  // 18 bytes is given as the target size. The "small target" case below shows that 14 is refused.
  ASSERT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, 18, ACM_FORMATSUGGESTF_WFORMATTAG), MMSYSERR_NOERROR);
  EXPECT_EQ(pcm.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(pcm.nChannels, 2);
  EXPECT_EQ(pcm.nSamplesPerSec, 44100u);
  EXPECT_EQ(pcm.wBitsPerSample, 16);
  EXPECT_EQ(pcm.nBlockAlign, 4);
  // 44100 frames × 4 bytes per frame (2 channels × 2 bytes) = 176400.
  EXPECT_EQ(pcm.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(pcm.cbSize, 0);

  // Each case changes the source tag, the source rate and the given tag. Each case sets all three
  // itself, so the cases do not depend on their order.
  struct Case {
    const char* what;
    WORD sourceTag;
    DWORD sourceRate;
    WORD givenTag;
    DWORD size;
    HACMDRIVER driver;
    MMRESULT expected;
  } cases[] = {
      {"PCM source", WAVE_FORMAT_PCM, 44100, WAVE_FORMAT_PCM, 18, nullptr, ACMERR_NOTPOSSIBLE},
      {"odd rate", WAVE_FORMAT_MPEGLAYER3, 44000, WAVE_FORMAT_PCM, 18, nullptr, ACMERR_NOTPOSSIBLE},
      {"MPEG target", WAVE_FORMAT_MPEGLAYER3, 44100, WAVE_FORMAT_MPEGLAYER3, 18, nullptr, ACMERR_NOTPOSSIBLE},
      {"small target", WAVE_FORMAT_MPEGLAYER3, 44100, WAVE_FORMAT_PCM, 14, nullptr, MMSYSERR_INVALPARAM},
      {"driver", WAVE_FORMAT_MPEGLAYER3, 44100, WAVE_FORMAT_PCM, 18, reinterpret_cast<HACMDRIVER>(8),
       MMSYSERR_INVALHANDLE},
  };
  // The loop reuses `source` and `pcm` from the check above. Each case sets every field it varies.
  for (const Case& c : cases) {
    source.wfx.wFormatTag = c.sourceTag;
    source.wfx.nSamplesPerSec = c.sourceRate;
    pcm.wFormatTag = c.givenTag;
    EXPECT_EQ(acmFormatSuggest(c.driver, &source.wfx, &pcm, c.size, ACM_FORMATSUGGESTF_WFORMATTAG), c.expected)
        << c.what;
  }
}

TEST(AcmTest, StreamSizeBoundsWhatAnyStandardBitRateDecodesTo) {
  // The lowest bit rate decodes to the most samples per byte: 32 kbit/s at 48 kHz is 96-byte
  // frames of 1152 samples.
  const Stream low = {"mpeg1_l3_32k", {0xFF, 0xFB, 0x14, 0xC0}, 96, WAVE_FORMAT_MPEGLAYER3, 48000, 1, 1152};
  // 30 frames of 96 bytes, 2880 bytes of source.
  const Conversion c = ConvertWhole(low, SilentFrames(low, 30));
  ASSERT_EQ(c.result, MMSYSERR_NOERROR);
  // 30 frames × 1152 samples × 2 bytes mono = 69120 bytes, about 24 bytes of PCM per source byte.
  EXPECT_EQ(c.pcm.size(), 30u * 1152 * 2);
  // The bound from acmStreamSize must cover even this densest case.
  EXPECT_GE(c.bound, c.pcm.size());
}

TEST(AcmTest, ASmallDestinationGetsTheRestNextTime) {
  const Stream& s = kStreams[0];
  const std::vector<BYTE> src = SilentFrames(s, 5);
  MPEGLAYER3WAVEFORMAT source = SourceFormat(s);
  WAVEFORMATEX pcm{};
  // With flags 0 the suggestion still gives 16-bit mono PCM here, 2 bytes per sample, as the
  // 3000-byte check below relies on.
  ASSERT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, sizeof(pcm), 0), MMSYSERR_NOERROR);
  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, nullptr, &source.wfx, &pcm, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  // 3001 bytes is one more than 1500 whole 16-bit samples. This shows the converter rounds down to
  // whole samples.
  std::vector<BYTE> dst(3001);
  ACMSTREAMHEADER header{};
  header.cbStruct = sizeof(header);
  header.pbSrc = const_cast<BYTE*>(src.data());
  header.cbSrcLength = static_cast<DWORD>(src.size());
  header.pbDst = dst.data();
  header.cbDstLength = 3001;
  // Converting through a header that was never prepared is refused.
  EXPECT_EQ(acmStreamConvert(has, &header, 0), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamPrepareHeader(has, &header, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamConvert(has, &header, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbDstLengthUsed, 3000u) << "whole samples only";
  size_t total = header.cbDstLengthUsed;
  // No new source. The END calls below only hand out decoded PCM that did not fit last time.
  header.cbSrcLength = 0;
  // 5 frames make 11520 bytes; 3000 came out first. The rest comes as 3000, 3000 and 2520, then a
  // call that gives 0 ends the loop. Ten rounds are enough for that.
  for (int i = 0; i < 10 && header.cbDstLengthUsed > 0; ++i) {
    ASSERT_EQ(acmStreamConvert(has, &header, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
    total += header.cbDstLengthUsed;
  }
  EXPECT_EQ(total, 5u * 1152 * 2);

  // Buffers other than the prepared ones are refused.
  BYTE other[16];
  // The prepared header remembers its destination buffer and length. A different pointer, or a
  // length above the prepared 3001, is refused.
  header.pbDst = other;
  EXPECT_EQ(acmStreamConvert(has, &header, 0), MMSYSERR_INVALPARAM);
  header.pbDst = dst.data();
  header.cbDstLength = 4000;
  EXPECT_EQ(acmStreamConvert(has, &header, 0), MMSYSERR_INVALPARAM);
  // The length is put back to the prepared 3001 so that unpreparing succeeds.
  header.cbDstLength = 3001;
  ASSERT_EQ(acmStreamUnprepareHeader(has, &header, 0), MMSYSERR_NOERROR);
  // A header can be unprepared only once, and a stream closed only once. The closed handle is
  // refused by every later call.
  EXPECT_EQ(acmStreamUnprepareHeader(has, &header, 0), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamClose(has, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(has, 0), MMSYSERR_INVALHANDLE);
  DWORD size = 0;
  EXPECT_EQ(acmStreamSize(has, 100, &size, 0), MMSYSERR_INVALHANDLE);
}

TEST(AcmTest, StreamSizeOfNothingIsNothing) {
  MPEGLAYER3WAVEFORMAT source = SourceFormat(kStreams[0]);
  WAVEFORMATEX pcm{};
  ASSERT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, sizeof(pcm), 0), MMSYSERR_NOERROR);
  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, nullptr, &source.wfx, &pcm, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  // The preset 7 shows that a zero-length source writes 0 to the size.
  DWORD size = 7;
  EXPECT_EQ(acmStreamSize(has, 0, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(size, 0u);
  // A source length this large has no size that fits in a DWORD.
  EXPECT_EQ(acmStreamSize(has, 0xFFFFFFFFu, &size, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE);
  // 4608 bytes of destination is two mono MPEG-1 frames of 2304 bytes each, so the suggested
  // source must hold at least two 417-byte frames.
  EXPECT_EQ(acmStreamSize(has, 4608, &size, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
  EXPECT_GE(size, 2u * 417) << "two frames' worth of source at least";
  // A null size pointer is a bad parameter, and flag 7 is not a valid flag.
  EXPECT_EQ(acmStreamSize(has, 1, nullptr, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(acmStreamSize(has, 1, &size, 7), MMSYSERR_INVALFLAG);
  ASSERT_EQ(acmStreamClose(has, 0), MMSYSERR_NOERROR);
}

TEST(AcmTest, DamagedDataDecodesToNothingWithoutHarm) {
  const Stream& s = kStreams[0];
  std::vector<BYTE> junk(5000);
  // A fixed pseudo-random byte pattern, so each run feeds the same junk.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<BYTE>(i * 7919 % 251);
  // These two bytes copy the first two header bytes of kStreams[0].
  junk[100] = 0xFF;
  junk[101] = 0xFB;  // a lone sync word with nothing valid after it
  const Conversion c = ConvertWhole(s, junk);
  // Either result is accepted. The checks that matter are inside ConvertWhole: all source taken
  // and nothing written past the bound.
  EXPECT_TRUE(c.result == MMSYSERR_NOERROR || c.result == MMSYSERR_ERROR);
  EXPECT_LE(c.pcm.size(), c.bound);
}

TEST(AcmTest, OpenChecksTheFormats) {
  MPEGLAYER3WAVEFORMAT source = SourceFormat(kStreams[0]);
  WAVEFORMATEX pcm{};
  ASSERT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, sizeof(pcm), 0), MMSYSERR_NOERROR);
  // The non-null start value shows that a failed open writes nullptr to the handle.
  HACMSTREAM has = reinterpret_cast<HACMSTREAM>(1);
  // A query open, with no handle pointer, only checks that the conversion is possible.
  EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
            MMSYSERR_NOERROR);
  // The same PCM format with 8 bits per sample is refused; the decoder only gives 16 bits.
  WAVEFORMATEX eight = pcm;
  eight.wBitsPerSample = 8;
  eight.nBlockAlign = 1;
  eight.nAvgBytesPerSec = 44100;
  EXPECT_EQ(acmStreamOpen(&has, nullptr, &source.wfx, &eight, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
  EXPECT_EQ(has, nullptr);
  // A different output rate is refused as well; the decoder does not resample.
  WAVEFORMATEX otherRate = pcm;
  otherRate.nSamplesPerSec = 22050;
  otherRate.nAvgBytesPerSec = 44100;
  EXPECT_EQ(acmStreamOpen(&has, nullptr, &source.wfx, &otherRate, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
  // Asynchronous streams are not supported.
  EXPECT_EQ(acmStreamOpen(&has, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_ASYNC),
            ACMERR_NOTPOSSIBLE);
  // A missing source format is a bad parameter, not an impossible conversion.
  EXPECT_EQ(acmStreamOpen(&has, nullptr, nullptr, &pcm, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
}

}  // namespace
