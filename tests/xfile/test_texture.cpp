// The texture cache on the software device: sharing, invalidation and restore, BMP and TGA
// textures, transparent colours and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/device_fixture.h"
#include "../graphics/test_bmploader_files.h"
#include "archive.h"
#include "graphics/diblib.h"
#include "xfile/d3dtextr.h"

namespace {

using bmptest::BmpSpec;

// Every test starts with 16-bit DIB conversion, an empty texture cache and no search path, and the
// cache is emptied again afterwards, since it is not owned by the fixture and would carry entries
// into the next test.
class TextureCacheTest : public vztest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    SetDibBitDepth(16);
    TextrDestroyAll();
    TextrSetPath(nullptr);
  }
  void TearDown() override {
    TextrDestroyAll();
    DeviceFixture::TearDown();
  }

  // A 24-bit BMP, top row red, green; bottom row blue, white.
  static std::vector<uint8_t> FourColours() {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.pixel = [](int x, int y) {
      static const uint32_t c[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
      return c[y][x];
    };
    return bmptest::MakeBmp(s);
  }
  // AddRef then Release returns the count as it stood, so a test can compare reference counts
  // without changing them.
  static ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
  }

  bmptest::ScratchFolder scratch_;
};

TEST_F(TextureCacheTest, BmpTextureThroughTheFileLayer) {
  std::vector<uint8_t> archive;
  std::string error;
  // Only the archive Tex.dat is written, so the name ".\Tex\four.bmp" can only be found through
  // the pack file layer.
  ASSERT_TRUE(pelkpack::BuildArchive({{"four.bmp", FourColours()}}, pelkpack::Format::Lumens, true, &archive, &error));
  bmptest::WriteFile("Tex.dat", archive);
  const char* name = ".\\Tex\\four.bmp";
  ASSERT_EQ(S_OK, TextrCreateFromFile(name, 0, 0));
  CTextureEntry* entry = TextrFind(name);
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(2u, entry->m_dwWidth);
  EXPECT_EQ(2u, entry->m_dwHeight);
  // The entry takes the 16-bit depth set in SetUp although the BMP is 24-bit.
  EXPECT_EQ(16u, entry->m_dwBPP);
  EXPECT_EQ(nullptr, TextrGetSurface(name));  // no surface before the restore

  const ULONG targetRefs = RefCount(Back());
  ASSERT_EQ(S_OK, TextrRestore(name, Device()));
  EXPECT_EQ(targetRefs, RefCount(Back()));  // the render target handed out is released again
  IDirectDrawSurface7* texture = TextrGetSurface(name);
  ASSERT_NE(nullptr, texture);
  // Each 24-bit colour becomes R5G6B5: red 0xF800, green 0x07E0, blue 0x001F, white 0xFFFF.
  EXPECT_EQ(0xF800u, vztest::ReadSurfacePixel(texture, 0, 0));
  EXPECT_EQ(0x07E0u, vztest::ReadSurfacePixel(texture, 1, 0));
  EXPECT_EQ(0x001Fu, vztest::ReadSurfacePixel(texture, 0, 1));
  EXPECT_EQ(0xFFFFu, vztest::ReadSurfacePixel(texture, 1, 1));
}

TEST_F(TextureCacheTest, TwoUsersOfOneNameShareOneTexture) {
  bmptest::WriteFile("four.bmp", FourColours());
  ASSERT_EQ(S_OK, TextrCreateFromFile("four.bmp", 0, 0));
  CTextureEntry* first = TextrFind("four.bmp");
  // A second creation in another letter case loads nothing and finds the same entry.
  bmptest::WriteFile("four.bmp", std::vector<uint8_t>{'x'});
  ASSERT_EQ(S_OK, TextrCreateFromFile("FOUR.BMP", 0, 0));
  EXPECT_EQ(first, TextrFind("Four.Bmp"));
  // A null m_pNext: the cache holds one entry for both spellings, not two.
  EXPECT_EQ(nullptr, first->m_pNext);
  ASSERT_EQ(S_OK, TextrRestore("four.bmp", Device()));
  EXPECT_EQ(TextrGetSurface("four.bmp"), TextrGetSurface("FOUR.bmp"));
  EXPECT_EQ(S_OK, TextrDestroy("FOUR.bmp"));
  // One destroy removes the shared entry entirely; a second finds nothing and gives
  // DDERR_NOTFOUND.
  EXPECT_EQ(nullptr, TextrFind("four.bmp"));
  EXPECT_EQ(DDERR_NOTFOUND, TextrDestroy("four.bmp"));
}

TEST_F(TextureCacheTest, InvalidateAndRestoreBringThePixelsBack) {
  bmptest::WriteFile("four.bmp", FourColours());
  bmptest::WriteFile("a.tga", bmptest::MakeTga(2, 2, 1, 24, 0, {0, 0, 255, 255, 0, 0}));
  ASSERT_EQ(S_OK, TextrCreateFromFile("four.bmp"));
  ASSERT_EQ(S_OK, TextrCreateFromFile("a.tga"));
  ASSERT_EQ(S_OK, TextrRestoreAll(Device()));
  ASSERT_NE(nullptr, TextrGetSurface("four.bmp"));
  ASSERT_NE(nullptr, TextrGetSurface("a.tga"));

  // Invalidating drops the surface of one entry only; the other keeps its surface until
  // TextrInvalidateAll.
  EXPECT_EQ(S_OK, TextrInvalidate("four.bmp"));
  EXPECT_EQ(nullptr, TextrGetSurface("four.bmp"));
  EXPECT_NE(nullptr, TextrGetSurface("a.tga"));
  EXPECT_EQ(S_OK, TextrInvalidateAll());
  EXPECT_EQ(nullptr, TextrGetSurface("a.tga"));
  EXPECT_EQ(DDERR_NOTFOUND, TextrInvalidate("none"));

  // The images stay: a restore (even on a new device) brings the same pixels back.
  DeviceFixture::TearDown();
  DeviceFixture::SetUp();
  ASSERT_EQ(S_OK, TextrRestore("four.bmp", Device()));
  ASSERT_EQ(S_OK, TextrRestore("a.tga", Device()));
  EXPECT_EQ(0x07E0u, vztest::ReadSurfacePixel(TextrGetSurface("four.bmp"), 1, 0));
  EXPECT_EQ(0xF800u, vztest::ReadSurfacePixel(TextrGetSurface("a.tga"), 0, 0));
  EXPECT_EQ(0x001Fu, vztest::ReadSurfacePixel(TextrGetSurface("a.tga"), 1, 0));
  EXPECT_EQ(DDERR_NOTFOUND, TextrRestore("none", Device()));
  // A null device gives E_INVALIDARG, a code distinct from the one for an unknown name.
  EXPECT_EQ(E_INVALIDARG, TextrRestore("a.tga", nullptr));
}

TEST_F(TextureCacheTest, TgaTexturesInEachLayout) {
  // 2 x 2: top row red, green; bottom row blue, white (B, G, R bytes).
  const std::vector<uint8_t> topDown = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
  // The bottom row comes first here (blue, white, then red, green); without the 0x20 top-left flag
  // it decodes to the same image as topDown.
  const std::vector<uint8_t> bottomUp = {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
  // Per the TGA format: 0x01 is a raw packet of two pixels (red, green), 0x00 a raw packet of one
  // (blue), 0x80 a run of one repeated pixel (white).
  const std::vector<uint8_t> rle = {0x01, 0, 0, 255, 0, 255, 0, 0x00, 255, 0, 0, 0x80, 255, 255, 255};
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    DWORD flags;
  };
  const Case cases[] = {
      {"top.tga", bmptest::MakeTga(2, 2, 2, 24, 0x20, topDown), 0},
      {"bottom.TGA", bmptest::MakeTga(2, 2, 2, 24, 0, bottomUp), 0},
      {"rle.tga", bmptest::MakeTga(10, 2, 2, 24, 0x20, rle), 0},
      {"wide.tga", bmptest::MakeTga(2, 2, 2, 24, 0x20, topDown), D3DTEXTR_32BITSPERPIXEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bmptest::WriteFile(c.name, c.file);
    ASSERT_EQ(S_OK, TextrCreateFromFile(c.name, 0, c.flags));
    ASSERT_EQ(S_OK, TextrRestore(c.name, Device()));
    IDirectDrawSurface7* t = TextrGetSurface(c.name);
    DDPIXELFORMAT pf = {};
    pf.dwSize = sizeof pf;
    ASSERT_EQ(DD_OK, t->GetPixelFormat(&pf));
    // D3DTEXTR_32BITSPERPIXEL overrides the 16-bit default; ReadSurfaceRgb lets the same colours
    // be checked at either depth.
    EXPECT_EQ(c.flags ? 32u : 16u, pf.dwRGBBitCount);
    EXPECT_EQ((vztest::Rgb{255, 0, 0}), vztest::ReadSurfaceRgb(t, 0, 0));
    EXPECT_EQ((vztest::Rgb{0, 255, 0}), vztest::ReadSurfaceRgb(t, 1, 0));
    EXPECT_EQ((vztest::Rgb{0, 0, 255}), vztest::ReadSurfaceRgb(t, 0, 1));
    EXPECT_EQ((vztest::Rgb{255, 255, 255}), vztest::ReadSurfaceRgb(t, 1, 1));
  }
}

TEST_F(TextureCacheTest, TransparentWhiteOnAPaletteBitmap) {
  BmpSpec s;
  s.width = 3;
  s.height = 1;
  s.bits = 8;
  s.palette = {{255, 255, 255}, {255, 0, 0}, {0, 0, 0}};
  // Each pixel is palette index x, giving white, red and black.
  s.pixel = [](int x, int) { return static_cast<uint32_t>(x); };
  bmptest::WriteFile("pal.bmp", bmptest::MakeBmp(s));
  bmptest::WriteFile("palb.bmp", bmptest::MakeBmp(s));
  ASSERT_EQ(S_OK, TextrCreateFromFile("pal.bmp", 0, D3DTEXTR_TRANSPARENTWHITE));
  EXPECT_EQ(8u, TextrFind("pal.bmp")->m_dwBPP);
  ASSERT_EQ(S_OK, TextrRestore("pal.bmp", Device()));
  IDirectDrawSurface7* t = TextrGetSurface("pal.bmp");
  // A1R5G5B5: white keeps alpha 0, the others are opaque.
  EXPECT_EQ(0x7FFFu, vztest::ReadSurfacePixel(t, 0, 0));
  EXPECT_EQ(0xFC00u, vztest::ReadSurfacePixel(t, 1, 0));
  EXPECT_EQ(0x8000u, vztest::ReadSurfacePixel(t, 2, 0));
  // With TRANSPARENTBLACK the roles swap: white turns opaque at 0xFFFF, black gets alpha 0 as
  // 0x0000, and red stays 0xFC00.
  ASSERT_EQ(S_OK, TextrCreateFromFile("palb.bmp", 0, D3DTEXTR_TRANSPARENTBLACK));
  ASSERT_EQ(S_OK, TextrRestore("palb.bmp", Device()));
  t = TextrGetSurface("palb.bmp");
  EXPECT_EQ(0xFFFFu, vztest::ReadSurfacePixel(t, 0, 0));
  EXPECT_EQ(0xFC00u, vztest::ReadSurfacePixel(t, 1, 0));
  EXPECT_EQ(0x0000u, vztest::ReadSurfacePixel(t, 2, 0));
}

TEST_F(TextureCacheTest, EmptyEntriesAndSearchPath) {
  ASSERT_EQ(S_OK, TextrCreateEmpty("target", 8, 4, 0, D3DTEXTR_CREATEWITHALPHA));
  // Unlike a file texture, a second empty entry under the same name in another case is refused
  // with E_FAIL instead of being shared.
  EXPECT_EQ(E_FAIL, TextrCreateEmpty("TARGET", 8, 4, 0, 0));
  EXPECT_EQ(16u, TextrFind("target")->m_dwBPP);
  ASSERT_EQ(S_OK, TextrRestore("target", Device()));
  DDPIXELFORMAT pf = {};
  pf.dwSize = sizeof pf;
  ASSERT_EQ(DD_OK, TextrGetSurface("target")->GetPixelFormat(&pf));
  EXPECT_EQ(16u, pf.dwRGBBitCount);
  // D3DTEXTR_CREATEWITHALPHA gives a 16-bit format with alpha bits.
  EXPECT_NE(0u, pf.dwRGBAlphaBitMask);
  ASSERT_EQ(S_OK, TextrCreateEmpty("wide", 4, 4, 0, D3DTEXTR_32BITSPERPIXEL));
  EXPECT_EQ(32u, TextrFind("wide")->m_dwBPP);
  EXPECT_EQ(E_INVALIDARG, TextrCreateEmpty(nullptr, 1, 1, 0, 0));

  // The search path is tried for files the DIB loader does not take.
  bmptest::WriteFile("Media/s.tga", bmptest::MakeTga(2, 2, 1, 24, 0, {0, 0, 255, 255, 0, 0}));
  // Not in the working folder, s.tga fails until the search path names Media; the path is cleared
  // afterwards so later creations do not search it.
  EXPECT_EQ(E_FAIL, TextrCreateFromFile("s.tga"));
  TextrSetPath(".\\Media\\");
  EXPECT_EQ(S_OK, TextrCreateFromFile("s.tga"));
  TextrSetPath(nullptr);
}

TEST_F(TextureCacheTest, FailedLoadsLeaveNoEntry) {
  bmptest::WriteFile("noext", FourColours());  // found by the DIB loader despite the name
  bmptest::WriteFile("plain", std::vector<uint8_t>{1, 2, 3});
  bmptest::WriteFile("x.png", std::vector<uint8_t>{1, 2, 3});
  bmptest::WriteFile("bad.tga", std::vector<uint8_t>{1, 2, 3});
  bmptest::WriteFile("bad.bmp", std::vector<uint8_t>{'B', 'M', 3});
  EXPECT_EQ(S_OK, TextrCreateFromFile("noext"));
  // Missing, unrecognised, unsupported or cut-short files all give E_FAIL from creation and leave
  // nothing in the cache.
  const char* failing[] = {"missing.bmp", "plain", "x.png", "bad.tga", "bad.bmp"};
  for (const char* name : failing) {
    SCOPED_TRACE(name);
    EXPECT_EQ(E_FAIL, TextrCreateFromFile(name));
    EXPECT_EQ(nullptr, TextrFind(name));
  }
  EXPECT_EQ(E_INVALIDARG, TextrCreateFromFile(nullptr));
  // The loader's own codes.
  CTextureEntry plain("plain", 0, 0), png("x.png", 0, 0), missing("missing.tga", 0, 0);
  // Called directly, the loader tells apart a name with no supported image type (E_NOTIMPL) from a
  // file that does not exist (DDERR_NOTFOUND), codes that creation reports as E_FAIL.
  EXPECT_EQ(E_NOTIMPL, plain.LoadImageData());
  EXPECT_EQ(E_NOTIMPL, png.LoadImageData());
  EXPECT_EQ(DDERR_NOTFOUND, missing.LoadImageData());
}

}  // namespace
