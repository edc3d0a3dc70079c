// RIFF reading over memory and files: chunk descent and ascent with pad bytes, the buffer walk of
// mmioGetInfo/mmioAdvance/mmioSetInfo, and damaged images that must fail inside their bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mmsystem.h"
#include "win32.h"

namespace {

// Copies the four bytes of v as the host stores a uint32_t, which gives the little-endian size
// field RIFF uses on a little-endian host.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(&s[0], &v, 4);
  return s;
}

// A chunk with its pad byte when the size is odd (pad false leaves it out, as damaged files do).
std::string Chunk(const char* id, const std::string& data, bool pad = true) {
  // The size field counts only the data, never the pad byte; for example, Chunk("junk", "xyz") is
  // 4 + 4 + 3 + 1 = 12 bytes with a size field of 3.
  std::string s = std::string(id, 4) + Le32(static_cast<uint32_t>(data.size())) + data;
  if (pad && (data.size() & 1)) s += '\0';
  return s;
}
// The RIFF size covers the four-byte form type plus the body, so a 20-byte body gives a size of 24
// and a 32-byte image (a 37-byte body would gain a pad byte).
std::string Riff(const char* type, const std::string& body) { return Chunk("RIFF", std::string(type, 4) + body); }

// Builds a 16-byte PCM format block: tag 1, one channel, 22050 Hz, block align 2 (one channel of
// 16 bits) and 44100 bytes per second (rate times align).
std::string PcmFormat() {
  std::string f(16, '\0');
  const uint16_t tag = 1, channels = 1, align = 2, bits = 16;
  const uint32_t rate = 22050, avg = 44100;
  std::memcpy(&f[0], &tag, 2);
  std::memcpy(&f[2], &channels, 2);
  std::memcpy(&f[4], &rate, 4);
  std::memcpy(&f[8], &avg, 4);
  std::memcpy(&f[12], &align, 2);
  std::memcpy(&f[14], &bits, 2);
  return f;
}

// Opens an image in memory; the string must outlive the handle.
HMMIO OpenMemory(std::string& image) {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  // An empty image passes a null buffer with size 0, because a nonzero size without memory is
  // refused (see "size without memory").
  info.pchBuffer = image.empty() ? nullptr : &image[0];
  info.cchBuffer = static_cast<LONG>(image.size());
  // Later tests expect pchBuffer to be the image itself, so MMIO_ALLOCBUF here does not copy the
  // memory image.
  return mmioOpenA(nullptr, &info, MMIO_READ | MMIO_ALLOCBUF);
}

// What a WAV reader does: the RIFF chunk, "fmt " inside it, and then "data" from just after the
// form type. Returns the data chunk (ckid 0 when any step failed) and the step that failed.
struct Walk {
  MMCKINFO riff{};
  MMCKINFO data{};
  std::string failedAt;
};
// Finds fmt, reads its first 16 bytes and ascends past it, then rewinds to the first subchunk and
// searches again for data, so data is found whether it comes before or after fmt. On success the
// file position is at the first byte of data.
Walk WalkWave(HMMIO h) {
  Walk w;
  w.riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(h, &w.riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
    w.failedAt = "riff";
    return w;
  }
  MMCKINFO fmt{};
  fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(h, &fmt, &w.riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
    w.failedAt = "fmt";
    return w;
  }
  char pcm[16];
  // The size check comes first, so an 8-byte fmt fails here as "fmt read" rather than reading into
  // the next chunk.
  if (fmt.cksize < 16 || mmioRead(h, pcm, 16) != 16) {
    w.failedAt = "fmt read";
    return w;
  }
  // Ascent moves past the whole chunk and its pad byte, so a size field reaching past the image
  // (4000 in the damaged cases) fails here.
  if (mmioAscend(h, &fmt, 0) != MMSYSERR_NOERROR) {
    w.failedAt = "fmt ascend";
    return w;
  }
  // The RIFF chunk's dwDataOffset is 8, the offset of the form type, so 8 + 4 = 12 is the header
  // of the first subchunk.
  if (mmioSeek(h, static_cast<LONG>(w.riff.dwDataOffset + 4), SEEK_SET) < 0) {
    w.failedAt = "seek";
    return w;
  }
  w.data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(h, &w.data, &w.riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
    w.failedAt = "data";
    // Clearing ckid lets callers see a failed data search even if they ignore failedAt.
    w.data.ckid = 0;
  }
  return w;
}

TEST(MmioTest, WaveChunksAreFoundPastOddSizedChunks) {
  struct Case {
    const char* what;
    std::string body;
    // For "plain": 12 (RIFF header and form type) + 24 (fmt header and 16 bytes) + 8 (data header)
    // = 44; "odd fmt" has 17 bytes plus a pad, so 26 instead of 24.
    DWORD dataOffset;  // of the data chunk's bytes
  } cases[] = {
      {"plain", Chunk("fmt ", PcmFormat()) + Chunk("data", "abcd"), 12 + 24 + 8},
      {"odd chunk before fmt", Chunk("junk", "xyz") + Chunk("fmt ", PcmFormat()) + Chunk("data", "abcd"),
       12 + 12 + 24 + 8},
      {"odd fmt", Chunk("fmt ", PcmFormat() + "e") + Chunk("data", "abcd"), 12 + 26 + 8},
      {"list between", Chunk("fmt ", PcmFormat()) + Chunk("LIST", "INFOab") + Chunk("data", "abcd"),
       12 + 24 + 14 + 8},
      {"data before fmt", Chunk("data", "abcd") + Chunk("fmt ", PcmFormat()), 12 + 8},
  };
  for (Case& c : cases) {
    std::string image = Riff("WAVE", c.body);
    HMMIO h = OpenMemory(image);
    ASSERT_NE(h, nullptr) << c.what;
    const Walk w = WalkWave(h);
    EXPECT_EQ(w.failedAt, "") << c.what;
    EXPECT_EQ(w.riff.ckid, FOURCC_RIFF);
    // The RIFF size is everything after its own eight-byte header.
    EXPECT_EQ(w.riff.cksize, image.size() - 8) << c.what;
    EXPECT_EQ(w.riff.dwDataOffset, 8u) << "the RIFF chunk's data starts with its form type";
    EXPECT_EQ(w.data.cksize, 4u) << c.what;
    EXPECT_EQ(w.data.dwDataOffset, c.dataOffset) << c.what;
    char bytes[4] = {};
    // WalkWave leaves the position at the data bytes, so a plain read returns them.
    EXPECT_EQ(mmioRead(h, bytes, 4), 4) << c.what;
    EXPECT_EQ(std::string(bytes, 4), "abcd") << c.what;
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  }
}

// The short cuts stop inside headers: 6 bytes is under the 8-byte RIFF header, 10 is under header
// plus form type, and 16 holds only 4 bytes of the fmt header. A junk size of 0xFFFFFFF0 and a
// data chunk placed after the RIFF size must make the search stop at the RIFF bounds rather than
// wrap or run past them. A data chunk cut short still descends, and the odd last fmt chunk without
// a pad still succeeds, although its pad would lie outside the RIFF size.
TEST(MmioTest, DamagedImagesFailInsideTheirBounds) {
  const std::string good = Riff("WAVE", Chunk("fmt ", PcmFormat()) + Chunk("data", std::string(100, 'd')));
  struct Case {
    const char* what;
    std::string image;
    const char* failedAt;  // "" when the walk succeeds
  } cases[] = {
      {"empty", "", "riff"},
      {"cut in the RIFF header", good.substr(0, 6), "riff"},
      {"cut in the form type", good.substr(0, 10), "riff"},
      {"not WAVE", Riff("AVI ", Chunk("fmt ", PcmFormat())), "riff"},
      {"no fmt", Riff("WAVE", Chunk("data", "abcd")), "fmt"},
      {"fmt cut in its header", good.substr(0, 16), "fmt"},
      {"fmt too short", Riff("WAVE", Chunk("fmt ", "abcdefgh") + Chunk("data", "ab")), "fmt read"},
      {"fmt size past the end", Riff("WAVE", std::string("fmt ") + Le32(4000) + PcmFormat()), "fmt ascend"},
      {"no data", Riff("WAVE", Chunk("fmt ", PcmFormat())), "data"},
      {"chunk size past the end before data",
       Riff("WAVE", Chunk("fmt ", PcmFormat()) + "junk" + Le32(0xFFFFFFF0u) + Chunk("data", "ab")), "data"},
      {"data outside the RIFF size", Chunk("RIFF", "WAVE" + Chunk("fmt ", PcmFormat())) + Chunk("data", "ab"),
       "data"},
      {"data cut short", good.substr(0, good.size() - 60), ""},
      {"odd last chunk without pad", Riff("WAVE", Chunk("data", "abcd") + Chunk("fmt ", PcmFormat() + "e", false)),
       ""},
  };
  for (Case& c : cases) {
    // The loop takes each Case by non-const reference because OpenMemory needs a mutable string.
    HMMIO h = OpenMemory(c.image);
    ASSERT_NE(h, nullptr) << c.what;
    const Walk w = WalkWave(h);
    EXPECT_EQ(w.failedAt, c.failedAt) << c.what;
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  }
}

// A data chunk that claims more than the image holds: reads and the buffer walk stop at the
// image's end.
TEST(MmioTest, ReadingStopsAtTheEndOfTheImage) {
  // Keeps 84 bytes: the 44 bytes of headers and 40 of the 100 data bytes the chunk claims.
  std::string image =
      Riff("WAVE", Chunk("fmt ", PcmFormat()) + Chunk("data", std::string(100, 'd'))).substr(0, 12 + 24 + 8 + 40);
  HMMIO h = OpenMemory(image);
  ASSERT_NE(h, nullptr);
  const Walk w = WalkWave(h);
  ASSERT_EQ(w.failedAt, "");
  EXPECT_EQ(w.data.cksize, 100u);
  std::vector<char> bytes(100, 0);
  // Reads are clamped to the bytes left, so this returns 40, the next read returns 0 at the end,
  // and a negative count returns -1.
  EXPECT_EQ(mmioRead(h, bytes.data(), 100), 40);
  EXPECT_EQ(mmioRead(h, bytes.data(), 100), 0);
  EXPECT_EQ(mmioRead(h, bytes.data(), -1), -1);

  // The walk of the game's data reader: byte by byte up to pchEndRead, then an advance that
  // brings nothing more.
  ASSERT_EQ(mmioSeek(h, static_cast<LONG>(w.data.dwDataOffset), SEEK_SET), static_cast<LONG>(w.data.dwDataOffset));
  MMIOINFO info{};
  // For a memory image, the buffer is the image, pchNext is the current position and pchEndRead is
  // the end of the image.
  ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(info.pchBuffer, &image[0]);
  EXPECT_EQ(info.pchNext, &image[0] + w.data.dwDataOffset);
  EXPECT_EQ(info.pchEndRead, &image[0] + image.size());
  int walked = 0;
  // This is the usual buffer walk: when pchNext reaches pchEndRead, call mmioAdvance, and if
  // nothing new arrives the image is exhausted. Here it stops after 40 of the 100 claimed bytes.
  for (DWORD i = 0; i < w.data.cksize; ++i) {
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_NOERROR);
      if (info.pchNext == info.pchEndRead) break;
    }
    EXPECT_EQ(*info.pchNext++, 'd');
    ++walked;
  }
  EXPECT_EQ(walked, 40);
  // SetInfo turns pchNext back into the file position, which is the image end (84).
  ASSERT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(image.size()));

  // Pointers outside the buffer are refused.
  info.pchNext = info.pchEndRead + 1;
  // pchNext one past pchEndRead is outside the readable range.
  EXPECT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_INVALPARAM);
  info.pchNext = info.pchBuffer - 1;
  EXPECT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_INVALPARAM);
  info.pchNext = info.pchBuffer + 10;
  // The buffer starts at image offset 0, so pchBuffer + 10 sets position 10.
  EXPECT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 10);
  // The handle was opened for reading only, so an advance for writing is refused.
  EXPECT_EQ(mmioAdvance(h, &info, MMIO_WRITE), MMIOERR_CANNOTWRITE);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

// Seeking exactly to the end (100) is allowed; 101, a negative absolute offset, a move before
// offset 0 from 100 and origin 7 all return -1. The last accepted seek leaves the position at 100.
TEST(MmioTest, SeekStaysInsideTheImage) {
  std::string image(100, 'x');
  HMMIO h = OpenMemory(image);
  ASSERT_NE(h, nullptr);
  struct Case {
    LONG offset;
    int origin;
    LONG expected;
  } cases[] = {{10, SEEK_SET, 10}, {5, SEEK_CUR, 15},  {-5, SEEK_END, 95}, {0, SEEK_END, 100},
               {1, SEEK_END, -1},  {-1, SEEK_SET, -1}, {-101, SEEK_CUR, -1}, {0, 7, -1}};
  for (const Case& c : cases) EXPECT_EQ(mmioSeek(h, c.offset, c.origin), c.expected) << c.offset << " " << c.origin;
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 100) << "a refused seek leaves the position";
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

// With no find flags, each descent takes whichever chunk is next. The first subchunk is 8 + 5 + 1
// pad, so ascent lands at 12 + 14 = 26.
TEST(MmioTest, DescendWithoutFlagsTakesTheNextChunk) {
  std::string image = Riff("WAVE", Chunk("abcd", "12345") + Chunk("efgh", "67"));
  HMMIO h = OpenMemory(image);
  MMCKINFO riff{}, a{}, b{}, none{};
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
  ASSERT_EQ(mmioDescend(h, &a, &riff, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(a.ckid, mmioFOURCC('a', 'b', 'c', 'd'));
  EXPECT_EQ(a.cksize, 5u);
  ASSERT_EQ(mmioAscend(h, &a, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12 + 8 + 6) << "ascent skips the pad byte";
  ASSERT_EQ(mmioDescend(h, &b, &riff, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(b.ckid, mmioFOURCC('e', 'f', 'g', 'h'));
  ASSERT_EQ(mmioAscend(h, &b, 0), MMSYSERR_NOERROR);
  // After the second chunk, the parent RIFF has no more bytes, so no chunk is found.
  EXPECT_EQ(mmioDescend(h, &none, &riff, 0), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(mmioDescend(h, &none, &riff, MMIO_FINDCHUNK | MMIO_FINDRIFF), MMSYSERR_INVALFLAG);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

// After close, mmioRead and mmioSeek report -1 and the other calls report MMSYSERR_INVALHANDLE.
// Open failures return null and put the reason in wErrorRet.
TEST(MmioTest, HandlesAndOpenModesAreChecked) {
  std::string image = Riff("WAVE", "");
  HMMIO h = OpenMemory(image);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  char byte;
  MMCKINFO ck{};
  MMIOINFO info{};
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_INVALHANDLE) << "closed handles are refused, not followed";
  EXPECT_EQ(mmioRead(h, &byte, 1), -1);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_SET), -1);
  EXPECT_EQ(mmioDescend(h, &ck, nullptr, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mmioClose(nullptr, 0), MMSYSERR_INVALHANDLE);

  struct Case {
    const char* what;
    FOURCC proc;
    LONG size;
    bool buffer;
    DWORD flags;
    UINT error;
  } cases[] = {
      {"write", FOURCC_MEM, 4, true, MMIO_WRITE, MMSYSERR_NOTSUPPORTED},
      {"create", FOURCC_MEM, 4, true, MMIO_CREATE | MMIO_READWRITE, MMSYSERR_NOTSUPPORTED},
      {"negative size", FOURCC_MEM, -1, true, MMIO_READ, MMSYSERR_INVALPARAM},
      {"size without memory", FOURCC_MEM, 4, false, MMIO_READ, MMSYSERR_INVALPARAM},
      {"unknown procedure", mmioFOURCC('Z', 'I', 'P', ' '), 4, true, MMIO_READ, MMSYSERR_NOTSUPPORTED},
  };
  for (const Case& c : cases) {
    MMIOINFO open{};
    open.fccIOProc = c.proc;
    open.cchBuffer = c.size;
    // Case "size without memory" pairs a size of 4 with a null buffer.
    open.pchBuffer = c.buffer ? &image[0] : nullptr;
    EXPECT_EQ(mmioOpenA(nullptr, &open, c.flags), nullptr) << c.what;
    EXPECT_EQ(open.wErrorRet, c.error) << c.what;
  }
}

// The file is written as Sound/Pi.wav but opened with backslashes and different letter case, so
// the open must map Windows separators and match names regardless of case. Named files report
// FOURCC_DOS as their I/O procedure.
TEST(MmioTest, NamedFilesAreReadThroughWindowsPaths) {
  std::string image = Riff("WAVE", Chunk("fmt ", PcmFormat()) + Chunk("data", "wxyz"));
  CreateDirectoryA("Sound", nullptr);
  FILE* f = std::fopen("Sound/Pi.wav", "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);

  char name[] = ".\\sound\\PI.WAV";
  HMMIO h = mmioOpenA(name, nullptr, MMIO_READ | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  const Walk w = WalkWave(h);
  EXPECT_EQ(w.failedAt, "");
  char bytes[4];
  EXPECT_EQ(mmioRead(h, bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), "wxyz");
  MMIOINFO info{};
  ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(info.fccIOProc, FOURCC_DOS);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

  char missing[] = ".\\sound\\none.wav";
  MMIOINFO open{};
  EXPECT_EQ(mmioOpenA(missing, &open, MMIO_READ), nullptr);
  EXPECT_EQ(open.wErrorRet, static_cast<UINT>(MMIOERR_FILENOTFOUND));
  std::remove("Sound/Pi.wav");
  RemoveDirectoryA("Sound");
}

// Text shorter than four characters is padded with spaces, longer text keeps only its first four
// characters, and MMIO_TOUPPER uppercases them.
TEST(MmioTest, FourccFromText) {
  EXPECT_EQ(mmioStringToFOURCCA("WAVE", 0), mmioFOURCC('W', 'A', 'V', 'E'));
  EXPECT_EQ(mmioStringToFOURCCA("fmt", 0), mmioFOURCC('f', 'm', 't', ' '));
  EXPECT_EQ(mmioStringToFOURCCA("riffle", MMIO_TOUPPER), FOURCC_RIFF);
  EXPECT_EQ(FOURCC_MEM, 0x204D454Du);
}

}  // namespace
