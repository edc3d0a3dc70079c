// The shield rings: geometry of the two strips, switching on and off, the shimmer, and drawing.
#include <cmath>

#include "effect/VPXEffect.h"
#include "scene_support.h"
#include "stage/RingEffect.h"

namespace {

class RingTest : public scenetest::SceneFixture {
 protected:
  // The player's settings.
  void Configure(CRingEffect& ring) {
    ring.SetColor(1.0f, 0.5f, 0.0f);
    ring.SetWidth(40.0f);
    ring.SetRadius(25.0f);
  }
  static float Radius(const D3DLVERTEX& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
};

TEST_F(RingTest, DefaultsAndTheSecondConstructor) {
  CRingEffect ring;
  EXPECT_TRUE(ring.IsOff());
  EXPECT_FLOAT_EQ(25.0f, ring.GetWidth());
  EXPECT_FLOAT_EQ(100.0f, ring.GetRadius());
  CRingEffect custom(10.0f, 30.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(10.0f, custom.GetWidth());
  EXPECT_FLOAT_EQ(30.0f, custom.GetRadius());
  EXPECT_EQ(1, ring.Setup(Device()));
}

TEST_F(RingTest, TheFirstRingSpansOutwardTheSecondCrossesTheCentre) {
  CRingEffect ring;
  Configure(ring);
  ring.Jitter();
  EXPECT_FALSE(ring.IsOff());
  const D3DLVERTEX* first = ring.GetVertices(0);
  const D3DLVERTEX* second = ring.GetVertices(1);
  for (int i = 0; i < 62; i += 2) {
    EXPECT_NEAR(25.0f, Radius(first[i]), 1e-3) << i;
    EXPECT_NEAR(65.0f, Radius(first[i + 1]), 1e-3) << i;
    // Radius 25 - 40 = -15: the outer vertex lies on the opposite side.
    EXPECT_NEAR(-15.0f * std::cos(i / 2 * 2 * 0.10129032f), second[i + 1].x, 1e-3) << i;
    EXPECT_FLOAT_EQ(0.0f, first[i].tv);
    EXPECT_FLOAT_EQ(1.0f, first[i + 1].tv);
    // u flips after each pair.
    EXPECT_FLOAT_EQ((i / 2) % 2 == 0 ? 1.0f : 0.0f, first[i].tu);
  }
  // The strip closes on its first pair.
  EXPECT_FLOAT_EQ(first[0].x, first[62].x);
  EXPECT_FLOAT_EQ(first[1].y, first[63].y);
  // Fresh vertices: grey inside, black outside, both opaque.
  EXPECT_EQ(RGBA_MAKE(127, 127, 127, 255), first[0].color);
  EXPECT_EQ(RGBA_MAKE(0, 0, 0, 255), first[1].color);
  // Shimmer seeds: between 0.1 and 0.3, odd pairs rising, even pairs falling.
  for (int ring_ = 0; ring_ < 2; ring_++) {
    for (int j = 0; j < 32; j++) {
      EXPECT_GE(ring.GetBrightness(ring_, j), 0.1f - 1e-6f);
      EXPECT_LE(ring.GetBrightness(ring_, j), 0.3f + 1e-6f);
      EXPECT_FLOAT_EQ(j % 2 ? 1.0f : -1.0f, ring.GetDirection(ring_, j));
    }
  }
  ring.Off();
  EXPECT_TRUE(ring.IsOff());
  ring.Jitter();
  EXPECT_FALSE(ring.IsOff());
}

TEST_F(RingTest, TheShimmerColoursThePairsAndBouncesBetweenItsLimits) {
  CRingEffect ring;
  Configure(ring);
  ring.Jitter();
  for (int step = 0; step < 200; step++) {
    const float b = ring.GetBrightness(0, 3);
    ring.Shimmer();
    const D3DLVERTEX* v = ring.GetVertices(0);
    const D3DCOLOR want = RGBA_MAKE(static_cast<int>(b * 255.0f), static_cast<int>(b * 0.5f * 255.0f), 0, 255);
    ASSERT_EQ(want, v[6].color) << step;
    ASSERT_EQ(want, v[7].specular) << step;
    ASSERT_GE(ring.GetBrightness(0, 3), 0.2f - 1e-6f);
    ASSERT_LE(ring.GetBrightness(0, 3), 0.3f + 1e-6f);
  }
}

TEST_F(RingTest, DrawsAdditiveRingsAroundTheCentreOnlyWhenOn) {
  CRingEffect ring;
  Configure(ring);
  ring.SetCentre(320.0f, -240.0f);
  BeginDrawPass();
  Clear(0xFF000000);
  Device()->BeginScene();
  EXPECT_EQ(1, ring.Draw(Device()));
  Device()->EndScene();
  // Off: nothing drawn.
  const vztest::Rgb off = vztest::ReadSurfaceRgb(Back(), 320 + 45, 240);
  EXPECT_EQ(0, off.r + off.g + off.b);

  ring.Jitter();
  for (int i = 0; i < 10; i++) {
    BeginUpdatePass();
    ring.Draw(Device());
  }
  BeginDrawPass();
  Clear(0xFF202020);
  Device()->BeginScene();
  EXPECT_EQ(1, ring.Draw(Device()));
  Device()->EndScene();
  // Added onto the dark grey: orange light in the band, red above green, no blue; far outside
  // stays grey.
  const vztest::Rgb band = vztest::ReadSurfaceRgb(Back(), 320 + 45, 240);
  EXPECT_GT(band.r, 0x20);
  EXPECT_GE(band.r, band.g);
  EXPECT_LE(band.b, 0x21);
  const vztest::Rgb outside = vztest::ReadSurfaceRgb(Back(), 320 + 90, 240);
  EXPECT_EQ(0x20, outside.r & 0xF8);
  // (No golden picture: the shimmer is seeded from the clock, as an effect may be.)
  // Drawing leaves culling, lighting and Z writes as the scene expects them.
  DWORD cull = 0, lighting = 0, zwrite = 0;
  Device()->GetRenderState(D3DRENDERSTATE_CULLMODE, &cull);
  Device()->GetRenderState(D3DRENDERSTATE_LIGHTING, &lighting);
  Device()->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &zwrite);
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), cull);
  EXPECT_EQ(static_cast<DWORD>(TRUE), lighting);
  EXPECT_EQ(static_cast<DWORD>(TRUE), zwrite);
}

}  // namespace
