// The debris particle: its flight, its two passes, and the shared sprite's load and release.
#include <gtest/gtest.h>

#include <cmath>

#include "effect/DebrisParticle.h"
#include "effect_test_util.h"

namespace {

// Setup at angle 0 gives a horizontal speed of 8; each Update adds the current speed to x and then
// lowers it by 1.5, so x runs 108, 114.5, 119.5, 123, 125, 125.5, 124.5 and the particle finishes
// after the seventh Update.
TEST(DebrisParticle, FlightSlowsHorizontallyAndEndsAfterSevenUpdates) {
  CDebrisParticle p;
  EXPECT_EQ(1, p.IsFinished());
  p.Setup(100, 50, 0);
  EXPECT_EQ(0, p.IsFinished());
  EXPECT_FLOAT_EQ(8.0f, p.GetVelocity().x);
  const float steps[] = {8, 6.5f, 5, 3.5f, 2, 0.5f, -1};
  float x = 100;
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(0, p.IsFinished()) << "before update " << i + 1;
    p.Update();
    x += steps[i];
    EXPECT_FLOAT_EQ(x, p.GetPosition().x);
    EXPECT_FLOAT_EQ(50.0f, p.GetPosition().y);
  }
  EXPECT_EQ(1, p.IsFinished());
  EXPECT_FLOAT_EQ(56.0f, p.GetDistance());
}

// At a quarter turn the x speed is close to zero and the vertical speed of 8 is not slowed, so two
// Updates give y near 16; the tolerance covers the float angle.
TEST(DebrisParticle, UpwardFlightKeepsItsVerticalSpeed) {
  CDebrisParticle p;
  p.Setup(0, 0, static_cast<float>(M_PI / 2));
  p.Update();
  p.Update();
  EXPECT_NEAR(16.0f, p.GetPosition().y, 1e-4f);
  p.Finish();
  EXPECT_EQ(1, p.IsFinished());
}

// Loading reports success even though the shared sprite's texture stays null, and releasing it
// also reports success.
TEST(DebrisParticle, SharedSpriteLoadsNothingAndReleases) {
  EXPECT_EQ(1, LoadDebrisSprite());
  EXPECT_EQ(nullptr, CDebrisParticle::SharedSprite().GetTexture());
  EXPECT_EQ(1, ReleaseDebrisSprite());
  EXPECT_EQ(nullptr, CDebrisParticle::SharedSprite().GetTexture());
}

// The pass flag is a global, so it is reset after every test, whether the test passed or failed,
// before the fixture's own teardown runs.
class DebrisDrawTest : public efftest::EffectDeviceTest {
 protected:
  void TearDown() override {
    g_isUpdatePhase = 0;
    efftest::EffectDeviceTest::TearDown();
  }
};

TEST_F(DebrisDrawTest, MovesOnlyInTheUpdatePassAndDrawsNothingWithTheEmptySprite) {
  CDebrisParticle p;
  p.Setup(320, -240, 3.0f);  // flying left: the picture is mirrored
  Clear(0);
  ASSERT_TRUE(BeginScene());
  int updates = 0;
  // The loop alternates an update pass (moves the particle) with a draw pass; the cap of 20 keeps
  // a particle that never finishes from looping forever.
  while (!p.IsFinished() && updates < 20) {
    g_isUpdatePhase = 1;
    EXPECT_EQ(1, p.Execute(Device()));
    ++updates;
    const D3DVECTOR before = p.GetPosition();
    g_isUpdatePhase = 0;
    // A clockwise cull mode is set before each draw pass, so reading back D3DCULL_NONE shows that
    // the draw set the cull mode itself.
    Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    EXPECT_EQ(1, p.Execute(Device()));
    EXPECT_FLOAT_EQ(before.x, p.GetPosition().x) << "the draw pass does not move";
    DWORD cull = 0;
    Device()->GetRenderState(D3DRENDERSTATE_CULLMODE, &cull);
    // This check only applies while the particle is running, since the draw pass after the last
    // Update draws nothing.
    if (!p.IsFinished()) {
      EXPECT_EQ(static_cast<DWORD>(D3DCULL_NONE), cull);
    }
  }
  EndScene();
  EXPECT_EQ(7, updates);
  EXPECT_LT(p.GetPosition().x, 320.0f);
  // The screen centre stays black because the sprite has no texture.
  EXPECT_EQ((vztest::Rgb{0, 0, 0}), PixelRgb(320, 240));
  EXPECT_EQ(1, p.Execute(Device())) << "finished: nothing happens";
}

}  // namespace
