// Sprites: the alpha texture made from a picture, the quad, drawing through the software
// rasterizer (opaque, keyed and faded), the matrix operations, and the failure paths.
#include <cmath>
#include <cstdio>
#include <vector>

#include "graphics/Sprite.h"
#include "test_sprite_support.h"

namespace {

using vztest::CapturedDebugText;
using vztest::Pixel565From555;

// Each of kGreen, kRed, kBlue and kWhite is a 565 value with one or all fields at their maximum,
// so each maps exactly onto a 1-5-5-5 texel: green's 63 becomes 31, and the other fields keep
// their 5-bit values.
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;
// Orange is built through Pixel565From555 so that green 16 widens to 6-bit 33 and narrows back to
// 16 unchanged; expected texel 0x8000 | 31<<10 | 16<<5 = 0xFE00.
const uint16_t kOrange = Pixel565From555(31, 16, 0);

class SpriteTest : public vztest::SpriteFixture {
 protected:
  // Returns the raw A1R5G5B5 word of the sprite's texture at (x, y): bit 15 is alpha, then 5 bits
  // each of red, green and blue.
  uint32_t Texel(CSprite& sprite, int x, int y) { return vztest::ReadSurfacePixel(sprite.GetTexture(), x, y); }
};

// AddRef followed by Release leaves the count as it was, and Release's return value is that count,
// so this reads the current reference count without changing it.
ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST_F(SpriteTest, GreenBecomesTransparentAndOtherColoursOpaque) {
  struct Case {
    uint16_t source;
    uint32_t texel;  // A1R5G5B5
  };
  const std::vector<Case> cases = {
      {kGreen, 0x03E0},                 // pure green: alpha 0, the colour key
      {kRed, 0xFC00},                   // red keeps its RGB with full alpha
      {kBlue, 0x801F},                  //
      {kWhite, 0xFFFF},                 //
      {0x0000, 0x8000},                 // black is opaque
      {Pixel565From555(1, 2, 3), 0x8443},
  };
  // Each column x of the 6 x 2 picture holds case x, and both rows are the same, so every texel of
  // a column must match that case.
  IDirectDrawSurface7* picture =
      MakePicture(static_cast<int>(cases.size()), 2, [&](int x, int) { return cases[static_cast<size_t>(x)].source; });
  ASSERT_NE(nullptr, picture);
  CSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, nullptr));
  // The texels are read after the picture is released, so the sprite's texture must hold its own
  // copy of the pixels.
  picture->Release();

  DWORD w = 0, h = 0, tw = 0, th = 0;
  sprite.GetImageSize(&w, &h);
  sprite.GetTextureSize(&tw, &th);
  EXPECT_EQ(cases.size(), w);
  EXPECT_EQ(2u, h);
  EXPECT_EQ(cases.size(), tw);  // our device takes any size
  EXPECT_EQ(2u, th);
  // The colour key is the texel that pure green converts to, and the first pixel equals it because
  // case 0, at texel (0, 0), is green.
  EXPECT_EQ(0x03E0u, sprite.GetColorKey());
  EXPECT_EQ(0x03E0u, sprite.GetFirstPixel());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].texel, Texel(sprite, static_cast<int>(i), 0)) << "case " << i;
    EXPECT_EQ(cases[i].texel, Texel(sprite, static_cast<int>(i), 1)) << "case " << i;
  }
  DDCOLORKEY key = {};
  // The same green texel is set as both the low and the high end of the texture's source-blit
  // colour key, so exactly that one value is keyed.
  ASSERT_EQ(DD_OK, sprite.GetTexture()->GetColorKey(DDCKEY_SRCBLT, &key));
  EXPECT_EQ(0x03E0u, key.dwColorSpaceLowValue);
  EXPECT_EQ(0x03E0u, key.dwColorSpaceHighValue);
  // A successful creation writes nothing to the debugger output.
  EXPECT_EQ("", CapturedDebugText());
}

TEST_F(SpriteTest, RectangleSelectsOneCellOfASheet) {
  // Three 4 x 4 cells side by side: red, blue, orange.
  IDirectDrawSurface7* sheet = MakePicture(12, 4, [](int x, int) { return x < 4 ? kRed : x < 8 ? kBlue : kOrange; });
  ASSERT_NE(nullptr, sheet);
  const uint32_t expected[3] = {0xFC00, 0x801F, 0x8000u | (31u << 10) | (16u << 5)};
  for (int cell = 0; cell < 3; ++cell) {
    // RECT is left, top, right, bottom with right and bottom exclusive, so cell 1 is columns 4..7
    // and gives a 4 x 4 image.
    RECT rc = {cell * 4, 0, cell * 4 + 4, 4};
    CSprite sprite(Device(), sheet, &rc);
    DWORD w = 0, h = 0;
    sprite.GetImageSize(&w, &h);
    EXPECT_EQ(4u, w);
    EXPECT_EQ(4u, h);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(expected[cell], Texel(sprite, x, y)) << cell << " " << x << "," << y;
  }
  sheet->Release();
}

TEST_F(SpriteTest, QuadIsCentredWithHalfTexelInsetOnTheLeftAndTop) {
  IDirectDrawSurface7* picture = MakePicture(100, 30, [](int, int) { return kRed; });
  CSprite sprite(Device(), picture, nullptr);
  picture->Release();
  ASSERT_NE(nullptr, sprite.GetTexture());
  struct Corner {
    float x, y, tu, tv;
  };
  // The corners run top-left, top-right, bottom-right, bottom-left in a y-up space centred on the
  // origin. Left and top texture coordinates are inset by half a texel (0.5 / 100 = 0.005), while
  // the right and bottom reach 1.0 because the texture is exactly the image's size.
  const Corner expected[4] = {{-50, 15, 0.5f / 100, 0.5f / 30},
                              {50, 15, 1.0f, 0.5f / 30},
                              {50, -15, 1.0f, 1.0f},
                              {-50, -15, 0.5f / 100, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    const D3DVERTEX& v = sprite.GetVertices()[i];
    EXPECT_FLOAT_EQ(expected[i].x, v.x) << i;
    EXPECT_FLOAT_EQ(expected[i].y, v.y) << i;
    // A normal of -z faces against the fixture's light, which shines along +z, so the quad is
    // fully lit.
    EXPECT_FLOAT_EQ(0.0f, v.z);
    EXPECT_FLOAT_EQ(-1.0f, v.nz);
    EXPECT_FLOAT_EQ(expected[i].tu, v.tu) << i;
    EXPECT_FLOAT_EQ(expected[i].tv, v.tv) << i;
  }
  // The arguments are added to the centred corners: vertex 0 moves from (-50, 15) to (-40, -5).
  sprite.SetVertices(10, -20);
  EXPECT_FLOAT_EQ(-40.0f, sprite.GetVertices()[0].x);
  EXPECT_FLOAT_EQ(-5.0f, sprite.GetVertices()[0].y);

  // Optional out-parameters: a null one is skipped.
  DWORD h = 0;
  // A null out-parameter is skipped, the other is still filled in, and the call still returns 1.
  EXPECT_EQ(1, sprite.GetImageSize(nullptr, &h));
  EXPECT_EQ(30u, h);
  DWORD w = 0;
  EXPECT_EQ(1, sprite.GetTextureSize(&w, nullptr));
  EXPECT_EQ(100u, w);
}

TEST_F(SpriteTest, OpaqueDrawReproducesThePictureWithGreenKeyedOut) {
  // 8 x 6 picture: a pattern of colours with a pure-green frame.
  auto colour = [](int x, int y) -> uint16_t {
    if (x == 0 || y == 0 || x == 7 || y == 5) return kGreen;
    // The field values stay within 5 bits (red up to 24, green up to 20, blue 24..30), so every
    // inner texel survives the conversion exactly and can be compared as 565.
    return Pixel565From555(static_cast<uint32_t>(x * 4), static_cast<uint32_t>(y * 5), static_cast<uint32_t>(31 - x));
  };
  IDirectDrawSurface7* picture = MakePicture(8, 6, colour);
  CSprite sprite(Device(), picture, nullptr);
  picture->Release();
  // ARGB 0xFF0000FF is pure blue, which reads back as kBlue from the 565 target.
  Clear(0xFF0000FFu);  // blue background
  // The 8 x 6 quad is centred on pixel (100, 50) and spans x -4..4 and y 3..-3, so it covers
  // pixels 96..103 across and 47..52 down.
  ASSERT_EQ(1, DrawAt(sprite, 100, 50, 1.0f, 1));
  // The quad covers pixels 96..103 by 47..52.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Keyed green texels leave the background showing, so blue is expected there.
      const uint16_t want = colour(x, y) == kGreen ? kBlue : colour(x, y);
      EXPECT_EQ(want, Pixel565(96 + x, 47 + y)) << x << "," << y;
    }
  }
  // Each of these pixels lies one pixel beyond an edge of the quad, which checks that the
  // half-texel inset does not grow the sprite.
  EXPECT_EQ(kBlue, Pixel565(95, 50));
  EXPECT_EQ(kBlue, Pixel565(104, 50));
  EXPECT_EQ(kBlue, Pixel565(100, 46));
  EXPECT_EQ(kBlue, Pixel565(100, 53));
}

TEST_F(SpriteTest, AlphaBelowOneBlendsWithTheBackground) {
  // The 4 x 4 quad at (200, 100) covers pixels 198..201 by 98..101, so the single green texel (0,
  // 0) lands on pixel (198, 98).
  IDirectDrawSurface7* picture = MakePicture(4, 4, [](int x, int y) { return x == 0 && y == 0 ? kGreen : kRed; });
  CSprite sprite(Device(), picture, nullptr);
  picture->Release();
  Clear(0xFF0000FFu);
  ASSERT_EQ(1, DrawAt(sprite, 200, 100, 0.6f, 1));
  // Stage alpha = texture x 0.6 + diffuse x 0.4 = 0.84: red 255 x 0.84 = 214 -> 26 of 31;
  // blue 255 x 0.16 = 40.8 -> 5 of 31.
  const uint16_t blended = static_cast<uint16_t>((26 << 11) | 5);
  EXPECT_EQ(blended, Pixel565(199, 99));
  EXPECT_EQ(blended, Pixel565(201, 101));
  EXPECT_EQ(kBlue, Pixel565(198, 98));  // the green texel is keyed out
  // At alpha 1 the same sprite covers the background.
  ASSERT_EQ(1, DrawAt(sprite, 200, 100, 1.0f, 1));
  EXPECT_EQ(kRed, Pixel565(199, 99));
  EXPECT_EQ(kBlue, Pixel565(198, 98));
}

TEST_F(SpriteTest, DrawingWritesNoDepthAndSetsTheBlendStates) {
  IDirectDrawSurface7* picture = MakePicture(4, 4, [](int, int) { return kRed; });
  CSprite sprite(Device(), picture, nullptr);
  picture->Release();
  struct Case {
    float alpha;
    DWORD blendEnable, alphaOp;
  };
  // Alpha exactly 1 keeps blending off and modulates alpha; any value below 1, here 0.99, turns
  // blending on and blends the texture alpha with the diffuse alpha.
  for (const Case& c : {Case{1.0f, FALSE, D3DTOP_MODULATE}, Case{0.99f, TRUE, D3DTOP_BLENDDIFFUSEALPHA}}) {
    // The background is cleared to black so that any drawn pixel reads as non-zero.
    Clear(0xFF000000u);
    ASSERT_EQ(1, DrawAt(sprite, 50, 50, c.alpha, 1));
    EXPECT_NE(0u, Pixel565(50, 50)) << c.alpha;
    // The depth at the drawn pixel still reads 0xFFFF, so the quad wrote no depth.
    EXPECT_EQ(0xFFFFu, vztest::ReadSurfacePixel(zbuffer_, 50, 50)) << c.alpha;  // depth untouched
    DWORD value = 0;
    Device()->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &value);
    EXPECT_EQ(c.blendEnable, value) << c.alpha;
    Device()->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(c.alphaOp, value) << c.alpha;
    // After Draw returns, z writing and lighting both read TRUE, even though no depth was written
    // during the draw.
    Device()->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &value);
    EXPECT_EQ(static_cast<DWORD>(TRUE), value);
    Device()->GetRenderState(D3DRENDERSTATE_LIGHTING, &value);
    EXPECT_EQ(static_cast<DWORD>(TRUE), value);
  }
}

TEST_F(SpriteTest, MatrixScalesRotatesAndMirrors) {
  // 8 x 8 picture of four 4 x 4 quadrants.
  const uint16_t tl = kRed, tr = kBlue, bl = kWhite, br = kOrange;
  IDirectDrawSurface7* picture =
      MakePicture(8, 8, [&](int x, int y) { return y < 4 ? (x < 4 ? tl : tr) : (x < 4 ? bl : br); });
  CSprite sprite(Device(), picture, nullptr);
  picture->Release();
  // Mirroring reverses the winding of the quad, so culling is turned off to let every case draw.
  Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);

  auto scale = [](float sx, float sy) {
    D3DMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = sx;
    m._22 = sy;
    return m;
  };
  // With D3D's row-vector convention, x' = x cos a - y sin a and y' = x sin a + y cos a; in this
  // y-up space that turns the picture counter-clockwise.
  auto rotate = [](float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    D3DMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = std::cos(a);
    m._12 = std::sin(a);
    m._21 = -std::sin(a);
    m._22 = std::cos(a);
    return m;
  };
  struct Case {
    const char* name;
    D3DMATRIX matrix;
    int offset;                       // distance of the sampled pixels from the centre
    uint16_t atTL, atTR, atBL, atBR;  // screen quadrants
    int outside;                      // a distance that lies outside the picture
  };
  // The unscaled 8 x 8 quad spans 4 pixels each way, so offset 2 samples inside each quadrant and
  // 5 lies outside. At scale 2 the quad spans 8 each way, so offset 6 and distance 9 are used
  // instead.
  const std::vector<Case> cases = {
      {"identity", scale(1, 1), 2, tl, tr, bl, br, 5},
      {"scale 2", scale(2, 2), 6, tl, tr, bl, br, 9},
      {"mirror left-right", scale(-1, 1), 2, tr, tl, br, bl, 5},
      {"mirror up-down", scale(1, -1), 2, bl, br, tl, tr, 5},
      {"rotate 90 counter-clockwise", rotate(90), 2, tr, br, tl, bl, 5},
      {"rotate 180", rotate(180), 2, br, bl, tr, tl, 5},
  };
  const int cx = 300, cy = 200;
  for (const Case& c : cases) {
    Clear(0xFF000000u);
    // DrawAt applies the case's matrix first and then moves the origin to (cx, cy).
    ASSERT_EQ(1, DrawAt(sprite, cx, cy, 1.0f, 1, &c.matrix));
    const int d = c.offset;
    EXPECT_EQ(c.atTL, Pixel565(cx - d, cy - d)) << c.name;
    // The centre falls between pixels cx - 1 and cx. Subtracting 1 on the right and bottom makes
    // the sampled pixels symmetric about it: with d = 2, the left sample is 298 and the right
    // sample is 301.
    EXPECT_EQ(c.atTR, Pixel565(cx + d - 1, cy - d)) << c.name;
    EXPECT_EQ(c.atBL, Pixel565(cx - d, cy + d - 1)) << c.name;
    EXPECT_EQ(c.atBR, Pixel565(cx + d - 1, cy + d - 1)) << c.name;
    // At the outside distance the pixels keep the black clear colour.
    EXPECT_EQ(0u, Pixel565(cx - c.outside, cy)) << c.name;
    EXPECT_EQ(0u, Pixel565(cx + c.outside, cy)) << c.name;
  }
}

TEST_F(SpriteTest, MaterialDiffuseTintsTheSprite) {
  IDirectDrawSurface7* picture = MakePicture(4, 4, [](int, int) { return kWhite; });
  CSprite sprite(Device(), picture, nullptr);
  picture->Release();
  D3DMATERIAL7 m;
  // A new sprite's material has diffuse red and alpha of 1.
  ASSERT_EQ(1, sprite.GetMaterial(&m));
  EXPECT_EQ(1.0f, m.diffuse.r);
  EXPECT_EQ(1.0f, m.diffuse.a);
  // A white texture lit by a white light, with the diffuse green and blue set to zero, must come
  // out pure red.
  m.diffuse.g = 0.0f;
  m.diffuse.b = 0.0f;
  ASSERT_EQ(1, sprite.SetMaterial(&m));
  Clear(0xFF000000u);
  ASSERT_EQ(1, DrawAt(sprite, 40, 40, 1.0f, 1));
  EXPECT_EQ(kRed, Pixel565(40, 40));
}

TEST_F(SpriteTest, UpdatePassDrawsNothingAndRestoresTextureWorldAndMaterial) {
  IDirectDrawSurface7* picture = MakePicture(4, 4, [](int, int) { return kRed; });
  CSprite sprite(Device(), picture, nullptr);
  // A second sprite from the same picture has a distinct texture that can serve as the previously
  // bound one.
  CSprite other(Device(), picture, nullptr);
  picture->Release();
  // Something else bound before the sprite draws.
  Device()->SetTexture(0, other.GetTexture());
  D3DMATRIX world;
  D3DXMatrixIdentity(&world);
  world._41 = 3.0f;
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  D3DMATERIAL7 before;
  std::memset(&before, 0, sizeof before);
  before.diffuse.g = 0.25f;
  Device()->SetMaterial(&before);
  // This count is taken before the draw so that a reference kept by saving and restoring the bound
  // texture would show up as a difference.
  const ULONG refsBefore = RefCount(other.GetTexture());

  // In the update pass Draw renders nothing, yet it must still hand back the texture, world matrix
  // and material that were set before it.
  g_isUpdatePhase = 1;
  Clear(0xFF000000u);
  ASSERT_EQ(1, DrawAt(sprite, 50, 50, 1.0f, 1));
  EXPECT_EQ(0u, Pixel565(50, 50));  // nothing drawn in the update pass

  IDirectDrawSurface7* bound = nullptr;
  // GetTexture adds a reference to the surface it returns, which is released on the next line
  // before the counts are compared.
  ASSERT_EQ(D3D_OK, Device()->GetTexture(0, &bound));
  EXPECT_EQ(other.GetTexture(), bound);
  if (bound) bound->Release();
  EXPECT_EQ(refsBefore, RefCount(other.GetTexture()));  // the saved reference was given back
  D3DMATRIX after;
  Device()->GetTransform(D3DTRANSFORMSTATE_WORLD, &after);
  // The world matrix and the material are compared byte for byte, so any restored value must be
  // exactly the saved one.
  EXPECT_EQ(0, std::memcmp(&world, &after, sizeof after));
  D3DMATERIAL7 material;
  Device()->GetMaterial(&material);
  EXPECT_EQ(0, std::memcmp(&before, &material, sizeof material));
  DWORD value = 0;
  Device()->GetRenderState(D3DRENDERSTATE_COLORKEYENABLE, &value);
  // After the draw the colour-key render state reads 1.
  EXPECT_EQ(1u, value);

  g_isUpdatePhase = 0;
  // Unbinding drops the device's reference to the other sprite's texture before both sprites are
  // destroyed.
  Device()->SetTexture(0, nullptr);
}

TEST_F(SpriteTest, CreationAndDrawingKeepReferenceCountsBalanced) {
  IDirectDrawSurface7* picture = MakePicture(4, 4, [](int, int) { return kRed; });
  const ULONG ddRefs = RefCount(DirectDraw());
  const ULONG targetRefs = RefCount(Back());
  const ULONG pictureRefs = RefCount(picture);
  {
    CSprite sprite(Device(), picture, nullptr);
    ASSERT_NE(nullptr, sprite.GetTexture());
    // Creating the sprite leaves the reference counts of the back buffer and the picture as they
    // were.
    EXPECT_EQ(targetRefs, RefCount(Back()));
    EXPECT_EQ(pictureRefs, RefCount(picture));
    const ULONG textureRefs = RefCount(sprite.GetTexture());
    ASSERT_EQ(1, DrawAt(sprite, 20, 20, 1.0f, 1));
    EXPECT_EQ(textureRefs, RefCount(sprite.GetTexture()));
    // CopyToBuffer saves the texture's current contents; ResetText later restores them.
    ASSERT_EQ(1, sprite.CopyToBuffer(Device()));
    EXPECT_EQ(targetRefs, RefCount(Back()));
  }
  // Once the sprite is out of scope, every reference it took on the DirectDraw object has been
  // given back.
  EXPECT_EQ(ddRefs, RefCount(DirectDraw()));
  picture->Release();
}

TEST_F(SpriteTest, OperationsOnAnEmptySpriteFailWithoutTouchingASurface) {
  CSprite sprite;
  EXPECT_EQ(nullptr, sprite.GetTexture());
  EXPECT_EQ(0u, sprite.GetFirstPixel());
  // With no texture, each operation that needs a surface returns 0.
  EXPECT_EQ(0, sprite.SetColorKey(0x1234));
  EXPECT_EQ(0, sprite.Fill(0x8000));
  EXPECT_EQ(0, sprite.CopyFromDC(nullptr, 0, 0));
  EXPECT_EQ(0, sprite.CopyToBuffer(Device()));
  EXPECT_EQ(1, sprite.ResetText());  // nothing buffered: nothing to restore
  EXPECT_EQ(0, sprite.DrawText(0, 0, "A", 1, nullptr, RGB(255, 255, 255), 0, TRANSPARENT));
  Clear(0xFF000000u);
  EXPECT_EQ(1, DrawAt(sprite, 0, 0, 1.0f, 1));  // binds no texture and succeeds
  EXPECT_EQ(1, DrawAt(sprite, 0, 0, 0.5f, 1));
  EXPECT_EQ(0u, Pixel565(0, 0));
  // Releasing an empty sprite succeeds, and its colour key then reads 0.
  EXPECT_EQ(1, sprite.Release());
  EXPECT_EQ(0u, sprite.GetColorKey());
}

TEST_F(SpriteTest, BadSourcesFailWithAMessage) {
  struct Case {
    const char* name;
    bool nullSource;
    RECT rect;
    bool useRect;
  };
  IDirectDrawSurface7* picture = MakePicture(8, 8, [](int, int) { return kRed; });
  // "empty" has left equal to right, a width of 0; "inverted" has left greater than right. Both
  // must be rejected just like a null source.
  const Case cases[] = {{"null source", true, {0, 0, 4, 4}, false},
                        {"empty rectangle", false, {4, 4, 4, 8}, true},
                        {"inverted rectangle", false, {6, 0, 2, 4}, true}};
  for (const Case& c : cases) {
    // The capture is cleared for each case so that the message checked belongs to that case alone.
    CapturedDebugText().clear();
    CSprite sprite;
    EXPECT_EQ(0, sprite.CreateFromSurface(Device(), c.nullSource ? nullptr : picture, c.useRect ? &c.rect : nullptr))
        << c.name;
    EXPECT_EQ(nullptr, sprite.GetTexture()) << c.name;
    EXPECT_NE("", CapturedDebugText()) << c.name;
  }
  picture->Release();
}

TEST_F(SpriteTest, FailedGetDCIsReportedAndReleasesWhatWasTaken) {
  IDirectDrawSurface7* picture = MakePicture(8, 4, [](int, int) { return kRed; });
  // The source's DC is already taken: creation fails and leaves the sprite empty.
  HDC held = nullptr;
  // Holding the picture's DC makes the GetDC inside CreateFromSurface fail.
  ASSERT_EQ(DD_OK, picture->GetDC(&held));
  CSprite sprite;
  EXPECT_EQ(0, sprite.CreateFromSurface(Device(), picture, nullptr));
  EXPECT_EQ("Fail to GetDC() at CreateFromSurface()\n", CapturedDebugText());
  EXPECT_EQ(nullptr, sprite.GetTexture());
  picture->ReleaseDC(held);

  // The same sprite object can be created successfully after a failed attempt.
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, nullptr));
  // The buffer is filled first so that ResetText has something to restore and goes on to reach its
  // own GetDC call.
  ASSERT_EQ(1, sprite.CopyToBuffer(Device()));

  // The texture's DC is taken: every operation that draws into it fails with a message.
  HDC textureDC = nullptr;
  ASSERT_EQ(DD_OK, sprite.GetTexture()->GetDC(&textureDC));
  HDC pictureDC = nullptr;
  // The picture's DC is taken here only so that CopyFromDC is given a real source while the
  // texture's DC is busy.
  ASSERT_EQ(DD_OK, picture->GetDC(&pictureDC));
  struct Case {
    const char* message;
    std::function<int()> call;
  };
  const std::vector<Case> cases = {
      {"Fail to GetDC() at CopyFromDC()\n", [&] { return sprite.CopyFromDC(pictureDC, 0, 0); }},
      {"Fail to GetDC() at DrawText()\n",
       [&] { return sprite.DrawText(0, 0, "A", 1, nullptr, RGB(255, 255, 255), 0, TRANSPARENT); }},
      {"Fail to GetDC() at ResetText()\n", [&] { return sprite.ResetText(); }},
      {"Fail to GetDC() at CopyToBuffer()\n", [&] { return sprite.CopyToBuffer(Device()); }},
  };
  for (const Case& c : cases) {
    CapturedDebugText().clear();
    // Each call returns 0 and writes exactly its own message, with nothing else.
    EXPECT_EQ(0, c.call()) << c.message;
    EXPECT_EQ(c.message, CapturedDebugText());
  }
  picture->ReleaseDC(pictureDC);
  sprite.GetTexture()->ReleaseDC(textureDC);
  // Nothing was left taken: the DCs can be had again.
  CapturedDebugText().clear();
  // Once both DCs are released, buffering and restoring succeed silently, which shows the failed
  // calls left nothing taken.
  EXPECT_EQ(1, sprite.CopyToBuffer(Device()));
  EXPECT_EQ(1, sprite.ResetText());
  EXPECT_EQ("", CapturedDebugText());
  picture->Release();
}

TEST_F(SpriteTest, TextIsDrawnAndResetFromTheBuffer) {
  IDirectDrawSurface7* picture = MakePicture(64, 20, [](int, int) { return kBlue; });
  CSprite sprite(Device(), picture, nullptr);
  picture->Release();
  // The all-blue texture is saved before any text is drawn onto it.
  ASSERT_EQ(1, sprite.CopyToBuffer(Device()));
  const uint32_t blue = 0x801F;
  ASSERT_EQ(blue, Texel(sprite, 10, 10));
  HFONT font = CreateFontA(16, 0, 0, 0, 400, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "ＭＳ ゴシック");
  // Four characters are drawn at texel (2, 2) in white with a transparent background, using the
  // 16-pixel fixed-pitch font.
  ASSERT_EQ(1, sprite.DrawText(2, 2, "HHHH", 4, font, RGB(255, 255, 255), 0, TRANSPARENT));
  int changed = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 64; ++x) changed += Texel(sprite, x, y) != blue;
  // Requiring more than 10 changed texels shows that glyphs were really drawn.
  EXPECT_GT(changed, 10);
  ASSERT_EQ(1, sprite.ResetText());
  // The buffer holds the texture as it was (GDI writes colours with alpha 0).
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(blue & 0x7FFFu, Texel(sprite, x, y) & 0x7FFFu) << x << "," << y;
  DeleteObject(font);
}

TEST_F(SpriteTest, CopyFromDCFillAndColourKey) {
  IDirectDrawSurface7* picture =
      MakePicture(8, 8, [](int x, int y) { return Pixel565From555(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 3); });
  CSprite sprite(Device(), picture, nullptr);
  // The fill value is the raw texel 0xFC00, alpha set with red 31, and it is written as it stands.
  ASSERT_EQ(1, sprite.Fill(0x8000u | 0x7C00u));
  EXPECT_EQ(0xFC00u, Texel(sprite, 5, 5));
  // The first pixel follows the fill, so it reflects the texture's current texel rather than the
  // original picture.
  EXPECT_EQ(0xFC00u, sprite.GetFirstPixel());
  HDC dc = nullptr;
  ASSERT_EQ(DD_OK, picture->GetDC(&dc));
  // The arguments 2 and 1 offset the source, so texel (x, y) takes DC pixel (x + 2, y + 1).
  ASSERT_EQ(1, sprite.CopyFromDC(dc, 2, 1));
  picture->ReleaseDC(dc);
  picture->Release();
  // Texel (x, y) now holds picture pixel (x + 2, y + 1).
  EXPECT_EQ((2u << 10) | (1u << 5) | 3u, Texel(sprite, 0, 0) & 0x7FFFu);
  // Texel (5, 4) comes from picture pixel (7, 5), so red is 7, green 5 and blue 3.
  EXPECT_EQ((7u << 10) | (5u << 5) | 3u, Texel(sprite, 5, 4) & 0x7FFFu);
  // SetColorKey writes the given value straight into the texture's source-blit key.
  ASSERT_EQ(1, sprite.SetColorKey(0x1234));
  DDCOLORKEY key = {};
  sprite.GetTexture()->GetColorKey(DDCKEY_SRCBLT, &key);
  EXPECT_EQ(0x1234u, key.dwColorSpaceLowValue);
}

TEST_F(SpriteTest, MaxSizeComesFromTheDevice) {
  DWORD w = 0, h = 0;
  // Either out-parameter may be null; the test device reports 2048 for both sides.
  ASSERT_EQ(1, CSprite::GetMaxSize(Device(), &w, nullptr));
  EXPECT_EQ(2048u, w);
  ASSERT_EQ(1, CSprite::GetMaxSize(Device(), nullptr, &h));
  EXPECT_EQ(2048u, h);
  // A null device fails and names GetCaps in the message.
  EXPECT_EQ(0, CSprite::GetMaxSize(nullptr, &w, &h));
  EXPECT_EQ("Fail to GetCaps() at CSprite::GetMaxSize()\n", CapturedDebugText());
}

// In WriteBmp's 0xRRGGBB format, even columns are pure green and odd columns pure red.
uint32_t Stripes(int x, int) { return x % 2 == 0 ? 0x00FF00u : 0xFF0000u; }

TEST_F(SpriteTest, CreateFromFileLoadsTheBitmap) {
  vztest::WriteBmp("sprite.bmp", 6, 2, Stripes);
  CSprite sprite(Device(), ".\\sprite.bmp", nullptr);
  ASSERT_NE(nullptr, sprite.GetTexture());
  EXPECT_EQ(0x03E0u, Texel(sprite, 0, 0));  // green: transparent
  EXPECT_EQ(0xFC00u, Texel(sprite, 1, 1));
  // The rectangle starts at column 1, which is red, so the new texel (0, 0) is opaque red.
  RECT rc = {1, 0, 3, 2};
  // Calling CreateFromFile on a sprite that is already created replaces its texture with the new
  // selection.
  ASSERT_EQ(1, sprite.CreateFromFile(Device(), ".\\sprite.bmp", &rc));
  EXPECT_EQ(0xFC00u, Texel(sprite, 0, 0));
  CapturedDebugText().clear();
  // A file that cannot be loaded returns 0 and leaves the sprite with no texture.
  EXPECT_EQ(0, sprite.CreateFromFile(Device(), ".\\missing.bmp", nullptr));
  EXPECT_EQ(nullptr, sprite.GetTexture());
}


TEST_F(SpriteTest, TextureSizeFollowsTheDeviceLimits) {
  struct Case {
    const char* name;
    DWORD caps;
    const GUID* guid;
    DWORD texW, texH;
    DWORD memoryCaps, caps2;
  };
  // A power-of-two device rounds 100 x 30 up to 128 x 32. Square-only devices take the larger side
  // for both dimensions, giving 128 x 128 or 100 x 100. The RGB device gives a system-memory
  // texture without texture management.
  const Case cases[] = {
      {"any size", 0, &IID_IDirect3DHALDevice, 100, 30, 0, DDSCAPS2_TEXTUREMANAGE},
      {"powers of two", D3DPTEXTURECAPS_POW2, &IID_IDirect3DHALDevice, 128, 32, 0, DDSCAPS2_TEXTUREMANAGE},
      {"square powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, &IID_IDirect3DHALDevice, 128, 128,
       0, DDSCAPS2_TEXTUREMANAGE},
      {"square only", D3DPTEXTURECAPS_SQUAREONLY, &IID_IDirect3DHALDevice, 100, 100, 0, DDSCAPS2_TEXTUREMANAGE},
      {"software device", 0, &IID_IDirect3DRGBDevice, 100, 30, DDSCAPS_SYSTEMMEMORY, 0},
  };
  IDirectDrawSurface7* picture = MakePicture(100, 30, [](int x, int) { return x < 50 ? kRed : kGreen; });
  for (const Case& c : cases) {
    // The sprite is created through a CapsDevice made from the fixture's device, the case's
    // texture caps and the case's device GUID.
    vztest::CapsDevice device(Device(), c.caps, *c.guid);
    CSprite sprite(&device, picture, nullptr);
    ASSERT_NE(nullptr, sprite.GetTexture()) << c.name;
    DWORD iw = 0, ih = 0, tw = 0, th = 0;
    sprite.GetImageSize(&iw, &ih);
    sprite.GetTextureSize(&tw, &th);
    EXPECT_EQ(100u, iw) << c.name;
    EXPECT_EQ(30u, ih) << c.name;
    EXPECT_EQ(c.texW, tw) << c.name;
    EXPECT_EQ(c.texH, th) << c.name;
    // Texture coordinates end where the image ends inside the larger texture, for example 100 /
    // 128 = 0.78125.
    EXPECT_FLOAT_EQ(100.0f / static_cast<float>(c.texW), sprite.GetVertices()[1].tu) << c.name;
    EXPECT_FLOAT_EQ(30.0f / static_cast<float>(c.texH), sprite.GetVertices()[2].tv) << c.name;
    // The quad is sized by the image, not the texture, so its right edge stays at 50 in every
    // case.
    EXPECT_FLOAT_EQ(50.0f, sprite.GetVertices()[1].x) << c.name;
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    ASSERT_EQ(DD_OK, sprite.GetTexture()->GetSurfaceDesc(&desc));
    // A managed texture may live anywhere; a software device's texture is asked for in system memory.
    if (c.memoryCaps != 0) {
      EXPECT_EQ(c.memoryCaps, desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) << c.name;
    }
    EXPECT_EQ(c.caps2, desc.ddsCaps.dwCaps2 & DDSCAPS2_TEXTUREMANAGE) << c.name;
    // Texel (10, 10) comes from the red half of the picture and texel (60, 10) from the green
    // half, so padding the texture must not shift the image.
    EXPECT_EQ(0xFC00u, Texel(sprite, 10, 10)) << c.name;
    EXPECT_EQ(0x03E0u, Texel(sprite, 60, 10)) << c.name;
  }
  picture->Release();
}

}  // namespace
