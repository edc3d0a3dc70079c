// Replays: the buttons of every tick of a play, pressed again, give the same states, scores,
// lives, balls and frames. A recorded clear of stage 1 is kept beside the tests; any change in
// play makes its replay fail. VZ_UPDATE_GOLDEN=1 records it afresh with the automatic player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "autoplay_driver.h"

namespace {

using autoplay::PlayFixture;
using autoplay::PlayReport;
using autoplay::Recording;

std::string FixturePath() {
  const char* source = std::getenv("VZ_TEST_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/stage/replays/stage01_1p.txt";
}

class ReplayTest : public PlayFixture {};

TEST_F(ReplayTest, ARecordedPlayReplaysToTheSameStatesAndFrames) {
  Recording recording;
  const PlayReport played = Play(1, CStage::MODE_PLAYER1, &recording);
  ASSERT_TRUE(played.cleared) << ReportLine(played);
  ASSERT_GE(recording.checkpoints.size(), 2u);

  // Through the text form, as the fixture file keeps it.
  Recording read;
  ASSERT_TRUE(Recording::Parse(recording.Text(), &read));
  std::string mismatch;
  const PlayReport replayed = Play(1, CStage::MODE_PLAYER1, nullptr, &read, &mismatch);
  EXPECT_EQ("", mismatch);
  EXPECT_EQ(played.score[0], replayed.score[0]);
  EXPECT_EQ(played.ticks, replayed.ticks);
  EXPECT_TRUE(replayed.cleared);
}

TEST_F(ReplayTest, TheKeptClearOfStageOneStillPlaysTheSame) {
  const char* update = std::getenv("VZ_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    Recording recording;
    const PlayReport played = Play(1, CStage::MODE_PLAYER1, &recording);
    ASSERT_TRUE(played.cleared) << ReportLine(played);
    std::ofstream out(FixturePath(), std::ios::binary);
    out << recording.Text();
    ASSERT_TRUE(out.good()) << "cannot write " << FixturePath();
    return;
  }
  std::ifstream in(FixturePath(), std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing replay " << FixturePath() << " (run with VZ_UPDATE_GOLDEN=1)";
  std::stringstream text;
  text << in.rdbuf();
  Recording kept;
  ASSERT_TRUE(Recording::Parse(text.str(), &kept)) << "damaged replay " << FixturePath();
  ASSERT_EQ(1, kept.stage);
  std::string mismatch;
  const PlayReport replayed = Play(kept.stage, kept.mode, nullptr, &kept, &mismatch);
  EXPECT_EQ("", mismatch) << "The play of the kept replay " << FixturePath()
                          << " changed: the same buttons no longer give the same game.\n"
                          << "If the change is meant, record it again with VZ_UPDATE_GOLDEN=1.";
  EXPECT_TRUE(replayed.cleared) << "the kept replay no longer clears stage 1: " << ReportLine(replayed);
}

}  // namespace
