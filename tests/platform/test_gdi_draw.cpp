// GDI drawing: DIB sections, surface DCs, BitBlt conversions and clipping, StretchDIBits and BMP
// files, checked pixel by pixel against hand-computed values.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "win32.h"

using gditest::Dib;
using gditest::SurfaceDc;
using raster::PixelFormat;

namespace {

// A source or destination of a conversion: a surface of some format, or a DIB section.
enum Kind { k565, k1555, k4444, k8888, kDib555, kDib24, kDib32 };

// Holds the pixels that one side of a conversion test reads or writes. The constructor fills
// exactly one of the two pointers, chosen by kind, at 3 x 3 unless told otherwise. The 1555, 4444
// and 8888 surfaces carry alpha bits, while the DIB kinds are 16, 24 and 32 bits wide.
struct Target {
  std::unique_ptr<SurfaceDc> surface;
  std::unique_ptr<Dib> dib;
  explicit Target(Kind kind, int w = 3, int h = 3) {
    switch (kind) {
      case k565:
        surface.reset(new SurfaceDc(w, h, PixelFormat::R5G6B5()));
        break;
      case k1555:
        surface.reset(new SurfaceDc(w, h, PixelFormat::A1R5G5B5()));
        break;
      case k4444:
        surface.reset(new SurfaceDc(w, h, PixelFormat::A4R4G4B4()));
        break;
      case k8888:
        surface.reset(new SurfaceDc(w, h, PixelFormat::A8R8G8B8()));
        break;
      case kDib555:
        dib.reset(new Dib(w, h, 16));
        break;
      case kDib24:
        dib.reset(new Dib(w, h, 24, false));
        break;
      case kDib32:
        dib.reset(new Dib(w, h, 32));
        break;
    }
  }
  // Each accessor tests surface first and falls back to the DIB, so it relies on the constructor
  // having set one of them.
  HDC dc() const { return surface ? surface->dc : dib->dc; }
  uint32_t Get(int x, int y) const { return surface ? surface->Get(x, y) : dib->Get(x, y); }
  void Set(int x, int y, uint32_t v) {
    if (surface)
      surface->Set(x, y, v);
    else
      dib->Set(x, y, v);
  }
};

TEST(GdiBitBltTest, ConvertsBetweenFormatsWithAlphaWrittenAsZero) {
  struct Case {
    Kind from;
    uint32_t in;
    Kind to;
    uint32_t out;
  };
  // Channels widen by repeating their bits (5 bits 10000 -> 0x84) and narrow by truncation.
  const Case cases[] = {
      {k565, 0xF81F, k8888, 0x00FF00FF},     {k565, 0x07E0, kDib555, 0x03E0},
      {k565, 0x8410, k8888, 0x00848284},     {k565, 0x8410, kDib555, 0x4210},
      {k565, 0x8410, k4444, 0x0888},         {k565, 0x8410, k1555, 0x4210},
      {k8888, 0xFF123456, k565, 0x11AA},     {k1555, 0xFFFF, k8888, 0x00FFFFFF},
      {k4444, 0xF8C4, k8888, 0x0088CC44},    {k8888, 0xAB804020, k4444, 0x0842},
      {k8888, 0xAB804020, k8888, 0x00804020}, {k4444, 0xF8C4, k4444, 0x08C4},
      {kDib555, 0x7FFF, k565, 0xFFFF},       {kDib24, 0xF02010, k565, 0xF102},
      {kDib32, 0x00C08040, k565, 0xC408},    {k565, 0x8410, kDib24, 0x848284},
      {kDib32, 0x00C08040, kDib555, 0x6208}, {k565, 0xFFFF, kDib32, 0x00FFFFFF},
  };
  // Each case gets a fresh source and destination, so no case sees pixels left over by the one
  // before.
  for (const Case& c : cases) {
    Target src(c.from), dst(c.to);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        // The whole source is filled, so any pixel of the 2 x 2 block read from (1, 1) gives the
        // same input. The destination is first filled with the marker 0x1, which lets the checks
        // below tell written pixels from untouched ones. As an example, 565 0x8410 has red 10000,
        // green 100000 and blue 10000. These widen to 0x84, 0x82 and 0x84, so the 8888 result is
        // 0x00848284.
        src.Set(x, y, c.in);
        dst.Set(x, y, 0x1);
      }
    // Copy the 2 x 2 block at (1, 1) of the source to (0, 0).
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 1, 1, SRCCOPY));
    // The label shows the Kind enum values as numbers, for example "0->3" for k565 to k8888.
    const std::string what = std::to_string(c.from) + "->" + std::to_string(c.to);
    EXPECT_EQ(dst.Get(0, 0), c.out) << what;
    EXPECT_EQ(dst.Get(1, 1), c.out) << what;
    // (2, 0) and (0, 2) lie just outside the 2 x 2 destination block, so they must still hold the
    // 0x1 marker.
    EXPECT_EQ(dst.Get(2, 0), 0x1u) << what;  // outside the block
    EXPECT_EQ(dst.Get(0, 2), 0x1u) << what;
  }
}

TEST(GdiBitBltTest, PalettizedDibsInto16Bits) {
  // RGBQUAD lists its bytes as blue, green, red, reserved, so {0, 0, 255, 0} is pure red.
  const std::vector<RGBQUAD> two = {{0, 0, 0, 0}, {0, 0, 255, 0}};  // black, red
  std::vector<RGBQUAD> sixteen(16), full(256);
  for (int i = 0; i < 16; ++i) sixteen[i] = {static_cast<BYTE>(i * 16), 0, 0, 0};         // blues
  for (int i = 0; i < 256; ++i) full[i] = {0, static_cast<BYTE>(255 - i), 0, 0};           // greens
  // Three palettized sources are set up with 1, 4 and 8 bits per pixel. Each is copied into its
  // own row of one 565 surface.
  Dib mono(9, 1, 1, true, two), nibbles(3, 1, 4, true, sixteen), bytes(2, 1, 8, true, full);
  mono.Row(0)[0] = 0xA0;  // 1010 0000: pixels 0 and 2
  mono.Row(0)[1] = 0x80;  // pixel 8
  // In a 4-bit row the high nibble comes first. 0x1F gives pixel 0 index 1 and pixel 1 index 15,
  // and 0x80 gives pixel 2 index 8.
  nibbles.Row(0)[0] = 0x1F;
  nibbles.Row(0)[1] = 0x80;
  bytes.Row(0)[0] = 0;
  bytes.Row(0)[1] = 255;
  SurfaceDc out(9, 3, PixelFormat::R5G6B5());
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 9, 1, mono.dc, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(out.dc, 0, 1, 3, 1, nibbles.dc, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(out.dc, 0, 2, 2, 1, bytes.dc, 0, 0, SRCCOPY));
  // Every set bit of the mono row maps to table entry 1, which is red. In 565, full red is 0xF800.
  const uint32_t row0[] = {0xF800, 0, 0xF800, 0, 0, 0, 0, 0, 0xF800};
  for (int x = 0; x < 9; ++x) EXPECT_EQ(out.Get(x, 0), row0[x]) << x;
  EXPECT_EQ(out.Get(0, 1), 0x0002u);  // index 1: blue 16 -> 2
  EXPECT_EQ(out.Get(1, 1), 0x001Eu);  // index 15: blue 240 -> 30
  EXPECT_EQ(out.Get(2, 1), 0x0010u);  // index 8: blue 128 -> 16
  // Green 255 keeps its top 6 bits, 63, and 63 << 5 is 0x07E0.
  EXPECT_EQ(out.Get(0, 2), 0x07E0u);  // index 0: green 255
  EXPECT_EQ(out.Get(1, 2), 0x0000u);  // index 255: green 0

  // Into a palettized DIB: the nearest colour of its table; index to index when the tables match.
  Dib indexed(2, 1, 8, true, {{0, 0, 0, 0}, {0, 0, 250, 0}, {0, 250, 0, 0}});
  // The destination table has black, red 250 and green 250. Pure green therefore matches index 2
  // and pure red matches index 1.
  SurfaceDc rgb(2, 1, PixelFormat::R5G6B5());
  rgb.Set(0, 0, 0x07E0);
  rgb.Set(1, 0, 0xF800);
  ASSERT_TRUE(BitBlt(indexed.dc, 0, 0, 2, 1, rgb.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(indexed.Get(0, 0), 2u);
  EXPECT_EQ(indexed.Get(1, 0), 1u);
  // sameTable shares the table of bytes, so index 7 is expected to arrive as 7 and index 255 as
  // 255.
  Dib sameTable(2, 1, 8, true, full);
  bytes.Row(0)[0] = 7;
  ASSERT_TRUE(BitBlt(sameTable.dc, 0, 0, 2, 1, bytes.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(sameTable.Get(0, 0), 7u);
  EXPECT_EQ(sameTable.Get(1, 0), 255u);
}

TEST(GdiBitBltTest, PalettizedSurfaces) {
  // An 8-bit surface takes indices as they are; told its colours, it reads and matches them.
  std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};
  // In this table index 1 is blue and index 2 is red. The source row holds the indices 2, 1, 0.
  Dib indices(3, 1, 8, true, table);
  for (int i = 0; i < 3; ++i) indices.Set(i, 0, static_cast<uint32_t>(2 - i));
  // This is an 8-bit format with every other field zero. Before a palette is set, the surface
  // receives the source's indices unchanged.
  SurfaceDc palettized(3, 1, PixelFormat{8, 0, 0, 0, 0, 0});
  ASSERT_NE(palettized.dc, nullptr);
  ASSERT_TRUE(BitBlt(palettized.dc, 0, 0, 3, 1, indices.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(palettized.Get(0, 0), 2u);
  EXPECT_EQ(palettized.Get(2, 0), 0u);
  const uint32_t colours[3] = {0x000000, 0x0000FF, 0xFF0000};
  // The colours are laid out as 0x00RRGGBB. The checks below show this: index 2 (0xFF0000) comes
  // out as 565 red 0xF800, and index 1 (0x0000FF) comes out as blue 0x001F.
  ASSERT_TRUE(GdiSetSurfaceDCPalette(palettized.dc, colours, 3));
  // A palette of 300 entries is refused. The test sets no palette afterwards, so the three colours
  // set just above are the ones still in use.
  EXPECT_FALSE(GdiSetSurfaceDCPalette(palettized.dc, colours, 300));
  SurfaceDc rgb(3, 1, PixelFormat::R5G6B5());
  ASSERT_TRUE(BitBlt(rgb.dc, 0, 0, 3, 1, palettized.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(rgb.Get(0, 0), 0xF800u);
  EXPECT_EQ(rgb.Get(1, 0), 0x001Fu);
  // Blue written back into the palettized surface is matched to index 1, whose colour is 0x0000FF.
  rgb.Set(0, 0, 0x001F);
  ASSERT_TRUE(BitBlt(palettized.dc, 0, 0, 1, 1, rgb.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(palettized.Get(0, 0), 1u);
}

TEST(GdiBitBltTest, BottomUpAndTopDownRows) {
  Dib bottomUp(2, 3, 32, false), topDown(2, 3, 32, true);
  // The first row in the memory of a bottom-up DIB is its bottom row.
  for (int i = 0; i < 3; ++i) reinterpret_cast<uint32_t*>(bottomUp.bits + i * 8)[0] = 0x10 * (i + 1);
  ASSERT_TRUE(BitBlt(topDown.dc, 0, 0, 2, 3, bottomUp.dc, 0, 0, SRCCOPY));
  // Picture row 0 of the source sits in memory row 2 (0x30). A top-down destination stores that
  // picture row first in memory, so 0x30 appears at offset 0.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(topDown.bits)[0], 0x30u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(topDown.bits + 8)[0], 0x20u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(topDown.bits + 16)[0], 0x10u);

  DIBSECTION ds;
  ASSERT_EQ(GetObjectA(bottomUp.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 2);
  EXPECT_EQ(ds.dsBm.bmHeight, 3);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  EXPECT_EQ(ds.dsBm.bmBits, bottomUp.bits);
  EXPECT_EQ(ds.dsBmih.biHeight, 3);
  // 24 bytes is 8 bytes per row times 3 rows.
  EXPECT_EQ(ds.dsBmih.biSizeImage, 24u);
  // A section made without a file mapping reports no section handle.
  EXPECT_EQ(ds.dshSection, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(topDown.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmHeight, 3);  // positive either way
  // A 4-byte buffer cannot hold a BITMAP, so GetObjectA returns 0.
  EXPECT_EQ(GetObjectA(topDown.bitmap, 4, &bm), 0);
}

// The destination after a 2 x 2 copy of a source whose pixels are 'a'..'p' (row by row).
std::vector<std::string> AfterCopy(int x, int y, int cx, int cy, int sx, int sy, HRGN clip = nullptr) {
  // Both pictures are 8-bit DIBs with no colour table. Each pixel simply stores a character code,
  // so the result can be printed as text.
  Dib src(4, 4, 8), dst(4, 4, 8);
  for (int i = 0; i < 16; ++i) src.Set(i % 4, i / 4, static_cast<uint32_t>('a' + i));
  for (int i = 0; i < 16; ++i) dst.Set(i % 4, i / 4, '.');
  // The clip region is selected into the destination DC, which is the DC whose clip BitBlt must
  // obey.
  if (clip) SelectObject(dst.dc, clip);
  // The return value is ignored because several cases expect nothing to be drawn.
  BitBlt(dst.dc, x, y, cx, cy, src.dc, sx, sy, SRCCOPY);
  std::vector<std::string> rows;
  for (int r = 0; r < 4; ++r) {
    std::string row;
    for (int c = 0; c < 4; ++c) row += static_cast<char>(dst.Get(c, r));
    rows.push_back(row);
  }
  return rows;
}

TEST(GdiBitBltTest, ClipsToBothPictures) {
  struct Case {
    int x, y, cx, cy, sx, sy;
    std::vector<std::string> expected;
  };
  // Take {-1, -1, 3, 3, 0, 0}. Cutting one column and one row off the destination moves the source
  // start to (1, 1), so f g / j k land at (0, 0). In {0, 0, 3, 3, -1, -2}, the first source pixel
  // inside the picture is (0, 0), which maps to destination (1, 2). The part left is 2 wide and 1
  // tall, giving ".ab." in row 2. The two cases with 0x7FFFFFFF widths have end coordinates beyond
  // the int range.
  const Case cases[] = {
      {1, 1, 2, 2, 0, 0, {"....", ".ab.", ".ef.", "...."}},
      {-1, -1, 3, 3, 0, 0, {"fg..", "jk..", "....", "...."}},    // off the destination's corner
      {0, 0, 3, 3, -1, -2, {"....", "....", ".ab.", "...."}},    // off the source's corner
      {2, 2, 9, 9, 0, 0, {"....", "....", "..ab", "..ef"}},      // past both far edges
      {0, 0, 4, 4, 3, 3, {"p...", "....", "....", "...."}},
      {5, 0, 2, 2, 0, 0, {"....", "....", "....", "...."}},      // wholly outside
      {0, 0, 2, 2, 4, 0, {"....", "....", "....", "...."}},
      {0, 0, 0, 3, 0, 0, {"....", "....", "....", "...."}},      // empty
      {0, 0, -2, 2, 0, 0, {"....", "....", "....", "...."}},
      {0x7FFFFFF0, 0, 0x7FFFFFFF, 2, 0, 0, {"....", "....", "....", "...."}},
      {-1, 0, 0x7FFFFFFF, 1, -1, 0, {"abcd", "....", "....", "...."}},
  };
  // The message names the destination and source origins, so a failing case can be found in the
  // table.
  for (const Case& c : cases)
    EXPECT_EQ(AfterCopy(c.x, c.y, c.cx, c.cy, c.sx, c.sy), c.expected) << c.x << "," << c.y << " " << c.sx << ","
                                                                         << c.sy;
  // The destination's clip region: only its pixels change.
  HRGN region = CreateRectRgn(0, 0, 2, 4);
  // The clip becomes columns 0 and 1 of every row plus the single pixel (3, 3). It is made by
  // OR-ing the corner into region in place.
  HRGN corner = CreateRectRgn(3, 3, 4, 4);
  CombineRgn(region, region, corner, RGN_OR);
  EXPECT_EQ(AfterCopy(0, 0, 4, 4, 0, 0, region), (std::vector<std::string>{"ab..", "ef..", "ij..", "mn.p"}));
  DeleteObject(region);
  DeleteObject(corner);
}

TEST(GdiBitBltTest, OverlappingCopyInsideOnePicture) {
  Dib dib(4, 1, 8);
  for (int i = 0; i < 4; ++i) dib.Set(i, 0, static_cast<uint32_t>(1 + i));
  // The source and destination overlap. A plain left-to-right copy would spread the first pixel
  // and give 1 1 1 1. The expected result is 1 1 2 3, as if the row had been copied before it was
  // written.
  ASSERT_TRUE(BitBlt(dib.dc, 1, 0, 3, 1, dib.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dib.Get(1, 0), 1u);
  EXPECT_EQ(dib.Get(2, 0), 2u);
  EXPECT_EQ(dib.Get(3, 0), 3u);
}

TEST(GdiBitBltTest, RefusesWhatItCannotDraw) {
  Dib a(2, 2, 16);
  HDC empty = CreateCompatibleDC(nullptr);  // still its 1 x 1 stock bitmap
  EXPECT_FALSE(BitBlt(a.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, a.dc, 0, 0, SRCCOPY));
  // This raster operation is refused, even though source and destination are valid.
  EXPECT_FALSE(BitBlt(a.dc, 0, 0, 1, 1, a.dc, 0, 0, 0x00EE0086));  // SRCPAINT
  // The source is only the 1 x 1 stock bitmap, yet a 2 x 2 copy from it succeeds.
  EXPECT_TRUE(BitBlt(a.dc, 0, 0, 2, 2, empty, 0, 0, SRCCOPY));
  DeleteDC(empty);
  // A Depth16 surface, a null surface pointer and a default-built surface are all refused as
  // surface DCs.
  raster::Surface depth(2, 2, PixelFormat::Depth16());
  EXPECT_EQ(GdiCreateSurfaceDC(&depth), nullptr);
  EXPECT_EQ(GdiCreateSurfaceDC(nullptr), nullptr);
  raster::Surface none;
  EXPECT_EQ(GdiCreateSurfaceDC(&none), nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biPlanes = 1;
  // bits starts out non-null so that each failed call can be seen to set it to nullptr.
  void* bits = &info;
  for (WORD bpp : {0, 2, 7, 64}) {
    info.bmiHeader.biBitCount = bpp;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << bpp;
    EXPECT_EQ(bits, nullptr);
  }
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biWidth = 0;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // A width of 1 << 20 is refused, as is a width of 0 just above.
  info.bmiHeader.biWidth = 1 << 20;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  info.bmiHeader.biWidth = 4;
  // With a valid header, DIB_PAL_COLORS alone makes the call fail.
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_PAL_COLORS, &bits, nullptr, 0), nullptr);
  info.bmiHeader.biBitCount = 8;
  info.bmiHeader.biSize = 0x7FFFFFFF;  // would put the colour table far away
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiObjectTest, BitmapsSelectIntoOneMemoryDcAtATime) {
  Dib dib(2, 2, 16);
  HDC other = CreateCompatibleDC(nullptr);
  // A new memory DC already has a bitmap selected, and the checks below show it is 1 x 1 with 1
  // bit per pixel.
  HGDIOBJ stock = GetCurrentObject(other, OBJ_BITMAP);
  ASSERT_NE(stock, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(stock, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(SelectObject(other, dib.bitmap), nullptr);  // already in dib.dc
  EXPECT_FALSE(DeleteObject(dib.bitmap));              // still selected
  // Selecting the stock bitmap into dib.dc gives dib.bitmap back and frees it. Only then can the
  // other DC take it.
  EXPECT_EQ(SelectObject(dib.dc, stock), dib.bitmap);
  EXPECT_EQ(SelectObject(other, dib.bitmap), stock);
  EXPECT_EQ(GetCurrentObject(other, OBJ_BITMAP), dib.bitmap);
  SurfaceDc surface(2, 2, PixelFormat::R5G6B5());
  EXPECT_EQ(SelectObject(surface.dc, stock), nullptr);  // surfaces keep their own pixels
  EXPECT_FALSE(DeleteDC(surface.dc));                    // released with the surface
  EXPECT_TRUE(DeleteDC(other));                          // lets the bitmap go
  EXPECT_EQ(SelectObject(dib.dc, dib.bitmap), stock);
  // A DC that did not come from a surface is refused by GdiReleaseSurfaceDC.
  EXPECT_FALSE(GdiReleaseSurfaceDC(dib.dc));
  EXPECT_TRUE(DeleteObject(stock));  // stock: stays
  EXPECT_EQ(GetObjectA(stock, sizeof bm, &bm), static_cast<int>(sizeof bm));
}

TEST(GdiObjectTest, DibSectionOnAPageFileMapping) {
  const int width = 3, height = 2, stride = 8;  // 16 bits: 6 bytes padded to 8
  // The mapping holds 4 + 8 x 2 = 20 bytes, so the pixels fit only at offset 4.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4 + stride * height, nullptr);
  ASSERT_NE(mapping, nullptr);
  BITMAPINFO info{};
  // The negative height makes the DIB top-down. 16 bits with BI_RGB is the 555 layout, which is
  // why the first bitfield mask reads 0x7C00.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, mapping, 2), nullptr);  // unaligned
  // At offset 8, the 16 pixel bytes would end at 24, which is past the 20-byte mapping.
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, mapping, 8), nullptr);  // too small
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, mapping, 4);
  ASSERT_NE(section, nullptr);
  auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(bits, view + 4);
  DIBSECTION ds;
  ASSERT_EQ(GetObjectA(section, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dshSection, mapping);
  EXPECT_EQ(ds.dsOffset, 4u);
  EXPECT_EQ(ds.dsBitfields[0], 0x7C00u);
  // Drawing into the section shows in the mapping.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  SurfaceDc red(1, 1, PixelFormat::R5G6B5());
  red.Set(0, 0, 0xF800);
  // Red 0xF800 in 565 becomes 0x7C00 in 555. Pixel (2, 1) starts at 4 + 8 + 2 x 2 = 16 bytes into
  // the view. Stored little-endian, its bytes are 0x00, 0x7C.
  ASSERT_TRUE(BitBlt(dc, 2, 1, 1, 1, red.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(view[4 + stride + 4], 0x00);
  EXPECT_EQ(view[4 + stride + 5], 0x7C);
  UnmapViewOfFile(view);
  // The section keeps its memory after the mapping handle is closed.
  CloseHandle(mapping);
  ASSERT_TRUE(BitBlt(dc, 0, 0, 1, 1, red.dc, 0, 0, SRCCOPY));
  // Byte 1 of the bits is the high byte of pixel (0, 0), so it shows that the copy still reached
  // the section's memory.
  EXPECT_EQ(static_cast<uint8_t*>(bits)[1], 0x7C);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(section));
}

TEST(GdiStretchTest, StretchesDibsFromMemory) {
  // A 2 x 2 top-down 32-bit picture doubled into 4 x 4.
  std::vector<uint32_t> pixels = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  BITMAPINFO info{};
  // A height of -2 makes the memory top-down: red, green on the first row and blue, white on the
  // second.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  SurfaceDc out(5, 5, PixelFormat::R5G6B5());
  out.Fill(0x1234);
  // In every successful call of this test, the returned count equals the destination height: 4, 2,
  // 1 and 1.
  EXPECT_EQ(StretchDIBits(out.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 4);
  const uint32_t expected[4][4] = {{0xF800, 0xF800, 0x07E0, 0x07E0},
                                   {0xF800, 0xF800, 0x07E0, 0x07E0},
                                   {0x001F, 0x001F, 0xFFFF, 0xFFFF},
                                   {0x001F, 0x001F, 0xFFFF, 0xFFFF}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.Get(x, y), expected[y][x]) << x << "," << y;
  // (4, 4) lies outside the 4 x 4 destination, so it keeps the fill value.
  EXPECT_EQ(out.Get(4, 4), 0x1234u);
  // Bottom-up: the same memory is the picture upside down, and ySrc counts from the bottom, so
  // the source rectangle (1, 0, 1 x 1) lies in the first row in memory.
  info.bmiHeader.biHeight = 2;
  // With a height of 2, memory row 0 (red, green) is the bottom picture row. Source (1, 0) is
  // therefore green, and it is stretched over (3, 3) to (4, 4).
  EXPECT_EQ(StretchDIBits(out.dc, 3, 3, 2, 2, 1, 0, 1, 1, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(out.Get(3, 3), 0x07E0u);
  EXPECT_EQ(out.Get(4, 4), 0x07E0u);
  // Shrinking takes the nearest pixel; a source rectangle partly outside draws the inside only.
  out.Fill(0);
  // The picture is still bottom-up here, so its bottom-right pixel is the second pixel of the
  // first memory row, which is green.
  EXPECT_EQ(StretchDIBits(out.dc, 0, 0, 1, 1, 0, 0, 2, 2, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(out.Get(0, 0), 0x07E0u);  // the centre's pixel: bottom right, first row in memory
  info.bmiHeader.biHeight = -2;
  out.Fill(0);
  // Source columns 1 and 2 are asked for, but only column 1 exists. Destination pixel 0 gets green
  // and pixel 1 keeps its 0.
  EXPECT_EQ(StretchDIBits(out.dc, 0, 0, 2, 1, 1, 0, 2, 1, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(out.Get(0, 0), 0x07E0u);
  EXPECT_EQ(out.Get(1, 0), 0u);
  // A null bits pointer, a zero destination width and a null DC each draw nothing and return 0.
  EXPECT_EQ(StretchDIBits(out.dc, 0, 0, 2, 1, 0, 0, 2, 1, nullptr, &info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(out.dc, 0, 0, 0, 1, 0, 0, 2, 1, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 1, 0, 0, 2, 1, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiDesktopTest, ScreenDcIsInTheDisplayFormat) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  Dib dib(1, 1, 32);
  dib.Set(0, 0, 0x00FF8040);
  ASSERT_TRUE(BitBlt(screen, 0, 0, 1, 1, dib.dc, 0, 0, SRCCOPY));
  Dib back(1, 1, 32);
  ASSERT_TRUE(BitBlt(back.dc, 0, 0, 1, 1, screen, 0, 0, SRCCOPY));
  // 0x00FF8040 narrows to R 31, G 32, B 8, which is 0xFC08. Widening again gives FF, 82, 42.
  EXPECT_EQ(back.Get(0, 0), 0x00FF8242u);  // through R5G6B5: 0xFC08 widened again
  // DeleteDC refuses the DC returned by GetDC. ReleaseDC returns 1 for that DC and 0 for a memory
  // DC.
  EXPECT_FALSE(DeleteDC(screen));
  EXPECT_EQ(ReleaseDC(nullptr, memory), 0);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_TRUE(DeleteDC(memory));
}

// ---------------------------------------------------------------------------------------------
// BMP files
// ---------------------------------------------------------------------------------------------
std::vector<uint8_t> BmpFile(int width, int height, int bpp, const std::vector<RGBQUAD>& colors,
                             const std::vector<uint8_t>& pixels) {
  // Builds a whole BMP file in memory: the file header, the info header, an optional colour table,
  // then the pixel bytes. The pixels are copied as given, so the caller must pad each row to 4
  // bytes.
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(bpp);
  info.biClrUsed = static_cast<DWORD>(colors.size());
  // This is the signature that the "bad magic" case overwrites at offset 0.
  file.bfType = 0x4D42;
  // The pixel offset is the size of both headers plus 4 bytes per table entry. The damaged-file
  // cases patch fields at offsets 10, 14, 18, 22, 28 and 30, which fit a 14-byte file header
  // followed by the info header.
  file.bfOffBits = static_cast<DWORD>(sizeof file + sizeof info + colors.size() * sizeof(RGBQUAD));
  file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
  std::vector<uint8_t> out(file.bfSize);
  std::memcpy(out.data(), &file, sizeof file);
  std::memcpy(out.data() + sizeof file, &info, sizeof info);
  if (!colors.empty()) std::memcpy(out.data() + sizeof file + sizeof info, colors.data(), colors.size() * 4);
  std::memcpy(out.data() + file.bfOffBits, pixels.data(), pixels.size());
  return out;
}

void WriteFile(const char* name, const std::vector<uint8_t>& data) {
  // The ASSERT only returns from this helper, so the calling test carries on after a failed open.
  FILE* f = std::fopen(name, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

TEST(GdiLoadImageTest, LoadsBmpFilesAsDibSections) {
  // 3 x 2 at 24 bits, bottom-up, rows padded from 9 to 12 bytes: bottom row blue, red, white;
  // top row green, black, grey.
  const std::vector<uint8_t> pixels = {255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0,
                                       0, 255, 0, 0, 0, 0, 128, 128, 128, 0, 0, 0};
  // The result is ignored so that a directory left from an earlier run does not matter.
  mkdir("pictures", 0755);
  WriteFile("pictures/rgb.bmp", BmpFile(3, 2, 24, {}, pixels));
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(nullptr, "pictures\\rgb.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION ds;
  ASSERT_EQ(GetObjectA(bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 3);
  EXPECT_EQ(ds.dsBm.bmHeight, 2);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  ASSERT_NE(ds.dsBm.bmBits, nullptr);
  // The section's bits equal the file's pixel bytes, padding included, because the stride of 12
  // matches the file.
  EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, pixels.data(), pixels.size()), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SurfaceDc out(3, 2, PixelFormat::R5G6B5());
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 3, 2, dc, 0, 0, SRCCOPY));
  // Grey 128 narrows to 16, 32 and 16, which is 0x8410. Row 0 is the file's last row, because the
  // file is bottom-up.
  const uint32_t expected[2][3] = {{0x07E0, 0x0000, 0x8410}, {0x001F, 0xF800, 0xFFFF}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out.Get(x, y), expected[y][x]) << x << "," << y;
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bitmap));

  // An 8-bit file keeps its colour table; without LR_CREATEDIBSECTION the bitmap is in the
  // display format and does not show its memory.
  WriteFile("pictures/pal.bmp", BmpFile(2, 1, 8, {{0, 0, 255, 0}, {255, 0, 0, 0}}, {1, 0, 0, 0}));
  HBITMAP pal = static_cast<HBITMAP>(
      LoadImageA(nullptr, "pictures/pal.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(pal, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(pal, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 8);
  HBITMAP ddb = static_cast<HBITMAP>(LoadImageA(nullptr, "pictures/pal.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(ddb, nullptr);
  // The buffer is big enough for a DIBSECTION, but only a BITMAP's worth is returned. This shows
  // the bitmap is not a section.
  ASSERT_EQ(GetObjectA(ddb, sizeof ds, &ds), static_cast<int>(sizeof bm));  // no DIBSECTION
  EXPECT_EQ(reinterpret_cast<BITMAP&>(ds).bmBitsPixel, 16);
  EXPECT_EQ(reinterpret_cast<BITMAP&>(ds).bmBits, nullptr);
  // Both bitmaps must draw blue then red, whether or not the pixels kept their file format.
  for (HBITMAP b : {pal, ddb}) {
    HDC d = CreateCompatibleDC(nullptr);
    HGDIOBJ o = SelectObject(d, b);
    SurfaceDc two(2, 1, PixelFormat::R5G6B5());
    ASSERT_TRUE(BitBlt(two.dc, 0, 0, 2, 1, d, 0, 0, SRCCOPY));
    EXPECT_EQ(two.Get(0, 0), 0x001Fu);
    EXPECT_EQ(two.Get(1, 0), 0xF800u);
    SelectObject(d, o);
    DeleteDC(d);
    DeleteObject(b);
  }
}

TEST(GdiLoadImageTest, DamagedFilesFailCleanly) {
  const std::vector<uint8_t> good = BmpFile(4, 4, 24, {}, std::vector<uint8_t>(48, 7));
  // Each call copies the good file and overwrites bytes at one header offset: 10 is the pixel
  // offset, 14 the header size, 18 the width, 22 the height, 28 the bit count and 30 the
  // compression.
  auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> f = good;
    std::memcpy(f.data() + offset, bytes.data(), bytes.size());
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"cut pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"bad magic", patched(0, {'X', 'M'})},
      {"offset past the end", patched(10, {0xFF, 0xFF, 0, 0})},
      {"huge width", patched(18, {0, 0, 0, 0x40})},
      {"negative width", patched(18, {0xFC, 0xFF, 0xFF, 0xFF})},
      {"zero height", patched(22, {0, 0, 0, 0})},
      {"odd bit count", patched(28, {13, 0})},
      {"run-length compressed", patched(30, {BI_RLE8, 0, 0, 0})},
      {"header size past the end", patched(14, {0xFF, 0xFF, 0, 0})},
      {"core header", patched(14, {12, 0, 0, 0})},
      {"palette past the end", patched(28, {8, 0})},
  };
  // Every damaged case reuses one file name, so each write replaces the one before.
  for (const Case& c : cases) {
    WriteFile("damaged.bmp", c.data);
    EXPECT_EQ(LoadImageA(nullptr, "damaged.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), nullptr)
        << c.what;
  }
  WriteFile("good.bmp", good);
  // The unpatched file loads, which shows each failure above comes from its own change.
  HANDLE ok = LoadImageA(nullptr, "good.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  EXPECT_NE(ok, nullptr);
  DeleteObject(ok);
  EXPECT_EQ(LoadImageA(nullptr, "missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, nullptr, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "good.bmp", 1, 0, 0, LR_LOADFROMFILE), nullptr);  // IMAGE_ICON
  // Without LR_LOADFROMFILE the name is looked up as a resource. With no module, this yields null.
  EXPECT_EQ(LoadImageA(nullptr, "good.bmp", IMAGE_BITMAP, 0, 0, 0), nullptr);     // resources
}

}  // namespace
