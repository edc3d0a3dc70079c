// CDib: loading 24-bit BMP files at each depth, and the image operations with hand-computed pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive.h"
#include "directdraw.h"
#include "gdi.h"
#include "graphics/diblib.h"
#include "test_bmploader_files.h"

using bmptest::BmpSpec;

namespace {

// The dib depth is a global setting, so TearDown puts it back to 16 for the next test. The
// scratch_ member gives each test its own working folder.
class DibTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDibBitDepth(16); }

  // Reads a pixel as little-endian bytes: GetBitDepth()/8 bytes at row offset pitch*y. At 24 bits,
  // (2, 1) starts pitch + 6 bytes in, and its three bytes are joined low byte first.
  static uint32_t Raw(const CDib& dib, int x, int y) {
    const int bytes = dib.GetBitDepth() / 8;
    const uint8_t* p = dib.GetPixels() + dib.GetPitch() * y + bytes * x;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
  }
  // The inverse of Raw: writes the value's low bytes, lowest first, and drops bytes beyond the
  // depth.
  static void SetRaw(CDib& dib, int x, int y, uint32_t v) {
    const int bytes = dib.GetBitDepth() / 8;
    uint8_t* p = dib.GetPixels() + dib.GetPitch() * y + bytes * x;
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // A 3 x 2 file: top row red, green, blue; bottom row white, black, (8, 16, 24).
  static BmpSpec ThreeByTwo() {
    // The pixel callback counts y from the top. MakeBmp writes the rows bottom-up unless topDown
    // is set, so the loader has to flip them.
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    s.pixel = [](int x, int y) {
      static const uint32_t rows[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x081018}};
      return rows[y][x];
    };
    return s;
  }

  bmptest::ScratchFolder scratch_;
};

// At the default 16 bits, the 6 bytes of a row round up to a pitch of 8. (8, 16, 24) becomes 5-5-5
// by dropping three low bits: 1, 2 and 3. The stored height of -2 marks the picture as top-down.
TEST_F(DibTest, LoadsAt16BitsAsFiveFiveFive) {
  bmptest::WriteFile("p.bmp", bmptest::MakeBmp(ThreeByTwo()));
  CDib dib;
  ASSERT_EQ(1, dib.Load("p.bmp", 0));
  EXPECT_EQ(3, dib.GetWidth());
  EXPECT_EQ(2, dib.GetHeight());
  EXPECT_EQ(8, dib.GetPitch());
  EXPECT_EQ(0x7C00u, Raw(dib, 0, 0));
  EXPECT_EQ(0x03E0u, Raw(dib, 1, 0));
  EXPECT_EQ(0x001Fu, Raw(dib, 2, 0));
  EXPECT_EQ(0x7FFFu, Raw(dib, 0, 1));
  EXPECT_EQ(0x0000u, Raw(dib, 1, 1));
  EXPECT_EQ((1u << 10) | (2u << 5) | 3u, Raw(dib, 2, 1));
  EXPECT_EQ(-2, dib.GetBitmapInfo()->bmiHeader.biHeight);
}

// Both depths give a pitch of 12: 24-bit rows take 9 bytes rounded up to 12, and 32-bit rows take
// exactly 12. A nonzero section argument also creates a GDI bitmap, and 0 does not.
TEST_F(DibTest, LoadsAt24And32BitsByteForByte) {
  bmptest::WriteFile("p.bmp", bmptest::MakeBmp(ThreeByTwo()));
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    SetDibBitDepth(depth);
    for (int section : {0, 1}) {
      CDib dib;
      ASSERT_EQ(1, dib.Load("p.bmp", section));
      EXPECT_EQ(12, dib.GetPitch());
      EXPECT_EQ(0xFF0000u, Raw(dib, 0, 0));
      EXPECT_EQ(0x00FF00u, Raw(dib, 1, 0));
      EXPECT_EQ(0x0000FFu, Raw(dib, 2, 0));
      EXPECT_EQ(0xFFFFFFu, Raw(dib, 0, 1));
      EXPECT_EQ(0x081018u, Raw(dib, 2, 1));
      EXPECT_EQ(section != 0, dib.GetBitmap() != nullptr);
    }
  }
}

// Only 16, 24 and 32 are kept. Setting 8 or 15 right after 32 still reads back 32.
TEST_F(DibTest, DepthSettingKeepsThreeValues) {
  const int cases[][2] = {{16, 16}, {24, 24}, {32, 32}, {8, 32}, {15, 32}};
  for (const auto& c : cases) {
    SetDibBitDepth(c[0]);
    EXPECT_EQ(c[1], GetDibBitDepth());
  }
}

// The archive is written as Pics.dat, and loading ".\\Pics\\td.bmp" finds the file inside it. A
// top-down file must give the same rows as a bottom-up one: red above, white below.
TEST_F(DibTest, TopDownFileAndPackArchive) {
  BmpSpec s = ThreeByTwo();
  s.topDown = true;
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(pelkpack::BuildArchive({{"td.bmp", bmptest::MakeBmp(s)}}, pelkpack::Format::Lumens, true, &archive, &error));
  bmptest::WriteFile("Pics.dat", archive);
  CDib dib;
  ASSERT_EQ(1, dib.Load(".\\Pics\\td.bmp", 0));
  EXPECT_EQ(0x7C00u, Raw(dib, 0, 0));
  EXPECT_EQ(0x7FFFu, Raw(dib, 0, 1));
}

// Each case corrupts the good 3 x 2 file at one header field, and every case except the bfSize one
// must fail with -1 and leave the dib uncreated.
TEST_F(DibTest, RefusesWhatItCannotRead) {
  const std::vector<uint8_t> good = bmptest::MakeBmp(ThreeByTwo());
  BmpSpec eight;
  eight.bits = 8;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"8bit", bmptest::MakeBmp(eight)});
  std::vector<uint8_t> v = good;
  // Byte 30 is the low byte of the compression field (14-byte file header plus 16).
  v[30] = 1;
  cases.push_back({"compressed", v});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  // 40 bytes is shorter than the two headers, which take 54 bytes together.
  cases.push_back({"headers_only", std::vector<uint8_t>(good.begin(), good.begin() + 40)});
  v = good;
  // Byte 14 is the low byte of the info header size, which is normally 40.
  v[14] = 12;
  cases.push_back({"header_size_12", v});
  v = good;
  v[14] = 0xFF;
  v[15] = 0xFF;
  cases.push_back({"header_size_past_end", v});
  v = good;
  // Byte 10 is the low byte of the offset to the pixel data.
  v[10] = 0xFF;
  cases.push_back({"offset_past_end", v});
  v = good;
  v[2] = 0xFF;  // a file size beyond the file is not trusted
  v[3] = 0xFF;
  v[4] = 0x7F;
  cases.push_back({"bfsize_lies_but_data_complete", v});
  v = good;
  // Bytes 22 to 25 hold the height, so these two bytes make it 0x80FF0002, which is negative as a
  // signed value.
  v[24] = 0xFF;  // height -1 ... 0xFF...: an enormous top-down height
  v[25] = 0x80;
  cases.push_back({"huge_topdown", v});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bmptest::WriteFile("c.bmp", c.bytes);
    CDib dib;
    // Only the bfSize case must load, because its pixel data is complete even though the declared
    // size is wrong.
    const int expected = std::string(c.name) == "bfsize_lies_but_data_complete" ? 1 : -1;
    EXPECT_EQ(expected, dib.Load("c.bmp", 0));
    EXPECT_EQ(expected == 1, dib.IsCreated() != 0);
  }
  CDib dib;
  EXPECT_EQ(-1, dib.Load("missing.bmp", 0));
  EXPECT_EQ(-1, dib.Load(nullptr, 0));
}

// At 16 bits, 5 pixels take 10 bytes, rounded up to a pitch of 12. Once created, a dib refuses
// both Create and Load, and its zeroed pixels stay unchanged. After Release, zero or negative
// sizes are still refused, but Load works again.
TEST_F(DibTest, CreateRefusesTwiceAndReleaseEmpties) {
  CDib dib;
  ASSERT_EQ(1, dib.Create(5, 3, 1));
  EXPECT_EQ(12, dib.GetPitch());
  EXPECT_EQ(-1, dib.Create(5, 3, 0));
  bmptest::WriteFile("p.bmp", bmptest::MakeBmp(ThreeByTwo()));
  EXPECT_EQ(-1, dib.Load("p.bmp", 0));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(0u, Raw(dib, x, y));
  dib.Release();
  EXPECT_FALSE(dib.IsCreated());
  EXPECT_EQ(nullptr, dib.GetPixels());
  EXPECT_EQ(nullptr, dib.GetBitmap());
  EXPECT_EQ(nullptr, dib.GetDC());
  EXPECT_EQ(-1, dib.Create(0, 3, 0));
  EXPECT_EQ(-1, dib.Create(4, -3, 0));
  EXPECT_EQ(1, dib.Load("p.bmp", 0));
}

// The destination is 4 x 3. Drawn at (3, 2), only source (0, 0) lands inside it. Drawn at (-1,
// -1), only source (1, 1) lands, at (0, 0). Passing 1 as the last argument skips pixels equal to
// the source key.
TEST_F(DibTest, BltClipsAndSkipsTheKey) {
  CDib src, dst;
  ASSERT_EQ(1, src.Create(2, 2, 0));
  ASSERT_EQ(1, dst.Create(4, 3, 0));
  SetRaw(src, 0, 0, 0x1111);
  SetRaw(src, 1, 0, 0x2222);
  SetRaw(src, 0, 1, 0x3333);
  SetRaw(src, 1, 1, 0x4444);
  dst.Fill(0x0505);
  dst.Blt(3, 2, &src, nullptr, 0);  // only the source's top-left fits
  EXPECT_EQ(0x1111u, Raw(dst, 3, 2));
  EXPECT_EQ(0x0505u, Raw(dst, 2, 2));
  dst.Blt(-1, -1, &src, nullptr, 0);  // only the bottom-right fits
  EXPECT_EQ(0x4444u, Raw(dst, 0, 0));
  EXPECT_EQ(0x0505u, Raw(dst, 1, 0));
  src.SetColorKey(0x2222);
  dst.Fill(0);
  dst.Blt(1, 1, &src, nullptr, 1);
  EXPECT_EQ(0x1111u, Raw(dst, 1, 1));
  EXPECT_EQ(0x0000u, Raw(dst, 2, 1));  // keyed
  EXPECT_EQ(0x3333u, Raw(dst, 1, 2));
  EXPECT_EQ(0x4444u, Raw(dst, 2, 2));
  // A rectangle of the source's right column; one of 800 x 600 or more means the whole picture.
  const RECT column = {1, 0, 2, 2};
  dst.Fill(0);
  dst.Blt(0, 0, &src, &column, 0);
  EXPECT_EQ(0x2222u, Raw(dst, 0, 0));
  EXPECT_EQ(0x4444u, Raw(dst, 0, 1));
  const RECT huge = {5, 5, 900, 700};
  dst.Fill(0);
  // Although its left and top are 5, this rectangle copies the whole 2 x 2 source from (0, 0).
  dst.Blt(0, 0, &src, &huge, 0);
  EXPECT_EQ(0x1111u, Raw(dst, 0, 0));
  EXPECT_EQ(0x4444u, Raw(dst, 1, 1));
  // Nothing happens without pictures.
  CDib empty;
  empty.Blt(0, 0, &src, nullptr, 0);
  dst.Blt(0, 0, &empty, nullptr, 0);
  dst.Blt(0, 0, nullptr, nullptr, 0);
}

// Per channel the result is dst*(256-a)/256 + src*a/256, truncated, so 255 never quite reaches
// full weight. In the second pass the source colour is the key and keying is on, so the
// destination must stay as it was.
TEST_F(DibTest, BlendBltMixesByAlpha) {
  struct Case {
    int depth;
    uint32_t dst, src;
    int alpha;
    uint32_t expected;
  };
  const Case cases[] = {
      {24, 0x646464, 0xC8C8C8, 128, 0x969696},  // 100 and 200 half way: 150
      {24, 0x000000, 0xFFFFFF, 255, 0xFEFEFE},  // a = 255 / 256
      {24, 0x102030, 0xFFFFFF, 0, 0x102030},
      {32, 0x0A141E, 0x000000, 64, 0x070F16},   // 10*192/256 = 7, 20 -> 15, 30 -> 22
      {16, (10u << 10) | (10u << 5) | 10u, (20u << 10) | (30u << 5) | 0u, 128, (15u << 10) | (20u << 5) | 5u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    SetDibBitDepth(c.depth);
    CDib src, dst;
    ASSERT_EQ(1, src.Create(1, 1, 0));
    ASSERT_EQ(1, dst.Create(1, 1, 0));
    SetRaw(src, 0, 0, c.src);
    SetRaw(dst, 0, 0, c.dst);
    dst.BlendBlt(0, 0, &src, nullptr, c.alpha, 0);
    EXPECT_EQ(c.expected, Raw(dst, 0, 0));
    src.SetColorKey(c.src);
    SetRaw(dst, 0, 0, c.dst);
    dst.BlendBlt(0, 0, &src, nullptr, c.alpha, 1);
    EXPECT_EQ(c.dst, Raw(dst, 0, 0));
  }
}

// Each source pixel has its own value (0x10 to 0x40). The horizontal offset is taken modulo the
// source width, so 1 and 7 tile the same way, and rows start at source row 0.
TEST_F(DibTest, TileBltRepeatsFromTheOffset) {
  SetDibBitDepth(24);
  CDib src, dst;
  ASSERT_EQ(1, src.Create(2, 2, 0));
  ASSERT_EQ(1, dst.Create(5, 3, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) SetRaw(src, x, y, static_cast<uint32_t>(0x10 * (y * 2 + x + 1)));
  for (int offset : {1, 7}) {
    SCOPED_TRACE(offset);
    dst.Fill(0);
    dst.TileBlt(&src, offset, 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(Raw(src, (x + 1) % 2, y % 2), Raw(dst, x, y)) << x << "," << y;
  }
}

// Brighten and Darken add to or subtract from every channel, clamped to the channel range: 0xFA +
// 10 clamps to 0xFF and 5 - 8 to 0. At 16 bits the range is 0..31, so Brighten(3) turns 30 into
// 31. Negative gives max - c: 31 - 30 = 1 at 16 bits, and 0xFF - 0x0A = 0xF5 at 24 bits.
TEST_F(DibTest, ChannelOperationsClamp) {
  struct Case {
    int depth;
    uint32_t before;
    void (*op)(CDib&);
    uint32_t after;
  };
  const Case cases[] = {
      {24, 0xFA0A05, [](CDib& d) { d.Brighten(10); }, 0xFF140F},
      {24, 0xFA0A05, [](CDib& d) { d.Darken(8); }, 0xF20200},
      {24, 0x102030, [](CDib& d) { d.BrightenRGB(1, 2, 3); }, 0x112233},
      {24, 0x102030, [](CDib& d) { d.DarkenRGB(0x20, 0, 0x10); }, 0x002020},
      {24, 0x0A141E, [](CDib& d) { d.Negative(); }, 0xF5EBE1},
      {32, 0x0A141E, [](CDib& d) { d.Negative(); }, 0xF5EBE1},
      {16, (30u << 10) | (1u << 5) | 4u, [](CDib& d) { d.Brighten(3); }, (31u << 10) | (4u << 5) | 7u},
      {16, (30u << 10) | (1u << 5) | 4u, [](CDib& d) { d.Darken(2); }, (28u << 10) | (0u << 5) | 2u},
      {16, (30u << 10) | (1u << 5) | 4u, [](CDib& d) { d.Negative(); }, (1u << 10) | (30u << 5) | 27u},
      // Y = 0.299*100 + 0.587*50 + 0.114*200 = 82: R 100 + (82 + 80 - 100), G 82, B 200 + (82 - 64 - 200)
      {24, 0x6432C8, [](CDib& d) { d.Sepia(100, 0); }, (162u << 16) | (82u << 8) | 18u},
      // Half strength: R 100 + 31, G 50 + 16, B 200 - 91
      {24, 0x6432C8, [](CDib& d) { d.Sepia(50, 0); }, (131u << 16) | (66u << 8) | 109u},
      {16, 0x1234, [](CDib& d) { d.Fill(0x4321); }, 0x4321},
      {32, 0x1234, [](CDib& d) { d.Fill(0x00ABCDEF); }, 0x00ABCDEF},
  };
  for (const Case& c : cases) {
    SetDibBitDepth(c.depth);
    CDib dib;
    ASSERT_EQ(1, dib.Create(3, 2, 0));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) SetRaw(dib, x, y, c.before);
    c.op(dib);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(c.after, Raw(dib, x, y)) << std::hex << c.before << " depth " << std::dec << c.depth;
  }
  CDib empty;  // not created: nothing happens
  empty.Brighten(1);
  empty.Negative();
  empty.Sepia(10, 0);
  empty.Fill(1);
}

// SetColorKeyRGB turns the colour into the current depth's raw format, so red is 0x7C00 at 16
// bits. SetColorKeyFromFirstPixel takes pixel (0, 0) raw, and SetColorKey stores its value
// unchanged.
TEST_F(DibTest, ColourKeys) {
  const struct {
    int depth;
    uint32_t red;
  } cases[] = {{16, 0x7C00}, {24, 0xFF0000}, {32, 0xFF0000}};
  for (const auto& c : cases) {
    SetDibBitDepth(c.depth);
    CDib dib;
    ASSERT_EQ(1, dib.Create(2, 1, 0));
    dib.SetColorKeyRGB(255, 0, 0);
    EXPECT_EQ(c.red, dib.GetColorKey());
    SetRaw(dib, 0, 0, 0x1234);
    dib.SetColorKeyFromFirstPixel();
    EXPECT_EQ(0x1234u, dib.GetColorKey());
    dib.SetColorKey(77);
    EXPECT_EQ(77u, dib.GetColorKey());
  }
}

TEST_F(DibTest, FontsAndTextOnTheSection) {
  // The last argument picks the weight: 1 gives 600, 0 gives 500 and -1 gives 400, as the loop
  // below checks.
  HFONT font = CreateDibFont(nullptr, "ＭＳ ゴシック", 14, 1);
  ASSERT_NE(nullptr, font);
  LOGFONTA lf = {};
  ASSERT_GT(GetObjectA(font, sizeof lf, &lf), 0);
  EXPECT_EQ(14, lf.lfHeight);
  EXPECT_EQ(600, lf.lfWeight);
  EXPECT_EQ(DEFAULT_CHARSET, lf.lfCharSet);
  EXPECT_EQ(PROOF_QUALITY, lf.lfQuality);
  EXPECT_EQ(49, lf.lfPitchAndFamily);
  DeleteObject(font);
  for (const auto& w : {std::make_pair(-1, 400), std::make_pair(0, 500)}) {
    HFONT f = CreateDibFont(nullptr, "x", 10, w.first);
    GetObjectA(f, sizeof lf, &lf);
    EXPECT_EQ(w.second, lf.lfWeight);
    DeleteObject(f);
  }

  SetDibBitDepth(24);
  CDib dib;
  // The last argument 1 gives the dib a DC, which the font and text calls need.
  ASSERT_EQ(1, dib.Create(40, 20, 1));
  ASSERT_NE(nullptr, dib.GetDC());
  ASSERT_EQ(1, dib.SetFont("ＭＳ ゴシック", 16, 0));
  ASSERT_EQ(1, dib.SetFont("ＭＳ ゴシック", 16, 1));  // the replaced font is deleted
  dib.SetTextColor(255, 0, 0);
  ASSERT_TRUE(dib.TextOut(2, 2, "WW", 2));
  // Red pixels prove the text was drawn. Any colour other than red or 0 would mean a filled
  // background or blended edges.
  int red = 0, other = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint32_t p = Raw(dib, x, y);
      if (p == 0xFF0000) ++red;
      else if (p != 0) ++other;
    }
  EXPECT_GT(red, 10);
  EXPECT_EQ(0, other);  // transparent background, no anti-aliasing
  // Heap-mode pictures have no DC: text calls do nothing.
  CDib heap;
  ASSERT_EQ(1, heap.Create(4, 4, 0));
  EXPECT_EQ(0, heap.SetFont("x", 10, 0));
  EXPECT_FALSE(heap.TextOut(0, 0, "a", 1));
}

// The source rectangle covers red and green, and the destination is twice as wide and twice as
// tall, so each source pixel becomes a 2 x 2 block. The surface is read as 5-6-5, so red is 0xF800
// and green is 0x07E0.
TEST_F(DibTest, StretchToSurfaceThroughItsDc) {
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DD_OK, DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr));
  ASSERT_EQ(DD_OK, dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
  DDSURFACEDESC2 desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = 4;
  desc.dwHeight = 2;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface7* surface = nullptr;
  ASSERT_EQ(DD_OK, dd->CreateSurface(&desc, &surface, nullptr));
  bmptest::WriteFile("p.bmp", bmptest::MakeBmp(ThreeByTwo()));
  CDib dib;
  ASSERT_EQ(1, dib.Load("p.bmp", 0));
  const RECT src = {0, 0, 2, 1};  // red, green
  const RECT dst = {0, 0, 4, 2};
  EXPECT_EQ(1, dib.StretchToSurface(surface, &dst, &src));
  DDSURFACEDESC2 locked = {};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(DD_OK, surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr));
  const uint16_t* row0 = static_cast<const uint16_t*>(locked.lpSurface);
  const uint16_t* row1 = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.lpSurface) + locked.lPitch);
  EXPECT_EQ(0xF800, row0[0]);
  EXPECT_EQ(0xF800, row0[1]);
  EXPECT_EQ(0x07E0, row0[2]);
  EXPECT_EQ(0x07E0, row1[3]);
  surface->Unlock(nullptr);
  CDib empty;
  // Returns 0, and draws nothing, when the dib is uncreated or the surface is null.
  EXPECT_EQ(0, empty.StretchToSurface(surface, &dst, &src));
  EXPECT_EQ(0, dib.StretchToSurface(nullptr, &dst, &src));
  surface->Release();
  dd->Release();
}

}  // namespace

namespace {

// A surface whose every call fails: a DC that cannot be had must not be used or released.
struct FailingSurface : IDirectDrawSurface7 {
  // Counts ReleaseDC calls, and the test requires that count to stay at zero.
  int releaseDcCalls = 0;
  HRESULT QueryInterface(REFIID, LPVOID*) override { return E_FAIL; }
  // Fixed counts are returned because the object lives on the stack and must not be deleted
  // through Release.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE7) override { return E_FAIL; }
  HRESULT Blt(LPRECT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD, LPDDBLTFX) override { return E_FAIL; }
  HRESULT BltFast(DWORD, DWORD, LPDIRECTDRAWSURFACE7, LPRECT, DWORD) override { return E_FAIL; }
  HRESULT DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE7) override { return E_FAIL; }
  HRESULT GetAttachedSurface(LPDDSCAPS2, LPDIRECTDRAWSURFACE7*) override { return E_FAIL; }
  HRESULT GetCaps(LPDDSCAPS2) override { return E_FAIL; }
  HRESULT GetClipper(LPDIRECTDRAWCLIPPER*) override { return E_FAIL; }
  HRESULT GetColorKey(DWORD, LPDDCOLORKEY) override { return E_FAIL; }
  // GetDC fails with DDERR_SURFACELOST, so StretchToSurface never gets a DC to draw with.
  HRESULT GetDC(HDC*) override { return DDERR_SURFACELOST; }
  HRESULT GetPixelFormat(LPDDPIXELFORMAT) override { return E_FAIL; }
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC2) override { return E_FAIL; }
  HRESULT IsLost() override { return DDERR_SURFACELOST; }
  HRESULT Lock(LPRECT, LPDDSURFACEDESC2, DWORD, HANDLE) override { return E_FAIL; }
  HRESULT ReleaseDC(HDC) override {
    ++releaseDcCalls;
    return E_FAIL;
  }
  HRESULT Restore() override { return E_FAIL; }
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER) override { return E_FAIL; }
  HRESULT SetColorKey(DWORD, LPDDCOLORKEY) override { return E_FAIL; }
  HRESULT Unlock(LPRECT) override { return E_FAIL; }
  HRESULT GetDDInterface(LPVOID*) override { return E_FAIL; }
};

TEST(DibSurface, FailedGetDcIsReported) {
  bmptest::ScratchFolder scratch;
  CDib dib;
  ASSERT_EQ(1, dib.Create(2, 2, 0));
  FailingSurface surface;
  // The capture starts after Create, so its text holds only what StretchToSurface writes.
  bmptest::DebugCapture capture;
  const RECT r = {0, 0, 2, 2};
  EXPECT_EQ(0, dib.StretchToSurface(&surface, &r, &r));
  EXPECT_EQ(0, surface.releaseDcCalls);
  EXPECT_EQ("Fail to GetDC() at CDib::StretchToSurface()\n", capture.text());
}

}  // namespace
