// The effects drawn through the real device: geometry, colours, additive blending, lifetimes and
// what every draw leaves behind on the device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "effect/VPXEffect.h"
#include "effect_test_util.h"
#include "core/timer.h"
#include "graphics/Sprite.h"
#include "platform_testing.h"

namespace {

using efftest::EffectDeviceTest;
using vztest::Rgb;

// Screen centre (320, 240) is world (320, -240).
const float kCx = 320.0f, kCy = -240.0f;

class RingDrawTest : public EffectDeviceTest {};

// Ring of outer radius 50 and inner radius 25 (10 updates at the default growth and width), grey
// 0.2 on both edges, not fading. The ring's vertices carry their colour as diffuse and as
// specular, and the device adds specular by default, so 0.2 (51) shows as 102.
void MakeGreyRing(CVPXRingEffect& r) {
  r.SetPosition(kCx, kCy);
  r.SetFadeStep(0);
  r.SetColors(0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f);
  r.Start();
  for (int i = 0; i < 10; ++i) r.Update();
}

TEST_F(RingDrawTest, AddsItsColourOnBlackAndOnAColouredTarget) {
  // Grey 0.2 twice is 102 per channel. On black: 102 packed into 5-6-5 and widened again gives
  // (12 -> 99, 25 -> 101, 12 -> 99). On (0x42, 0x41, 0x21), which 5-6-5 holds exactly:
  // 66 + 102 = 168 -> 21 -> 173, 65 + 102 = 167 -> 41 -> 166, 33 + 102 = 135 -> 16 -> 132.
  struct Case {
    D3DCOLOR clear;
    Rgb background, ring;
  };
  const Case cases[] = {{0xFF000000u, {0, 0, 0}, {99, 101, 99}}, {0xFF424121u, {0x42, 0x41, 0x21}, {173, 166, 132}}};
  for (const Case& c : cases) {
    CVPXRingEffect ring;
    MakeGreyRing(ring);
    Clear(c.clear);
    SetHostileStates();
    Device()->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
    EXPECT_EQ(1, DrawInScene(&ring));
    // On the ring: between the radii 25 and 50, along both axes.
    for (const auto& p : {std::make_pair(357, 240), std::make_pair(283, 240), std::make_pair(320, 203),
                          std::make_pair(320, 277)})
      EXPECT_EQ(c.ring, PixelRgb(p.first, p.second)) << p.first << "," << p.second;
    // Inside the inner edge and outside the outer edge.
    for (const auto& p : {std::make_pair(320, 240), std::make_pair(335, 240), std::make_pair(375, 240),
                          std::make_pair(320, 295)})
      EXPECT_EQ(c.background, PixelRgb(p.first, p.second)) << p.first << "," << p.second;
  }
}

TEST_F(RingDrawTest, WorldMatrixOfTheEffectComesFirst) {
  CVPXRingEffect ring;
  MakeGreyRing(ring);
  D3DMATRIX squash;
  VPXSetScaleMatrix(squash, 1.0f, 0.5f, 1.0f);
  ring.SetWorldMatrix(squash);
  Clear(0);
  EXPECT_EQ(1, DrawInScene(&ring));
  EXPECT_EQ((Rgb{99, 101, 99}), PixelRgb(357, 240));
  EXPECT_EQ((Rgb{99, 101, 99}), PixelRgb(320, 222)) << "vertical radii halved: 12.5 .. 25";
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320, 203));
}

TEST_F(RingDrawTest, FinishedRingDrawsNothingAndAFailedDrawStillRestores) {
  CVPXRingEffect ring;
  Clear(0);
  EXPECT_EQ(1, DrawInScene(&ring)) << "constructed finished";
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320, 240));
  MakeGreyRing(ring);
  D3DMATRIX w;
  VPXSetTranslateMatrix(w, 3, 4, 5);
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &w);
  Device()->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  // Outside a scene the device refuses to draw.
  EXPECT_EQ(0, DrawEffect(Device(), &ring));
  D3DMATRIX after;
  Device()->GetTransform(D3DTRANSFORMSTATE_WORLD, &after);
  EXPECT_EQ(0, std::memcmp(&w, &after, sizeof w));
  DWORD v = 0;
  Device()->GetRenderState(D3DRENDERSTATE_SRCBLEND, &v);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), v);
  RegisterEffect(&ring);
  EXPECT_EQ(0, DrawAllEffects(Device()));
}

TEST_F(RingDrawTest, SlowRingDriftsUpwardOnScreen) {
  CVPXSlowRingEffect ring;
  ring.SetPosition(kCx, kCy);
  ring.SetVelocityY(2);  // y grows upward in the field: the ring rises on screen
  ring.SetFadeStep(0);
  ring.SetColors(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);  // twice 127 with the specular add
  ring.Start();
  for (int i = 0; i < 10; ++i) ring.Update();  // radius 45.5, centre 20 higher
  Clear(0);
  EXPECT_EQ(1, DrawInScene(&ring));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 220 - 35)) << "254 -> 31, 63, 31";
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320, 220));
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320, 220 + 50));
}

// --- What every draw leaves on the device -----------------------------------------------------

struct RestoreCase {
  const char* name;
  std::function<std::unique_ptr<CVPXEffect>()> make;
  // The rings (and an explosion without spray particles) put SRCBLEND, DESTBLEND, CULLMODE and
  // LIGHTING back; a spray leaves its additive states, also after an explosion's own draw.
  bool restoresBlend;
};

class RestoreTest : public EffectDeviceTest, public ::testing::WithParamInterface<int> {};

std::vector<RestoreCase> RestoreCases() {
  return {
      {"ring",
       [] {
         auto r = std::make_unique<CVPXRingEffect>();
         MakeGreyRing(*r);
         return std::unique_ptr<CVPXEffect>(std::move(r));
       },
       true},
      {"slow ring",
       [] {
         auto r = std::make_unique<CVPXSlowRingEffect>();
         r->SetPosition(kCx, kCy);
         r->Start();
         r->Update();
         return std::unique_ptr<CVPXEffect>(std::move(r));
       },
       true},
      {"spray",
       [] {
         auto s = std::make_unique<CVPXSprayEffect>();
         s->SetTexture("spark.bmp");
         s->SetParticleCount(8);
         s->SetPosition(kCx, kCy);
         s->Start();
         s->Update();
         return std::unique_ptr<CVPXEffect>(std::move(s));
       },
       false},
      {"bomb",
       [] {
         auto b = std::make_unique<CVPXBombEffect>();
         b->SetPosition(kCx, kCy);
         b->SetSprayTexture("spark.bmp");
         b->SetSprayParticleCount(4);
         b->Start();
         return std::unique_ptr<CVPXEffect>(std::move(b));
       },
       false},
      {"bomb without spray",
       [] {
         auto b = std::make_unique<CVPXBombEffect>();
         b->SetPosition(kCx, kCy);
         b->Start();
         return std::unique_ptr<CVPXEffect>(std::move(b));
       },
       true},
  };
}

TEST_P(RestoreTest, WorldTextureAndMaterialComeBackAndReferencesAreReleased) {
  const RestoreCase c = RestoreCases()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  ASSERT_TRUE(efftest::WriteSolidBmp("spark.bmp", 8, 8, 0xFFFFFF));
  const uint32_t frames[12] = {0x800000, 0x800000, 0x800000, 0x800000, 0x800000, 0x800000,
                               0x800000, 0x800000, 0x800000, 0x800000, 0x800000, 0x800000};
  ASSERT_TRUE(efftest::WriteBombFrames(frames));
  std::unique_ptr<CVPXEffect> effect = c.make();
  IDirectDrawSurface7* mine = MakeTexture();
  ASSERT_NE(nullptr, mine);
  Device()->SetTexture(0, mine);
  const ULONG refsBefore = RefCount(mine);
  D3DMATRIX world;
  VPXSetRotateZMatrix(world, 0.25f);
  world._41 = 7;
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  D3DMATERIAL7 material;
  std::memset(&material, 0, sizeof material);
  material.diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
  material.power = 3;
  Device()->SetMaterial(&material);
  Device()->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  Device()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Device()->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  Clear(0);

  EXPECT_EQ(1, DrawInScene(effect.get()));
  EXPECT_EQ(1, DrawInScene(effect.get()));  // the explosion's first draw differs: draw twice

  D3DMATRIX worldAfter;
  Device()->GetTransform(D3DTRANSFORMSTATE_WORLD, &worldAfter);
  EXPECT_EQ(0, std::memcmp(&world, &worldAfter, sizeof world));
  IDirectDrawSurface7* bound = nullptr;
  Device()->GetTexture(0, &bound);
  EXPECT_EQ(mine, bound);
  if (bound) bound->Release();
  EXPECT_EQ(refsBefore, RefCount(mine)) << "no reference left behind";
  D3DMATERIAL7 materialAfter;
  Device()->GetMaterial(&materialAfter);
  EXPECT_EQ(0, std::memcmp(&material, &materialAfter, sizeof material));
  DWORD v = 0;
  Device()->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &v);
  EXPECT_EQ(static_cast<DWORD>(TRUE), v);
  if (c.restoresBlend) {
    Device()->GetRenderState(D3DRENDERSTATE_SRCBLEND, &v);
    EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), v);
    Device()->GetRenderState(D3DRENDERSTATE_DESTBLEND, &v);
    EXPECT_EQ(static_cast<DWORD>(D3DBLEND_INVSRCALPHA), v);
    Device()->GetRenderState(D3DRENDERSTATE_CULLMODE, &v);
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), v);
    Device()->GetRenderState(D3DRENDERSTATE_LIGHTING, &v);
    EXPECT_EQ(static_cast<DWORD>(TRUE), v);
  }
  // Outside a scene the device refuses the draw: the effect reports it and still restores.
  EXPECT_EQ(0, DrawEffect(Device(), effect.get()));
  Device()->GetTransform(D3DTRANSFORMSTATE_WORLD, &worldAfter);
  EXPECT_EQ(0, std::memcmp(&world, &worldAfter, sizeof world));
  bound = nullptr;
  Device()->GetTexture(0, &bound);
  EXPECT_EQ(mine, bound);
  if (bound) bound->Release();
  EXPECT_EQ(refsBefore, RefCount(mine));
  Device()->SetTexture(0, nullptr);
  effect.reset();
  EXPECT_EQ(1u, RefCount(mine));
  mine->Release();
}

INSTANTIATE_TEST_SUITE_P(Effects, RestoreTest, ::testing::Range(0, 5));

// --- Texture binding --------------------------------------------------------------------------

class TextureBindTest : public EffectDeviceTest {};

TEST_F(TextureBindTest, EmptyNameUnbindsAndAFileLoadsOnceIntoTheCache) {
  ASSERT_TRUE(efftest::WriteSolidBmp("spark.bmp", 8, 8, 0xFFFFFF));
  IDirectDrawSurface7* mine = MakeTexture();
  Device()->SetTexture(0, mine);
  EXPECT_EQ(D3D_OK, EffectSetTexture(0, ""));
  IDirectDrawSurface7* bound = reinterpret_cast<IDirectDrawSurface7*>(1);
  Device()->GetTexture(0, &bound);
  EXPECT_EQ(nullptr, bound);
  EXPECT_EQ(nullptr, TextrGetSurface("spark.bmp"));
  EXPECT_EQ(D3D_OK, EffectSetTexture(0, "spark.bmp"));
  IDirectDrawSurface7* cached = TextrGetSurface("spark.bmp");
  ASSERT_NE(nullptr, cached);
  Device()->GetTexture(0, &bound);
  EXPECT_EQ(cached, bound);
  if (bound) bound->Release();
  EXPECT_EQ(D3D_OK, EffectSetTexture(0, "spark.bmp"));
  EXPECT_EQ(cached, TextrGetSurface("spark.bmp")) << "the second use finds the cached surface";
  // An entry whose surface was dropped is restored on the next use.
  EXPECT_EQ(S_OK, TextrInvalidate("spark.bmp"));
  EXPECT_EQ(nullptr, TextrGetSurface("spark.bmp"));
  EXPECT_EQ(D3D_OK, EffectSetTexture(0, "spark.bmp"));
  EXPECT_NE(nullptr, TextrGetSurface("spark.bmp"));
  Device()->SetTexture(0, nullptr);
  mine->Release();
}

// --- Spray ------------------------------------------------------------------------------------

class SprayDrawTest : public EffectDeviceTest {};

TEST_F(SprayDrawTest, ParticlesDrawTheirPictureAtTheirPositions) {
  // An 8 x 8 picture: white with a black left half column block, drawn on black.
  ASSERT_TRUE(efftest::WriteBmp("spark.bmp", 8, 8, [](int x, int) { return x < 4 ? 0x000000u : 0xFFFFFFu; }));
  CVPXSprayEffect spray;
  spray.SetTexture("spark.bmp");
  EXPECT_FLOAT_EQ(4.0f, spray.GetQuad()[1].x) << "quad of the picture's size";
  spray.SetParticleCount(3);
  spray.SetAngleRange(0, 0);
  spray.SetSpeedRange(2, 2);
  spray.SetLifeRange(10, 10);
  spray.SetAlignToVelocity(1);
  spray.SetPosition(kCx, kCy);
  spray.Start();
  for (int i = 0; i < 3; ++i) spray.Update();  // every particle 6 to the right
  Clear(0);
  SetHostileStates();
  EXPECT_EQ(1, DrawInScene(&spray));
  // The quad spans x 322..330, y 236..244; its right half is white.
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(328, 240));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(327, 237));
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(324, 240)) << "black half of the picture";
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(332, 240));
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(328, 246));
}

TEST_F(SprayDrawTest, ShrinkingParticlesDrawSmaller) {
  ASSERT_TRUE(efftest::WriteSolidBmp("spark.bmp", 16, 16, 0xFFFFFF));
  CVPXSprayEffect spray;
  spray.SetTexture("spark.bmp");
  spray.SetParticleCount(2);
  spray.SetAngleRange(0, 0);
  spray.SetSpeedRange(0, 0);
  spray.SetLifeRange(4, 4);
  spray.SetShrinkWithLife(1);
  spray.SetAlignToVelocity(1);
  spray.SetPosition(kCx, kCy);
  spray.Start();
  struct Step {
    int inside, outside;  // pixel offsets from the centre that are lit and dark
  };
  // Full 16 x 16 first, then 2/4 of it after three updates (scale = remaining / total).
  const Step steps[] = {{7, 9}, {3, 5}};
  for (const Step& st : steps) {
    Clear(0);
    EXPECT_EQ(1, DrawInScene(&spray));
    EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320 + st.inside, 240));
    EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320 + st.outside, 240));
    EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320, 240 - st.outside - 1));
    for (int i = 0; i < 3; ++i) spray.Update();
  }
}

TEST_F(SprayDrawTest, UnloadableTextureGives32x32QuadsAndNoParticlesFailsTheDraw) {
  CVPXSprayEffect none;
  none.Start();
  Clear(0);
  EXPECT_EQ(0, DrawInScene(&none)) << "no particle array";
  none.Update();
  EXPECT_EQ(1, none.IsFinished());
  EXPECT_EQ(1, DrawInScene(&none));

  CVPXSprayEffect spray;
  spray.SetTexture("missing.bmp");
  spray.SetParticleCount(1);
  spray.SetAngleRange(0, 0);
  spray.SetAlignToVelocity(1);
  spray.SetPosition(kCx, kCy);
  spray.Start();
  Clear(0);
  EXPECT_EQ(1, DrawInScene(&spray));
  // No texture: the white diffuse shows the 32 x 32 quad, x 304..336 and y 224..256.
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(305, 225));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(334, 254));
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(338, 240));
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320, 258));
}

// --- Explosion --------------------------------------------------------------------------------

DWORD g_now = 0;
DWORD FakeClock() { return g_now; }

class BombDrawTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    g_now = 5000;
    SetClockForTesting(&FakeClock);
  }
  void TearDown() override {
    SetClockForTesting(nullptr);
    EffectDeviceTest::TearDown();
  }
};

TEST_F(BombDrawTest, FramesAdvanceWithTheClockAndTheBombStopsAfterTheTwelfth) {
  // The frames alternate pure red and pure green, exact in 5-6-5.
  uint32_t frames[12];
  for (int k = 0; k < 12; ++k) frames[k] = k % 2 ? 0x00FF00u : 0xFF0000u;
  ASSERT_TRUE(efftest::WriteBombFrames(frames));
  CVPXBombEffect bomb;
  EXPECT_STREQ(".\\Stage\\EnemyBomb01.bmp", bomb.GetFrameName(0));
  EXPECT_STREQ(".\\Stage\\EnemyBomb12.bmp", bomb.GetFrameName(11));
  bomb.SetPosition(kCx, kCy);
  bomb.SetDebrisSize(0);  // debris draw nothing: only the frame picture shows
  bomb.Start();
  RegisterEffect(&bomb);
  for (int update = 0; update < 12; ++update) {
    Clear(0);
    SetHostileStates();
    ASSERT_TRUE(BeginScene());
    EXPECT_EQ(1, DrawAllEffects(Device()));
    EndScene();
    const Rgb want = update % 2 ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
    EXPECT_EQ(update, bomb.GetCurrentFrame());
    EXPECT_EQ(want, PixelRgb(320, 240)) << "frame " << update;
    EXPECT_EQ(want, PixelRgb(320 - 78, 240 + 78));
    EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320 + 82, 240));
    // Within the interval nothing changes; one frame of the game (16 ms) passes it.
    g_now += 15;
    UpdateAllEffects();
    EXPECT_EQ(update, bomb.GetCurrentFrame());
    g_now += 1;
    UpdateAllEffects();
  }
  EXPECT_EQ(1, bomb.IsFinished());
  EXPECT_EQ(0, bomb.GetCurrentFrame());
  Clear(0);
  EXPECT_EQ(1, DrawInScene(&bomb));
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320, 240));
}

TEST_F(BombDrawTest, ScaleShrinksTheFramePicture) {
  const uint32_t frames[12] = {0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(efftest::WriteBombFrames(frames));
  CVPXBombEffect bomb;
  bomb.SetPosition(kCx, kCy);
  bomb.SetScale(0.5f);
  bomb.SetDebrisSize(0);
  bomb.Start();
  Clear(0);
  EXPECT_EQ(1, DrawInScene(&bomb));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320 + 38, 240));
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320 + 42, 240));
}

TEST_F(BombDrawTest, DebrisDiscsScatterAroundTheCentre) {
  const uint32_t frames[12] = {};
  ASSERT_TRUE(efftest::WriteBombFrames(frames));
  CVPXBombEffect bomb;
  bomb.SetPosition(kCx, kCy);
  bomb.SetDebrisSpeedRange(0, 0);
  bomb.Start();
  // Rims: each channel colour x 255 truncated, so 0..127; centre 0xB2B2B2; a fan of 13 rim
  // points 0.5233334 apart from 0.5 radians at the debris size.
  for (int i = 0; i < CVPXBombEffect::DEBRIS_COUNT; ++i) {
    const VPXBOMBDEBRIS& d = bomb.GetDebris(i);
    EXPECT_EQ(0xFFB2B2B2u, d.fan[0].diffuse);
    EXPECT_EQ(0.0f, d.fan[0].x);
    const DWORD rim = d.fan[1].diffuse;
    EXPECT_EQ(0xFF000000u, rim & 0xFF808080u);
    EXPECT_EQ(static_cast<DWORD>(d.color[0] * 255.0f), (rim >> 16) & 0xFF);
    EXPECT_NEAR(20.0f * std::cos(0.5f + 4 * 0.5233334f), d.fan[5].x, 1e-4f);
    EXPECT_NEAR(20.0f, std::hypot(d.fan[13].x, d.fan[13].y), 1e-4f);
    EXPECT_LE(std::hypot(d.position.x, d.position.y), 30.0f + 1e-4f);
    EXPECT_NEAR(std::atan2(d.position.y, d.position.x),
                std::atan2(std::sin(d.angle), std::cos(d.angle)), d.position.x == 0 && d.position.y == 0 ? 7 : 1e-3);
  }
  Clear(0);
  EXPECT_EQ(1, DrawInScene(&bomb));
  int lit = 0, litOutside = 0;
  for (int y = 240 - 60; y <= 240 + 60; ++y)
    for (int x = 320 - 60; x <= 320 + 60; ++x) {
      const Rgb p = PixelRgb(x, y);
      if (p.r || p.g || p.b) {
        ++lit;
        if (std::hypot(x - 320.0, y - 240.0) > 51.5) ++litOutside;
      }
    }
  EXPECT_GT(lit, 300) << "20 discs of radius 20 around the centre";
  EXPECT_EQ(0, litOutside);
}

TEST_F(BombDrawTest, DebrisMoveAndShrinkAndRestartGivesNewDebris) {
  CVPXBombEffect bomb;
  bomb.SetDebrisLifeRange(4, 4);
  bomb.SetDebrisSpeedRange(3, 3);
  bomb.Start();
  const VPXBOMBDEBRIS start = bomb.GetDebris(0);
  EXPECT_EQ(4, start.life);
  EXPECT_FLOAT_EQ(3.0f, start.speed);
  const float scales[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.25f, 0.25f};
  for (int i = 0; i < 6; ++i) {
    g_now += 1;  // within the frame interval: only the debris move
    bomb.Update();
    const VPXBOMBDEBRIS& d = bomb.GetDebris(0);
    const int moves = i < 4 ? i + 1 : 4;
    EXPECT_NEAR(start.position.x + std::cos(start.angle) * 3.0f * static_cast<float>(moves), d.position.x, 1e-3f);
    EXPECT_FLOAT_EQ(scales[i], d.scale) << "dead pieces keep their last scale";
  }
  EXPECT_EQ(0, bomb.IsFinished());
  g_now += 16;
  bomb.Update();
  EXPECT_EQ(1, bomb.GetCurrentFrame());
  // A second start: frame 0 and fresh debris (the angles come from the class's own generator).
  bomb.Start();
  EXPECT_EQ(0, bomb.GetCurrentFrame());
  EXPECT_EQ(4, bomb.GetDebris(0).life);
  bool anyNewAngle = false;
  for (int i = 0; i < CVPXBombEffect::DEBRIS_COUNT; ++i) anyNewAngle |= bomb.GetDebris(i).angle != start.angle;
  EXPECT_TRUE(anyNewAngle);

  // Life 0 never moves and keeps scale 1.
  CVPXBombEffect still;
  still.SetDebrisLifeRange(0, 0);
  still.Start();
  const D3DVECTOR p = still.GetDebris(3).position;
  still.Update();
  EXPECT_FLOAT_EQ(p.x, still.GetDebris(3).position.x);
  EXPECT_FLOAT_EQ(1.0f, still.GetDebris(3).scale);
}

TEST_F(BombDrawTest, TheEmbeddedSprayFollowsTheBomb) {
  CVPXBombEffect bomb;
  bomb.SetPosition(12, 34);
  bomb.SetSprayParticleCount(2);
  bomb.SetSprayLifeRange(1, 1);
  EXPECT_FLOAT_EQ(12.0f, bomb.GetSpray().GetPosition().x);
  bomb.Start();
  EXPECT_EQ(0, bomb.GetSpray().IsFinished());
  bomb.Stop();
  EXPECT_EQ(1, bomb.GetSpray().IsFinished());
  EXPECT_EQ(0x1C2u, bomb.GetVertexFormat());
  EXPECT_FLOAT_EQ(34.0f, bomb.GetPosition().y);
}

// --- Driven as the game drives them ------------------------------------------------------------

TEST_F(BombDrawTest, UpdatePassesMoveTheEffectsAndPausedFramesHoldThem) {
  const uint32_t frames[12] = {};
  ASSERT_TRUE(efftest::WriteBombFrames(frames));
  CVPXRingEffect ring;
  ring.SetPosition(kCx, kCy);
  ring.SetFadeStep(-0.125f);  // 1.0 falls below zero at the ninth update
  CVPXBombEffect bomb;
  bomb.SetPosition(kCx, kCy);
  bomb.SetDebrisSize(0);  // black frames and no discs: only the ring shows
  ring.Start();
  bomb.Start();
  RegisterEffect(&ring);
  RegisterEffect(&bomb);
  ResetFrameClock();
  // One frame of the main loop: the update pass (skipped while paused), then the draw pass.
  auto frame = [&](bool paused) {
    g_now += 16;  // the real clock runs on during a pause too
    if (!paused) {
      g_isUpdatePhase = 1;
      AdvanceFrameClock();
      UpdateAllEffects();
      EXPECT_TRUE(BeginScene());
      EXPECT_EQ(1, DrawAllEffects(Device()));
      EndScene();
    }
    g_isUpdatePhase = 0;
    Clear(0);
    EXPECT_TRUE(BeginScene());
    EXPECT_EQ(1, DrawAllEffects(Device()));
    EndScene();
  };
  for (int i = 0; i < 4; ++i) frame(false);
  EXPECT_FLOAT_EQ(20.0f, ring.GetRadius());
  EXPECT_FALSE((Rgb{0, 0, 0}) == PixelRgb(320 + 10, 240)) << "the running ring shows in the draw pass";
  EXPECT_EQ(4, bomb.GetCurrentFrame());
  for (int i = 0; i < 30; ++i) frame(true);
  EXPECT_FLOAT_EQ(20.0f, ring.GetRadius()) << "a pause holds the ring";
  EXPECT_EQ(0, ring.IsFinished());
  EXPECT_EQ(66u, GetFrameClock());
  // The explosion's clock is the real one: the first update after the pause takes one frame step.
  frame(false);
  EXPECT_EQ(5, bomb.GetCurrentFrame());
  for (int i = 0; i < 4; ++i) frame(false);
  EXPECT_EQ(1, ring.IsFinished());
  EXPECT_EQ(ring.GetRadius(), 45.0f);
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320 + 35, 240)) << "a finished ring draws nothing";
  for (int i = 0; i < 10; ++i) frame(false);
  EXPECT_EQ(1, bomb.IsFinished());
  EXPECT_EQ(&ring, GetRegisteredEffect(0)) << "finished effects stay registered until their owner removes them";
  g_isUpdatePhase = 0;
}

}  // namespace
