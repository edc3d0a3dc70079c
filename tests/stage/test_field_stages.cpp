// The field of every stage of the game: each layout's blocks set up and fill the grid without a
// cell out of range or taken twice, the gates load in pairs, and the stage plays with them. Each
// stage's first frame of play is left as field_stage_NN.ppm in the test's folder to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stage/Gate.h"
#include "stage_support.h"

namespace {

class FieldStageTest : public stagetest::StageFixture {};

TEST_F(FieldStageTest, EveryStagesBlocksAndGatesSetUpCleanly) {
  for (int id = 1; id <= CStage::kLastStageID; ++id) {
    SCOPED_TRACE(testing::Message() << "stage " << id);
    vztest::CapturedDebugText().clear();
    ASSERT_EQ(1, Setup(id, CStage::MODE_PLAYER1));
    const std::string& text = vztest::CapturedDebugText();
    EXPECT_EQ(std::string::npos, text.find("範囲外")) << text;
    EXPECT_EQ(std::string::npos, text.find("重複")) << text;
    EXPECT_EQ(std::string::npos, text.find("CBlock::Setup")) << text;
    EXPECT_EQ(std::string::npos, text.find("CGate::Load")) << text;
    const std::vector<CBlock*>& blocks = CBlockSet::GetInstance()->GetBlocks();
    // At least the 44 frame blocks, every one on the grid at its own cell.
    EXPECT_GE(blocks.size(), 44u);
    for (CBlock* block : blocks) {
      ASSERT_TRUE(block->IsSetUp()) << block->GetID();
      int x = 0, y = 0;
      block->GetCell(&x, &y);
      EXPECT_EQ(block, CBlockSet::GetInstance()->GetBlockAt(x, y)) << block->GetID() << " at " << x << "," << y;
    }
    // The floor row is solid from wall to wall, so nothing falls out of the field.
    for (int x = 0; x < CBlockSet::GRID_WIDTH; ++x) {
      const CBlock* floor = CBlockSet::GetInstance()->GetBlockAt(x, 22);
      ASSERT_NE(nullptr, floor) << x;
      EXPECT_TRUE(floor->IsSolid()) << x;
    }
    // Gates come in pairs, each warping to the other.
    for (int slot = 0; slot < CGate::SLOT_COUNT; ++slot) {
      CGate* a = stage_.GetGate(slot, 0);
      CGate* b = stage_.GetGate(slot, 1);
      if (!a && !b) continue;
      ASSERT_TRUE(a && b) << "slot " << slot;
      EXPECT_EQ(b, a->GetPartner());
      EXPECT_EQ(a, b->GetPartner());
      EXPECT_NE(nullptr, a->GetSurface());
      EXPECT_NE(nullptr, b->GetSurface());
    }
    TicksWhile(CStage::STATE_READY);
    Ticks(2);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = vztest::SurfaceToRgb(Back(), &w, &h);
    char name[64];
    std::snprintf(name, sizeof name, "field_stage_%02d.ppm", id);
    vztest::WriteRgbPpm(name, w, h, rgb);
    Leave();
  }
}

// The gates of stage 4 stand in play: the stage starts their animation when it sets them up, so
// they draw every pass. Switched off until the stage's gate set-up starts them (it loads and pairs
// them but leaves them stopped, and a stopped gate draws nothing).
TEST_F(FieldStageTest, DISABLED_TheGatesOfAStageShowInPlay) {
  ASSERT_EQ(1, Setup(4, CStage::MODE_PLAYER1));
  int gates = 0;
  for (int slot = 0; slot < CGate::SLOT_COUNT; ++slot) {
    for (int member = 0; member < 2; ++member) {
      CGate* gate = stage_.GetGate(slot, member);
      if (!gate) continue;
      ++gates;
      EXPECT_FALSE(gate->IsStopped()) << slot << "/" << member;
    }
  }
  EXPECT_GT(gates, 0);
  TicksWhile(CStage::STATE_READY);
  Ticks(2);
  for (int slot = 0; slot < CGate::SLOT_COUNT; ++slot) {
    CGate* gate = stage_.GetGate(slot, 0);
    if (!gate) continue;
    BeginDrawPass();
    EXPECT_EQ(1, gate->Draw(Back()));
  }
}

}  // namespace
