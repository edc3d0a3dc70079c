// A fair start: on every stage of the game a player who stands still where the stage puts them is
// out of every ball's reach for the first 2.5 seconds of play, when the stage starts and again
// when it starts over after a lost life. The balls hang still while the ready banner drops and
// start moving with play; the retry puts every ball and player back at its start.
//
// Both players stand idle at their starts on the game's own stages, with the game's tuning, while
// the balls move as in play; after each update every ball is tested against each player's hit
// rectangle, as the stage's collision pass tests them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "autoplay_driver.h"

namespace {

// 2.5 seconds of play at 60 updates a second.
const int kFairUpdates = 150;

struct Case {
  int stage;
  int player;  // 0 the first player, 1 the second
};

class FairStartTest : public autoplay::PlayFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    if (HasFatalFailure()) return;
    // The players are only targets here: with this line first (a key's first value is the one
    // read) the collision pass lets balls pass through them, so a touch stops nothing and the
    // balls go on exactly as in play.
    std::ifstream in("Data/param.txt", std::ios::binary);
    std::stringstream params;
    params << in.rdbuf();
    in.close();
    std::ofstream out("Data/param.txt", std::ios::binary | std::ios::trunc);
    out << "PLAYER_VALID 0\r\n" << params.str();
    ASSERT_TRUE(out.good());
  }

  // Updates of play until a ball first touches the player's hit rectangle (0: at the start), or
  // kFairUpdates + 1 when none does within the fair time.
  int UpdatesUntilReached(const CPlayer* player) {
    for (int update = 0; update <= kFairUpdates; ++update) {
      if (update > 0) Tick();
      const RECT h = player->GetHitRect();
      for (CBall* ball : stage_.GetBalls()) {
        if (ball->TouchesRect(static_cast<float>(h.left), static_cast<float>(h.top), static_cast<float>(h.right),
                              static_cast<float>(h.bottom)))
          return update;
      }
    }
    return kFairUpdates + 1;
  }
};

TEST_P(FairStartTest, AnIdlePlayerIsOutOfReachForTheFirstSeconds) {
  const Case c = GetParam();
  ASSERT_EQ(1, Build(c.stage, CStage::MODE_BOTH));
  const CPlayer* player = PlayerOf(c.player);
  ASSERT_NE(nullptr, player);
  std::vector<D3DVECTOR> ballStarts;
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "after a retry" : "at the stage's start");
    if (retry) {
      // What the stage does once no player is left in play.
      stage_.Retry();
      stage_.SetState(CStage::STATE_READY);
    }
    TicksWhile(CStage::STATE_READY);
    ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
    // Play starts with everything where the stage put it.
    EXPECT_EQ(player->GetStartPosition().x, player->GetPosition().x);
    EXPECT_EQ(player->GetStartPosition().y, player->GetPosition().y);
    std::vector<D3DVECTOR> balls;
    for (CBall* ball : stage_.GetBalls()) balls.push_back(ball->GetPosition());
    if (retry) {
      ASSERT_EQ(ballStarts.size(), balls.size());
      for (size_t i = 0; i < balls.size(); ++i) {
        EXPECT_EQ(ballStarts[i].x, balls[i].x) << "ball " << i;
        EXPECT_EQ(ballStarts[i].y, balls[i].y) << "ball " << i;
      }
    }
    ballStarts = balls;

    const int reached = UpdatesUntilReached(player);
    EXPECT_GT(reached, kFairUpdates) << "stage " << c.stage << ": a ball reaches player " << c.player + 1
                                     << " standing at (" << player->GetPosition().x << ", " << -player->GetPosition().y
                                     << ") " << reached << " updates after play starts";
    // Nothing stopped play, and the player stood still all along.
    EXPECT_EQ(CStage::STATE_PLAY, stage_.GetState());
    EXPECT_EQ(player->GetStartPosition().x, player->GetPosition().x);
    EXPECT_EQ(player->GetStartPosition().y, player->GetPosition().y);
  }
  Leave();
}

std::vector<Case> AllStagesAndPlayers() {
  std::vector<Case> cases;
  for (int stage = 1; stage <= CStage::kLastStageID; ++stage)
    for (int player = 0; player < 2; ++player) cases.push_back(Case{stage, player});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return "Stage" + std::to_string(info.param.stage) + "Player" + std::to_string(info.param.player + 1);
}

INSTANTIATE_TEST_SUITE_P(GameStages, FairStartTest, ::testing::ValuesIn(AllStagesAndPlayers()), CaseName);

}  // namespace
