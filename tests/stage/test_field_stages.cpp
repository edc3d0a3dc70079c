// The field of every stage of the game: each layout's blocks set up and fill the grid without a
// cell out of range or taken twice, the gates load in pairs, and the stage plays with them. Each
// stage's first frame of play is left as field_stage_NN.ppm in the test's folder to look at.
#include <gtest/gtest.h>

#include <algorithm>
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
    ASSERT_EQ(1, Build(id, CStage::MODE_PLAYER1));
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
// they draw every pass (a gate left stopped draws nothing).
TEST_F(FieldStageTest, TheGatesOfAStageShowInPlay) {
  ASSERT_EQ(1, Build(4, CStage::MODE_PLAYER1));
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

// A stage of its own: a row of red bricks (one group) above the first player, the ball shut in a
// steel box out of the way, and a lone brick carrying the double wire beside the row.
class FieldWireTest : public FieldStageTest {
 protected:
  enum { kBricksStage = 21 };
  void SetUp() override {
    FieldStageTest::SetUp();
    if (HasFatalFailure()) return;
    stagetest::LayoutGrid grid;
    grid.Box(20, 10, 29, 17, "Kx");
    for (int c = 2; c <= 12; ++c) grid.Set(c, 10, "Rx");
    grid.Set(16, 10, "Rb");
    stagetest::WriteGameText("Data/Bricks.txt",
                             "#BallB2 25, 13\n#1P 8, 1\n#2P 28, 1\n#DoubleWire Rb\n#TIME 99\n" + grid.Text());
    stagetest::WriteGameText("Data/stage.txt",
                             "DATA 21, Bricks, 99, .\\Stage\\Back01.bmp, .\\Data\\Bricks.txt, .\\Stage\\Clear01.bmp, "
                             ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                             true);
    CCharTemplateSet::GetInstance()->LoadAll();
  }
  // The bricks of the row: cells 4-14 of field row 12.
  std::vector<CBlock*> Row() {
    std::vector<CBlock*> row;
    for (int x = 4; x <= 14; ++x) row.push_back(CBlockSet::GetInstance()->GetBlockAt(x, 12));
    return row;
  }
  // A fire press: the button seen up first, then down.
  void Fire() {
    Ticks(2);
    keys_.keys.insert(VK_SPACE);
    Ticks(2);
    keys_.keys.erase(VK_SPACE);
  }
};

// The player's wire reaches the row, the whole group breaks with one wall sound, the pieces fly
// and leave the field, the player's shots pass where the row stood, and a retry builds it again.
TEST_F(FieldWireTest, AWireBreaksTheWholeGroupAndARetryRestoresIt) {
  ASSERT_EQ(1, Build(kBricksStage, CStage::MODE_PLAYER1));
  const std::vector<CBlock*> row = Row();
  for (CBlock* block : row) ASSERT_NE(nullptr, block);
  for (CBlock* block : row) EXPECT_EQ(row[0]->GetGroup(), block->GetGroup());
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  ForgetSounds();
  Fire();
  int ticks = 0;
  while (row[0]->GetState() == CBlock::STATE_WHOLE && ticks < 120) {
    Tick();
    ++ticks;
  }
  ASSERT_LT(ticks, 120);
  for (CBlock* block : row) {
    EXPECT_NE(CBlock::STATE_WHOLE, block->GetState());
    EXPECT_FALSE(block->IsSolid());
  }
  const std::vector<std::string> sounds = Sounds();
  EXPECT_EQ(1, std::count(sounds.begin(), sounds.end(), std::string("WallBroken")));
  // The brick with the item is another group: it stands.
  CBlock* lone = CBlockSet::GetInstance()->GetBlockAt(18, 12);
  ASSERT_NE(nullptr, lone);
  EXPECT_EQ(CBlock::STATE_WHOLE, lone->GetState());
  ASSERT_NE(nullptr, lone->GetItem());
  EXPECT_TRUE(lone->GetItem()->IsRemoved());
  // A few updates into the break, for a look: field_wire_break.ppm.
  Ticks(6);
  int w = 0, h = 0;
  vztest::WriteRgbPpm("field_wire_break.ppm", w, h, vztest::SurfaceToRgb(Back(), &w, &h));
  // Within a couple of seconds every piece has left the field.
  ticks = 0;
  auto gone = [&]() {
    for (CBlock* block : row)
      if (block->GetState() != CBlock::STATE_BROKEN) return false;
    return true;
  };
  while (!gone() && ticks < 200) {
    Tick();
    ++ticks;
  }
  EXPECT_TRUE(gone());
  ASSERT_EQ(1, stage_.Retry());
  for (CBlock* block : row) {
    EXPECT_EQ(CBlock::STATE_WHOLE, block->GetState());
    EXPECT_TRUE(block->IsSolid());
  }
}

// A wire hit on the lone brick drops its double-wire item.
TEST_F(FieldWireTest, ABrokenBrickDropsItsItem) {
  ASSERT_EQ(1, Build(kBricksStage, CStage::MODE_PLAYER1));
  CBlock* lone = CBlockSet::GetInstance()->GetBlockAt(18, 12);
  ASSERT_NE(nullptr, lone);
  CItem* item = lone->GetItem();
  ASSERT_NE(nullptr, item);
  TicksWhile(CStage::STATE_READY);
  CPlayer* player = PlayerOf(0);
  ASSERT_NE(nullptr, player);
  // Walk right until under the lone brick (cell 18: x 288-303).
  keys_.keys.insert('D');
  int ticks = 0;
  while (player->GetPosition().x < 294.0f && ticks < 300) {
    Tick();
    ++ticks;
  }
  keys_.keys.erase('D');
  Ticks(2);
  Fire();
  ticks = 0;
  while (lone->GetState() == CBlock::STATE_WHOLE && ticks < 120) {
    Tick();
    ++ticks;
  }
  ASSERT_NE(CBlock::STATE_WHOLE, lone->GetState());
  EXPECT_FALSE(item->IsRemoved());
  EXPECT_EQ(lone->GetCenter().y, item->GetPosition().y);
  // It falls onto the player standing below, who takes it: two wires out at once from now on.
  EXPECT_NE(1, player->GetWireType());
  int fall = 0;
  while (!item->IsRemoved() && fall < 300) {
    Tick();
    ++fall;
  }
  EXPECT_TRUE(item->IsRemoved());
  EXPECT_EQ(1, player->GetWireType());
}

}  // namespace
