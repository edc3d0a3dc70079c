// The automatic player clears every stage of the game within its time, in one-player mode, and
// stage 1 and a stage with gates with both players. Each play prints what it measured.
#include <gtest/gtest.h>

#include <cstdio>

#include "autoplay_driver.h"

namespace {

using autoplay::PlayFixture;
using autoplay::PlayReport;

struct Case {
  int stage;
  int mode;
};

class AutoPlayTest : public PlayFixture, public ::testing::WithParamInterface<Case> {};

// Every play prints its report line and records it as a test property, so the measurements show
// even when the test passes, and each failed expectation repeats it.
TEST_P(AutoPlayTest, ClearsTheStageInTime) {
  const Case c = GetParam();
  const PlayReport r = Play(c.stage, c.mode, nullptr);
  std::printf("%s\n", ReportLine(r).c_str());
  RecordProperty("report", ReportLine(r));
  EXPECT_TRUE(r.cleared) << ReportLine(r);
  EXPECT_EQ(0, r.timeUps) << ReportLine(r);
  EXPECT_EQ(CStage::STATE_AFTER_CLEAR, r.endState) << ReportLine(r);
}

// Builds names such as "Stage4TwoPlayers" from the case. Any mode other than MODE_BOTH is named
// OnePlayer, and each stage appears once per suite, so the names stay unique within a suite.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return "Stage" + std::to_string(info.param.stage) + (info.param.mode == CStage::MODE_BOTH ? "TwoPlayers" : "OnePlayer");
}

// One case per stage, 1 through 10, all in MODE_PLAYER1.
INSTANTIATE_TEST_SUITE_P(OnePlayer, AutoPlayTest,
                         ::testing::Values(Case{1, CStage::MODE_PLAYER1}, Case{2, CStage::MODE_PLAYER1},
                                           Case{3, CStage::MODE_PLAYER1}, Case{4, CStage::MODE_PLAYER1},
                                           Case{5, CStage::MODE_PLAYER1}, Case{6, CStage::MODE_PLAYER1},
                                           Case{7, CStage::MODE_PLAYER1}, Case{8, CStage::MODE_PLAYER1},
                                           Case{9, CStage::MODE_PLAYER1}, Case{10, CStage::MODE_PLAYER1}),
                         CaseName);
// Only stages 1 and 4 are played in MODE_BOTH.
INSTANTIATE_TEST_SUITE_P(TwoPlayers, AutoPlayTest,
                         ::testing::Values(Case{1, CStage::MODE_BOTH}, Case{4, CStage::MODE_BOTH}), CaseName);

}  // namespace
