// The stage's pictures: the drop banners, the clear girls, the clear bonus's slides and counts, and
// golden frames of a whole stage (READY on stage 1, play with balls and a wire, the clear bonus).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/debug.h"
#include "stage_support.h"

namespace {

using stagetest::StageFixture;

// A 24-bit bottom-up BMP as rows of R, G, B from the top.
bool ReadBmpRgb(const char* path, int* w, int* h, std::vector<uint8_t>* rgb) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<uint8_t> d;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) d.insert(d.end(), buffer, buffer + n);
  std::fclose(f);
  if (d.size() < 54) return false;
  auto u32 = [&](size_t o) { return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | static_cast<uint32_t>(d[o + 3]) << 24; };
  const uint32_t off = u32(10);
  *w = static_cast<int>(u32(18));
  *h = static_cast<int>(u32(22));
  const size_t stride = (static_cast<size_t>(*w) * 3 + 3) / 4 * 4;
  if (d.size() < off + stride * static_cast<size_t>(*h)) return false;
  rgb->resize(static_cast<size_t>(*w) * *h * 3);
  for (int y = 0; y < *h; ++y)
    for (int x = 0; x < *w; ++x) {
      const uint8_t* p = &d[off + (static_cast<size_t>(*h - 1 - y)) * stride + static_cast<size_t>(x) * 3];
      uint8_t* q = &(*rgb)[(static_cast<size_t>(y) * *w + x) * 3];
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  return true;
}

class StageFramesTest : public StageFixture {
 protected:
};

TEST_F(StageFramesTest, ABannerDropsSquashesRestsAndHolds) {
  CStageStart banner;
  ASSERT_EQ(1, banner.Load(DirectDraw()));
  const int w = banner.GetWidth(), h = banner.GetHeight();
  EXPECT_TRUE(banner.IsStopped());
  banner.Start();
  EXPECT_FLOAT_EQ(-20.0f, banner.GetPos().y);
  EXPECT_FLOAT_EQ(340.0f + w / 2, banner.GetPos().x);
  int updates = 0;
  while (banner.GetState() == CStageBanner::STATE_DROP) {
    BeginUpdatePass();
    banner.Update();
    ++updates;
  }
  EXPECT_EQ(16, updates);
  EXPECT_FLOAT_EQ(300.0f, banner.GetPos().y);
  // The squash: scale y falls then springs back; x keeps the area.
  float lowest = 1.0f;
  updates = 0;
  while (banner.GetState() == CStageBanner::STATE_SQUASH) {
    BeginUpdatePass();
    banner.Update();
    lowest = std::min(lowest, banner.GetScale().y);
    if (banner.GetState() == CStageBanner::STATE_SQUASH) {
      EXPECT_NEAR(1.0f, banner.GetScale().x * banner.GetScale().y, 1e-4);
    }
    ++updates;
  }
  EXPECT_LT(lowest, 0.9f);
  EXPECT_GE(updates, 5);
  EXPECT_LE(updates, 20);
  // At rest: top-left at (340, 149).
  EXPECT_EQ(CStageBanner::STATE_REST, banner.GetState());
  EXPECT_FLOAT_EQ(340.0f + w / 2, banner.GetPos().x);
  EXPECT_FLOAT_EQ(149.0f + h, banner.GetPos().y);
  // 1000 ms of rest, then done (more than 1000 ms: 61 updates).
  for (int i = 0; i < 60; ++i) {
    BeginUpdatePass();
    banner.Update();
  }
  EXPECT_EQ(CStageBanner::STATE_REST, banner.GetState());
  BeginUpdatePass();
  banner.Update();
  EXPECT_EQ(CStageBanner::STATE_DONE, banner.GetState());
}

TEST_F(StageFramesTest, ABannerWithoutPictureStillFinishes) {
  CGameOver banner;
  // No DirectDraw object: nothing loads, and the animation runs all the same.
  EXPECT_EQ(0, banner.Load(nullptr));
  banner.Start();
  for (int i = 0; i < 400 && banner.GetState() != CStageBanner::STATE_DONE; ++i) {
    BeginUpdatePass();
    banner.Update();
  }
  EXPECT_EQ(CStageBanner::STATE_DONE, banner.GetState());
  BeginDrawPass();
  EXPECT_EQ(1, banner.Draw(Back()));
}

TEST_F(StageFramesTest, ABannerPartlyOffTheScreenIsClippedNotShifted) {
  CTimeUp banner;
  ASSERT_EQ(1, banner.Load(DirectDraw()));
  banner.Start();
  // Eight drops: the bottom edge at 140, so the picture's top 11 rows are above the screen.
  for (int i = 0; i < 8; ++i) {
    BeginUpdatePass();
    banner.Update();
  }
  BeginDrawPass();
  ASSERT_EQ(1, banner.Draw(Back()));
  // Rows 0-139 hold the picture's rows 11-150, as the picture itself has them; row 140 and below
  // stay white.
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadBmpRgb("Stage/StageTimeUp.bmp", &w, &h, &rgb));
  int same = 0, total = 0;
  for (int y = 0; y < 140; y += 7) {
    for (int x = 0; x < w; x += 5) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y + 11) * w + x) * 3];
      if (p[0] == 0 && p[1] == 255 && p[2] == 0) continue;  // keyed
      ++total;
      const vztest::Rgb got = PixelRgb(101 + x, y);
      same += (std::abs(got.r - p[0]) <= 8 && std::abs(got.g - p[1]) <= 4 && std::abs(got.b - p[2]) <= 8) ? 1 : 0;
    }
  }
  EXPECT_GT(total, 100);
  EXPECT_EQ(total, same);
  for (int x = 0; x < 640; x += 4) EXPECT_EQ((vztest::Rgb{255, 255, 255}), PixelRgb(x, 141)) << x;
}

TEST_F(StageFramesTest, TheGirlsOfTheModeFlyInAndArrive) {
  struct Case {
    int mode;
    bool girl1, girl2;
  } const cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CStageClearGirl girls;
    ASSERT_EQ(1, girls.Load(DirectDraw(), c.mode));
    girls.Start();
    const D3DVECTOR start1 = girls.GetGirl(0).vPos, start2 = girls.GetGirl(1).vPos;
    int updates = 0;
    while (!girls.IsArrived() && updates < 500) {
      girls.Update();
      ++updates;
    }
    EXPECT_TRUE(girls.IsArrived());
    EXPECT_LT(updates, 100);
    EXPECT_EQ(c.girl1, girls.GetGirl(0).bArrived);
    EXPECT_EQ(c.girl2, girls.GetGirl(1).bArrived);
    if (!c.girl1) {
      EXPECT_FLOAT_EQ(start1.x, girls.GetGirl(0).vPos.x);
    }
    if (!c.girl2) {
      EXPECT_FLOAT_EQ(start2.x, girls.GetGirl(1).vPos.x);
    }
  }
  // The data's targets: 42 alone, 60 for the second alone, 2 and 168 together.
  CStageClearGirl both;
  both.Load(DirectDraw(), 2);
  both.Start();
  both.ArriveAll();
  EXPECT_FLOAT_EQ(2.0f, both.GetGirl(0).vPos.x);
  EXPECT_FLOAT_EQ(168.0f, both.GetGirl(1).vPos.x);
}

TEST_F(StageFramesTest, AGirlLineWithTooFewValuesKeepsItsDefaults) {
  stagetest::WriteGameText("Data/param.txt", "CLEAR_GIRL_1P -30, 2, 99\nCLEAR_GIRL_2P -70, 3, 80, 10\n");
  CStageClearGirl girls;
  girls.Load(DirectDraw(), 0);
  EXPECT_FLOAT_EQ(-90.0f, girls.GetGirl(0).fStartSpeed);
  EXPECT_FLOAT_EQ(42.0f, girls.GetGirl(0).fTargetX);
  EXPECT_FLOAT_EQ(34.0f, girls.GetGirl(0).vStart.y);
  girls.Load(DirectDraw(), 1);
  EXPECT_FLOAT_EQ(-70.0f, girls.GetGirl(1).fStartSpeed);
  EXPECT_FLOAT_EQ(80.0f, girls.GetGirl(1).fTargetX);
  EXPECT_FLOAT_EQ(10.0f, girls.GetGirl(1).vStart.y);
}

// A girl's values from the parameter file: speed and acceleration -640 to 640 an update, target x
// 0-639, start y 0-479, each brought to the nearest end and reported once; a flight that would not
// land within 600 updates keeps its defaults (reported once). Whatever the values, she lands.
TEST_F(StageFramesTest, AGirlsValuesAreKeptInRangeAndHerFlightLands) {
  struct Case {
    const char* line;
    float speed, accel, targetX, startY;
    const char* report;  // one of the reports, or null when none
  } const cases[] = {
      {"2147483647, 2147483647, 2147483647, 2147483647", 640, 640, 639, 479,
       "の 1 番目の値 = 2.14748e+09 は -640 〜 640 の外です。640 を使います"},
      {"-2147483648, -2147483648, -2147483648, -2147483648", -640, -640, 0, 0,
       "の 3 番目の値 = -2147483648 は 0 〜 639 の外です。0 を使います"},
      {"1e30, -1e30, 99999999999, 0", 640, -640, 639, 0,
       "の 2 番目の値 = -1e+30 は -640 〜 640 の外です。-640 を使います"},
      {"-1, -1, -1, -1", -1, -1, 0, 0, "の 4 番目の値 = -1 は 0 〜 479 の外です。0 を使います"},
      {"-900, 6, 4200, 340", -640, 6, 639, 340, "の 1 番目の値 = -900 は"},
      {"0, 0, 0, 0", 0, 0, 0, 0, nullptr},
      {"-90, 6, 42, 34", -90, 6, 42, 34, nullptr},
      // Turning back after 90 million updates, or creeping at a ten-thousandth of a pixel: the
      // defaults.
      {"-90, 0.000001, 42, 34", -90, 6, 42, 34,
       "の 1 番目からの値では 600 回の更新のうちに着きません。既定値を使います"},
      {"-0.0001, 0, 42, 34", -90, 6, 42, 34, "の 1 番目からの値では 600 回の更新のうちに着きません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    stagetest::WriteGameText("Data/param.txt", std::string("CLEAR_GIRL_1P ") + c.line + "\n");
    ResetDiagnosticState();
    vztest::CapturedDebugText().clear();
    CStageClearGirl girls;
    ASSERT_EQ(1, girls.Load(DirectDraw(), CStageClearGirl::MODE_GIRL1));
    const CStageClearGirl::Girl& girl = girls.GetGirl(0);
    EXPECT_FLOAT_EQ(c.speed, girl.fStartSpeed);
    EXPECT_FLOAT_EQ(c.accel, girl.fAccel);
    EXPECT_FLOAT_EQ(c.targetX, girl.fTargetX);
    EXPECT_FLOAT_EQ(c.startY, girl.vStart.y);
    const std::string& text = vztest::CapturedDebugText();
    if (c.report != nullptr) {
      EXPECT_NE(std::string::npos, text.find(std::string(".\\Data\\param.txt の CLEAR_GIRL_1P ") + c.report)) << text;
    } else {
      EXPECT_TRUE(text.empty()) << text;
    }
    girls.Start();
    int updates = 0;
    while (!girls.IsArrived() && updates < 1000) {
      girls.Update();
      ++updates;
    }
    EXPECT_TRUE(girls.IsArrived());
    EXPECT_LE(updates, 600);
    EXPECT_FLOAT_EQ(c.targetX, girl.vPos.x);
    BeginDrawPass();
    EXPECT_EQ(1, girls.Draw(Back()));
    // Loaded again: the same values, nothing said twice.
    vztest::CapturedDebugText().clear();
    ASSERT_EQ(1, girls.Load(DirectDraw(), CStageClearGirl::MODE_GIRL1));
    EXPECT_FLOAT_EQ(c.speed, girls.GetGirl(0).fStartSpeed);
    EXPECT_TRUE(vztest::CapturedDebugText().empty()) << vztest::CapturedDebugText();
  }
  // Both girls: the second flight refused keeps its defaults, the first is taken.
  stagetest::WriteGameText("Data/param.txt", "CLEAR_GIRL_1P2P -60, 2, 20, 30, 90, -0.000001, 100, 50\n");
  ResetDiagnosticState();
  vztest::CapturedDebugText().clear();
  CStageClearGirl both;
  ASSERT_EQ(1, both.Load(DirectDraw(), CStageClearGirl::MODE_BOTH));
  EXPECT_FLOAT_EQ(-60.0f, both.GetGirl(0).fStartSpeed);
  EXPECT_FLOAT_EQ(20.0f, both.GetGirl(0).fTargetX);
  EXPECT_FLOAT_EQ(90.0f, both.GetGirl(1).fStartSpeed);
  EXPECT_FLOAT_EQ(-4.6f, both.GetGirl(1).fAccel);
  EXPECT_FLOAT_EQ(168.0f, both.GetGirl(1).fTargetX);
  EXPECT_FLOAT_EQ(64.0f, both.GetGirl(1).vStart.y);
  EXPECT_NE(std::string::npos, vztest::CapturedDebugText().find("CLEAR_GIRL_1P2P の 5 番目からの値では"))
      << vztest::CapturedDebugText();
}

TEST_F(StageFramesTest, AStageTextHopsInShowsAndFallsAway) {
  CStageText text;
  ASSERT_EQ(1, text.Setup(Device(), "GAME START", 30, 1000, 1));
  ASSERT_EQ(10u, text.GetLetters().size());
  for (const CStageText::Letter& letter : text.GetLetters()) EXPECT_NE(nullptr, letter.pSprite);
  // Set up, it stays stopped and draws nothing until started.
  EXPECT_TRUE(text.IsStopped());
  text.Start(320.0f, -240.0f);
  EXPECT_FALSE(text.IsStopped());
  // The letters spread out from the start: left of centre to the left, right of it to the right.
  EXPECT_LT(text.GetLetters()[0].fVelX, 0.0f);
  EXPECT_GT(text.GetLetters()[9].fVelX, 0.0f);
  int updates = 0;
  while (text.GetState() == CStageText::STATE_HOP && updates < 200) {
    BeginUpdatePass();
    text.Execute(Device());
    ++updates;
  }
  EXPECT_EQ(CStageText::STATE_SHOW, text.GetState());
  EXPECT_FLOAT_EQ(-240.0f, text.GetLetters()[0].vPos.y);
  // Drawn while it shows.
  BeginDrawPass();
  ASSERT_TRUE(BeginScene());
  text.Execute(Device());
  EndScene();
  int inked = 0;
  for (int x = 0; x < 640; x += 2)
    for (int y = 200; y < 280; y += 2) inked += PixelRgb(x, y) == (vztest::Rgb{255, 255, 255}) ? 0 : 1;
  EXPECT_GT(inked, 0);
  // After the display time the letters fall away and the text stops.
  updates = 0;
  while (!text.IsStopped() && updates < 500) {
    BeginUpdatePass();
    text.Execute(Device());
    ++updates;
  }
  EXPECT_TRUE(text.IsStopped());
  // Without the falls flag it stops as soon as the display time is over.
  CStageText still;
  still.Setup(Device(), "TIME UP", 30, 100, 0);
  still.Start(320.0f, -240.0f);
  updates = 0;
  while (!still.IsStopped() && updates < 500) {
    BeginUpdatePass();
    still.Execute(Device());
    ++updates;
  }
  EXPECT_TRUE(still.IsStopped());
  EXPECT_EQ(CStageText::STATE_FALL, still.GetState());
}

// The bonus on its own: intro, slides, wait, count, done.
class ClearBonusTest : public StageFixture {
 protected:
  // Runs update passes until the bonus reaches the state; answers how many.
  int UpdatesUntil(int state, int limit = 2000) {
    int n = 0;
    while (bonus_.GetState() != state && n < limit) {
      BeginUpdatePass();
      bonus_.Update();
      ++n;
    }
    return n;
  }
  CStageClearTimeBonus bonus_;
};

TEST_F(ClearBonusTest, SecondsCountDownWhilePointsCountUpByAHundred) {
  bonus_.SetSeconds(25);
  bonus_.SetMode(0);
  ASSERT_EQ(1, bonus_.Setup(DirectDraw()));
  bonus_.Reset();
  bonus_.Start();
  EXPECT_EQ(CStageClearTimeBonus::STATE_INTRO, bonus_.GetState());
  UpdatesUntil(CStageClearTimeBonus::STATE_SLIDE);
  ASSERT_EQ(CStageClearTimeBonus::STATE_SLIDE, bonus_.GetState());
  UpdatesUntil(CStageClearTimeBonus::STATE_WAIT);
  // The slides end on their targets.
  EXPECT_FLOAT_EQ(280.0f, bonus_.GetPictureMove().vPos.x);
  EXPECT_FLOAT_EQ(526.0f, bonus_.GetPointsMove().vPos.x);
  EXPECT_FLOAT_EQ(-205.0f, bonus_.GetSecondsMove().vPos.x);
  EXPECT_FLOAT_EQ(-263.0f, bonus_.GetSecondsMove().vPos.y);
  // 200 ms of wait (13 updates), then the count.
  EXPECT_EQ(13, UpdatesUntil(CStageClearTimeBonus::STATE_COUNT));
  ForgetSounds();
  int lastSeconds = 25, lastPoints = 0;
  int updates = 0;
  while (bonus_.GetState() == CStageClearTimeBonus::STATE_COUNT && updates < 500) {
    BeginUpdatePass();
    bonus_.Update();
    const int s = bonus_.GetSecondsNumber().GetCount().GetValue();
    const int p = bonus_.GetPointsNumber().GetValue();
    EXPECT_LE(s, lastSeconds);
    EXPECT_GE(p, lastPoints);
    EXPECT_EQ((25 - s) * 100, p);
    lastSeconds = s;
    lastPoints = p;
    ++updates;
  }
  EXPECT_EQ(0, lastSeconds);
  EXPECT_EQ(2500, lastPoints);
  // One tick sound per count update.
  EXPECT_EQ(static_cast<size_t>(updates), Sounds().size());
  UpdatesUntil(CStageClearTimeBonus::STATE_DONE, 5);
  EXPECT_EQ(CStageClearTimeBonus::STATE_DONE, bonus_.GetState());
}

TEST_F(ClearBonusTest, WithNoSecondsLeftTheCountEndsAtOnce) {
  bonus_.SetSeconds(0);
  ASSERT_EQ(1, bonus_.Setup(DirectDraw()));
  bonus_.Reset();
  bonus_.Start();
  UpdatesUntil(CStageClearTimeBonus::STATE_COUNT);
  const int n = UpdatesUntil(CStageClearTimeBonus::STATE_DONE);
  EXPECT_LE(n, 4);
  EXPECT_EQ(0, bonus_.GetPointsNumber().GetValue());
}

TEST_F(ClearBonusTest, TheSecondsKeepMinutesLeftOfSecondsWhileTheySlide) {
  bonus_.SetSeconds(75);  // 1:15
  ASSERT_EQ(1, bonus_.Setup(DirectDraw()));
  bonus_.Reset();
  bonus_.Start();
  UpdatesUntil(CStageClearTimeBonus::STATE_SLIDE);
  for (int i = 0; i < 5; ++i) {
    BeginUpdatePass();
    bonus_.Update();
  }
  // Draw the numbers alone on white: the minutes digit stands left of the seconds digits.
  BeginDrawPass();
  ASSERT_EQ(D3D_OK, Device()->BeginScene());
  bonus_.DrawNumbers(Device());
  Device()->EndScene();
  const int ox = static_cast<int>(bonus_.GetSecondsMove().vPos.x);
  const int row = 48 + static_cast<int>(-bonus_.GetSecondsMove().vPos.y);
  // Columns with ink in the digits' rows, from x0 up to x1.
  auto inkedColumns = [&](int x0, int x1) {
    int n = 0;
    for (int x = std::max(0, x0); x < std::min(640, x1); ++x)
      for (int y = std::max(0, row - 14); y < std::min(480, row + 14); ++y)
        if (!(PixelRgb(x, y) == (vztest::Rgb{255, 255, 255}))) {
          ++n;
          break;
        }
    return n;
  };
  // "15" (two 28-pixel cells) about the seconds anchor, "1" alone about the minutes anchor: the
  // cell left of the minutes digit stays empty. Swapped, "15" would stand about the minutes anchor.
  EXPECT_GT(inkedColumns(574 + ox - 28, 574 + ox + 28), 30);
  EXPECT_GT(inkedColumns(511 + ox - 14, 511 + ox + 14), 3);
  EXPECT_EQ(0, inkedColumns(511 + ox - 28, 511 + ox - 15));
  EXPECT_EQ(CStageClearTimeBonus::STATE_SLIDE, bonus_.GetState());
}

// At rest, the whole clock (minutes digit, separator, seconds) and the points stand inside the
// bonus picture's number row, with its inner margin, not beside it.
TEST_F(ClearBonusTest, TheClockAndThePointsRestInsideThePicture) {
  struct Case {
    int seconds;
  } cases[] = {{80}, {119}, {9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    bonus_.SetSeconds(c.seconds);
    ASSERT_EQ(1, bonus_.Setup(DirectDraw()));
    bonus_.Reset();
    bonus_.Start();
    UpdatesUntil(CStageClearTimeBonus::STATE_WAIT);
    ASSERT_EQ(CStageClearTimeBonus::STATE_WAIT, bonus_.GetState());
    DWORD w = 0, h = 0;
    ASSERT_NE(nullptr, bonus_.GetPicture());
    GetSurfaceSize(bonus_.GetPicture(), &w, &h);
    const int left = static_cast<int>(bonus_.GetPictureMove().vPos.x);
    const int top = static_cast<int>(bonus_.GetPictureMove().vPos.y);
    // The numbers alone on white; the row the picture keeps for them is 64..96 of its height.
    BeginDrawPass();
    ASSERT_EQ(D3D_OK, Device()->BeginScene());
    bonus_.DrawNumbers(Device());
    Device()->EndScene();
    int first = 640, last = -1, inked = 0;
    for (int x = 0; x < 640; ++x)
      for (int y = top + 60; y < top + 100 && y < 480; ++y)
        if (!(PixelRgb(x, y) == (vztest::Rgb{255, 255, 255}))) {
          first = std::min(first, x), last = std::max(last, x);
          ++inked;
          break;
        }
    ASSERT_GT(inked, 60);
    EXPECT_GE(first, left + 8) << "a digit stands left of the picture's row";
    EXPECT_LT(last, left + static_cast<int>(w) - 8) << "a digit stands right of the picture's row";
    // Nothing of the numbers above or below the row.
    for (int x = 0; x < 640; ++x) {
      EXPECT_EQ((vztest::Rgb{255, 255, 255}), PixelRgb(x, top + 40)) << x;
      if (!(PixelRgb(x, top + 40) == (vztest::Rgb{255, 255, 255}))) break;
    }
  }
}

// Whole frames of a stage. Each test also leaves the full frame as <name>.ppm in its folder to look
// at; the golden is a region of it.
class StageGoldenTest : public StageFixture {
 protected:
  ::testing::AssertionResult Frame(const std::string& name, const RECT& region) {
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = vztest::SurfaceToRgb(Back(), &w, &h);
    vztest::WriteRgbPpm(name + ".ppm", w, h, rgb);
    return vztest::MatchesGoldenImage(name, Back(), &region);
  }
};

TEST_F(StageGoldenTest, ReadyOnStageOne) {
  ASSERT_EQ(1, Build(1, CStage::MODE_BOTH));
  while (stage_.GetStageStart().GetState() != CStageBanner::STATE_REST) Tick();
  Ticks(3);
  // The big ball, the banner at rest and the second player.
  const RECT region = {200, 80, 640, 360};
  EXPECT_TRUE(Frame("stage_ready", region));
}

TEST_F(StageGoldenTest, PlayWithBallsAndAWire) {
  ASSERT_EQ(1, Build(1, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  Ticks(40);
  // The first player walks right a little and fires.
  keys_.keys.insert('D');
  Ticks(8);
  keys_.keys.erase('D');
  keys_.keys.insert(VK_SPACE);
  Ticks(20);
  keys_.keys.erase(VK_SPACE);
  EXPECT_EQ(CStage::STATE_PLAY, stage_.GetState());
  // The first player, the wire and the ball.
  const RECT region = {120, 80, 480, 360};
  EXPECT_TRUE(Frame("stage_play", region));
}

TEST_F(StageGoldenTest, TheClearBonus) {
  ASSERT_EQ(1, Build(kBoxedStage, CStage::MODE_BOTH));
  TicksWhile(CStage::STATE_READY);
  for (int i = 0; i < 3 && stage_.GetState() == CStage::STATE_PLAY; ++i) {
    HitBalls();
    Tick();
  }
  ASSERT_EQ(CStage::STATE_CLEAR, stage_.GetState());
  while (stage_.GetClearBonus().GetState() != CStageClearTimeBonus::STATE_COUNT) Tick();
  Ticks(40);
  // The bonus picture with the seconds counting down and the points counting up.
  const RECT region = {270, 230, 640, 330};
  EXPECT_TRUE(Frame("stage_clear_bonus", region));
}

// A picture the blits cannot use: a surface smaller than the rectangle the stage copies from it,
// so its blit fails as a lost or damaged surface would.
void WriteTinyPicture(const char* path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  vztest::WriteBmp(path, 8, 8, [](int, int) -> uint32_t { return 0x804020; });
}

// The whole frame as RGB.
std::vector<uint8_t> FrameRgb(IDirectDrawSurface7* back) {
  int w = 0, h = 0;
  return vztest::SurfaceToRgb(back, &w, &h);
}

// The rows and columns where two frames differ.
RECT Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  RECT r = {640, 480, -1, -1};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const size_t i = (static_cast<size_t>(y) * 640 + x) * 3;
      if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
      r.left = std::min<LONG>(r.left, x);
      r.top = std::min<LONG>(r.top, y);
      r.right = std::max<LONG>(r.right, x + 1);
      r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
  return r;
}

class StageBlitFailureTest : public StageFixture {
 protected:
  // The frame of the ready banner at rest on the stage.
  std::vector<uint8_t> ReadyFrame(int id) {
    EXPECT_EQ(1, Build(id, CStage::MODE_BOTH));
    while (stage_.GetStageStart().GetState() != CStageBanner::STATE_REST) Tick();
    std::vector<uint8_t> rgb = FrameRgb(Back());
    Leave();
    return rgb;
  }
};

TEST_F(StageBlitFailureTest, AFailedLogoBlitLeavesTheNameAndTheBannerDrawn) {
  const std::vector<uint8_t> good = ReadyFrame(1);
  WriteTinyPicture("Stage/StageLogo.bmp");
  const std::vector<uint8_t> bad = ReadyFrame(1);
  // Only the logo's own place differs: the stage name beside it and the banner below are drawn.
  const RECT d = Difference(good, bad);
  EXPECT_GE(d.left, 202);
  EXPECT_GE(d.top, 0);
  EXPECT_LE(d.right, 437);
  EXPECT_LE(d.bottom, 32);
  EXPECT_LT(d.left, d.right) << "the logo is missing";
}

TEST_F(StageBlitFailureTest, AFailedBackgroundBlitLeavesTheCockpitStripDrawn) {
  stagetest::WriteGameText("Data/stage.txt",
                           "DATA 14, Tiny, 99, .\\Stage\\Tiny.bmp, .\\Data\\Stage01.txt, .\\Stage\\Clear01.bmp, "
                           ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                           true);
  WriteTinyPicture("Stage/Tiny.bmp");
  CCharTemplateSet::GetInstance()->LoadAll();
  const std::vector<uint8_t> good = ReadyFrame(1);
  const std::vector<uint8_t> bad = ReadyFrame(14);
  const RECT d = Difference(good, bad);
  // The field differs (no background), the cockpit strip below it does not.
  EXPECT_LT(d.top, 384);
  EXPECT_LE(d.bottom, 384);
}

}  // namespace
