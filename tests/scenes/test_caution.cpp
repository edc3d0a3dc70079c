#include <gtest/gtest.h>

#include <cstdio>

#include "scene_support.h"
#include "scenes/CautionScene.h"

namespace {

using vztest::Rgb;

const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

class CautionTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (HasFatalFailure()) return;
    scenetest::WriteFixturePictures();
    ASSERT_EQ(1, scene_.Load(Device()));
  }
  void TearDown() override {
    scene_.Release();
    SceneFixture::TearDown();
  }
  // One tick as the scene manager runs the scene: the update step, then on a white target the 2D
  // draw and the fade inside the 3D scene.
  void Tick() {
    BeginUpdatePass();
    scene_.Execute();
    BeginDrawPass();
    DrawPass();
  }
  void DrawPass() {
    EXPECT_EQ(1, scene_.Draw(Back()));
    ASSERT_TRUE(BeginScene());
    EXPECT_EQ(1, scene_.DrawFade(Device()));
    ASSERT_TRUE(EndScene());
  }
  // Ticks while the scene stays in the state (with the same next state while waiting); answers
  // the ticks the state lasted, the tick that leaves it included.
  int TicksIn(int state) {
    const int next = scene_.GetNextState();
    int ticks = 0;
    auto same = [&] {
      return scene_.GetState() == state &&
             (state != CCautionScene::STATE_WAIT || scene_.GetNextState() == next);
    };
    while (same() && ticks < 2000) {
      Tick();
      ++ticks;
    }
    return ticks;
  }
  // Caution picture colour of the band at screen x.
  static Rgb Band(int x) {
    const uint32_t c = scenetest::CautionPixel(x, 240);
    // As the 565 target keeps it.
    auto widen5 = [](uint32_t v) { return static_cast<uint8_t>((v >> 3) << 3 | (v >> 5)); };
    auto widen6 = [](uint32_t v) { return static_cast<uint8_t>((v >> 2) << 2 | (v >> 6)); };
    return Rgb{widen5((c >> 16) & 0xFF), widen6((c >> 8) & 0xFF), widen5(c & 0xFF)};
  }

  CCautionScene scene_;
};

TEST_F(CautionTest, FullSequenceTakesItsTicksAtSixtyASecond) {
  keys_.keys.insert(VK_SPACE);  // held from the start: the wait alone holds the caution
  scene_.StartWithCaution();
  EXPECT_EQ(CCautionScene::STATE_CAUTION_IN, scene_.GetState());
  EXPECT_EQ(CFade::MODE_FROM_WHITE, scene_.GetFade().GetMode());
  EXPECT_FLOAT_EQ(0.06f, scene_.GetFade().GetSpeed());

  struct Phase {
    int state, next, ticks;
  } const phases[] = {
      {CCautionScene::STATE_CAUTION_IN, -1, 15},  // fade in from white, 0.06 a frame down to 0.1
      {CCautionScene::STATE_WAIT, CCautionScene::STATE_CAUTION, 301},  // more than 5000 ms
      {CCautionScene::STATE_CAUTION, -1, 1},       // the held button passes at once
      {CCautionScene::STATE_CAUTION_OUT, -1, 17},  // fade to white, up to 1.0
      {CCautionScene::STATE_WAIT, CCautionScene::STATE_LOGO, 1},  // more than 0 ms
      {CCautionScene::STATE_LOGO, -1, 30},         // drop 11, squash 12, hold 7
      {CCautionScene::STATE_WAIT, CCautionScene::STATE_LOGO_HOLD, 61},  // more than 1000 ms
      {CCautionScene::STATE_LOGO_HOLD, -1, 61},    // more than 1000 ms
      {CCautionScene::STATE_LOGO_FADE, -1, 17},    // fade to white
  };
  for (const Phase& p : phases) {
    ASSERT_EQ(p.state, scene_.GetState());
    if (p.next >= 0) {
      ASSERT_EQ(p.next, scene_.GetNextState());
    }
    EXPECT_EQ(p.ticks, TicksIn(p.state)) << "state " << p.state << " next " << p.next;
  }
  EXPECT_EQ(CCautionScene::STATE_FINISHED, scene_.GetState());
  // The fade from white started for what follows is never drawn by the scene.
  EXPECT_EQ(0, scene_.GetFade().IsFinished());
  EXPECT_EQ(CFade::MODE_FROM_WHITE, scene_.GetFade().GetMode());
  // The jingle was requested once, when the logo came to rest.
  EXPECT_EQ(std::vector<std::string>{".\\sound\\88lumens.wav"}, sound_->Requests());
  for (int i = 0; i < 100; ++i) Tick();
  EXPECT_EQ(CCautionScene::STATE_FINISHED, scene_.GetState());
}

TEST_F(CautionTest, TheCautionStaysUntilAButtonIsPressedAfterTheWait) {
  scene_.StartWithCaution();
  TicksIn(CCautionScene::STATE_CAUTION_IN);
  // A button during the 5000 ms wait does not cut it short.
  keys_.keys.insert('Z');
  EXPECT_EQ(301, TicksIn(CCautionScene::STATE_WAIT));
  keys_.keys.clear();
  for (int i = 0; i < 1000; ++i) Tick();
  EXPECT_EQ(CCautionScene::STATE_CAUTION, scene_.GetState());
  // A button of the second key set counts as well.
  keys_.keys.insert(VK_NUMPAD0);
  Tick();
  EXPECT_EQ(CCautionScene::STATE_CAUTION_OUT, scene_.GetState());
  EXPECT_EQ(CFade::MODE_TO_WHITE, scene_.GetFade().GetMode());
}

TEST_F(CautionTest, APausedTimerStretchesTheWaits) {
  scene_.StartWithCaution();
  TicksIn(CCautionScene::STATE_CAUTION_IN);
  for (int i = 0; i < 100; ++i) Tick();
  // While timer 0 stands still (pause key, inactive window) no time passes for the scene.
  PauseTimer(0);
  for (int i = 0; i < 500; ++i) Tick();
  EXPECT_EQ(CCautionScene::STATE_WAIT, scene_.GetState());
  ResumeTimer(0);
  EXPECT_EQ(201, TicksIn(CCautionScene::STATE_WAIT));
}

TEST_F(CautionTest, AfterTheEndingOnlyTheLogoRuns) {
  scene_.StartWithCaution();
  for (int i = 0; i < 20; ++i) Tick();
  scene_.Start();
  EXPECT_EQ(CCautionScene::STATE_WAIT, scene_.GetState());
  EXPECT_EQ(CCautionScene::STATE_LOGO, scene_.GetNextState());
  EXPECT_EQ(1000u, scene_.GetWait());
  EXPECT_EQ(1, scene_.GetFade().IsFinished());
  EXPECT_EQ(1, scene_.GetLogo().IsStopped());
  // No button is needed and the caution picture never shows.
  int ticks = 0;
  bool cautionSeen = false;
  while (scene_.GetState() != CCautionScene::STATE_FINISHED && ticks < 1000) {
    Tick();
    ++ticks;
    cautionSeen = cautionSeen || PixelRgb(600, 100) == Band(600);
  }
  EXPECT_EQ(61 + 30 + 61 + 61 + 17, ticks);
  EXPECT_FALSE(cautionSeen);
  EXPECT_EQ(1u, sound_->Requests().size());
}

TEST_F(CautionTest, ARestartedCautionHidesTheLogoOfTheRunBefore) {
  keys_.keys.insert(VK_SPACE);
  scene_.Start();
  TicksIn(CCautionScene::STATE_WAIT);
  TicksIn(CCautionScene::STATE_LOGO);
  ASSERT_EQ(CLogo::STATE_FINISHED, scene_.GetLogo().GetState());
  scene_.StartWithCaution();
  EXPECT_EQ(1, scene_.GetLogo().IsStopped());
  // On the white between the caution and the logo, no logo at rest from the run before.
  TicksIn(CCautionScene::STATE_CAUTION_IN);
  TicksIn(CCautionScene::STATE_WAIT);
  TicksIn(CCautionScene::STATE_CAUTION);
  TicksIn(CCautionScene::STATE_CAUTION_OUT);
  ASSERT_EQ(CCautionScene::STATE_WAIT, scene_.GetState());
  EXPECT_EQ(kWhite, PixelRgb(121, 250));
}

TEST_F(CautionTest, EachStateDrawsItsScreen) {
  scene_.StartWithCaution();
  // Fading in from white: the caution picture under a white veil.
  for (int i = 0; i < 5; ++i) Tick();
  const RECT corner = {0, 0, 200, 100};
  EXPECT_TRUE(MatchesGolden("scenes_caution_fade_in", &corner));
  TicksIn(CCautionScene::STATE_CAUTION_IN);
  // Shown (also while the wait runs): the picture itself, no fade.
  EXPECT_EQ(CCautionScene::STATE_WAIT, scene_.GetState());
  for (int x : {40, 120, 200, 280, 360, 440, 520, 600}) EXPECT_EQ(Band(x), PixelRgb(x, 240)) << x;
  EXPECT_EQ((Rgb{33, 32, 33}), PixelRgb(2, 2));
  // Fading to white: lighter than the picture, not yet white.
  keys_.keys.insert(VK_SPACE);
  TicksIn(CCautionScene::STATE_WAIT);
  TicksIn(CCautionScene::STATE_CAUTION);
  for (int i = 0; i < 8; ++i) Tick();
  ASSERT_EQ(CCautionScene::STATE_CAUTION_OUT, scene_.GetState());
  const Rgb half = PixelRgb(40, 240);
  EXPECT_GT(half.g, Band(40).g + 60);
  EXPECT_LT(half.g, 250);
  // The logo on white, mid-way through its squash.
  TicksIn(CCautionScene::STATE_CAUTION_OUT);
  TicksIn(CCautionScene::STATE_WAIT);
  for (int i = 0; i < 11 + 6; ++i) Tick();
  ASSERT_EQ(CLogo::STATE_SQUASH, scene_.GetLogo().GetState());
  const RECT logo = {100, 180, 260, 320};
  EXPECT_TRUE(MatchesGolden("scenes_caution_logo_squash", &logo));
  EXPECT_EQ(kWhite, PixelRgb(600, 100));
  // Finished: the scene draws nothing at all.
  scene_.SetState(CCautionScene::STATE_FINISHED);
  Clear(0xFF000000);
  DrawPass();
  EXPECT_EQ(kBlack, PixelRgb(150, 300));
  EXPECT_EQ(kBlack, PixelRgb(600, 100));
}

TEST_F(CautionTest, WithoutTheCautionPictureTheScreenIsWhiteAndTheLogoStillShows) {
  std::remove("Start/Caution.bmp");
  CCautionScene scene;
  vztest::CapturedDebugText().clear();
  EXPECT_EQ(0, scene.Load(Device()));
  scene.StartWithCaution();
  keys_.keys.insert(VK_SPACE);
  bool logoSeen = false;
  for (int i = 0; i < 600 && scene.GetState() != CCautionScene::STATE_FINISHED; ++i) {
    BeginUpdatePass();
    scene.Execute();
    g_isUpdatePhase = 0;
    Clear(0xFF000000);  // the scene's own white must cover this
    EXPECT_EQ(1, scene.Draw(Back()));
    ASSERT_TRUE(BeginScene());
    scene.DrawFade(Device());
    ASSERT_TRUE(EndScene());
    if (scene.GetState() == CCautionScene::STATE_CAUTION) {
      EXPECT_EQ(kWhite, PixelRgb(300, 240));
    }
    logoSeen = logoSeen || PixelRgb(121, 250) == (Rgb{255, 0, 0});
  }
  EXPECT_EQ(CCautionScene::STATE_FINISHED, scene.GetState());
  EXPECT_TRUE(logoSeen);
}

}  // namespace
