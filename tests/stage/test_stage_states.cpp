// The whole stage, frame by frame: set-up, READY, play, the clear and its bonus, a player down and
// the retry, time up, game over, and the sound requests of each path.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/debug.h"
#include "sound/BgmWave.h"
#include "stage/Gate.h"
#include "stage_support.h"

namespace {

using stagetest::StageFixture;
typedef std::vector<std::string> Names;

class StageStatesTest : public StageFixture {};

TEST_F(StageStatesTest, SetupBuildsStageOneAndStartsInReady) {
  ASSERT_EQ(1, Build(1, CStage::MODE_PLAYER1));
  EXPECT_EQ(CStage::STATE_READY, stage_.GetState());
  EXPECT_EQ(1, stage_.GetStageID());
  EXPECT_EQ("Morning Meadow", stage_.GetTitle());
  EXPECT_EQ(80, stage_.GetTime());
  EXPECT_EQ(80, stage_.GetClock().GetValue());
  EXPECT_EQ(1, stage_.GetStageNumber().GetValue());
  ASSERT_EQ(1u, stage_.GetBalls().size());
  EXPECT_EQ(1812, stage_.GetBalls()[0]->GetID());
  // The big ball is in play and counts for its whole tree.
  EXPECT_EQ(1, stage_.CountBalls());
  // 44 frame blocks and no others on stage 1.
  EXPECT_EQ(44u, CBlockSet::GetInstance()->GetBlocks().size());
  // Both players exist; only the first plays in mode 0.
  ASSERT_EQ(2u, stage_.GetPlayers().size());
  EXPECT_FALSE(PlayerOf(0)->IsOut());
  EXPECT_TRUE(PlayerOf(1)->IsOut());
  EXPECT_EQ(1, stage_.CountActivePlayers());
  EXPECT_EQ(1, stage_.CountLivePlayers());
  EXPECT_EQ(3, PlayerOf(0)->GetLives());
  // Layout (8, 1) stands the player on the floor: centre 32 above row 352, x = 8 * 16 + 24.
  EXPECT_FLOAT_EQ(152.0f, PlayerOf(0)->GetStartPosition().x);
  EXPECT_FLOAT_EQ(-320.0f, PlayerOf(0)->GetStartPosition().y);
  // The banners are loaded before the ready banner starts: it drops at its own place.
  EXPECT_NE(nullptr, stage_.GetStageStart().GetSurface());
  EXPECT_FLOAT_EQ(340.0f + stage_.GetStageStart().GetWidth() / 2, stage_.GetStageStart().GetPos().x);
  EXPECT_FALSE(stage_.GetStageStart().IsStopped());
  EXPECT_EQ(Names({"AreYouReady"}), Sounds());
  EXPECT_NE(nullptr, stage_.GetBackSurface());
}

TEST_F(StageStatesTest, ModesChooseThePlayers) {
  struct Case {
    int mode;
    bool firstOut, secondOut;
  } const cases[] = {{CStage::MODE_PLAYER1, false, true},
                     {CStage::MODE_PLAYER2, true, false},
                     {CStage::MODE_BOTH, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(1, Build(1, c.mode));
    EXPECT_EQ(c.firstOut, PlayerOf(0)->IsOut() != 0);
    EXPECT_EQ(c.secondOut, PlayerOf(1)->IsOut() != 0);
    Leave();
  }
  // A player of the mode without lives stays out.
  g_playerRecords[1].nLives = 0;
  ASSERT_EQ(1, Build(1, CStage::MODE_BOTH));
  EXPECT_TRUE(PlayerOf(1)->IsOut());
  EXPECT_EQ(1, stage_.CountLivePlayers());
  Leave();
  EXPECT_EQ(0, g_playerRecords[1].nLives);
}

TEST_F(StageStatesTest, AStageWithoutRecordEndsAtOnceWithAMessage) {
  vztest::CapturedDebugText().clear();
  EXPECT_EQ(0, Build(42, CStage::MODE_PLAYER1));
  EXPECT_EQ(CStage::STATE_ENDED, stage_.GetState());
  EXPECT_NE(std::string::npos, vztest::CapturedDebugText().find("SetupStage(42)"));
  EXPECT_TRUE(stage_.GetBalls().empty());
  Ticks(5);
  EXPECT_EQ(CStage::STATE_ENDED, stage_.GetState());
}

TEST_F(StageStatesTest, ReadyDropsTheBannerThenPlayStartsWithTheMusic) {
  ASSERT_EQ(1, Build(1, CStage::MODE_PLAYER1));
  // 16 drops of 20 px to 300, a few squash steps, then 1000 ms of rest.
  Ticks(16);
  EXPECT_EQ(CStageBanner::STATE_SQUASH, stage_.GetStageStart().GetState());
  const int ticks = TicksWhile(CStage::STATE_READY);
  EXPECT_GE(ticks, 60);
  EXPECT_LE(ticks, 80);
  EXPECT_EQ(CStage::STATE_PLAY, stage_.GetState());
  EXPECT_EQ(Names({"AreYouReady", "LetsGo"}), Sounds());
  // In ready nothing moved; now the ball does.
  const D3DVECTOR before = stage_.GetBalls()[0]->GetPosition();
  Ticks(10);
  const D3DVECTOR after = stage_.GetBalls()[0]->GetPosition();
  EXPECT_NE(before.x, after.x);
}

TEST_F(StageStatesTest, TheClockCountsDownWhilePlayGoesOnAndBlinksFromTen) {
  ASSERT_EQ(1, Build(kBoxedStage, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  EXPECT_EQ(99, stage_.GetClock().GetValue());
  // One second is more than 1000 ms: 61 ticks (16.67 ms each) step it once.
  Ticks(61);
  EXPECT_EQ(98, stage_.GetClock().GetValue());
  stage_.AddTime(-87);  // 11 left
  Ticks(61);
  EXPECT_EQ(10, stage_.GetClock().GetValue());
  EXPECT_TRUE(stage_.IsClockBlinking());
}

TEST_F(StageStatesTest, ClearThenBonusThenTheStageIsFinished) {
  ASSERT_EQ(1, Build(kBoxedStage, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  Ticks(30);
  EXPECT_EQ(99, stage_.GetClock().GetValue());
  ForgetSounds();
  // Wires split the ball, then its two children: the field is empty and the stage cleared in the
  // same frame.
  HitBalls();
  Tick();
  EXPECT_EQ(CStage::STATE_PLAY, stage_.GetState());
  EXPECT_EQ(2, stage_.CountBalls());
  HitBalls();
  Tick();
  ASSERT_EQ(CStage::STATE_CLEAR, stage_.GetState());
  EXPECT_EQ(0, stage_.CountBalls());
  const int scoreAtClear = PlayerOf(0)->GetScore();
  const int seconds = stage_.GetClock().GetValue();
  EXPECT_GE(seconds, 97);
  // Phase 1 sets the bonus up at once; the clock leaves the number set.
  Tick();
  EXPECT_EQ(2, stage_.GetClearPhase());
  EXPECT_EQ(seconds, stage_.GetClearBonus().GetSeconds());
  EXPECT_EQ(0, stage_.GetClearBonus().GetMode());
  EXPECT_STREQ("", CBgmWave::GetInstance()->GetFileName());
  TicksWhile(CStage::STATE_CLEAR, 2000);
  ASSERT_EQ(CStage::STATE_CLEAR_FINISHED, stage_.GetState());
  EXPECT_EQ(CStageClearTimeBonus::STATE_DONE, stage_.GetClearBonus().GetState());
  EXPECT_EQ(seconds * 100, stage_.GetClearBonus().GetPointsNumber().GetValue());
  EXPECT_EQ(scoreAtClear + seconds * 100, PlayerOf(0)->GetScore());
  // After the free walk the player takes the clear pose.
  EXPECT_EQ(CPlayer::STATE_CLEAR, PlayerOf(0)->GetState());
  // Sounds: the balls breaking, then the clear voice and one tick per count update.
  const Names runs = SoundRuns();
  // (The player's clear voice comes with the clear pose, while the bonus counts.)
  EXPECT_EQ(Names({"VobBroken", "VobClear", "ClearBonus1", "1pStageClear", "ClearBonus1"}), runs);
  // The stage stays finished until the scene manager leaves it; the score carries over.
  Ticks(30);
  EXPECT_EQ(CStage::STATE_CLEAR_FINISHED, stage_.GetState());
  Leave();
  EXPECT_EQ(scoreAtClear + seconds * 100, g_playerRecords[0].nScore);
  EXPECT_EQ(3, g_playerRecords[0].nLives);
}

TEST_F(StageStatesTest, OnTheLastStageLivesTurnIntoPoints) {
  // Stage 10 of this data set is the boxed stage.
  stagetest::WriteGameText("Data/stage.txt",
                           "DATA 10, Last, 99, .\\Stage\\Back10.bmp, .\\Data\\Boxed.txt, .\\Stage\\Clear10.bmp, "
                           ".\\Data\\Clear10.txt, .\\sound\\VobStageBGM.wav\n",
                           true);
  CCharTemplateSet::GetInstance()->LoadAll();
  ASSERT_EQ(1, Build(10, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  for (int i = 0; i < 3 && stage_.GetState() == CStage::STATE_PLAY; ++i) {
    HitBalls();
    Tick();
  }
  ASSERT_EQ(CStage::STATE_CLEAR, stage_.GetState());
  ForgetSounds();
  while (stage_.GetState() == CStage::STATE_CLEAR && stage_.GetClearPhase() < 4) Tick();
  const int before = PlayerOf(0)->GetScore();
  TicksWhile(CStage::STATE_CLEAR, 2000);
  ASSERT_EQ(CStage::STATE_CLEAR_FINISHED, stage_.GetState());
  EXPECT_EQ(0, PlayerOf(0)->GetLives());
  EXPECT_EQ(before + 30000, PlayerOf(0)->GetScore());
  int bonus2 = 0;
  for (const std::string& name : Sounds()) bonus2 += name == "ClearBonus2" ? 1 : 0;
  EXPECT_EQ(3, bonus2);
}

TEST_F(StageStatesTest, APlayerDownRetriesTheStageWithOneLifeLess) {
  ASSERT_EQ(1, Build(kFallingStage, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  // The ball touches the player in the very tick play starts.
  ASSERT_EQ(CStage::STATE_PLAYER_DOWN, stage_.GetState());
  EXPECT_EQ(Names({"AreYouReady", "LetsGo"}), Sounds());
  ForgetSounds();
  EXPECT_EQ(CStage::STATE_PLAY, stage_.GetNextState());
  EXPECT_EQ(2, PlayerOf(0)->GetLives());
  // The pause: nothing moves, no clock step, for the hit delay (1000 ms in the data).
  const int paused = TicksWhile(CStage::STATE_PLAYER_DOWN);
  EXPECT_GE(paused, 60);
  EXPECT_LE(paused, 62);
  // Play again only until the knocked player has left play; then the stage retries at READY.
  TicksWhile(CStage::STATE_PLAY, 600);
  ASSERT_EQ(CStage::STATE_READY, stage_.GetState());
  EXPECT_EQ(2, PlayerOf(0)->GetLives());
  EXPECT_FALSE(PlayerOf(0)->IsOut());
  EXPECT_EQ(stage_.GetTime(), stage_.GetClock().GetValue());
  EXPECT_EQ(1, stage_.CountBalls());  // the ball whole again, back at its start
  EXPECT_TRUE(stage_.GetHitPlayers().empty());
  // Sounds: the hit, the down voice after the pause (no "LetsGo" on leaving the pause), READY.
  const Names runs = SoundRuns();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ("1pPlayerDown", runs[runs.size() - 2]);
  EXPECT_EQ("AreYouReady", runs.back());
  for (const std::string& name : runs) EXPECT_NE("LetsGo", name);
  // The music goes on through the retry.
  TicksWhile(CStage::STATE_READY);
  EXPECT_EQ("LetsGo", Sounds().back());
}

TEST_F(StageStatesTest, TimeUpRetriesThenTheLastLifeEndsTheGame) {
  ASSERT_EQ(1, Build(kShortStage, CStage::MODE_BOTH));
  EXPECT_EQ(3, stage_.GetTime());
  for (int life = 3; life >= 1; --life) {
    SCOPED_TRACE(life);
    TicksWhile(CStage::STATE_READY);
    ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
    ForgetSounds();
    // Three seconds of more than 1000 ms each.
    const int ticks = TicksWhile(CStage::STATE_PLAY, 400);
    EXPECT_GE(ticks, 180);
    EXPECT_LE(ticks, 184);
    ASSERT_EQ(CStage::STATE_PLAYER_DOWN, stage_.GetState());
    EXPECT_EQ(CStage::STATE_TIME_UP, stage_.GetNextState());
    // Both players were knocked down by the time and lost one life each.
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(life - 1, PlayerOf(p)->GetLives()) << p;
      EXPECT_EQ(CPlayer::STATE_KNOCKED_DOWN, PlayerOf(p)->GetState()) << p;
    }
    TicksWhile(CStage::STATE_PLAYER_DOWN);
    ASSERT_EQ(CStage::STATE_TIME_UP, stage_.GetState());
    EXPECT_EQ(Names({"1pPlayerDown", "2pPlayerDown"}), Sounds());
    TicksWhile(CStage::STATE_TIME_UP);
    if (life > 1) {
      ASSERT_EQ(CStage::STATE_READY, stage_.GetState());
      EXPECT_EQ(3, stage_.GetClock().GetValue());
      EXPECT_EQ(Names({"1pPlayerDown", "2pPlayerDown", "AreYouReady"}), Sounds());
    }
  }
  ASSERT_EQ(CStage::STATE_GAME_OVER, stage_.GetState());
  EXPECT_EQ(Names({"1pPlayerDown", "2pPlayerDown", "VobGameover", "GameOver"}), Sounds());
  TicksWhile(CStage::STATE_GAME_OVER);
  EXPECT_EQ(CStage::STATE_GAME_OVER_FINISHED, stage_.GetState());
  Leave();
  EXPECT_EQ(0, g_playerRecords[0].nLives);
  EXPECT_EQ(0, g_playerRecords[1].nLives);
}

TEST_F(StageStatesTest, TimeUpTakesNoSecondLifeFromAPlayerABallKnocked) {
  ASSERT_EQ(1, Build(kFallingStage, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  TicksWhile(CStage::STATE_PLAY, 300);
  ASSERT_EQ(CStage::STATE_PLAYER_DOWN, stage_.GetState());
  ASSERT_EQ(2, PlayerOf(0)->GetLives());
  // The clock runs out while the knocked player is still flying off.
  TicksWhile(CStage::STATE_PLAYER_DOWN);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  ASSERT_FALSE(PlayerOf(0)->IsOut());
  stage_.AddTime(-stage_.GetClock().GetValue());
  Tick();
  EXPECT_EQ(CStage::STATE_PLAYER_DOWN, stage_.GetState());
  EXPECT_EQ(CStage::STATE_TIME_UP, stage_.GetNextState());
  EXPECT_EQ(2, PlayerOf(0)->GetLives());
  EXPECT_TRUE(stage_.GetHitPlayers().empty());
}

TEST_F(StageStatesTest, GatesPairByLetterKeepTheLastTwoAndRefuseUnknownLetters) {
  stagetest::WriteGameText("Data/Gates.txt",
                           "#1P 8, 1\n#2P 28, 1\n#BallB2 19, 13\n"
                           "#GateA1 4, 1\n#GateA2 10, 1\n#GateA3 30, 1\n#GateB1 12, 1\n#GateE1 16, 1\n#Gate? 18, 1\n");
  stagetest::WriteGameText("Data/stage.txt",
                           "DATA 15, Gates, 99, .\\Stage\\Back01.bmp, .\\Data\\Gates.txt, .\\Stage\\Clear01.bmp, "
                           ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                           true);
  CCharTemplateSet::GetInstance()->LoadAll();
  vztest::CapturedDebugText().clear();
  ASSERT_EQ(1, Build(15, CStage::MODE_PLAYER1));
  // A: the third gate read is member 0, the second member 1; the first was dropped.
  CGate* a0 = stage_.GetGate(0, 0);
  CGate* a1 = stage_.GetGate(0, 1);
  ASSERT_NE(nullptr, a0);
  ASSERT_NE(nullptr, a1);
  EXPECT_EQ(29, a0->GetX());
  EXPECT_EQ(9, a1->GetX());
  EXPECT_EQ(a1, a0->GetPartner());
  EXPECT_EQ(a0, a1->GetPartner());
  // B alone has no partner.
  ASSERT_NE(nullptr, stage_.GetGate(1, 0));
  EXPECT_EQ(nullptr, stage_.GetGate(1, 1));
  EXPECT_EQ(nullptr, stage_.GetGate(1, 0)->GetPartner());
  // E and "?" name no slot: refused with a message, nothing made (and nothing leaked).
  for (int slot = 2; slot < 4; ++slot) {
    EXPECT_EQ(nullptr, stage_.GetGate(slot, 0));
    EXPECT_EQ(nullptr, stage_.GetGate(slot, 1));
  }
  const std::string& text = vztest::CapturedDebugText();
  size_t reports = 0;
  for (size_t at = text.find("ゲート番号"); at != std::string::npos; at = text.find("ゲート番号", at + 1)) ++reports;
  EXPECT_EQ(2u, reports) << text;
  Leave();
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(nullptr, stage_.GetGate(slot, 0));
}

// A layout whose objects stand far outside the field: each comes onto the nearest cell of the grid
// (reported once with the layout's name and line), then to the nearest place where the whole of it
// stands inside the field's frame, and the stage builds and plays.
TEST_F(StageStatesTest, ObjectsPlacedOutsideTheFieldStandOnItsEdgeAndPlayGoesOn) {
  stagetest::WriteGameText("Data/Far.txt",
                           "#BallB2 2147483647, 2147483647\n#1P -2147483648, 0\n#2P 99999999999, -1\n"
                           "#GateA1 -1, 2147483647\n#GateA2 2147483647, -2147483648\n");
  stagetest::WriteGameText("Data/stage.txt",
                           "DATA 18, Far, 99, .\\Stage\\Back01.bmp, .\\Data\\Far.txt, .\\Stage\\Clear01.bmp, "
                           ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                           true);
  CCharTemplateSet::GetInstance()->LoadAll();
  ResetDiagnosticState();
  vztest::CapturedDebugText().clear();
  ASSERT_EQ(1, Build(18, CStage::MODE_BOTH));
  const std::string& text = vztest::CapturedDebugText();
  EXPECT_NE(std::string::npos,
            text.find(".\\Data\\Far.txt の 1 行目 #BallB2 の x = 2147483647 は 0 〜 35 の外です。35 を使います"))
      << text;
  EXPECT_NE(std::string::npos, text.find("3 行目 #2P の x = 2147483647")) << text;
  EXPECT_NE(std::string::npos, text.find("4 行目 #GateA1 の y = 2147483647")) << text;
  // The second gate's values are as far out, but a kind of line is said once a file.
  EXPECT_EQ(std::string::npos, text.find("5 行目")) << text;
  EXPECT_NE(std::string::npos, text.find(".\\Data\\Far.txt : #1P 0, 1 はフィールドに収まりません。2, 1 に置きます"))
      << text;
  EXPECT_NE(std::string::npos, text.find("#GateA 0, 20 はフィールドに収まりません。3, 16 に置きます")) << text;
  EXPECT_NE(std::string::npos,
            text.find("ID 1211 のボール (半径 16) の位置 584, 32 はフィールドに収まりません。584, 49"))
      << text;
  // The ball in the top right cell of the grid (37, 2), a pixel clear of the ceiling; the players
  // on the floor at the ends of the grid, the first one's body off the wall; the gates' pictures
  // on the nearest cells inside the frame.
  ASSERT_EQ(1u, stage_.GetBalls().size());
  EXPECT_EQ(1211, stage_.GetBalls()[0]->GetID());
  EXPECT_FLOAT_EQ(36 * 16 + 8, stage_.GetBalls()[0]->GetPosition().x);
  EXPECT_FLOAT_EQ(-(32 + 16 + 1), stage_.GetBalls()[0]->GetPosition().y);
  EXPECT_FLOAT_EQ(2 * 16 + 24, PlayerOf(0)->GetStartPosition().x);
  EXPECT_FLOAT_EQ(-320.0f, PlayerOf(0)->GetStartPosition().y);
  EXPECT_FLOAT_EQ(35 * 16 + 24, PlayerOf(1)->GetStartPosition().x);
  EXPECT_FLOAT_EQ(-320.0f, PlayerOf(1)->GetStartPosition().y);
  ASSERT_NE(nullptr, stage_.GetGate(0, 1));
  int x = 0, y = 0;
  stage_.GetGate(0, 1)->GetCell(&x, &y);
  EXPECT_EQ(4, x);
  EXPECT_EQ(6, y);
  stage_.GetGate(0, 0)->GetCell(&x, &y);
  EXPECT_EQ(35, x);
  EXPECT_EQ(21, y);
  // Play starts and goes on with everything inside the field.
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  for (int i = 0; i < 300 && stage_.GetState() == CStage::STATE_PLAY; ++i) {
    Tick();
    for (CPlayer* player : stage_.GetPlayers()) {
      if (player->IsOut()) continue;
      EXPECT_GE(player->GetPosition().x, 0.0f);
      EXPECT_LE(player->GetPosition().x, 640.0f);
    }
    const D3DVECTOR ball = stage_.GetBalls()[0]->GetPosition();
    ASSERT_TRUE(ball.x >= 0.0f && ball.x <= 640.0f && ball.y >= -384.0f && ball.y <= 384.0f)
        << ball.x << ", " << ball.y << " after " << i;
  }
  // The stage stays in its states (no hang, no stuck banner).
  EXPECT_NE(CStage::STATE_READY, stage_.GetState());
}

// The stage record's TIME: at least 1 second and at most what the clock shows (9:59), reported
// once; the layout's TIME of 0 leaves it standing.
TEST_F(StageStatesTest, TheRecordsTimeIsBetweenOneSecondAndWhatTheClockShows) {
  stagetest::WriteGameText("Data/Untimed.txt", stagetest::BoxedLayout(0));
  struct Case {
    const char* value;
    int time;
    bool reported;
  } const cases[] = {
      {"2147483647", 599, true},  {"-2147483648", 1, true}, {"0", 1, true},  {"-1", 1, true},
      {"99999999999", 599, true}, {"800", 599, true},       {"1", 1, false}, {"599", 599, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    stagetest::WriteGameText("Data/stage.txt",
                             std::string("DATA 19, Timed, ") + c.value +
                                 ", .\\Stage\\Back01.bmp, .\\Data\\Untimed.txt, .\\Stage\\Clear01.bmp, "
                                 ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                             true);
    CCharTemplateSet::GetInstance()->LoadAll();
    ResetDiagnosticState();
    vztest::CapturedDebugText().clear();
    ASSERT_EQ(1, Build(19, CStage::MODE_PLAYER1));
    EXPECT_EQ(c.time, stage_.GetTime());
    EXPECT_EQ(c.time, stage_.GetClock().GetValue());
    const std::string& text = vztest::CapturedDebugText();
    EXPECT_EQ(c.reported, text.find(".\\Data\\stage.txt の ID 19 の TIME = ") != std::string::npos) << text;
    if (c.reported) {
      EXPECT_NE(std::string::npos, text.find("は 1 〜 599 の外です。" + std::to_string(c.time) + " を使います"))
          << text;
    }
    TicksWhile(CStage::STATE_READY);
    EXPECT_EQ(CStage::STATE_PLAY, stage_.GetState());
    Leave();
  }
}

// The longest time there is, from the layout: the clock shows 9:59, and a clear at once is worth
// 599 seconds of 100 points, counted and credited whole (no wrap into negative points).
TEST_F(StageStatesTest, TheLongestTimeGivesTheLargestBonus) {
  stagetest::WriteGameText("Data/Long.txt", stagetest::BoxedLayout(2147483647));
  stagetest::WriteGameText("Data/stage.txt",
                           "DATA 20, Long, 99, .\\Stage\\Back01.bmp, .\\Data\\Long.txt, .\\Stage\\Clear01.bmp, "
                           ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                           true);
  CCharTemplateSet::GetInstance()->LoadAll();
  ASSERT_EQ(1, Build(20, CStage::MODE_PLAYER1));
  EXPECT_EQ(599, stage_.GetTime());
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  // Items cannot take the clock past what it shows, nor below 0.
  stage_.AddTime(2147483647);
  EXPECT_EQ(599, stage_.GetClock().GetValue());
  stage_.AddTime(20);
  EXPECT_EQ(599, stage_.GetClock().GetValue());
  for (int i = 0; i < 3 && stage_.GetState() == CStage::STATE_PLAY; ++i) {
    HitBalls();
    Tick();
  }
  ASSERT_EQ(CStage::STATE_CLEAR, stage_.GetState());
  const int seconds = stage_.GetClock().GetValue();
  EXPECT_EQ(599, seconds);
  const int before = PlayerOf(0)->GetScore();
  TicksWhile(CStage::STATE_CLEAR, 5000);
  ASSERT_EQ(CStage::STATE_CLEAR_FINISHED, stage_.GetState());
  EXPECT_EQ(59900, stage_.GetClearBonus().GetPointsNumber().GetValue());
  EXPECT_EQ(before + 59900, PlayerOf(0)->GetScore());
  Leave();
  ASSERT_EQ(1, Build(20, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  stage_.AddTime(-2147483647 - 1);
  EXPECT_EQ(0, stage_.GetClock().GetValue());
  Tick();
  EXPECT_EQ(CStage::STATE_PLAYER_DOWN, stage_.GetState());
  EXPECT_EQ(CStage::STATE_TIME_UP, stage_.GetNextState());
}

// The stage's tuning with one key's value replaced.
std::string ParamsWith(const std::string& key, const std::string& value) {
  std::string params = stagetest::StageTestParams();
  const size_t at = params.find(key + " ");
  const size_t end = params.find('\n', at);
  return params.replace(at, end - at, key + " " + value);
}

// The pause after a hit and the walk after a clear: 0 to 10000 ms, a value outside brought to the
// nearest end and reported once; the stage leaves the pause in a bounded number of ticks.
TEST_F(StageStatesTest, TheHitDelayAndTheFreeWalkAreAtMostTenSeconds) {
  struct Case {
    const char* value;
    DWORD kept;
  } const cases[] = {{"2147483647", 10000},  {"-2147483648", 0}, {"0", 0},    {"-1", 0},
                     {"99999999999", 10000}, {"15000", 10000},   {"1e30", 1}, {"1000", 1000}};
  for (const char* key : {"PLAYER_HIT_DELAY", "CLEAR_FREE_WALK_TIME"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(key) + " " + c.value);
      stagetest::WriteGameText("Data/param.txt", ParamsWith(key, c.value));
      ResetDiagnosticState();
      vztest::CapturedDebugText().clear();
      ASSERT_EQ(1, stage_.Init(Device()));
      const bool hit = std::string(key) == "PLAYER_HIT_DELAY";
      EXPECT_EQ(c.kept, hit ? stage_.GetHitDelay() : stage_.GetFreeWalkTime());
      EXPECT_EQ(1500u, hit ? stage_.GetFreeWalkTime() : 1500u);
      const bool outside = c.kept == 10000 || (c.kept == 0 && std::string(c.value) != "0");
      const std::string report = std::string(".\\Data\\param.txt の ") + key + " = ";
      EXPECT_EQ(outside, vztest::CapturedDebugText().find(report) != std::string::npos) << vztest::CapturedDebugText();
    }
  }
  // The longest pause ends: a player hit with the hit delay at its bound is back in play after
  // 10 s of ticks.
  stagetest::WriteGameText("Data/param.txt", ParamsWith("PLAYER_HIT_DELAY", "2147483647"));
  ASSERT_EQ(1, stage_.Init(Device()));
  ASSERT_EQ(1, Build(kFallingStage, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAYER_DOWN, stage_.GetState());
  const int paused = TicksWhile(CStage::STATE_PLAYER_DOWN, 1000);
  EXPECT_GE(paused, 600);
  EXPECT_LE(paused, 602);
  EXPECT_EQ(CStage::STATE_PLAY, stage_.GetState());
}

// The game's own data (its tuning, its stage records and layouts) holds only values the stage can
// use: every stage builds and shows its clear girls without a report of a value outside its range.
TEST_F(StageStatesTest, TheGamesOwnDataIsReadWithoutAReport) {
  stagetest::fs::copy_file(stagetest::fs::path(VZ_GAME_DIR) / "Data" / "param.txt", "Data/param.txt",
                           stagetest::fs::copy_options::overwrite_existing);
  ResetDiagnosticState();
  vztest::CapturedDebugText().clear();
  ASSERT_EQ(1, stage_.Init(Device()));
  for (int id = 1; id <= 10; ++id) {
    SCOPED_TRACE(id);
    ASSERT_EQ(1, Build(id, CStage::MODE_BOTH));
    Leave();
  }
  for (int mode = 0; mode < 3; ++mode) {
    CStageClearGirl girls;
    ASSERT_EQ(1, girls.Load(DirectDraw(), mode));
  }
  const std::string& text = vztest::CapturedDebugText();
  for (const char* word : {"の外です", "着きません", "までです", "読み飛ばしました", "ERROR"}) {
    EXPECT_EQ(std::string::npos, text.find(word)) << word << "\n" << text;
  }
}

// The bonus of the seconds left keeps them between 0 and what the clock shows.
TEST(ClearBonusPointsTest, SecondsAreKeptInTheClocksRange) {
  struct Case {
    int seconds;
    int kept;
    int points;
  } const cases[] = {{INT_MAX, 599, 59900}, {INT_MIN, 0, 0},   {0, 0, 0},     {-1, 0, 0},
                     {599, 599, 59900},     {600, 599, 59900}, {25, 25, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(c.points, CStageClearTimeBonus::PointsFor(c.seconds));
    CStageClearTimeBonus bonus;
    bonus.SetSeconds(c.seconds);
    EXPECT_EQ(c.kept, bonus.GetSeconds());
  }
}

TEST_F(StageStatesTest, TwoBallsOnOnePlayerMakeOneMissAndOneDownVoice) {
  stagetest::WriteGameText("Data/Two.txt", "#BallB2 8, 2\n#BallC2 8, 2\n#1P 8, 1\n#2P 28, 1\n");
  stagetest::WriteGameText("Data/stage.txt",
                           "DATA 16, Two, 99, .\\Stage\\Back01.bmp, .\\Data\\Two.txt, .\\Stage\\Clear01.bmp, "
                           ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                           true);
  CCharTemplateSet::GetInstance()->LoadAll();
  ASSERT_EQ(1, Build(16, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAYER_DOWN, stage_.GetState());
  // Both balls touch the player; the first knocks him, and a knocked player takes no second hit:
  // one life lost.
  EXPECT_EQ(2, PlayerOf(0)->GetLives());
  ASSERT_EQ(1u, stage_.GetHitPlayers().size());
  // A player listed twice in the miss (as when two hits land in one pass) still gets one voice.
  stage_.GetHitPlayers().push_back(PlayerOf(0));
  ForgetSounds();
  TicksWhile(CStage::STATE_PLAYER_DOWN);
  EXPECT_EQ(Names({"1pPlayerDown"}), Sounds());
  EXPECT_TRUE(stage_.GetHitPlayers().empty());
}

TEST_F(StageStatesTest, InTwoPlayerPlayAClearWithOnePlayerDownGivesTheOtherOnesBonus) {
  stagetest::WriteGameText("Data/Down.txt", stagetest::BoxedLayout(99) + "#BallB2 28, 2\n");
  stagetest::WriteGameText("Data/stage.txt",
                           "DATA 17, Down, 99, .\\Stage\\Back01.bmp, .\\Data\\Down.txt, .\\Stage\\Clear01.bmp, "
                           ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                           true);
  CCharTemplateSet::GetInstance()->LoadAll();
  ASSERT_EQ(1, Build(17, CStage::MODE_BOTH));
  // The ball against the second player knocks him at once.
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAYER_DOWN, stage_.GetState());
  TicksWhile(CStage::STATE_PLAYER_DOWN);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  ASSERT_EQ(CPlayer::STATE_KNOCKED, PlayerOf(1)->GetState());
  // Everything else is split while he is still flying.
  for (int i = 0; i < 3 && stage_.GetState() == CStage::STATE_PLAY; ++i) {
    HitBalls();
    Tick();
  }
  ASSERT_EQ(CStage::STATE_CLEAR, stage_.GetState());
  Tick();
  EXPECT_EQ(CStageClearGirl::MODE_GIRL1, stage_.GetClearBonus().GetMode());
  const int second = PlayerOf(1)->GetScore();
  TicksWhile(CStage::STATE_CLEAR, 2000);
  // Only the standing player gains the time bonus.
  EXPECT_EQ(second, PlayerOf(1)->GetScore());
  EXPECT_GT(PlayerOf(0)->GetScore(), 9000);
}

}  // namespace
