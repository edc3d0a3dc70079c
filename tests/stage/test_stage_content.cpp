// The game's own stages, read from the game folder: every stage record, layout, ball tree, block
// and item they name exists, and no stage asks more of the render sets and the effect registry
// than their 256 slots hold.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <set>
#include <string>

#include "core/CharTemplateSet.h"
#include "core/debug.h"
#include "platform_testing.h"
#include "stage/StageLocate.h"

namespace {

std::string& Captured() {
  static std::string text;
  return text;
}
void Capture(const char* text) { Captured() += text; }

// Slots of a render set and of the effect registry.
const int kSlots = 256;
// Effects the players and their wires may hold registered at once: two launch rings per player
// and a spray per wire type change, with room to spare.
const int kPlayerEffects = 8;

class StageContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
    ASSERT_EQ(0, chdir(VZ_GAME_DIR));
    Captured().clear();
    SetDebugSinkForTesting(&Capture);
    CCharTemplateSet::GetInstance()->LoadAll();
  }
  void TearDown() override {
    CCharTemplateSet::DestroyInstance();
    SetDebugSinkForTesting(nullptr);
    if (chdir(cwd_) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
  }
  char cwd_[4096] = {};
};

// Walks a ball's tree: calls visit for every ball of it; false when an ID has no record or the
// tree loops.
bool WalkBall(int id, std::set<int>& path, const std::function<void(int)>& visit) {
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetBallTemplate(id);
  if (record == nullptr) {
    ADD_FAILURE() << "ball " << id << " has no record";
    return false;
  }
  if (path.count(id)) {
    ADD_FAILURE() << "ball " << id << " splits into itself";
    return false;
  }
  visit(id);
  const int item = record->GetInt("ITEM_ID");
  if (item >= 0) {
    EXPECT_NE(nullptr, CCharTemplateSet::GetInstance()->GetItemTemplate(item)) << "ball " << id;
  }
  path.insert(id);
  bool ok = true;
  for (int child : record->GetIntArray("DISRUPT_NUM")) ok = WalkBall(child, path, visit) && ok;
  path.erase(id);
  return ok;
}

TEST_F(StageContentTest, EveryStageFitsTheRegistriesAndNamesOnlyWhatExists) {
  CCharTemplateSet* templates = CCharTemplateSet::GetInstance();
  ASSERT_NE(nullptr, templates->GetItemTemplate(0));
  ASSERT_NE(nullptr, templates->GetItemTemplate(7));
  for (int stage = 1; stage <= 10; ++stage) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    CElasticRecord* record = templates->GetStageTemplate(stage);
    ASSERT_NE(nullptr, record);
    EXPECT_GT(record->GetInt("TIME"), 0);
    CStageLocate locate;
    Captured().clear();
    ASSERT_EQ(1, locate.Load(record->GetString("LOCATE_FILE").c_str()));
    EXPECT_EQ("", Captured()) << "the layout reads without a message";

    int blocks = 0, breakable = 0, carried = 0, balls = 0, players[2] = {0, 0};
    int gates[4] = {0, 0, 0, 0};
    for (const CLocateEntry& e : locate.GetEntries()) {
      switch (e.nKind) {
        case CLocateEntry::KIND_BLOCK: {
          ++blocks;
          CElasticRecord* block = templates->GetBlockTemplate(e.nID);
          ASSERT_NE(nullptr, block) << "block " << e.nID << " at " << e.nX << ", " << e.nY;
          if (e.nGroup < 0) {
            EXPECT_EQ(0, block->GetInt("KIND")) << "frame block " << e.nID << " never breaks";
          } else if (block->GetInt("KIND") != 0) {
            ++breakable;
          }
          if (e.nItem >= 0) ++carried;
          break;
        }
        case CLocateEntry::KIND_BALL: {
          std::set<int> path;
          EXPECT_TRUE(WalkBall(e.nID, path, [&](int) { ++balls; }));
          break;
        }
        case CLocateEntry::KIND_PLAYER1:
        case CLocateEntry::KIND_PLAYER2:
          ++players[e.nKind - CLocateEntry::KIND_PLAYER1];
          break;
        case CLocateEntry::KIND_GATE:
          ASSERT_GE(e.nID, 0);
          ASSERT_LT(e.nID, 4);
          ++gates[e.nID];
          break;
      }
    }
    EXPECT_EQ(1, players[0]);
    EXPECT_EQ(1, players[1]);
    for (int g : gates) EXPECT_TRUE(g == 0 || g == 2) << "gates come in pairs";
    // Every block of the stage is in the block set at once; every ball of every tree may be.
    EXPECT_LE(blocks, kSlots) << "block render set";
    EXPECT_LE(balls, kSlots) << "ball render set";
    // The effect registry's bound: each block's two effects (its needle burst and its stars),
    // every ball's explosion, and the players' effects. Far above what play reaches (frame
    // blocks never break), so a stage within it can never run out of slots.
    const int effects = 2 * blocks + balls + kPlayerEffects;
    EXPECT_LE(effects, kSlots) << "effect registry";
    std::printf("stage %2d: blocks %3d (breakable %3d, items %d), balls %3d, effects at most %3d of %d\n",
                stage, blocks, breakable, carried, balls, effects, kSlots);
  }
}

}  // namespace
