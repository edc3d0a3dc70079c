// Surfaces and blits of the software renderer: packing colours, copies, stretches, colour keys,
// mirrors, fills, format conversion and clipping, checked on pixels.
#include <gtest/gtest.h>

#include <vector>

#include "ddraw_golden.h"
#include "raster/blit.h"
#include "raster/surface.h"

using raster::Color8;
using raster::PixelFormat;
using raster::Rect;
using raster::Surface;

namespace {

// A 16-bit surface whose pixel (x, y) holds 0x100 * y + x + 1 (distinct and non-zero).
Surface Numbered(int w, int h, const PixelFormat& format = PixelFormat::R5G6B5()) {
  // Worked: pixel (2, 1) holds 0x103. The +1 keeps every value non-zero, so a copied pixel can
  // never look like the cleared 0 of an untouched destination. The values fit 16 bits only while w
  // and h stay at most 255.
  Surface s(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, static_cast<uint32_t>(0x100 * y + x + 1));
  return s;
}

// Pixels reads row by row, top row first, so each expected vector below lists rows left to right.
std::vector<uint32_t> Pixels(const Surface& s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

// One row serves both the pack table and the unpack table: a format, its channel values and the
// packed value that matches them.
struct PackCase {
  const char* name;
  PixelFormat format;
  Color8 color;
  uint32_t packed;
};

TEST(PixelFormatTest, PackCutsChannelsToTheirMasks) {
  // Worked for grey 565: red 0x84 >> 3 = 0x10 goes to bits 11..15, giving 0x8000. Green 0x82 >> 2
  // = 0x20 shifted by 5 gives 0x400. Blue 0x84 >> 3 gives 0x10. The sum is 0x8410. For 1555 only
  // the top bit of alpha survives, so 127 clears it and 128 sets it.
  const PackCase cases[] = {
      {"white 565", PixelFormat::R5G6B5(), {255, 255, 255, 255}, 0xFFFF},
      {"grey 565", PixelFormat::R5G6B5(), {0x84, 0x82, 0x84, 255}, 0x8410},
      {"low bits dropped 565", PixelFormat::R5G6B5(), {0x07, 0x03, 0x07, 255}, 0x0000},
      {"green 555", PixelFormat::X1R5G5B5(), {0, 255, 0, 255}, 0x03E0},
      {"half alpha 1555", PixelFormat::A1R5G5B5(), {255, 0, 0, 127}, 0x7C00},
      {"full alpha 1555", PixelFormat::A1R5G5B5(), {255, 0, 0, 128}, 0xFC00},
      {"4444", PixelFormat::A4R4G4B4(), {0x12, 0x34, 0x56, 0x78}, 0x7135},
      {"x888 ignores alpha", PixelFormat::X8R8G8B8(), {1, 2, 3, 4}, 0x010203},
      {"8888", PixelFormat::A8R8G8B8(), {1, 2, 3, 4}, 0x04010203},
      {"888", PixelFormat::R8G8B8(), {0xAB, 0xCD, 0xEF, 0}, 0xABCDEF},
  };
  for (const PackCase& c : cases) EXPECT_EQ(raster::PackColor(c.format, c.color), c.packed) << c.name;
}

TEST(PixelFormatTest, UnpackWidensByBitReplication) {
  // Unpacking repeats a channel's top bits below it. The 5-bit value 1 becomes 1 << 3 | 1 >> 2 =
  // 0x08, the 6-bit value 1 becomes 0x04, and 4-bit 0xA becomes 0xAA. Formats without an alpha
  // mask read as opaque 255, so the 0x77 top byte of the x888 case is ignored.
  const PackCase cases[] = {
      {"white 565", PixelFormat::R5G6B5(), {255, 255, 255, 255}, 0xFFFF},
      {"grey 565", PixelFormat::R5G6B5(), {0x84, 0x82, 0x84, 255}, 0x8410},
      {"one step 565", PixelFormat::R5G6B5(), {0x08, 0x04, 0x08, 255}, 0x0821},
      {"opaque 1555", PixelFormat::A1R5G5B5(), {0, 0, 0xFF, 255}, 0x801F},
      {"clear 1555", PixelFormat::A1R5G5B5(), {0, 0, 0xFF, 0}, 0x001F},
      {"4444", PixelFormat::A4R4G4B4(), {0x00, 0xAA, 0x55, 0xFF}, 0xF0A5},
      {"x888 opaque", PixelFormat::X8R8G8B8(), {1, 2, 3, 255}, 0x77010203},
      {"8888", PixelFormat::A8R8G8B8(), {1, 2, 3, 4}, 0x04010203},
  };
  for (const PackCase& c : cases) {
    const Color8 got = raster::UnpackColor(c.format, c.packed);
    EXPECT_EQ(got.r, c.color.r) << c.name;
    EXPECT_EQ(got.g, c.color.g) << c.name;
    EXPECT_EQ(got.b, c.color.b) << c.name;
    EXPECT_EQ(got.a, c.color.a) << c.name;
  }
}

TEST(SurfaceTest, RowsArePaddedToFourBytesAndCleared) {
  struct Case {
    int width;
    PixelFormat format;
    int pitch;
  } cases[] = {{3, PixelFormat::R5G6B5(), 8},
               {4, PixelFormat::R5G6B5(), 8},
               {3, PixelFormat::R8G8B8(), 12},
               {5, PixelFormat{8, 0xE0, 0x1C, 0x03, 0, 0}, 8},
               {3, PixelFormat::A8R8G8B8(), 12}};
  for (const Case& c : cases) {
    Surface s(c.width, 2, c.format);
    EXPECT_EQ(s.Pitch(), c.pitch) << c.width << " x " << c.format.bitsPerPixel;
    for (uint32_t p : Pixels(s)) EXPECT_EQ(p, 0u);
  }
  // A width of zero or below gives an empty surface instead of failing.
  EXPECT_TRUE(Surface(0, 5, PixelFormat::R5G6B5()).Empty());
  EXPECT_TRUE(Surface(-3, 5, PixelFormat::R5G6B5()).Empty());
}

TEST(SurfaceTest, PixelsKeepTheirBytesInEveryDepth) {
  Surface s24(2, 2, PixelFormat::R8G8B8());
  s24.SetPixel(1, 1, 0xFFABCDEF);  // the top byte does not fit and is dropped
  EXPECT_EQ(s24.GetPixel(1, 1), 0xABCDEFu);
  EXPECT_EQ(s24.GetPixel(0, 1), 0u);
  // Pixel 1 of a 24-bit row starts at byte 3, and that byte is its lowest, 0xEF.
  EXPECT_EQ(s24.Row(1)[3], 0xEF);  // little-endian, like Windows
  Surface s32(2, 1, PixelFormat::A8R8G8B8());
  s32.SetPixel(1, 0, 0x80112233);
  EXPECT_EQ(s32.GetPixel(1, 0), 0x80112233u);
}

TEST(BlitTest, CopiesARectangle) {
  const Surface source = Numbered(4, 4);
  Surface dest(3, 3, PixelFormat::R5G6B5());
  // Worked: source x 2..4, y 0..2 holds 0x003, 0x004 over 0x103, 0x104. It lands at destination
  // 1..3 x 1..3, and every other pixel keeps the 0 it was created with.
  ASSERT_TRUE(raster::Blit(dest, Rect{1, 1, 3, 3}, source, Rect{2, 0, 4, 2}));
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0, 0, 0, 0, 0x003, 0x004, 0, 0x103, 0x104}));
}

TEST(BlitTest, StretchesByNearestNeighbour) {
  struct Case {
    const char* name;
    Rect dest;
    std::vector<uint32_t> expected;  // 4 x 2 destination
  } cases[] = {
      {"double width", Rect{0, 0, 4, 1}, {0x001, 0x001, 0x002, 0x002, 0, 0, 0, 0}},
      {"double both", Rect{0, 0, 4, 2}, {0x001, 0x001, 0x002, 0x002, 0x001, 0x001, 0x002, 0x002}},
      {"three wide", Rect{1, 0, 4, 2}, {0, 0x001, 0x001, 0x002, 0, 0x001, 0x001, 0x002}},
  };
  // Only the source's top row, 0x001 and 0x002, is used. Destination column i reads source column
  // i * 2 / width, so for the three-wide case 0, 1, 2 read 0, 0, 1.
  const Surface source = Numbered(2, 2);
  for (const auto& c : cases) {
    Surface dest(4, 2, PixelFormat::R5G6B5());
    ASSERT_TRUE(raster::Blit(dest, c.dest, source, Rect{0, 0, 2, 1})) << c.name;
    EXPECT_EQ(Pixels(dest), c.expected) << c.name;
  }
  // Shrinking keeps columns 0 and 2 of four (column i reads i * 4 / 2).
  Surface small(2, 1, PixelFormat::R5G6B5());
  ASSERT_TRUE(raster::Blit(small, Rect{0, 0, 2, 1}, Numbered(4, 1), Rect{0, 0, 4, 1}));
  EXPECT_EQ(Pixels(small), (std::vector<uint32_t>{0x001, 0x003}));
}

TEST(BlitTest, SourceKeySkipsMatchingPixels) {
  Surface source = Numbered(3, 1);
  source.SetPixel(1, 0, 0x07E0);  // pure green, the game's key
  Surface dest(3, 1, PixelFormat::R5G6B5());
  // The fill gives skipped pixels a visible value, 0x1234, to keep.
  raster::Fill(dest, Rect{0, 0, 3, 1}, 0x1234);
  raster::BlitOptions keyed;
  keyed.useSourceKey = true;
  keyed.sourceKey = 0xFFFF07E0;  // bits beyond the pixel size do not matter
  ASSERT_TRUE(raster::Blit(dest, Rect{0, 0, 3, 1}, source, Rect{0, 0, 3, 1}, keyed));
  // Only the middle pixel matches the key, so it alone keeps the background.
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0x001, 0x1234, 0x003}));
}

TEST(BlitTest, MirrorsLeftRightAndUpDown) {
  struct Case {
    bool leftRight, upDown;
    std::vector<uint32_t> expected;  // 3 x 2
  } cases[] = {
      {false, false, {0x001, 0x002, 0x003, 0x101, 0x102, 0x103}},
      {true, false, {0x003, 0x002, 0x001, 0x103, 0x102, 0x101}},
      {false, true, {0x101, 0x102, 0x103, 0x001, 0x002, 0x003}},
      {true, true, {0x103, 0x102, 0x101, 0x003, 0x002, 0x001}},
  };
  // Left-right mirroring reverses each row, and up-down mirroring swaps the two rows. Both
  // together reverse the whole picture.
  const Surface source = Numbered(3, 2);
  for (const auto& c : cases) {
    Surface dest(3, 2, PixelFormat::R5G6B5());
    raster::BlitOptions options;
    options.mirrorLeftRight = c.leftRight;
    options.mirrorUpDown = c.upDown;
    ASSERT_TRUE(raster::Blit(dest, Rect{0, 0, 3, 2}, source, Rect{0, 0, 3, 2}, options));
    EXPECT_EQ(Pixels(dest), c.expected) << c.leftRight << c.upDown;
  }
}

TEST(BlitTest, FillWritesTheRawValueCutToThePixelSize) {
  struct Case {
    PixelFormat format;
    uint32_t value, expected;
  } cases[] = {{PixelFormat::R5G6B5(), 0xFF0000, 0x0000},
               {PixelFormat::R5G6B5(), 0x12345678, 0x5678},
               {PixelFormat::R8G8B8(), 0x12345678, 0x345678},
               {PixelFormat::A8R8G8B8(), 0x12345678, 0x12345678}};
  for (const Case& c : cases) {
    Surface s(3, 2, c.format);
    // Of the reaching rectangle only columns 1 and 2 of row 0 lie on the 3 x 2 surface.
    raster::Fill(s, Rect{1, 0, 9, 1}, c.value);  // reaches past the right edge: clipped
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0, c.expected, c.expected, 0, 0, 0})) << c.value;
  }
  Surface s(3, 1, PixelFormat::R5G6B5());
  const Rect clip{0, 0, 1, 1};
  // The extra clip limits the fill to column 0 although the rectangle spans all three.
  raster::Fill(s, Rect{0, 0, 3, 1}, 7, &clip);
  EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{7, 0, 0}));
}

TEST(BlitTest, ClippingDropsPixelsButKeepsTheMapping) {
  // A 2x stretch of a 2 x 1 source to x = -1..3: column -1 is cut, the rest reads as unclipped.
  Surface dest(3, 1, PixelFormat::R5G6B5());
  // Worked: the destination spans 4 columns from -1, so column j reads source (j + 1) * 2 / 4.
  // That gives -1 to 0, 0 to 0, 1 to 1 and 2 to 1. Column -1 is dropped, leaving 0x001, 0x002,
  // 0x002.
  ASSERT_TRUE(raster::Blit(dest, Rect{-1, 0, 3, 1}, Numbered(2, 1), Rect{0, 0, 2, 1}));
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0x001, 0x002, 0x002}));
  // An extra clip rectangle.
  Surface dest2(3, 1, PixelFormat::R5G6B5());
  raster::BlitOptions options;
  const Rect clip{1, 0, 2, 1};
  // options.clip holds a pointer, so clip must outlive the Blit call, which it does here as a
  // local.
  options.clip = &clip;
  ASSERT_TRUE(raster::Blit(dest2, Rect{0, 0, 3, 1}, Numbered(3, 1), Rect{0, 0, 3, 1}, options));
  EXPECT_EQ(Pixels(dest2), (std::vector<uint32_t>{0, 0x002, 0}));
  // Entirely outside: nothing drawn, no failure.
  Surface dest3(3, 1, PixelFormat::R5G6B5());
  // A rectangle entirely off the surface draws nothing and still succeeds.
  EXPECT_TRUE(raster::Blit(dest3, Rect{10, 10, 13, 11}, Numbered(3, 1), Rect{0, 0, 3, 1}));
  EXPECT_EQ(Pixels(dest3), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(BlitTest, ConvertsBetweenFormats) {
  Surface source(2, 1, PixelFormat::R5G6B5());
  source.SetPixel(0, 0, 0xF800);
  source.SetPixel(1, 0, 0x8410);
  Surface dest(2, 1, PixelFormat::X8R8G8B8());
  ASSERT_TRUE(raster::Blit(dest, Rect{0, 0, 2, 1}, source, Rect{0, 0, 2, 1}));
  // 565 red 0xF800 widens to 0xFF0000, and grey 0x8410 widens to 0x848284 by the same replication
  // as the unpack table.
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0xFF0000, 0x848284}));

  Surface argb(1, 1, PixelFormat::A8R8G8B8());
  argb.SetPixel(0, 0, 0x80FF4020);
  Surface a4(1, 1, PixelFormat::A4R4G4B4());
  ASSERT_TRUE(raster::Blit(a4, Rect{0, 0, 1, 1}, argb, Rect{0, 0, 1, 1}));
  // Worked: 0x80FF4020 keeps the top 4 bits of each channel, 8, F, 4 and 2, which gives 0x8F42.
  EXPECT_EQ(a4.GetPixel(0, 0), 0x8F42u);
  // 565 has no alpha, so white unpacks as opaque and packs with the 1555 alpha bit set.
  EXPECT_EQ(raster::ConvertPixel(PixelFormat::R5G6B5(), PixelFormat::A1R5G5B5(), 0xFFFF), 0xFFFFu);
}

TEST(BlitTest, KeysAndMirrorsWhileConverting) {
  // Pixel by pixel through 8 bits per channel: the key compares the source's raw value.
  Surface source(3, 1, PixelFormat::A8R8G8B8());
  source.SetPixel(0, 0, 0xFFFF0000);
  source.SetPixel(1, 0, 0xFF00FF00);  // the key
  source.SetPixel(2, 0, 0xFF0000FF);
  Surface dest(3, 1, PixelFormat::R5G6B5());
  raster::Fill(dest, Rect{0, 0, 3, 1}, 0x1111);
  raster::BlitOptions options;
  options.useSourceKey = true;
  options.sourceKey = 0xFF00FF00;
  options.mirrorLeftRight = true;
  ASSERT_TRUE(raster::Blit(dest, Rect{0, 0, 3, 1}, source, Rect{0, 0, 3, 1}, options));
  // Worked: mirrored, destination 0 reads blue and becomes 0x001F. Destination 1 reads the key and
  // keeps 0x1111. Destination 2 reads red and becomes 0xF800.
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0x001F, 0x1111, 0xF800}));
  // 24-bit surfaces take the same path.
  Surface wide(2, 1, PixelFormat::R8G8B8());
  ASSERT_TRUE(raster::Blit(wide, Rect{0, 0, 2, 1}, dest, Rect{1, 0, 3, 1}));
  // Worked: 0x1111 splits into red 2, green 8 and blue 17. Replication gives 0x10, 0x20 and 17 <<
  // 3 | 17 >> 2 = 0x8C, so 0x10208C.
  EXPECT_EQ(Pixels(wide), (std::vector<uint32_t>{0x10208C, 0xFF0000}));
}

TEST(BlitTest, ConversionAgreesWithPackAndUnpackForEverySixteenBitValue) {
  const PixelFormat sources[] = {PixelFormat::R5G6B5(), PixelFormat::A1R5G5B5(), PixelFormat::A4R4G4B4()};
  const PixelFormat targets[] = {PixelFormat::R5G6B5(),   PixelFormat::X1R5G5B5(), PixelFormat::A1R5G5B5(),
                                 PixelFormat::A4R4G4B4(), PixelFormat::X8R8G8B8(), PixelFormat::A8R8G8B8(),
                                 PixelFormat::R8G8B8()};
  for (const PixelFormat& from : sources) {
    Surface all(256, 256, from);
    // Value v is placed at (v % 256, v / 256), so the 256 x 256 surface holds every 16-bit value
    // exactly once.
    for (int v = 0; v < 65536; ++v) all.SetPixel(v % 256, v / 256, static_cast<uint32_t>(v));
    for (const PixelFormat& to : targets) {
      Surface converted(256, 256, to);
      ASSERT_TRUE(raster::Blit(converted, Rect{0, 0, 256, 256}, all, Rect{0, 0, 256, 256}));
      int wrong = 0;
      for (int v = 0; v < 65536; ++v)
        wrong += converted.GetPixel(v % 256, v / 256) !=
                 raster::PackColor(to, raster::UnpackColor(from, static_cast<uint32_t>(v)));
      EXPECT_EQ(wrong, 0) << from.rMask << " -> " << to.rMask << "/" << to.bitsPerPixel;
    }
  }
}

TEST(BlitTest, RefusesBadRectanglesAndFormats) {
  const Surface source = Numbered(4, 4);
  const Rect bad[] = {
      {3, 0, 5, 2},    // reaches past the right edge
      {-1, 0, 2, 2},   // starts left of the surface
      {0, 2, 4, 5},    // past the bottom
      {3, 0, 1, 2},    // inverted
      {1, 1, 1, 3},    // empty
  };
  for (const Rect& r : bad) {
    Surface dest(4, 4, PixelFormat::R5G6B5());
    EXPECT_FALSE(raster::Blit(dest, Rect{0, 0, 2, 2}, source, r)) << r.left << "," << r.top;
    // A refused blit must leave the destination entirely untouched.
    for (uint32_t p : Pixels(dest)) EXPECT_EQ(p, 0u);
  }
  Surface dest(4, 4, PixelFormat::R5G6B5());
  EXPECT_FALSE(raster::Blit(dest, Rect{2, 2, 0, 0}, source, Rect{0, 0, 2, 2}));  // inverted destination
  Surface depth(4, 4, PixelFormat::Depth16());
  // Depth formats are refused in either direction with a colour surface, but a copy from depth to
  // depth is accepted.
  EXPECT_FALSE(raster::Blit(depth, Rect{0, 0, 4, 4}, source, Rect{0, 0, 4, 4}));
  EXPECT_FALSE(raster::Blit(dest, Rect{0, 0, 4, 4}, depth, Rect{0, 0, 4, 4}));
  Surface depth2(4, 4, PixelFormat::Depth16());
  EXPECT_TRUE(raster::Blit(depth2, Rect{0, 0, 4, 4}, depth, Rect{0, 0, 4, 4}));
}

TEST(BlitTest, OverlappingCopyWithinOneSurface) {
  Surface s = Numbered(4, 1);
  ASSERT_TRUE(raster::Blit(s, Rect{1, 0, 4, 1}, s, Rect{0, 0, 3, 1}));
  // Shifting right by one within the same surface gives 1, 1, 2, 3, as if the source were read in
  // full before any write. Shifting left likewise gives 2, 3, 4, 4.
  EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0x001, 0x001, 0x002, 0x003}));
  Surface t = Numbered(4, 1);
  ASSERT_TRUE(raster::Blit(t, Rect{0, 0, 3, 1}, t, Rect{1, 0, 4, 1}));
  EXPECT_EQ(Pixels(t), (std::vector<uint32_t>{0x002, 0x003, 0x004, 0x004}));
}

// A larger picture: a keyed sprite with gradients, stretched, mirrored, converted and clipped on
// a filled background.
TEST(BlitTest, GoldenComposition) {
  Surface sprite(16, 12, PixelFormat::A8R8G8B8());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // Pixels with a squared distance below 9 from (8, 6) form the hole, which takes the key
      // green. Elsewhere red is x * 16, at most 240, and green is y * 21, at most 231, so both fit
      // a byte.
      const bool hole = (x - 8) * (x - 8) + (y - 6) * (y - 6) < 9;
      sprite.SetPixel(x, y, hole ? 0xFF00FF00u : (0xFF000000u | (x * 16u) << 16 | (y * 21u) << 8 | 0x40u));
    }
  Surface sprite565(16, 12, PixelFormat::R5G6B5());
  // The sprite is converted to 565 first, because the keyed blits compare raw 565 values. The
  // hole's green becomes 0x07E0, which is the key below.
  ASSERT_TRUE(raster::Blit(sprite565, Rect{0, 0, 16, 12}, sprite, Rect{0, 0, 16, 12}));

  Surface scene(96, 64, PixelFormat::R5G6B5());
  raster::Fill(scene, Rect{0, 0, 96, 64}, 0x2945);
  raster::Fill(scene, Rect{0, 32, 96, 64}, 0x5AEB);
  raster::BlitOptions keyed;
  keyed.useSourceKey = true;
  keyed.sourceKey = 0x07E0;
  ASSERT_TRUE(raster::Blit(scene, Rect{4, 4, 20, 16}, sprite565, Rect{0, 0, 16, 12}, keyed));
  // This copy stretches the 16 x 12 sprite three times to 48 x 36.
  ASSERT_TRUE(raster::Blit(scene, Rect{24, 4, 72, 40}, sprite565, Rect{0, 0, 16, 12}, keyed));
  raster::BlitOptions mirrored = keyed;
  mirrored.mirrorLeftRight = true;
  mirrored.mirrorUpDown = true;
  // This is a mirrored 2x copy that reaches past the scene's right edge (96) and bottom edge (64),
  // so it is clipped on both.
  ASSERT_TRUE(raster::Blit(scene, Rect{76, 44, 108, 68}, sprite565, Rect{0, 0, 16, 12}, mirrored));
  // Without a key, the 8 x 8 crop shows its hole, and its stretched copy starting at x = -6 is
  // clipped on the left.
  ASSERT_TRUE(raster::Blit(scene, Rect{-6, 44, 18, 60}, sprite565, Rect{4, 2, 12, 10}));
  // The scene is compared with the stored "blit_composition" image, so any change in scaling,
  // keying, mirroring or clipping shows up.
  blit_golden::ExpectMatchesGolden(scene, "blit_composition");
}

}  // namespace
