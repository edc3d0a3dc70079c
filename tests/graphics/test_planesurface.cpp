// Plane surfaces: copies of whole surfaces and rectangles, files, fills, blits, and drawing
// centred on the 640 x 480 screen with clipping and the green key.
#include "graphics/PlaneSurface.h"
#include "test_sprite_support.h"

namespace {

using vztest::WriteBmp;

class PlaneSurfaceTest : public vztest::SpriteFixture {
 protected:
  // Fills the render target with one raw value.
  void FillBack(uint16_t value) {
    // DDBLTFX is zeroed with dwSize set before Blt reads it. dwFillColor is a raw pixel value, so
    // 0x1234 lands unchanged in the 16-bit target.
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = value;
    ASSERT_EQ(DD_OK, Back()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
  }
};

// The +1 keeps pixel (0,0) nonzero. Because 131 is prime and above any width used here, every
// pixel of these pictures gets its own value, so a copy taken from the wrong offset is caught.
uint16_t Numbered(int x, int y) { return static_cast<uint16_t>((x * 7 + y * 131 + 1) & 0xFFFF); }

TEST_F(PlaneSurfaceTest, CreateFromCopiesTheWholeSourceOrARectangle) {
  IDirectDrawSurface7* source = MakePicture(40, 30, Numbered);
  struct Case {
    const char* name;
    bool useRect;
    RECT rect;
    DWORD w, h;
    int left, top;
  };
  // The rectangle {10,5,22,25} is 12 x 20, and the copy's (0,0) is the source's (10,5).
  const Case cases[] = {{"whole", false, {0, 0, 0, 0}, 40, 30, 0, 0}, {"rectangle", true, {10, 5, 22, 25}, 12, 20, 10, 5}};
  for (const Case& c : cases) {
    CPlaneSurface plane;
    ASSERT_EQ(1, plane.CreateFrom(Device(), source, c.useRect ? &c.rect : nullptr, FALSE)) << c.name;
    DWORD w = 0, h = 0;
    plane.GetSize(&w, &h);
    EXPECT_EQ(c.w, w) << c.name;
    EXPECT_EQ(c.h, h) << c.name;
    DDPIXELFORMAT pf;
    ASSERT_EQ(1, plane.GetPixelFormat(&pf));
    EXPECT_EQ(16u, pf.dwRGBBitCount);
    // A green mask of 0x07E0 shows the copy is 565.
    EXPECT_EQ(0x07E0u, pf.dwGBitMask);
    for (int y = 0; y < static_cast<int>(h); ++y)
      for (int x = 0; x < static_cast<int>(w); ++x)
        ASSERT_EQ(Numbered(c.left + x, c.top + y), vztest::ReadSurfacePixel(plane.GetSurface(), x, y)) << c.name;
  }
  source->Release();
}

TEST_F(PlaneSurfaceTest, DrawCenteredClipsToTheScreenAndKeysGreen) {
  // 64 x 32 picture: green left column, the rest numbered.
  auto colour = [](int x, int y) -> uint16_t { return x == 0 ? 0x07E0 : Numbered(x, y); };
  IDirectDrawSurface7* source = MakePicture(64, 32, colour);
  CPlaneSurface plane;
  ASSERT_EQ(1, plane.CreateFrom(Device(), source, nullptr, TRUE));
  source->Release();
  ASSERT_EQ(1, plane.SetGreenColorKey());

  struct Case {
    const char* name;
    float x, y;
    int left, top;  // where the picture's top-left lands
  };
  // DrawCentered puts the picture's centre on (x, y): 100,100 minus half of 64 x 32 gives a
  // top-left of 68,84. The corner and far-left cases show that off-screen parts are clipped.
  const Case cases[] = {
      {"inside", 100, 100, 68, 84},
      {"top-left corner shows the lower-right quarter", 0, 0, -32, -16},
      {"bottom-right corner", 640, 480, 608, 464},
      {"wholly left of the screen", -100, 240, -132, 224},
  };
  const uint16_t background = 0x1234;
  for (const Case& c : cases) {
    FillBack(background);
    EXPECT_EQ(1, plane.DrawCentered(Back(), c.x, c.y)) << c.name;
    // Every third pixel is checked. Inside the picture's rectangle the expected value is its pixel
    // unless that pixel is the green key; everywhere else it is the background.
    for (int y = 0; y < 480; y += 3) {
      for (int x = 0; x < 640; x += 3) {
        const int px = x - c.left, py = y - c.top;
        const bool inside = px >= 0 && px < 64 && py >= 0 && py < 32;
        const uint16_t want = inside && colour(px, py) != 0x07E0 ? colour(px, py) : background;
        ASSERT_EQ(want, vztest::ReadSurfacePixel(Back(), x, y)) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(PlaneSurfaceTest, FillColorAndBlits) {
  CPlaneSurface plane;
  ASSERT_EQ(1, plane.Attach(CreatePlaneSurface(DirectDraw(), 8, 8, TRUE)));
  struct Case {
    float r, g, b;
    uint16_t value;
  };
  // Components run 0..1 and 0.5 truncates: 31 x 0.5 = 15.5 gives 15 for red and blue, and 63 x 0.5
  // = 31.5 gives 31 for green.
  for (const Case& c : {Case{1, 0, 0, 0xF800}, Case{0.5f, 0.5f, 0.5f, (15 << 11) | (31 << 5) | 15}, Case{0, 0, 1, 0x001F}}) {
    ASSERT_EQ(1, plane.FillColor(c.r, c.g, c.b));
    EXPECT_EQ(c.value, vztest::ReadSurfacePixel(plane.GetSurface(), 7, 7));
  }
  // BltFrom writes into the held surface, BltTo copies it out.
  IDirectDrawSurface7* source = MakePicture(4, 4, Numbered);
  RECT dest = {2, 2, 6, 6};
  // The 4 x 4 source goes into {2,2,6,6}, so plane pixel (3,3) is source pixel (1,1).
  EXPECT_TRUE(plane.BltFrom(&dest, source, nullptr, DDBLT_WAIT, nullptr));
  EXPECT_EQ(Numbered(1, 1), vztest::ReadSurfacePixel(plane.GetSurface(), 3, 3));
  RECT to = {100, 100, 108, 108};
  // The whole 8 x 8 plane goes to {100,100,108,108}; its corner (100,100) was not covered by the
  // copy and still holds the last fill's blue.
  EXPECT_TRUE(plane.BltTo(Back(), &to, nullptr, DDBLT_WAIT, nullptr));
  EXPECT_EQ(Numbered(1, 1), vztest::ReadSurfacePixel(Back(), 103, 103));
  EXPECT_EQ(0x001Fu, vztest::ReadSurfacePixel(Back(), 100, 100));
  RECT outside = {700, 0, 708, 8};
  // A destination off the 640-wide target is refused and BltTo returns false.
  EXPECT_FALSE(plane.BltTo(Back(), &outside, nullptr, DDBLT_WAIT, nullptr));
  source->Release();
}

TEST_F(PlaneSurfaceTest, EmptyObjectRefusesEveryOperation) {
  CPlaneSurface plane;
  DDPIXELFORMAT pf;
  std::memset(&pf, 0xAB, sizeof pf);
  // With no surface, GetPixelFormat still returns 1 and overwrites the 0xAB fill with the zeroed
  // format.
  EXPECT_EQ(1, plane.GetPixelFormat(&pf));
  EXPECT_EQ(0u, pf.dwRGBBitCount);  // zeroed on construction
  EXPECT_EQ(nullptr, plane.GetSurface());
  EXPECT_EQ(0, plane.Attach(nullptr));
  EXPECT_EQ(0, plane.FillColor(1, 1, 1));
  EXPECT_EQ(0, plane.SetGreenColorKey());
  EXPECT_FALSE(plane.BltTo(Back(), nullptr, nullptr, DDBLT_WAIT, nullptr));
  EXPECT_FALSE(plane.BltFrom(nullptr, Back(), nullptr, DDBLT_WAIT, nullptr));
  EXPECT_EQ(0, plane.DrawCentered(Back(), 320, 240));
  EXPECT_EQ(0, plane.CreateFrom(Device(), nullptr, nullptr, TRUE));
  EXPECT_EQ(nullptr, CPlaneSurface::CopySurface(DirectDraw(), nullptr, nullptr, TRUE));
  RECT inverted = {5, 5, 1, 1};
  IDirectDrawSurface7* source = MakePicture(8, 8, Numbered);
  // An inverted rectangle fails CreateFrom and leaves no surface.
  EXPECT_EQ(0, plane.CreateFrom(Device(), source, &inverted, TRUE));
  EXPECT_EQ(nullptr, plane.GetSurface());
  source->Release();
}

TEST_F(PlaneSurfaceTest, ReleaseKeepsTheSizeAndReferencesBalance) {
  IDirectDrawSurface7* source = MakePicture(16, 8, Numbered);
  // The current DirectDraw reference count, read as the value Release returns after a balancing
  // AddRef.
  const ULONG ddRefs = [&] {
    DirectDraw()->AddRef();
    return DirectDraw()->Release();
  }();
  {
    CPlaneSurface plane;
    ASSERT_EQ(1, plane.CreateFrom(Device(), source, nullptr, FALSE));
    // Release drops the surface, but GetSize still reports the old width.
    ASSERT_EQ(1, plane.Release());
    EXPECT_EQ(nullptr, plane.GetSurface());
    DWORD w = 0;
    plane.GetSize(&w, nullptr);
    EXPECT_EQ(16u, w);
    // A second CreateFrom, then leaving scope, must release everything the plane took, so the
    // count below matches the start.
    ASSERT_EQ(1, plane.CreateFrom(Device(), source, nullptr, FALSE));
  }
  DirectDraw()->AddRef();
  EXPECT_EQ(ddRefs, DirectDraw()->Release());
  source->Release();
}

TEST_F(PlaneSurfaceTest, CopyFallsBackToSystemMemoryWhenVideoMemoryIsFull) {
  // Take every byte of video memory.
  std::vector<IDirectDrawSurface7*> hogs;
  // Halving from 2048 down to 4, create video memory surfaces of each size until creation fails.
  // This leaves no room for the plane's copy in video memory.
  for (DWORD side = 2048; side >= 4; side /= 2) {
    for (;;) {
      DDSURFACEDESC2 d;
      std::memset(&d, 0, sizeof d);
      d.dwSize = sizeof d;
      d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
      d.dwWidth = d.dwHeight = side;
      d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
      IDirectDrawSurface7* s = nullptr;
      if (DirectDraw()->CreateSurface(&d, &s, nullptr) != DD_OK) break;
      hogs.push_back(s);
    }
  }
  ASSERT_FALSE(hogs.empty());
  IDirectDrawSurface7* source = MakePicture(64, 64, Numbered);
  CPlaneSurface plane;
  ASSERT_EQ(1, plane.CreateFrom(Device(), source, nullptr, FALSE));
  DDSCAPS2 caps = {};
  ASSERT_EQ(DD_OK, plane.GetSurface()->GetCaps(&caps));
  // The copy falls back to system memory, and its contents still match the source.
  EXPECT_NE(0u, caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  EXPECT_EQ(Numbered(5, 9), vztest::ReadSurfacePixel(plane.GetSurface(), 5, 9));
  source->Release();
  for (IDirectDrawSurface7* s : hogs) s->Release();
}

// The left 8 columns are red, the right 8 blue.
uint32_t Halves(int x, int) { return x < 8 ? 0xFF0000u : 0x0000FFu; }

TEST_F(PlaneSurfaceTest, LoadFileCopiesTheRectangleOfABitmap) {
  WriteBmp("plane.bmp", 16, 4, Halves);
  CPlaneSurface plane;
  // Columns 6..11: plane column 1 is source column 7 (red), and plane column 2 is source column 8
  // (blue).
  RECT rc = {6, 0, 12, 4};
  ASSERT_EQ(1, plane.LoadFile(Device(), ".\\plane.bmp", &rc, FALSE));
  DWORD w = 0, h = 0;
  plane.GetSize(&w, &h);
  EXPECT_EQ(6u, w);
  EXPECT_EQ(4u, h);
  EXPECT_EQ(0xF800u, vztest::ReadSurfacePixel(plane.GetSurface(), 1, 2));
  EXPECT_EQ(0x001Fu, vztest::ReadSurfacePixel(plane.GetSurface(), 2, 2));
  // A missing file returns 0 and leaves no surface, and the one loaded before is gone as well.
  EXPECT_EQ(0, plane.LoadFile(Device(), ".\\missing.bmp", nullptr, FALSE));
  EXPECT_EQ(nullptr, plane.GetSurface());
}

}  // namespace
