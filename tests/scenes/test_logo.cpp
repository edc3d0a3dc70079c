#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "logo_support.h"
#include "scene_support.h"
#include "scenes/Logo.h"

namespace {

class LogoTest : public scenetest::DropLogoFixture<CLogo> {
 protected:
  void SetUp() override {
    DropLogoFixture::SetUp();
    if (HasFatalFailure()) return;
    scenetest::WriteFixturePictures();
    ASSERT_EQ(1, logo_.Load(Device()));
  }
};

TEST_F(LogoTest, LoadsItsPictureWithTheGreenKey) {
  EXPECT_EQ(100, logo_.GetWidth());
  EXPECT_EQ(120, logo_.GetHeight());
  DDCOLORKEY key{};
  ASSERT_EQ(DD_OK, logo_.GetSurface()->GetColorKey(DDCKEY_SRCBLT, &key));
  EXPECT_EQ(0x07E0u, key.dwColorSpaceLowValue);
  EXPECT_EQ(1, logo_.IsStopped());
}

TEST_F(LogoTest, DropsSquashesHoldsThenRequestsItsJingleOnce) {
  logo_.Start();
  EXPECT_EQ(0, logo_.IsStopped());
  EXPECT_FLOAT_EQ(50.0f + 120.0f, logo_.GetPosition().x);
  EXPECT_FLOAT_EQ(-20.0f, logo_.GetPosition().y);

  // Drop: 30 pixels a frame from -20 until the bottom edge is at 300 or below: 11 frames, to 310.
  EXPECT_EQ(11, TicksInState(CLogo::STATE_DROP));
  EXPECT_FLOAT_EQ(310.0f, logo_.GetPosition().y);

  // Squash: the y scale dips to about 0.85 and springs back past 1 after 12 frames; x is its
  // reciprocal so the area stays.
  float lowest = 1.0f;
  int ticks = 0;
  while (logo_.GetState() == CLogo::STATE_SQUASH && ticks < 100) {
    Tick();
    ++ticks;
    if (logo_.GetState() == CLogo::STATE_SQUASH) {
      EXPECT_NEAR(1.0f, logo_.GetScale().x * logo_.GetScale().y, 1e-5f);
      EXPECT_FLOAT_EQ(310.0f, logo_.GetPosition().y);
      lowest = std::min(lowest, logo_.GetScale().y);
    }
  }
  EXPECT_EQ(12, ticks);
  EXPECT_NEAR(0.847f, lowest, 0.001f);
  // At rest: the top-left corner at (120, 190), unscaled.
  EXPECT_EQ(CLogo::STATE_HOLD, logo_.GetState());
  EXPECT_FLOAT_EQ(170.0f, logo_.GetPosition().x);
  EXPECT_FLOAT_EQ(310.0f, logo_.GetPosition().y);
  EXPECT_FLOAT_EQ(1.0f, logo_.GetScale().x);
  EXPECT_FLOAT_EQ(1.0f, logo_.GetScale().y);
  EXPECT_TRUE(sound_->Requests().empty());

  // Hold: more than 100 ms of the frame clock, 7 frames at 60 a second; then the jingle.
  EXPECT_EQ(7, TicksInState(CLogo::STATE_HOLD));
  EXPECT_EQ(CLogo::STATE_FINISHED, logo_.GetState());
  EXPECT_EQ(std::vector<std::string>{".\\sound\\88lumens.wav"}, sound_->Requests());
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_EQ(1u, sound_->Requests().size());

  // A new run requests it again.
  logo_.Start();
  TicksInState(CLogo::STATE_DROP);
  TicksInState(CLogo::STATE_SQUASH);
  TicksInState(CLogo::STATE_HOLD);
  EXPECT_EQ(2u, sound_->Requests().size());
}

TEST_F(LogoTest, StoppedOrResetLogoNeitherMovesNorDraws) {
  logo_.Reset();
  Tick();
  EXPECT_FLOAT_EQ(-20.0f, logo_.GetPosition().y);
  logo_.SetState(CLogo::STATE_HOLD);
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_EQ(CLogo::STATE_HOLD, logo_.GetState());
  EXPECT_TRUE(sound_->Requests().empty());
  // Even at rest a stopped logo draws nothing.
  logo_.SetRestPose();
  Tick();
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), PixelRgb(170, 250));
}

TEST_F(LogoTest, RestsWithItsCornerAt120By190AndKeysGreen) {
  logo_.Start();
  logo_.Finish();
  EXPECT_EQ(1u, sound_->Requests().size());
  BeginDrawPass();
  ASSERT_EQ(1, logo_.Draw(Back()));
  const vztest::Rgb white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};
  EXPECT_EQ(white, PixelRgb(119, 250));  // left of the picture
  EXPECT_EQ(white, PixelRgb(125, 195));  // keyed top-left quarter
  EXPECT_EQ(red, PixelRgb(181, 195));    // top edge, right half
  EXPECT_EQ(red, PixelRgb(121, 250));
  EXPECT_EQ(white, PixelRgb(130, 250));  // a white column of the picture
  EXPECT_EQ(blue, PixelRgb(121, 309));   // bottom bar
  EXPECT_EQ(white, PixelRgb(121, 310));  // below
  EXPECT_EQ(white, PixelRgb(220, 250));  // right of it
}

TEST_F(LogoTest, EntersTheScreenFromTheTopEdge) {
  logo_.Start();
  // The first frame puts the bottom edge at y 10: only the picture's last ten rows, the blue bar,
  // show at the top of the screen.
  Tick();
  ASSERT_FLOAT_EQ(10.0f, logo_.GetPosition().y);
  EXPECT_EQ((vztest::Rgb{0, 0, 255}), PixelRgb(121, 0));
  EXPECT_EQ((vztest::Rgb{0, 0, 255}), PixelRgb(121, 9));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), PixelRgb(121, 10));
  // Before that, wholly above the screen, nothing shows and nothing fails.
  logo_.Reset();
  logo_.Start();
  BeginDrawPass();
  EXPECT_EQ(1, logo_.Draw(Back()));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), PixelRgb(121, 0));
}

TEST_F(LogoTest, SquashOnPixels) {
  logo_.Start();
  for (int i = 0; i < 11 + 5; ++i) Tick();  // the drop, then five frames into the squash
  ASSERT_EQ(CLogo::STATE_SQUASH, logo_.GetState());
  // Wider and lower than at rest, standing on the same bottom edge.
  const RECT region = {100, 180, 260, 320};
  EXPECT_TRUE(MatchesGolden("scenes_logo_squash", &region));
  EXPECT_EQ((vztest::Rgb{0, 0, 255}), PixelRgb(113, 305));  // wider on the left than the rest pose
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), PixelRgb(215, 200));  // lower than the rest pose
}

TEST_F(LogoTest, WithoutItsPictureTheLogoRunsUnseen) {
  CLogo missing;
  remove("Start/88lumens.bmp");
  EXPECT_EQ(0, missing.Load(Device()));
  EXPECT_EQ(nullptr, missing.GetSurface());
  missing.Start();
  for (int i = 0; i < 60 && missing.GetState() != CLogo::STATE_FINISHED; ++i) {
    BeginUpdatePass();
    missing.Update();
    BeginDrawPass();
    EXPECT_EQ(1, missing.Draw(Back()));
  }
  EXPECT_EQ(CLogo::STATE_FINISHED, missing.GetState());
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), PixelRgb(160, 250));
}

class WideLogoTest : public scenetest::SceneFixture {};

TEST_F(WideLogoTest, ClippedWhileSquashedTheRightEdgeKeepsTheStretch) {
  // 540 wide: squashed (x scale about 1.18) it reaches past the right edge of the screen.
  scenetest::WriteFixturePictures(540);
  CLogo logo;
  ASSERT_EQ(1, logo.Load(Device()));
  logo.Start();
  float widest = 0.0f;
  for (int tick = 0; tick < 100 && logo.GetState() != CLogo::STATE_HOLD; ++tick) {
    BeginUpdatePass();
    logo.Update();
    if (logo.GetScale().x > widest) widest = logo.GetScale().x;
    if (logo.GetScale().x < widest || logo.GetState() != CLogo::STATE_SQUASH) continue;
    // Drawn at its widest so far: each screen column shows the source column that the stretch
    // puts there, also next to the clipped edge.
    BeginDrawPass();
    ASSERT_EQ(1, logo.Draw(Back()));
    const float sx = logo.GetScale().x;
    const float centre = static_cast<float>(static_cast<int>(logo.GetPosition().x));
    const float left = std::trunc(centre - 270.0f * sx);
    if (left + 540.0f * sx <= 640.0f) continue;
    for (int x : {400, 600, 639}) {
      const int column = static_cast<int>((static_cast<float>(x) - left) / sx);
      const vztest::Rgb seen = PixelRgb(x, 305);
      EXPECT_NEAR(column, scenetest::WideLogoColumn(seen.r, seen.g), 2)
          << "screen x " << x << " scale " << sx;
    }
  }
  EXPECT_GT(widest, 1.15f);
}

}  // namespace
