// The surface and bitmap helpers: plain surfaces, bitmap loading, colour fill and key, alpha
// textures, the composite sheets, text sprites, clipped blit rectangles and the wallpaper copy.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "archive.h"
#include "device_fixture.h"
#include "graphics/BigSprite.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/Sprite.h"
#include "graphics/util_surface.h"
#include "platform_testing.h"

namespace {

// Capture is a free function with no context argument, so every message it receives is appended to
// this global until the sink is removed.
std::string g_captured;
void Capture(const char* text) { g_captured += text; }
// Scopes a debug sink. The constructor clears earlier text and installs Capture, and the
// destructor uninstalls it by passing nullptr, so only messages from inside the scope are kept.
// Has does a substring search over everything gathered, so a wanted message may sit among others.
struct DebugCapture {
  DebugCapture() {
    g_captured.clear();
    SetDebugSinkForTesting(Capture);
  }
  ~DebugCapture() { SetDebugSinkForTesting(nullptr); }
  bool Has(const std::string& s) const { return g_captured.find(s) != std::string::npos; }
};

// Eight bits per channel in r, g, b order; WriteBmp24 stores them as b, g, r because that is the
// BMP byte order.
struct Colour {
  uint8_t r, g, b;
};

// Writes a bottom-up 24-bit BMP whose pixel (x, y) is pick(x, y).
void WriteBmp24(const std::string& path, int w, int h, const std::function<Colour(int, int)>& pick) {
  // Each BMP row is padded to a multiple of 4 bytes: adding 3 and clearing the low two bits rounds
  // up, so w = 5 gives 15 bytes padded to 16, and w = 6 gives 18 padded to 20.
  const int pitch = (w * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(pitch * h);
  // The 54 bytes are the 14-byte file header plus the 40-byte BITMAPINFOHEADER. The vector starts
  // zeroed, so unwritten fields stay 0, including compression, which then means uncompressed
  // BI_RGB.
  std::vector<uint8_t> out(54 + dataSize, 0);
  // Stores a 32-bit field little-endian, low byte first, as every multi-byte BMP header field is
  // laid out.
  auto put32 = [&out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  // The header fields are: file size at 2, pixel data offset 54 at 10, info header size 40 at 14,
  // width at 18, a positive height (bottom-up rows) at 22, one plane at 26, 24 bits per pixel at
  // 28 and the image size at 34.
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < h; ++y) {
    // With a positive height the rows are stored bottom-up, so picture row y goes to file row h -
    // 1 - y. For h = 3, row 0 is written last in the file.
    uint8_t* row = &out[54 + static_cast<size_t>(h - 1 - y) * pitch];
    for (int x = 0; x < w; ++x) {
      const Colour c = pick(x, y);
      row[x * 3] = c.b;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.r;
    }
  }
  // If the file cannot be opened, the assertion records a failure and returns only from this
  // helper, not from the calling test.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

// Keeps the top 5 bits of red and blue and the top 6 of green, packed as 5-6-5. For example {8,
// 128, 0} gives (1 << 11) | (32 << 5) | 0 = 0x0C00.
uint16_t To565(Colour c) { return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }

// Distinct, 565-exact colours (multiples of 8 in every channel, green a multiple of 4).
Colour CellColour(int index, bool right) {
  // For the indices used here (at most 17), base runs from 8 to 144 in steps of 8. The left half
  // uses green 128 and no blue, and the right half uses blue 248 and no green. Each half survives
  // To565 exactly, and the two halves of a cell never match.
  const uint8_t base = static_cast<uint8_t>(8 * (index + 1));
  return right ? Colour{base, 0, 248} : Colour{base, 128, 0};
}

// Returns the raw stored value without conversion, so the tests compare against packed format
// values such as 0xF800 or 0x8000 | 0x7C00.
uint32_t SurfacePixel(LPDIRECTDRAWSURFACE7 s, int x, int y) { return vztest::ReadSurfacePixel(s, x, y); }

class UtilSurfaceTest : public vztest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // The item-icon tests write their player pictures under Stage. The result of mkdir is ignored,
    // so a folder left by an earlier test is fine.
    mkdir("Stage", 0755);
  }
  // Shorthand for a plane surface created with the last flag TRUE, the same flag
  // PlaneSurfacesAndTheirSize loops over.
  LPDIRECTDRAWSURFACE7 Plain(DWORD w, DWORD h) { return CreatePlaneSurface(DirectDraw(), w, h, TRUE); }
  // Sets an exact raw value over the whole surface (null destination rectangle) through a
  // colour-fill blit, bypassing FillSurfaceColor's float conversion so values like 0x1234 can be
  // planted.
  void FillRaw(LPDIRECTDRAWSURFACE7 s, DWORD value) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = value;
    ASSERT_EQ(DD_OK, s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
  }
};

// ---------------------------------------------------------------------------------------------
// Rectangles and vertices
// ---------------------------------------------------------------------------------------------

TEST(ClipRectsTest, GetClippedBltRectsTable) {
  // Each case places a w x h picture at (x, y) on a 640 x 480 screen. For example, at (-16, 470) a
  // 64 x 64 picture loses 16 columns on the left and keeps only 480 - 470 = 10 rows, giving src
  // {16, 0, 64, 10} and dest {0, 470, 48, 480}.
  struct Case {
    int x, y, w, h;
    BOOL visible;
    RECT src, dest;
  };
  const Case cases[] = {
      {0, 0, 64, 64, TRUE, {0, 0, 64, 64}, {0, 0, 64, 64}},
      {-16, 470, 64, 64, TRUE, {16, 0, 64, 10}, {0, 470, 48, 480}},
      {600, -10, 64, 64, TRUE, {0, 10, 40, 64}, {600, 0, 640, 54}},
      {-10, -20, 700, 600, TRUE, {10, 20, 650, 500}, {0, 0, 640, 480}},
      {639, 479, 8, 8, TRUE, {0, 0, 1, 1}, {639, 479, 640, 480}},
      {640, 0, 64, 64, FALSE, {}, {}},
      {-64, 0, 64, 64, FALSE, {}, {}},
      {0, 480, 64, 64, FALSE, {}, {}},
      {0, -64, 64, 64, FALSE, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    // Prefilling with -1 lets the invisible cases prove that a FALSE result leaves both outputs
    // unwritten.
    RECT src = {-1, -1, -1, -1}, dest = {-1, -1, -1, -1};
    ASSERT_EQ(c.visible, GetClippedBltRects(c.x, c.y, c.w, c.h, &src, &dest));
    if (!c.visible) {
      EXPECT_EQ(-1, src.left);  // untouched
      EXPECT_EQ(-1, dest.left);
      continue;
    }
    EXPECT_EQ(c.src.left, src.left);
    EXPECT_EQ(c.src.top, src.top);
    EXPECT_EQ(c.src.right, src.right);
    EXPECT_EQ(c.src.bottom, src.bottom);
    EXPECT_EQ(c.dest.left, dest.left);
    EXPECT_EQ(c.dest.top, dest.top);
    EXPECT_EQ(c.dest.right, dest.right);
    EXPECT_EQ(c.dest.bottom, dest.bottom);
  }
  // Null output pointers are accepted; the visibility answer is still returned.
  EXPECT_TRUE(GetClippedBltRects(10, 10, 4, 4, nullptr, nullptr));
}

TEST(ClipRectsTest, ClipBltRectsKeepsBothRectanglesTheSameSize) {
  struct Case {
    RECT src, dest;
    RECT wantSrc, wantDest;
  };
  // In the second case the source is cut by 5 and the destination by 10; both are trimmed by the
  // larger amount, 10, giving src 5..20 and dest 0..15. In the third case the destination overruns
  // 640 and 480 by 30, so both right and bottom edges shrink by 30.
  const Case cases[] = {
      // Source starting left of its picture: both move right together.
      {{-5, 0, 20, 10}, {10, 0, 35, 10}, {0, 0, 20, 10}, {15, 0, 35, 10}},
      // Source and destination both hanging out on the left.
      {{-5, 0, 20, 10}, {-10, 0, 15, 10}, {5, 0, 20, 10}, {0, 0, 15, 10}},
      // Right and bottom edges.
      {{0, 0, 50, 50}, {620, 460, 670, 510}, {0, 0, 20, 20}, {620, 460, 640, 480}},
  };
  for (const Case& c : cases) {
    RECT s = c.src, d = c.dest;
    ClipBltRects(&s, &d, 640, 480);
    EXPECT_EQ(c.wantSrc.left, s.left);
    EXPECT_EQ(c.wantSrc.right, s.right);
    EXPECT_EQ(c.wantSrc.bottom, s.bottom);
    EXPECT_EQ(c.wantDest.left, d.left);
    EXPECT_EQ(c.wantDest.right, d.right);
    EXPECT_EQ(c.wantDest.bottom, d.bottom);
    // Whatever is trimmed, source and destination keep equal widths and heights, since this blit
    // does not stretch.
    EXPECT_EQ(s.right - s.left, d.right - d.left);
    EXPECT_EQ(s.bottom - s.top, d.bottom - d.top);
  }
  ClipBltRects(nullptr, nullptr, 640, 480);  // no crash
}

TEST(ClipRectsTest, ClipStretchedBltRectsCutsTheSourceByTheRatio) {
  // A 100x50 picture stretched twice over: the source loses half of what the screen cuts off.
  struct Case {
    RECT dest;
    float ratio, by;
    BOOL visible;
    RECT wantSrc, wantDest;
  };
  // The source is trimmed by what the screen cuts off divided by by / ratio. In the first case, 20
  // and 10 cut pixels become 10 and 5 source pixels. The second case halves both numbers and gets
  // the same result. In the third case, 800 - 640 = 160 becomes 80, leaving a source right edge of
  // 20. In the fourth, 21 / 2 = 10.5 becomes 10.
  const Case cases[] = {
      {{-20, -10, 180, 90}, 1.0f, 2.0f, TRUE, {10, 5, 100, 50}, {0, 0, 180, 90}},
      {{-20, -10, 180, 90}, 0.5f, 1.0f, TRUE, {10, 5, 100, 50}, {0, 0, 180, 90}},
      {{600, 460, 800, 560}, 1.0f, 2.0f, TRUE, {0, 0, 20, 10}, {600, 460, 640, 480}},
      {{-21, 0, 179, 100}, 1.0f, 2.0f, TRUE, {10, 0, 100, 50}, {0, 0, 179, 100}},  // rounds down
      {{10, 10, 210, 110}, 1.0f, 2.0f, TRUE, {0, 0, 100, 50}, {10, 10, 210, 110}},  // inside
      {{-5, 0, 0, 10}, 1.0f, 2.0f, FALSE, {}, {}},  // nothing of the destination left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dest.left << "," << c.dest.top << " " << c.ratio << "/" << c.by);
    RECT s = {0, 0, 100, 50}, d = c.dest;
    // The same ratio and by are passed for the horizontal and the vertical axis.
    ASSERT_EQ(c.visible, ClipStretchedBltRects(&s, &d, c.ratio, c.by, c.ratio, c.by, 640, 480));
    if (!c.visible) continue;
    EXPECT_EQ(c.wantSrc.left, s.left);
    EXPECT_EQ(c.wantSrc.top, s.top);
    EXPECT_EQ(c.wantSrc.right, s.right);
    EXPECT_EQ(c.wantSrc.bottom, s.bottom);
    EXPECT_EQ(c.wantDest.left, d.left);
    EXPECT_EQ(c.wantDest.top, d.top);
    EXPECT_EQ(c.wantDest.right, d.right);
    EXPECT_EQ(c.wantDest.bottom, d.bottom);
  }
  EXPECT_FALSE(ClipStretchedBltRects(nullptr, nullptr, 1.0f, 1.0f, 1.0f, 1.0f, 640, 480));  // no crash
}

TEST(MakeLVertexTest, FillsEveryField) {
  D3DVECTOR p = {1.5f, -2.0f, 3.0f};
  D3DLVERTEX v;
  // Filling with 0xAB first proves every field is written, including dwReserved and specular,
  // which must come out as zero.
  std::memset(&v, 0xAB, sizeof v);
  MakeLVertex(&p, 0x80FF0010u, 0.25f, 0.75f, &v);
  EXPECT_EQ(1.5f, v.x);
  EXPECT_EQ(-2.0f, v.y);
  EXPECT_EQ(3.0f, v.z);
  EXPECT_EQ(0u, v.dwReserved);
  EXPECT_EQ(0x80FF0010u, v.color);
  EXPECT_EQ(0u, v.specular);
  EXPECT_EQ(0.25f, v.tu);
  EXPECT_EQ(0.75f, v.tv);
  // Eight 4-byte fields; the vertex layout depends on this size.
  EXPECT_EQ(32u, sizeof(D3DLVERTEX));
}

// ---------------------------------------------------------------------------------------------
// Plain surfaces, fill and key
// ---------------------------------------------------------------------------------------------

TEST_F(UtilSurfaceTest, PlaneSurfacesAndTheirSize) {
  // Both memory flags must give a surface whose reported size matches the request.
  for (BOOL system : {FALSE, TRUE}) {
    LPDIRECTDRAWSURFACE7 s = CreatePlaneSurface(DirectDraw(), 37, 11, system);
    ASSERT_NE(nullptr, s);
    DWORD w = 0, h = 0;
    GetSurfaceSize(s, &w, &h);
    EXPECT_EQ(37u, w);
    EXPECT_EQ(11u, h);
    // Each output pointer may be null on its own.
    GetSurfaceSize(s, nullptr, &h);
    s->Release();
  }
  LPDIRECTDRAWSURFACE7 s = CreatePlaneSurfaceFromDevice(Device(), 5, 6, TRUE);
  ASSERT_NE(nullptr, s);
  s->Release();
  DWORD w = 99;
  // A null surface leaves the outputs as they were; w keeps 99.
  GetSurfaceSize(nullptr, &w, nullptr);
  EXPECT_EQ(99u, w);
  {
    DebugCapture capture;
    // A 0 x 0 request fails. With the last flag TRUE, only the error line is logged.
    EXPECT_EQ(nullptr, CreatePlaneSurface(DirectDraw(), 0, 0, TRUE));
    EXPECT_TRUE(capture.Has("error : CreatePlaneSurface()::CreateSurface() : width = 0 height = 0\n"));
  }
  {
    DebugCapture capture;
    // With FALSE, the log shows a first failure, then a second attempt with the same size, then
    // the same error as the TRUE case.
    EXPECT_EQ(nullptr, CreatePlaneSurface(DirectDraw(), 0, 0, FALSE));
    EXPECT_TRUE(capture.Has("ビデオメモリのプレーンサーフェスの作成に失敗しました : VRAM空き = "));
    EXPECT_TRUE(capture.Has("システムメモリに作成します : width = 0 height = 0\n"));
    EXPECT_TRUE(capture.Has("error : CreatePlaneSurface()::CreateSurface()"));
  }
  // A null device yields null from both the surface creator and the DirectDraw lookup.
  EXPECT_EQ(nullptr, CreatePlaneSurfaceFromDevice(nullptr, 5, 5, TRUE));
  EXPECT_EQ(nullptr, GetDirectDrawFromDevice(nullptr));
}

TEST_F(UtilSurfaceTest, GetDirectDrawFromDeviceReleasesWhatItBorrows) {
  // AddRef followed by Release returns the reference count as it stood, without changing it.
  auto count = [](IUnknown* p) {
    p->AddRef();
    return p->Release();
  };
  const ULONG ddBefore = count(DirectDraw());
  const ULONG backBefore = count(Back());
  // The returned interface carries one extra reference for the caller, and Back()'s count is
  // unchanged, so anything taken along the way is given back.
  LPDIRECTDRAW7 dd = GetDirectDrawFromDevice(Device());
  ASSERT_EQ(DirectDraw(), dd);
  EXPECT_EQ(ddBefore + 1, count(DirectDraw()));
  EXPECT_EQ(backBefore, count(Back()));
  dd->Release();
  EXPECT_EQ(ddBefore, count(DirectDraw()));
}

// Half intensity lands on 15 of 31 for red and blue and 31 of 63 for green, so the conversion
// rounds down.
TEST_F(UtilSurfaceTest, FillSurfaceColorTable) {
  struct Case {
    float r, g, b;
    uint32_t expected;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 0.0f, 0xF800}, {0.0f, 1.0f, 0.0f, 0x07E0}, {0.0f, 0.0f, 1.0f, 0x001F},
      {1.0f, 1.0f, 1.0f, 0xFFFF}, {0.5f, 0.5f, 0.5f, (15u << 11) | (31u << 5) | 15u}, {0.0f, 0.0f, 0.0f, 0},
  };
  LPDIRECTDRAWSURFACE7 s = Plain(7, 3);
  ASSERT_NE(nullptr, s);
  for (const Case& c : cases) {
    EXPECT_TRUE(FillSurfaceColor(s, c.r, c.g, c.b));
    // Checking two opposite corners shows the fill covers the whole 7 x 3 surface.
    EXPECT_EQ(c.expected, SurfacePixel(s, 0, 0));
    EXPECT_EQ(c.expected, SurfacePixel(s, 6, 2));
  }
  s->Release();
  EXPECT_FALSE(FillSurfaceColor(nullptr, 1, 1, 1));
}

TEST_F(UtilSurfaceTest, GreenColorKeyOnAPlainSurface) {
  LPDIRECTDRAWSURFACE7 s = Plain(4, 4);
  ASSERT_NE(nullptr, s);
  // 0x1234 is neither green nor a fill colour, so any rewrite of the picture would show.
  FillRaw(s, 0x1234);
  SetGreenColorKey(s);
  DDCOLORKEY key = {0, 0};
  ASSERT_EQ(DD_OK, s->GetColorKey(DDCKEY_SRCBLT, &key));
  // On a plain 5-6-5 surface, both ends of the source key are pure green, 0x07E0.
  EXPECT_EQ(0x07E0u, key.dwColorSpaceLowValue);
  EXPECT_EQ(0x07E0u, key.dwColorSpaceHighValue);
  EXPECT_EQ(0x1234u, SurfacePixel(s, 1, 1));  // the picture is not touched
  DWORD r = 0, g = 0, b = 0;
  GetSurfaceRGBMasks(s, &r, &g, &b);
  EXPECT_EQ(0xF800u, r);
  EXPECT_EQ(0x07E0u, g);
  EXPECT_EQ(0x001Fu, b);
  s->Release();
  SetGreenColorKey(nullptr);
  // r held 0xF800 from the call above, so the 0 shows that a null surface zeroes the outputs.
  GetSurfaceRGBMasks(nullptr, &r, &g, &b);
  EXPECT_EQ(0u, r);
}

// Makes a texture of the given format and fills its texels with values (row by row).
LPDIRECTDRAWSURFACE7 MakeTexture(IDirectDraw7* dd, DWORD w, DWORD h, DWORD bits, DWORD a, DWORD r, DWORD g, DWORD b) {
  // Builds a system-memory texture with explicit masks; the alpha flag is set only when an alpha
  // mask is given. It returns null on failure rather than asserting, so each caller checks the
  // result.
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.dwWidth = w;
  d.dwHeight = h;
  d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  d.ddpfPixelFormat.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
  d.ddpfPixelFormat.dwRGBBitCount = bits;
  d.ddpfPixelFormat.dwRBitMask = r;
  d.ddpfPixelFormat.dwGBitMask = g;
  d.ddpfPixelFormat.dwBBitMask = b;
  d.ddpfPixelFormat.dwRGBAlphaBitMask = a;
  LPDIRECTDRAWSURFACE7 t = nullptr;
  if (dd->CreateSurface(&d, &t, nullptr) != DD_OK) return nullptr;
  return t;
}

void WriteTexels(LPDIRECTDRAWSURFACE7 t, const std::vector<uint32_t>& values) {
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  ASSERT_EQ(DD_OK, t->Lock(nullptr, &d, DDLOCK_WAIT, nullptr));
  // The byte count per texel comes from the locked format: 2 for 16-bit, 4 for 32-bit. Bytes are
  // written low first, and rows step by lPitch, which can exceed width times bytes. values must
  // hold width x height entries.
  const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
  for (DWORD y = 0; y < d.dwHeight; ++y)
    for (DWORD x = 0; x < d.dwWidth; ++x) {
      const uint32_t v = values[y * d.dwWidth + x];
      uint8_t* p = static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes;
      for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
  t->Unlock(nullptr);
}

TEST_F(UtilSurfaceTest, GreenColorKeyTurnsGreenTexelsTransparent) {
  struct Format {
    const char* name;
    DWORD bits, a, r, g, b;
    uint32_t other;
  };
  // other is a colour different from the pure green mask in each layout. The three layouts have
  // different alpha widths, so the alpha rewrite is checked for 1, 4 and 8 bits.
  const Format formats[] = {
      {"A1R5G5B5", 16, 0x8000, 0x7C00, 0x03E0, 0x001F, 0x7C1F},
      {"A4R4G4B4", 16, 0xF000, 0x0F00, 0x00F0, 0x000F, 0x0F0F},
      {"A8R8G8B8", 32, 0xFF000000u, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    // An odd width, so that a walk with the wrong step would run past the rows.
    LPDIRECTDRAWSURFACE7 t = MakeTexture(DirectDraw(), 3, 2, f.bits, f.a, f.r, f.g, f.b);
    ASSERT_NE(nullptr, t);
    // Alpha bits set on the green texels and clear on the others, to see both rewritten.
    WriteTexels(t, {f.g | f.a, f.other, f.g | f.a, f.other, f.g, f.other});
    SetGreenColorKey(t);
    // Every texel is rewritten: pure green loses all alpha bits, and any other colour gains the
    // full alpha mask, whatever alpha it had before.
    EXPECT_EQ(f.g, SurfacePixel(t, 0, 0));
    EXPECT_EQ(f.other | f.a, SurfacePixel(t, 1, 0));
    EXPECT_EQ(f.g, SurfacePixel(t, 2, 0));
    EXPECT_EQ(f.other | f.a, SurfacePixel(t, 0, 1));
    EXPECT_EQ(f.g, SurfacePixel(t, 1, 1));
    EXPECT_EQ(f.other | f.a, SurfacePixel(t, 2, 1));
    DDCOLORKEY key = {0, 0};
    ASSERT_EQ(DD_OK, t->GetColorKey(DDCKEY_SRCBLT, &key));
    // The texture's key is the format's own green mask, not the 5-6-5 value used for plain
    // surfaces.
    EXPECT_EQ(f.g, key.dwColorSpaceLowValue);
    t->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// Textures from surfaces
// ---------------------------------------------------------------------------------------------

TEST_F(UtilSurfaceTest, TextureFromSurfaceTakesTheTopLeftColourAsTransparent) {
  // The blue background is the top-left colour; a red block covers (2,1) to (6,3).
  LPDIRECTDRAWSURFACE7 s = Plain(8, 4);
  ASSERT_NE(nullptr, s);
  FillRaw(s, 0x001F);  // blue background
  RECT inner = {2, 1, 6, 3};
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xF800;  // red block
  ASSERT_EQ(DD_OK, s->Blt(&inner, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));

  LPDIRECTDRAWSURFACE7 t = CreateFromSurface(Device(), s, nullptr, FALSE);
  ASSERT_NE(nullptr, t);
  DWORD w = 0, h = 0;
  GetSurfaceSize(t, &w, &h);
  EXPECT_EQ(8u, w);
  EXPECT_EQ(4u, h);
  // The texture uses 1-5-5-5 texels. Blue 0x001F keeps its bits with alpha clear, and 5-6-5 red
  // 0xF800 becomes 0x7C00 with the 0x8000 alpha bit set.
  EXPECT_EQ(0x001Fu, SurfacePixel(t, 0, 0));           // blue, alpha 0
  EXPECT_EQ(0x8000u | 0x7C00u, SurfacePixel(t, 3, 2));  // red, opaque
  t->Release();

  // A region: its own top-left texel (red) is the transparent one.
  RECT region = {3, 1, 7, 4};
  // The region (3,1)-(7,4) is 4 x 3. Its top-left, source (3,1), lies in the red block, so red
  // becomes transparent. Source (6,1), region (3,0), is blue and now opaque.
  t = CreateFromSurface(Device(), s, &region, FALSE);
  ASSERT_NE(nullptr, t);
  GetSurfaceSize(t, &w, &h);
  EXPECT_EQ(4u, w);
  EXPECT_EQ(3u, h);
  EXPECT_EQ(0x7C00u, SurfacePixel(t, 0, 0));
  EXPECT_EQ(0x8000u | 0x001Fu, SurfacePixel(t, 3, 0));
  t->Release();
  s->Release();
}

TEST_F(UtilSurfaceTest, TextureFromSurfaceWithColourKeyUsesPureGreen) {
  LPDIRECTDRAWSURFACE7 s = Plain(4, 1);
  ASSERT_NE(nullptr, s);
  FillRaw(s, 0xF800);
  RECT g = {2, 0, 4, 1};
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x07E0;
  ASSERT_EQ(DD_OK, s->Blt(&g, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
  // With the colour-key flag, pure green is transparent even though the top-left texel is red.
  LPDIRECTDRAWSURFACE7 t = CreateFromSurface(Device(), s, nullptr, TRUE);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(0x8000u | 0x7C00u, SurfacePixel(t, 0, 0));  // red opaque again
  // 5-6-5 green 0x07E0 becomes 1-5-5-5 green 0x03E0 with the alpha bit clear, and the key is set
  // to the same value.
  EXPECT_EQ(0x03E0u, SurfacePixel(t, 3, 0));            // green transparent
  DDCOLORKEY key = {0, 0};
  ASSERT_EQ(DD_OK, t->GetColorKey(DDCKEY_SRCBLT, &key));
  EXPECT_EQ(0x03E0u, key.dwColorSpaceLowValue);
  t->Release();
  s->Release();
}

TEST_F(UtilSurfaceTest, TextureFromSurfaceFailuresReleaseWhatTheyMade) {
  {
    DebugCapture capture;
    EXPECT_EQ(nullptr, CreateFromSurface(Device(), nullptr, nullptr, FALSE));
  }
  // A source whose DC cannot be had (one is already out): null, the message, no texture left over
  // (the leak checker would see it) and the source untouched.
  LPDIRECTDRAWSURFACE7 s = Plain(4, 4);
  ASSERT_NE(nullptr, s);
  HDC held = nullptr;
  // Holding the DC makes the function's own GetDC fail.
  ASSERT_EQ(DD_OK, s->GetDC(&held));
  {
    DebugCapture capture;
    EXPECT_EQ(nullptr, CreateFromSurface(Device(), s, nullptr, FALSE));
    EXPECT_TRUE(capture.Has("Fail to GetDC() at CreateFromSurface()\n"));
  }
  // A successful call after ReleaseDC shows the failed call left the source usable.
  EXPECT_EQ(DD_OK, s->ReleaseDC(held));
  LPDIRECTDRAWSURFACE7 t = CreateFromSurface(Device(), s, nullptr, FALSE);
  EXPECT_NE(nullptr, t);
  if (t) t->Release();
  s->Release();
}

TEST_F(UtilSurfaceTest, BitmapDibSection) {
  // The 5 x 3 file gives cell indices 0 to 14 in reading order.
  WriteBmp24("dib.bmp", 5, 3, [](int x, int y) { return CellColour(y * 5 + x, false); });
  HBITMAP bitmap = LoadBitmapDIB(Device(), "dib.bmp");
  ASSERT_NE(nullptr, bitmap);
  DIBSECTION ds;
  std::memset(&ds, 0, sizeof ds);
  ASSERT_NE(0, GetObjectA(bitmap, sizeof ds, &ds));
  EXPECT_EQ(5, ds.dsBm.bmWidth);
  // A DIB section's height may be negative for top-down rows, so only its magnitude is checked.
  EXPECT_EQ(3, std::abs(static_cast<int>(ds.dsBm.bmHeight)));
  ASSERT_NE(nullptr, ds.dsBm.bmBits);
  // Copy it onto a surface through GDI and compare a few pixels.
  LPDIRECTDRAWSURFACE7 s = Plain(5, 3);
  ASSERT_NE(nullptr, s);
  // GDI copies the bitmap onto the surface's DC so the pixels can be read back as surface values.
  HDC dc = nullptr, mem = CreateCompatibleDC(nullptr);
  ASSERT_EQ(DD_OK, s->GetDC(&dc));
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(dc, 0, 0, 5, 3, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  s->ReleaseDC(dc);
  // Indices 0, 7 and 14 are pixels (0,0), (2,1) and (4,2): the first, middle and last.
  for (int i : {0, 7, 14}) {
    const uint16_t want = To565(CellColour(i, false));
    const uint32_t got = SurfacePixel(s, i % 5, i / 5);
    // The DIB may hold 5-5-5 pixels: compare at that precision.
    EXPECT_EQ(want & 0xF7DFu, got & 0xF7DFu) << i;
  }
  s->Release();
  DeleteObject(bitmap);
  // A missing file and a null name both yield null.
  EXPECT_EQ(nullptr, LoadBitmapDIB(Device(), "missing.bmp"));
  EXPECT_EQ(nullptr, LoadBitmapDIB(Device(), nullptr));
}


TEST_F(UtilSurfaceTest, TextureSizeFollowsTheDeviceLimits) {
  LPDIRECTDRAWSURFACE7 s = Plain(100, 60);
  ASSERT_NE(nullptr, s);
  FillRaw(s, 0x001F);
  struct Case {
    const char* name;
    DWORD caps;
    const GUID* guid;
    DWORD w, h;
    bool systemMemory;
  };
  // The 100 x 60 source rounds up to powers of two as 128 x 64. Square-only takes the larger side,
  // 100 x 100, and both rules together give 128 x 128.
  const Case cases[] = {
      {"no limits", 0, &IID_IDirect3DHALDevice, 100, 60, false},
      {"powers of two", D3DPTEXTURECAPS_POW2, &IID_IDirect3DHALDevice, 128, 64, false},
      {"square", D3DPTEXTURECAPS_SQUAREONLY, &IID_IDirect3DHALDevice, 100, 100, false},
      {"both", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, &IID_IDirect3DHALDevice, 128, 128, false},
      {"software device", 0, &IID_IDirect3DRGBDevice, 100, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs CreateFromSurface through a vztest::CapsDevice built from the real device,
    // the case's caps bits and its device GUID.
    vztest::CapsDevice device(Device(), c.caps, *c.guid);
    LPDIRECTDRAWSURFACE7 t = CreateFromSurface(&device, s, nullptr, FALSE);
    ASSERT_NE(nullptr, t);
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    ASSERT_EQ(DD_OK, t->GetSurfaceDesc(&d));
    EXPECT_EQ(c.w, d.dwWidth);
    EXPECT_EQ(c.h, d.dwHeight);
    if (c.systemMemory) {
      EXPECT_NE(0u, d.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    }
    // The copied region is blue (the transparent top-left colour).
    EXPECT_EQ(0x001Fu, SurfacePixel(t, 99, 59));
    t->Release();
  }
  s->Release();
}

// ---------------------------------------------------------------------------------------------
// Bitmap files
// ---------------------------------------------------------------------------------------------

TEST_F(UtilSurfaceTest, LoadBitmapSurfaceAndFileSize) {
  WriteBmp24("cells.bmp", 6, 3, [](int x, int y) { return CellColour(y * 6 + x, false); });
  int w = 0, h = 0;
  // Returns 1 on success and reports the file's width and height.
  EXPECT_EQ(1, GetBitmapFileSize("cells.bmp", &w, &h));
  EXPECT_EQ(6, w);
  EXPECT_EQ(3, h);
  EXPECT_EQ(1, GetBitmapFileSize("cells.bmp", nullptr, nullptr));
  for (BOOL system : {FALSE, TRUE}) {
    LPDIRECTDRAWSURFACE7 s = LoadBitmapSurface(Device(), "cells.bmp", system);
    ASSERT_NE(nullptr, s);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(To565(CellColour(y * 6 + x, false)), SurfacePixel(s, x, y));
    s->Release();
  }
}

TEST_F(UtilSurfaceTest, MissingOrDamagedBitmapsFailWithMessages) {
  // The file starts with the BMP signature but has no valid header after it.
  FILE* f = std::fopen("damaged.bmp", "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("BMnot really", f);
  std::fclose(f);
  for (const char* name : {"missing.bmp", "damaged.bmp"}) {
    SCOPED_TRACE(name);
    int w = 5, h = 5;
    EXPECT_EQ(0, GetBitmapFileSize(name, &w, &h));
    // On failure, w and h are set to -1 (they started at 5), not left alone.
    EXPECT_EQ(-1, w);
    EXPECT_EQ(-1, h);
    DebugCapture capture;
    EXPECT_EQ(nullptr, LoadBitmapSurface(Device(), name, TRUE));
    EXPECT_TRUE(capture.Has("Fail to LoadImage() at CreateFromBitmap()\n"));
    EXPECT_TRUE(capture.Has(std::string(name) + " のオープンに失敗しました。\n"));
  }
  EXPECT_EQ(0, GetBitmapFileSize(nullptr, nullptr, nullptr));
  {
    DebugCapture capture;
    // A null device fails before any file is touched and logs its own message.
    EXPECT_EQ(nullptr, LoadBitmapSurface(nullptr, "cells.bmp", TRUE));
    EXPECT_TRUE(capture.Has("DirectDraw7 の取得に失敗しました\n"));
  }
}

TEST_F(UtilSurfaceTest, TextureFromBitmap) {
  // Columns 0-1 are blue and columns 2-3 red.
  WriteBmp24("tex.bmp", 4, 2, [](int x, int) { return x < 2 ? Colour{0, 0, 248} : Colour{248, 0, 0}; });
  RECT rc = {1, 0, 4, 2};
  // The rectangle (1,0)-(4,2) starts on blue, so blue is the transparent colour. Texture (2,1) is
  // file (3,1), which is red and opaque.
  LPDIRECTDRAWSURFACE7 t = CreateTextureFromBitmap(Device(), "tex.bmp", &rc);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(0x001Fu, SurfacePixel(t, 0, 0));  // the top-left blue is transparent
  EXPECT_EQ(0x8000u | 0x7C00u, SurfacePixel(t, 2, 1));
  t->Release();
  EXPECT_EQ(nullptr, CreateTextureFromBitmap(Device(), "missing.bmp", nullptr));
}

// ---------------------------------------------------------------------------------------------
// Composite sheets
// ---------------------------------------------------------------------------------------------

TEST_F(UtilSurfaceTest, PlayerSheetMapsAndMirrorsItsCells) {
  const int w = 8, h = 4;
  // Source cell (c, r) has its own colour in its left half and another in its right half.
  WriteBmp24("player.bmp", 3 * w, 2 * h,
             [](int x, int y) { return CellColour((y / h) * 3 + x / w, (x % w) >= w / 2); });
  // source is not released here: per the note below, a successful ComposePlayerSheet takes it
  // over, while PlayerSheetFailureKeepsTheSource shows a failed call leaves it with the caller.
  LPDIRECTDRAWSURFACE7 source = LoadBitmapSurface(Device(), "player.bmp", TRUE);
  ASSERT_NE(nullptr, source);
  LPDIRECTDRAWSURFACE7 sheet = ComposePlayerSheet(Device(), source, w, h);
  ASSERT_NE(nullptr, sheet);
  DWORD sw = 0, sh = 0;
  GetSurfaceSize(sheet, &sw, &sh);
  // Three by two source cells of 8 x 4 become a four by four sheet of the same cell size.
  EXPECT_EQ(4u * w, sw);
  EXPECT_EQ(4u * h, sh);
  struct Cell {
    int dc, dr, sc, sr;
    bool mirrored;
  };
  // Each entry maps sheet cell (dc, dr) to source cell (sc, sr), possibly flipped left to right.
  // For {1,0,0,1,true}, source index 3 is flipped, so the sheet's top-left pixel there shows
  // CellColour(3, true). Cells not listed are not checked.
  const Cell cells[] = {
      {0, 0, 0, 1, false}, {1, 0, 0, 1, true}, {2, 0, 2, 1, false}, {3, 0, 2, 1, true},
      {0, 1, 0, 0, true},  {1, 1, 1, 0, true}, {2, 1, 2, 0, true},  {3, 1, 1, 0, true},
      {0, 2, 0, 0, false}, {1, 2, 1, 0, false}, {2, 2, 2, 0, false}, {3, 2, 1, 0, false},
      {0, 3, 1, 1, false}, {1, 3, 1, 1, true},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(testing::Message() << "cell " << c.dc << "," << c.dr);
    const int index = c.sr * 3 + c.sc;
    const int left = c.dc * w, top = c.dr * h;
    // Top-left and bottom-right lie in opposite halves, so together they show both which cell was
    // copied and whether it was flipped.
    EXPECT_EQ(To565(CellColour(index, c.mirrored)), SurfacePixel(sheet, left, top));
    EXPECT_EQ(To565(CellColour(index, !c.mirrored)), SurfacePixel(sheet, left + w - 1, top + h - 1));
  }
  sheet->Release();  // the source went with the sheet's success
}

TEST_F(UtilSurfaceTest, PlayerSheetFailureKeepsTheSource) {
  // A 4 x 4 source cannot supply 8 x 4 cells; the null source and zero width must fail as well.
  LPDIRECTDRAWSURFACE7 small = Plain(4, 4);  // too small for 8 x 4 cells: the blits fail
  ASSERT_NE(nullptr, small);
  EXPECT_EQ(nullptr, ComposePlayerSheet(Device(), small, 8, 4));
  EXPECT_EQ(nullptr, ComposePlayerSheet(Device(), nullptr, 8, 4));
  EXPECT_EQ(nullptr, ComposePlayerSheet(Device(), small, 0, 4));
  // Each failure above leaves the surface with the caller, so it is released once here.
  small->Release();  // still ours
}

TEST_F(UtilSurfaceTest, ItemIconSheetMapsItsCellsAndStartsGreen) {
  const int w = 8, h = 6;
  // Source of 4w x 3h in cells of w x h, each cell its own colour.
  WriteBmp24("items.bmp", 4 * w, 3 * h, [](int x, int y) { return CellColour((y / h) * 4 + x / w, false); });
  // The two player sheets: the rectangle (48, 0)-(96, 42) in its own colour.
  WriteBmp24("Stage/Girl1P.bmp", 96, 42, [](int x, int) { return x >= 48 ? Colour{200, 40, 8} : Colour{0, 0, 0}; });
  WriteBmp24("Stage/Girl2P.bmp", 96, 42, [](int x, int) { return x >= 48 ? Colour{16, 200, 96} : Colour{0, 0, 0}; });
  LPDIRECTDRAWSURFACE7 source = LoadBitmapSurface(Device(), "items.bmp", TRUE);
  ASSERT_NE(nullptr, source);
  LPDIRECTDRAWSURFACE7 sheet = ComposeItemIconSurface(Device(), source, w, h);
  ASSERT_NE(nullptr, sheet);
  DWORD sw = 0, sh = 0;
  GetSurfaceSize(sheet, &sw, &sh);
  // The sheet is eleven cells wide and two tall.
  EXPECT_EQ(11u * w, sw);
  EXPECT_EQ(2u * h, sh);
  auto src = [](int c, int r) { return To565(CellColour(r * 4 + c, false)); };
  struct Expect {
    int col, row;
    uint32_t value;
  };
  // Some source cells land in more than one place: source (2,1) fills sheet cells (0,1) and (1,1).
  const Expect cells[] = {
      {0, 0, src(2, 0)}, {1, 0, src(3, 0)}, {2, 0, src(0, 0)}, {3, 0, src(1, 0)},
      {7, 0, src(2, 2)}, {8, 0, src(3, 2)}, {7, 1, src(0, 2)}, {8, 1, src(1, 2)},
      {9, 0, To565(Colour{200, 40, 8})}, {10, 0, To565(Colour{16, 200, 96})},
      {0, 1, src(2, 1)}, {1, 1, src(2, 1)}, {2, 1, src(0, 1)}, {3, 1, src(1, 1)},
      // Cells no step writes stay pure green (transparent).
      {4, 0, 0x07E0}, {5, 0, 0x07E0}, {6, 0, 0x07E0}, {4, 1, 0x07E0}, {5, 1, 0x07E0},
      {6, 1, 0x07E0}, {9, 1, 0x07E0}, {10, 1, 0x07E0},
  };
  for (const Expect& e : cells) {
    SCOPED_TRACE(testing::Message() << "cell " << e.col << "," << e.row);
    EXPECT_EQ(e.value, SurfacePixel(sheet, e.col * w, e.row * h));
    EXPECT_EQ(e.value, SurfacePixel(sheet, e.col * w + w - 1, e.row * h + h - 1));
  }
  sheet->Release();
}

TEST_F(UtilSurfaceTest, ItemIconSheetWithoutThePlayerPicturesFails) {
  // The remove results are ignored, so the files need not exist.
  std::remove("Stage/Girl1P.bmp");
  std::remove("Stage/Girl2P.bmp");
  LPDIRECTDRAWSURFACE7 source = Plain(32, 18);
  ASSERT_NE(nullptr, source);
  // Without the player pictures the sheet cannot be completed, so null is returned.
  EXPECT_EQ(nullptr, ComposeItemIconSurface(Device(), source, 8, 6));
  source->Release();  // still ours after a failure
}

// ---------------------------------------------------------------------------------------------
// Text sprites
// ---------------------------------------------------------------------------------------------

// Counts the texels of a sprite's tiles that are opaque and those of a given colour.
struct TexelCount {
  // opaque and transparent split the texels by the 1-5-5-5 alpha bit; white and grey are subsets
  // of opaque.
  int opaque = 0;
  int transparent = 0;
  int white = 0;
  int grey = 0;
};

// Reads each tile's texels as 1-5-5-5. White means all 15 colour bits are set, and grey means 15
// of 31 in each channel. Tiles that are missing or have no texture are skipped, and only the image
// size is walked, not the possibly larger texture.
TexelCount CountTexels(CBigSprite* sprite) {
  TexelCount n;
  for (size_t i = 0; i < sprite->GetTileCount(); ++i) {
    CSprite* tile = sprite->GetTile(i);
    if (!tile || !tile->GetTexture()) continue;
    DWORD iw = 0, ih = 0;
    tile->GetImageSize(&iw, &ih);
    for (DWORD y = 0; y < ih; ++y)
      for (DWORD x = 0; x < iw; ++x) {
        const uint32_t t = vztest::ReadSurfacePixel(tile->GetTexture(), static_cast<int>(x), static_cast<int>(y));
        if (t & 0x8000u) {
          ++n.opaque;
          if ((t & 0x7FFF) == 0x7FFF) ++n.white;
          if ((t & 0x7FFF) == ((15u << 10) | (15u << 5) | 15u)) ++n.grey;
        } else {
          ++n.transparent;
        }
      }
  }
  return n;
}

TEST_F(UtilSurfaceTest, TextSpriteShowsItsTextOnAKeyedBackground) {
  const char text[] = "HELLO";
  // RGB(255, 255, 255) is the text colour; it must appear as the white texel value 0x7FFF.
  CBigSprite* sprite = CreateTextSprite(Device(), text, 5, 16, 20, 18, RGB(255, 255, 255), 2);
  ASSERT_NE(nullptr, sprite);
  DWORD w = 0, h = 0;
  sprite->GetSize(&w, &h);
  // For these arguments the sprite is 16 per character times 5 characters plus one, 81 wide and 21
  // tall.
  EXPECT_EQ(16u * 5 + 1, w);
  EXPECT_EQ(21u, h);
  const TexelCount n = CountTexels(sprite);
  EXPECT_GT(n.white, 20) << "glyph pixels in the text colour";
  EXPECT_GT(n.grey, 0) << "shadow pixels in grey";
  // More transparent than opaque texels shows the area around the glyphs is keyed out rather than
  // filled.
  EXPECT_GT(n.transparent, n.opaque) << "the background is keyed out";
  delete sprite;
}

TEST_F(UtilSurfaceTest, TextSpriteStaysInsideItsBuffersAndSurface) {
  // A length beyond the text and a rectangle wider than the 300 x 50 text surface.
  const char text[] = "AB";
  // Length 40 exceeds the two-character text, and the rectangle is wider than the text surface;
  // the size comes out capped at 300 x 50.
  CBigSprite* sprite = CreateTextSprite(Device(), text, 40, 16, 80, 60, RGB(255, 0, 0), 7);
  ASSERT_NE(nullptr, sprite);
  DWORD w = 0, h = 0;
  sprite->GetSize(&w, &h);
  EXPECT_EQ(300u, w);
  EXPECT_EQ(50u, h);
  delete sprite;
  // A text longer than the step, not terminated within the length.
  const char unterminated[4] = {'X', 'Y', 'Z', 'W'};
  // Length 4 with no terminator: the four characters must be read without going past the array.
  sprite = CreateTextSprite(Device(), unterminated, 4, 10, 12, 12, RGB(255, 255, 255), 3);
  ASSERT_NE(nullptr, sprite);
  delete sprite;
  DebugCapture capture;
  // A last argument of 0, a null text and a null device each give null. At least one of the
  // failures with text "A" logs the message naming that text.
  EXPECT_EQ(nullptr, CreateTextSprite(Device(), "A", 1, 16, 20, 18, 0, 0));
  EXPECT_EQ(nullptr, CreateTextSprite(Device(), nullptr, 1, 16, 20, 18, 0, 1));
  EXPECT_EQ(nullptr, CreateTextSprite(nullptr, "A", 1, 16, 20, 18, 0, 1));
  EXPECT_TRUE(capture.Has("A のテキストスプライトの作成に失敗しました\n"));
}

// ---------------------------------------------------------------------------------------------
// Wallpapers
// ---------------------------------------------------------------------------------------------

const char* const kWallpapers[] = {"Dozorud1024.jpg", "Vadavaz640.jpg", "Zuzezir800.jpg"};

// Reads the whole file byte by byte. A missing file gives an empty vector, which the tests use to
// prove a file was never written.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

std::vector<uint8_t> WallpaperBytes(int index) {
  // Contents are deterministic and differ by index: sizes are 1000, 1137 and 1274 bytes, so a copy
  // under the wrong name is caught.
  std::vector<uint8_t> bytes(1000 + 137 * index);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 31 + index * 7) ^ (i >> 3));
  return bytes;
}

// Removes the copies in the working folder, the sources under Ending, the archive and the folder;
// every result is ignored, so it works both before and after a test. rmdir only succeeds once the
// folder is empty, which the removals above arrange for the files these tests write.
void CleanWallpapers() {
  for (const char* name : kWallpapers) {
    std::remove(name);
    std::remove((std::string("Ending/") + name).c_str());
  }
  std::remove("Ending.dat");
  rmdir("Ending");
}

TEST(WallpaperTest, CopiedByteForByteFromTheArchive) {
  CleanWallpapers();
  std::vector<pelkpack::Member> members;
  // An extra, unrelated member checks that the wallpapers are looked up by name, not by position.
  for (int i = 0; i < 3; ++i) members.push_back({kWallpapers[i], WallpaperBytes(i)});
  members.push_back({"Other.txt", {'x'}});
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "LZSS" : "stored");
    std::vector<uint8_t> archive;
    std::string error;
    // Each pass changes the format and the packed flag together, and the second pass overwrites
    // the copies left by the first.
    ASSERT_TRUE(pelkpack::BuildArchive(members, packed ? pelkpack::Format::Lumens : pelkpack::Format::Plain, packed,
                                       &archive, &error))
        << error;
    ASSERT_TRUE(pelkpack::WriteHostFile("Ending.dat", archive, &error)) << error;
    // An older copy is overwritten.
    FILE* f = std::fopen(kWallpapers[1], "wb");
    std::fputs("old", f);
    std::fclose(f);
    EXPECT_TRUE(ExtractEndingWallpapers());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WallpaperBytes(i), ReadAll(kWallpapers[i])) << kWallpapers[i];
  }
  CleanWallpapers();
}

TEST(WallpaperTest, PlainFilesAndAStopAtTheFirstMissingOne) {
  CleanWallpapers();
  std::string err;
  // Ending.dat was removed by CleanWallpapers, so the copy has to fall back to plain files in the
  // Ending folder.
  mkdir("Ending", 0755);
  // Only the first picture exists: it is copied, then the copy stops with FALSE.
  ASSERT_TRUE(pelkpack::WriteHostFile(std::string("Ending/") + kWallpapers[0], WallpaperBytes(0), &err));
  // The first missing source makes the whole call return FALSE, and the later names are not
  // written.
  EXPECT_FALSE(ExtractEndingWallpapers());
  EXPECT_EQ(WallpaperBytes(0), ReadAll(kWallpapers[0]));
  EXPECT_TRUE(ReadAll(kWallpapers[1]).empty());
  EXPECT_TRUE(ReadAll(kWallpapers[2]).empty());
  // With all three on disk every one is copied.
  for (int i = 1; i < 3; ++i)
    ASSERT_TRUE(pelkpack::WriteHostFile(std::string("Ending/") + kWallpapers[i], WallpaperBytes(i), &err));
  EXPECT_TRUE(ExtractEndingWallpapers());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WallpaperBytes(i), ReadAll(kWallpapers[i]));
  CleanWallpapers();
}

// Links planted in the game folder at the wallpapers' names (or at names differing only in case)
// do not redirect the copy onto other files: each wallpaper lands in a file of its exact name.
TEST(WallpaperTest, LinksInTheGameFolderAreNotWrittenThrough) {
  CleanWallpapers();
  std::string err;
  mkdir("Ending", 0755);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(pelkpack::WriteHostFile(std::string("Ending/") + kWallpapers[i], WallpaperBytes(i), &err));
  const std::vector<uint8_t> kept = {'k', 'e', 'e', 'p'};
  ASSERT_TRUE(pelkpack::WriteHostFile("victim.txt", kept, &err));
  // A symbolic link at the first name, one at an upper-case spelling of the second, and a hard
  // link at the third all point to victim.txt.
  ASSERT_EQ(symlink("victim.txt", kWallpapers[0]), 0);
  ASSERT_EQ(symlink("victim.txt", "VADAVAZ640.JPG"), 0);
  ASSERT_EQ(link("victim.txt", kWallpapers[2]), 0);
  EXPECT_TRUE(ExtractEndingWallpapers());
  // victim.txt keeps its four bytes, so no wallpaper was written through any of the links.
  EXPECT_EQ(kept, ReadAll("victim.txt"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(WallpaperBytes(i), ReadAll(kWallpapers[i])) << kWallpapers[i];
    struct stat st;
    // lstat does not follow links, so a regular file with a link count of 1 shows each name became
    // its own new file and the hard link was broken rather than written through.
    ASSERT_EQ(lstat(kWallpapers[i], &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
  }
  // The upper-case link is not one of the names CleanWallpapers removes, so it is removed here
  // along with victim.txt.
  std::remove("VADAVAZ640.JPG");
  std::remove("victim.txt");
  CleanWallpapers();
}

}  // namespace
