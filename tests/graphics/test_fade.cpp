/*
 * Exercises the screen fade against a live device: its defaults, how Start picks alpha, step and
 * colour from the mode, how many frames a fade takes to finish, the blended pixels it leaves on
 * screen and the device state it leaves after drawing. The fixture creates the render state blocks
 * before each test and deletes them in teardown while the device still exists. Frame drives one
 * game frame through the global g_isUpdatePhase flag, so both stepping and drawing go through
 * Draw. Draw steps the fade only when the flag is 1, and renders inside a scene when it is 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/timer.h"
#include "device_fixture.h"
#include "graphics/Fade.h"
#include "graphics/RenderStateBlock.h"
#include "graphics/Sprite.h"

namespace {

class FadeTest : public vztest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // Blocks are created once per test and deleted in TearDown, so each test starts with fresh
    // handles.
    ASSERT_EQ(1, CRenderStateBlock::Create(Device()));
    SetUpStartLight();
    // If the light setup hit a fatal assertion, stop before touching the clock or the phase flag.
    if (HasFatalFailure()) return;
    // Each test starts with a reset frame clock and in the draw phase, so the first Frame call is
    // the first update.
    ResetFrameClock();
    g_isUpdatePhase = 0;
  }
  void TearDown() override {
    // The phase flag is global, so it is cleared here even when a test stopped partway through a
    // frame.
    g_isUpdatePhase = 0;
    // Blocks go before the base teardown releases the device they were created on.
    CRenderStateBlock::Delete(Device());
    DeviceFixture::TearDown();
  }

  // One frame as the game runs it: the update pass (clock advanced, fade stepped) then the draw pass.
  int Frame(CFade& fade) {
    // With the flag at 1 this Draw runs outside any scene and advances the fade; it must still
    // return 1.
    g_isUpdatePhase = 1;
    AdvanceFrameClock();
    EXPECT_EQ(1, fade.Draw(Device()));
    g_isUpdatePhase = 0;
    // Second Draw, with the flag at 0, inside a scene; its return value is what the caller gets
    // back.
    EXPECT_TRUE(BeginScene());
    const int ok = fade.Draw(Device());
    EXPECT_TRUE(EndScene());
    return ok;
  }
  DWORD StageState(D3DTEXTURESTAGESTATETYPE s) {
    // v keeps this initial value if GetTextureStageState does not write it, so a failed read fails
    // the comparison instead of passing by chance.
    DWORD v = 0xDEADBEEFu;
    Device()->GetTextureStageState(0, s, &v);
    return v;
  }
};

TEST_F(FadeTest, StartValuesAndQuad) {
  CFade fade;
  EXPECT_EQ(2, fade.GetMode());
  EXPECT_EQ(1, fade.IsFinished());
  EXPECT_FLOAT_EQ(1.0f, fade.GetAlpha());
  EXPECT_FLOAT_EQ(0.01f, fade.GetSpeed());
  EXPECT_FLOAT_EQ(1.0f, fade.GetRed());
  ASSERT_EQ(1, fade.Init());
  // Expected corners in order; y is negated, so pixel row 480 is world y -480 and the quad covers
  // the whole 640 x 480 screen.
  const float corners[4][2] = {{0, 0}, {640, 0}, {640, -480}, {0, -480}};
  for (int i = 0; i < 4; ++i) {
    const D3DVERTEX& v = fade.GetVertices()[i];
    EXPECT_EQ(corners[i][0], v.x);
    EXPECT_EQ(corners[i][1], v.y);
    EXPECT_EQ(0.0f, v.z);
    EXPECT_EQ(0.0f, v.nx);
    EXPECT_EQ(0.0f, v.ny);
    EXPECT_EQ(-1.0f, v.nz);
    EXPECT_EQ(0.0f, v.tu);
    EXPECT_EQ(0.0f, v.tv);
  }
}

TEST_F(FadeTest, StartSetsAlphaStepAndColourPerMode) {
  struct Case {
    int mode;
    float alpha, step, colour;
  } cases[] = {{0, 0.0f, 0.25f, 1.0f}, {1, 1.0f, -0.25f, 1.0f}, {2, 0.0f, 0.25f, 0.0f}, {3, 1.0f, -0.25f, 0.0f}};
  for (const Case& c : cases) {
    CFade fade;
    fade.SetSpeed(0.25f);
    fade.SetMode(c.mode);
    fade.Start();
    EXPECT_EQ(0, fade.IsFinished()) << c.mode;
    EXPECT_FLOAT_EQ(c.alpha, fade.GetAlpha()) << c.mode;
    EXPECT_FLOAT_EQ(c.step, fade.GetStep()) << c.mode;
    EXPECT_FLOAT_EQ(c.colour, fade.GetRed()) << c.mode;
    EXPECT_FLOAT_EQ(c.colour, fade.GetGreen()) << c.mode;
    EXPECT_FLOAT_EQ(c.colour, fade.GetBlue()) << c.mode;
  }
}

TEST_F(FadeTest, AnUnknownModeLeavesTheFadeFinishedAndUnchanged) {
  // A fresh fade has a defined step of 0, so an unknown mode could never finish by stepping.
  CFade fresh;
  EXPECT_FLOAT_EQ(0.0f, fresh.GetStep());
  // Modes just outside 0..3 on either side, and one further off.
  for (int mode : {-1, 4, 7}) {
    CFade fade;
    fade.SetMode(mode);
    fade.Start();
    EXPECT_EQ(1, fade.IsFinished()) << mode;
    fade.Update();
    EXPECT_FLOAT_EQ(1.0f, fade.GetAlpha()) << mode;
    EXPECT_FLOAT_EQ(0.0f, fade.GetStep()) << mode;
  }
  // A running fade restarted with an unknown mode keeps alpha, step and colour and stops.
  CFade fade;
  fade.SetSpeed(0.25f);
  fade.SetMode(3);
  fade.Start();
  ASSERT_EQ(0, fade.IsFinished());
  // Restarting with mode 7 stops the fade but keeps the alpha, step and colour that mode 3's Start
  // set.
  fade.SetMode(7);
  fade.Start();
  EXPECT_EQ(1, fade.IsFinished());
  EXPECT_FLOAT_EQ(1.0f, fade.GetAlpha());
  EXPECT_FLOAT_EQ(-0.25f, fade.GetStep());
  EXPECT_FLOAT_EQ(0.0f, fade.GetRed());
  fade.Update();
  EXPECT_FLOAT_EQ(1.0f, fade.GetAlpha());
}

TEST_F(FadeTest, PassesToFinishWithTheSceneManagersSpeed) {
  struct Case {
    int mode, passes;
    float end;
  } cases[] = {{0, 17, 1.0f}, {2, 17, 1.0f}, {1, 15, 0.0f}, {3, 15, 0.0f}};
  for (const Case& c : cases) {
    CFade fade;
    fade.Init();
    fade.SetSpeed(0.06f);
    fade.SetMode(c.mode);
    fade.Start();
    int passes = 0;
    // The 100-frame cap ends the loop for a fade that never finishes, so the test fails on the
    // count instead of hanging.
    while (!fade.IsFinished() && passes < 100) {
      Frame(fade);
      ++passes;
    }
    EXPECT_EQ(c.passes, passes) << c.mode;
    EXPECT_EQ(c.end, fade.GetAlpha()) << c.mode;
    // One more frame after finishing must not move alpha past its end value.
    Frame(fade);
    EXPECT_EQ(c.end, fade.GetAlpha()) << c.mode;
  }
}

TEST_F(FadeTest, OnlyTheUpdatePassStepsAndFinishStops) {
  CFade fade;
  fade.Init();
  fade.SetSpeed(0.25f);
  fade.SetMode(2);
  fade.Start();
  Frame(fade);
  EXPECT_FLOAT_EQ(0.25f, fade.GetAlpha());
  // A pause: draw passes only.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(BeginScene());
    EXPECT_EQ(1, fade.Draw(Device()));
    ASSERT_TRUE(EndScene());
  }
  EXPECT_FLOAT_EQ(0.25f, fade.GetAlpha());
  // Finish freezes the fade where it is: the next update pass leaves alpha at 0.25 instead of
  // stepping it to 0.5.
  fade.Finish();
  Frame(fade);
  EXPECT_FLOAT_EQ(0.25f, fade.GetAlpha());
  EXPECT_EQ(1, fade.IsFinished());
}

// The quad's colour blended over the cleared background at the fade's alpha, read back in 565.
TEST_F(FadeTest, PixelsAreTheColourBlendedOverTheBackground) {
  struct Case {
    int mode;
    D3DCOLOR background;
    int frames;
    int r, g, b;  // 565 channels expected
  } cases[] = {
      // To black, alpha 0.25 over white: 31 * 0.75 = 23.25, 63 * 0.75 = 47.25.
      {2, 0xFFFFFFFFu, 1, 23, 47, 23},
      // To black, alpha 0.5 over white: 15.5 and 31.5 (either neighbour).
      {2, 0xFFFFFFFFu, 2, 15, 31, 15},
      // To white, alpha 0.25 over pure blue: 7.75, 15.75, blue stays 31.
      {0, 0xFF0000FFu, 1, 8, 16, 31},
      // From black after one step, alpha 0.75 over white: 7.75, 15.75.
      {3, 0xFFFFFFFFu, 1, 8, 16, 8},
      // To white finished: opaque white over black.
      {0, 0xFF000000u, 4, 31, 63, 31},
      // From white finished: alpha 0, the background untouched.
      {1, 0xFF00FF00u, 4, 0, 63, 0},
  };
  for (const Case& c : cases) {
    CFade fade;
    fade.Init();
    fade.SetSpeed(0.25f);
    fade.SetMode(c.mode);
    fade.Start();
    for (int i = 0; i < c.frames; ++i) {
      // The background is cleared before every frame, so the quad is blended over it only once and
      // not over the previous frame's result. After two frames of mode 2, alpha 0.5 is blended
      // over plain white.
      Clear(c.background);
      Frame(fade);
    }
    // Corners and centre; all five must match, which shows the quad covers the whole render
    // target.
    const int probes[][2] = {{0, 0}, {320, 240}, {639, 479}, {639, 0}, {0, 479}};
    for (const auto& p : probes) {
      const uint16_t px = Pixel565(p[0], p[1]);
      // Unpack 565: red is the top 5 bits, green the middle 6, blue the low 5.
      const int r = px >> 11, g = (px >> 5) & 63, b = px & 31;
      // A tolerance of 1 lets a fractional channel such as 15.5 round either way.
      EXPECT_LE(std::abs(r - c.r), 1) << c.mode << " frames " << c.frames << " at " << p[0] << "," << p[1];
      EXPECT_LE(std::abs(g - c.g), 1) << c.mode << " frames " << c.frames << " at " << p[0] << "," << p[1];
      EXPECT_LE(std::abs(b - c.b), 1) << c.mode << " frames " << c.frames << " at " << p[0] << "," << p[1];
    }
  }
}

TEST_F(FadeTest, DrawingLeavesZWriteMaterialAndStageStates) {
  D3DMATERIAL7 before{};
  before.diffuse = {0.2f, 0.4f, 0.6f, 0.8f};
  before.power = 3.0f;
  ASSERT_EQ(D3D_OK, Device()->SetMaterial(&before));
  // Z writes start off so the check below can show what drawing leaves them at.
  Device()->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  const D3DTEXTURESTAGESTATETYPE states[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                              D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
  const DWORD values[6] = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE};
  for (int i = 0; i < 6; ++i) Device()->SetTextureStageState(0, states[i], values[i]);
  CFade fade;
  fade.Init();
  fade.SetMode(0);
  fade.Start();
  Frame(fade);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], StageState(states[i])) << i;
  DWORD z = 0;
  Device()->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &z);
  // Z writes read back TRUE although they were FALSE before the frame, while the stage states and
  // the material come back as they were set.
  EXPECT_EQ(static_cast<DWORD>(TRUE), z);
  D3DMATERIAL7 after{};
  ASSERT_EQ(D3D_OK, Device()->GetMaterial(&after));
  EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
}

}  // namespace
