// CBmpLoader: BMP files of every depth through the file layer, from disk and from a pack archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive.h"
#include "gdi.h"
#include "graphics/BmpLoader.h"
#include "pack/pelkfile.h"
#include "test_bmploader_files.h"

using bmptest::BmpSpec;
using bmptest::Rgb8;

namespace {

// The loader's picture copied by GDI into a 32-bit top-down DIB and read back as colours.
std::vector<Rgb8> ReadPicture(CBmpLoader& loader, int w, int h) {
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so the pixels come out row by row from the top, as
  // in the expected lists.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<Rgb8> out;
  if (target && bits) {
    SelectObject(dc, target);
    // The BitBlt overload from gdi.h takes the loader in place of a source DC.
    EXPECT_TRUE(BitBlt(dc, 0, 0, w, h, &loader, 0, 0, SRCCOPY));
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    // The DIB stores each pixel as blue, green, red, pad, so the bytes are read in reverse.
    for (int i = 0; i < w * h; ++i) out.push_back(Rgb8{p[4 * i + 2], p[4 * i + 1], p[4 * i]});
  }
  // The DC is deleted before the bitmap, so the bitmap is no longer selected into a DC when it is
  // deleted.
  DeleteDC(dc);
  if (target) DeleteObject(target);
  return out;
}

struct DepthCase {
  const char* name;
  BmpSpec spec;
  std::vector<Rgb8> expected;  // row by row from the top
};

std::vector<DepthCase> DepthCases() {
  const Rgb8 K{0, 0, 0}, W{255, 255, 255}, R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, Y{255, 255, 0};
  std::vector<DepthCase> cases;
  {
    BmpSpec s;
    s.width = 9;
    s.height = 2;
    s.bits = 1;
    s.palette = {K, W};
    // Nine 1-bit pixels need two bytes per row, so the last pixel sits alone in a padded second
    // byte.
    s.pixel = [](int x, int y) { return static_cast<uint32_t>((x + y) & 1); };
    std::vector<Rgb8> e;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 9; ++x) e.push_back((x + y) & 1 ? W : K);
    cases.push_back({"1bit", s, e});
  }
  {
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    s.bits = 4;
    s.palette = {K, R, G, B, Y};
    // The indices (y * 3 + x) % 5 run 0, 1, 2 on row 0 and 3, 4, 0 on row 1.
    s.pixel = [](int x, int y) { return static_cast<uint32_t>(y * 3 + x) % 5; };
    cases.push_back({"4bit", s, {K, R, G, B, Y, K}});
  }
  {
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    s.bits = 8;
    s.palette.assign(256, K);
    s.palette[7] = R;
    s.palette[200] = B;
    s.palette[255] = Y;
    // Row 0 uses indices 7, 200 and 0, and row 1 uses 7, 200 and 255. All unset palette entries
    // stay black.
    s.pixel = [](int x, int y) { return static_cast<uint32_t>(x == 0 ? 7 : x == 1 ? 200 : (y ? 255 : 0)); };
    cases.push_back({"8bit", s, {R, B, K, R, B, Y}});
  }
  {
    BmpSpec s;
    s.width = 3;
    s.height = 1;
    s.bits = 16;
    // These are 1-5-5-5 values with red, green and blue each at full intensity.
    s.pixel = [](int x, int) { return static_cast<uint32_t>(x == 0 ? 0x7C00 : x == 1 ? 0x03E0 : 0x001F); };
    cases.push_back({"16bit", s, {R, G, B}});
  }
  {
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    s.bits = 24;
    s.pixel = [](int x, int y) { return static_cast<uint32_t>(y == 0 ? (x == 0 ? 0xFF0000 : x == 1 ? 0x00FF00 : 0x0000FF) : 0xFFFF00); };
    cases.push_back({"24bit", s, {R, G, B, Y, Y, Y}});
  }
  {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.bits = 32;
    // For this case the file header's height is negative. GetBmpFileSize reports it that way.
    s.topDown = true;
    s.pixel = [](int x, int y) { return static_cast<uint32_t>(y == 0 ? (x ? 0xFFFFFF : 0xFF0000) : (x ? 0x0000FF : 0x00FF00)); };
    cases.push_back({"32bit_topdown", s, {R, W, G, B}});
  }
  return cases;
}

class BmpLoaderTest : public ::testing::Test {
 protected:
  bmptest::ScratchFolder scratch_;
};

TEST_F(BmpLoaderTest, LoadsEveryDepthWithItsColours) {
  for (const DepthCase& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".bmp";
    bmptest::WriteFile(file, bmptest::MakeBmp(c.spec));
    CBmpLoader loader;
    ASSERT_EQ(1, loader.Load(file.c_str()));
    ASSERT_NE(nullptr, loader.GetDC());
    ASSERT_NE(nullptr, loader.GetBitmap());
    BITMAP bm = {};
    EXPECT_GT(loader.GetBitmapInfo(&bm), 0);
    EXPECT_EQ(c.spec.bits, bm.bmBitsPixel);
    int w = 0, h = 0;
    ASSERT_EQ(1, loader.GetSize(&w, &h));
    EXPECT_EQ(c.spec.width, w);
    // GetSize may report a top-down picture with a negative height, so only the magnitude is
    // checked.
    EXPECT_EQ(c.spec.height, h < 0 ? -h : h);
    int fw = 0, fh = 0;
    CBmpLoader::GetBmpFileSize(file.c_str(), &fw, &fh);
    EXPECT_EQ(c.spec.width, fw);
    EXPECT_EQ(c.spec.topDown ? -c.spec.height : c.spec.height, fh);
    EXPECT_EQ(c.expected, ReadPicture(loader, c.spec.width, c.spec.height));
  }
}

TEST_F(BmpLoaderTest, LoadsFromAPackArchive) {
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.pixel = [](int x, int) { return static_cast<uint32_t>(x ? 0x0000FF : 0xFF0000); };
  std::vector<uint8_t> archive;
  std::string error;
  // The archive holds pic.bmp and is written as Pics.dat. The folder part of the load path names
  // that archive.
  ASSERT_TRUE(pelkpack::BuildArchive({{"pic.bmp", bmptest::MakeBmp(s)}}, pelkpack::Format::Lumens, true, &archive, &error))
      << error;
  bmptest::WriteFile("Pics.dat", archive);
  CBmpLoader loader;
  ASSERT_EQ(1, loader.Load(".\\Pics\\pic.bmp"));
  EXPECT_EQ((std::vector<Rgb8>{{255, 0, 0}, {0, 0, 255}}), ReadPicture(loader, 2, 1));
  int w = 0, h = 0;
  CBmpLoader::GetBmpFileSize(".\\Pics\\pic.bmp", &w, &h);
  EXPECT_EQ(2, w);
  EXPECT_EQ(1, h);
}

TEST_F(BmpLoaderTest, LoadingAgainReplacesThePicture) {
  BmpSpec a;
  a.width = 4;
  a.height = 3;
  BmpSpec b;
  b.width = 2;
  b.height = 5;
  // b differs from a in size and depth, so the checks below can only pass if the second load
  // replaced the first.
  b.bits = 8;
  bmptest::WriteFile("a.bmp", bmptest::MakeBmp(a));
  bmptest::WriteFile("b.bmp", bmptest::MakeBmp(b));
  CBmpLoader loader;
  ASSERT_EQ(1, loader.Load("a.bmp"));
  ASSERT_EQ(1, loader.Load("b.bmp"));
  int w = 0, h = 0;
  loader.GetSize(&w, &h);
  EXPECT_EQ(2, w);
  EXPECT_EQ(5, h);
  // A failed load leaves the loader empty.
  EXPECT_EQ(0, loader.Load("missing.bmp"));
  EXPECT_EQ(nullptr, loader.GetDC());
  EXPECT_EQ(nullptr, loader.GetBitmap());
  EXPECT_EQ(0, loader.GetSize(&w, &h));
}

TEST_F(BmpLoaderTest, DamagedFilesAreRefusedWithAMessage) {
  BmpSpec s;
  s.width = 5;
  s.height = 4;
  const std::vector<uint8_t> good = bmptest::MakeBmp(s);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The damaged copies edit the standard BMP header fields: 10 is the pixel offset, 14 the info
  // header size, 18 the width, 22 the height (25 is its top byte), 28 the depth and 30 the
  // compression.
  cases.push_back({"short_header", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
  cases.push_back({"truncated_pixels", std::vector<uint8_t>(good.begin(), good.end() - 5)});
  std::vector<uint8_t> v = good;
  v[0] = 'X';
  cases.push_back({"not_bm", v});
  v = good;
  v[14] = 12;  // a header size below the info header's
  cases.push_back({"small_header_size", v});
  v = good;
  v[10] = 0xF0;  // pixel data past the end
  v[11] = 0xFF;
  cases.push_back({"offset_past_end", v});
  v = good;
  v[28] = 7;  // 7 bits per pixel
  cases.push_back({"bad_depth", v});
  v = good;
  v[30] = 1;  // RLE8 on a 24-bit file
  cases.push_back({"compressed", v});
  v = good;
  v[18] = 0;  // width 0
  cases.push_back({"zero_width", v});
  v = good;
  v[25] = 0x7F;  // height 2^31 - ...
  cases.push_back({"huge_height", v});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bmptest::WriteFile("bad.bmp", c.bytes);
    // The capture collects debug output for this case only. Each refusal must log the loader's
    // prefix with the file name.
    bmptest::DebugCapture capture;
    CBmpLoader loader;
    EXPECT_EQ(0, loader.Load("bad.bmp"));
    EXPECT_EQ(nullptr, loader.GetBitmap());
    EXPECT_NE(std::string::npos, capture.text().find("LoadBmpFile(): bad.bmp: ")) << capture.text();
  }
}

TEST_F(BmpLoaderTest, SizeOfAMissingFileIsMinusOne) {
  int w = 5, h = 5;
  // A missing file sets both sizes to -1. The second call shows that null outputs are accepted.
  CBmpLoader::GetBmpFileSize("nothing.bmp", &w, &h);
  EXPECT_EQ(-1, w);
  EXPECT_EQ(-1, h);
  CBmpLoader::GetBmpFileSize("nothing.bmp", nullptr, nullptr);
}

TEST_F(BmpLoaderTest, GdiOverloadsAcceptALoader) {
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  bmptest::WriteFile("p.bmp", bmptest::MakeBmp(s));
  CBmpLoader* loader = new CBmpLoader;
  ASSERT_EQ(1, loader->Load("p.bmp"));
  BITMAP bm = {};
  // The GetObject overload returns the bytes it wrote. With a null loader, both overloads fail
  // instead of crashing.
  EXPECT_EQ(static_cast<int>(sizeof bm), GetObject(loader, sizeof bm, &bm));
  EXPECT_EQ(3, bm.bmWidth);
  EXPECT_EQ(0, GetObject(static_cast<CBmpLoader*>(nullptr), sizeof bm, &bm));
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, static_cast<CBmpLoader*>(nullptr), 0, 0, SRCCOPY));
  DeleteDC(dc);
  // No delete follows; the loader is passed to the DeleteObject overload instead.
  EXPECT_TRUE(DeleteObject(loader));
}

#ifndef NDEBUG
// EXPECT_DEATH needs the call to abort with a message naming SelectObject, which the guard limits
// to builds without NDEBUG.
TEST_F(BmpLoaderTest, SelectingALoaderElsewhereStops) {
  CBmpLoader loader;
  HDC dc = nullptr;
  EXPECT_DEATH(SelectObject(dc, &loader), "SelectObject");
}
#endif

}  // namespace
