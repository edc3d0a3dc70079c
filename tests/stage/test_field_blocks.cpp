// Blocks and the block grid: set-up from the records, the grid's range checks, group breaks with
// their flying pieces, the carried item, restore on retry, the player's wall clamp and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/util_surface.h"
#include "field_support.h"
#include "graphics/PlaneSurface.h"
#include "stage/Item.h"

namespace {

using fieldtest::FieldFixture;

class BlockTest : public FieldFixture {};

TEST_F(BlockTest, GetBlockAtAnswersNullOutsideTheGrid) {
  CBlock* topLeft = AddBlock(4, 0, 0);
  CBlock* bottomRight = AddBlock(4, 39, 23);
  ASSERT_EQ(1, Grid()->SetupAll(Device()));
  EXPECT_EQ(topLeft, Grid()->GetBlockAt(0, 0));
  EXPECT_EQ(bottomRight, Grid()->GetBlockAt(39, 23));
  const int outside[][2] = {{-1, 5}, {40, 0}, {0, -1}, {0, 24}, {-100000, 0}, {39, 100000}, {40, 24}};
  for (const auto& cell : outside) EXPECT_EQ(nullptr, Grid()->GetBlockAt(cell[0], cell[1])) << cell[0] << "," << cell[1];
  EXPECT_EQ(nullptr, Grid()->GetBlockAt(1, 0));
}

TEST_F(BlockTest, SetupBuildsSizeCentreAndPieces) {
  CBlock* block = AddBlock(5, 10, 4);
  Grid()->SetupAll(Device());
  ASSERT_TRUE(block->IsSetUp()) << vztest::CapturedDebugText();
  EXPECT_EQ(32.0f, block->GetWidth());
  EXPECT_EQ(32.0f, block->GetHeight());
  EXPECT_EQ(176.0f, block->GetCenter().x);
  EXPECT_EQ(-80.0f, block->GetCenter().y);
  RECT r;
  block->GetRect(&r);
  EXPECT_EQ(160, r.left);
  EXPECT_EQ(64, r.top);
  EXPECT_EQ(192, r.right);
  EXPECT_EQ(96, r.bottom);
  ASSERT_EQ(4, block->GetPieceCount());
  const BLOCKPIECE* p = block->GetPieces();
  const int tiles[4] = {1, 2, 3, 15};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tiles[i], p[i].nTileX);
    EXPECT_EQ(3, p[i].nTileY);
    EXPECT_EQ(static_cast<float>((10 + i % 2) * 16), p[i].x);
    EXPECT_EQ(static_cast<float>((4 + i / 2) * 16), p[i].y);
  }
  for (int y = 4; y <= 5; ++y)
    for (int x = 10; x <= 11; ++x) EXPECT_EQ(block, Grid()->GetBlockAt(x, y));
  EXPECT_EQ(CBlock::STATE_WHOLE, block->GetState());
  EXPECT_TRUE(block->IsSolid());
  EXPECT_GE(block->GetIndex(), 0);
}

// Damaged records and cells are refused by the set-up, with a message; such a block stays off the
// grid, so nothing collides with a block that has no size.
TEST_F(BlockTest, DamagedRecordsAndCellsKeepTheBlockOffTheGrid) {
  struct Case {
    int id, x, y;
    const char* message;
  } cases[] = {
      {99, 5, 5, "ＩＤがセットされていません"},  // no record
      {20, 5, 5, "SEGMENT 10"},
      {21, 5, 5, "SEGMENT -1"},
      {22, 5, 5, "'g'"},
      {23, 5, 5, "長さ"},
      {24, 5, 5, "INDEX_NUM"},
      {25, 5, 5, "INDEX_NUM"},
      {4, -1, 5, "範囲外"},
      {4, 5, -3, "範囲外"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    vztest::CapturedDebugText().clear();
    CBlock* block = AddBlock(c.id, c.x, c.y);
    Grid()->SetupAll(Device());
    EXPECT_FALSE(block->IsSetUp());
    EXPECT_TRUE(Captured(c.message)) << vztest::CapturedDebugText();
    for (int y = 0; y < CBlockSet::GRID_HEIGHT; ++y)
      for (int x = 0; x < CBlockSet::GRID_WIDTH; ++x) ASSERT_EQ(nullptr, Grid()->GetBlockAt(x, y));
    // It draws nothing and is not in the render set.
    EXPECT_LT(block->GetIndex(), 0);
    Grid()->Clear();
  }
}

TEST_F(BlockTest, PutOnGridReportsCellsBeyondTheFieldAndOverlaps) {
  CBlock* fits = AddBlock(8, 38, 2);       // columns 38-39
  CBlock* tooWide = AddBlock(8, 39, 3);    // columns 39-40
  CBlock* tooLow = AddBlock(5, 20, 23);    // rows 23-24
  CBlock* first = AddBlock(4, 10, 10);
  CBlock* second = AddBlock(5, 9, 9);      // its cell (10, 10) is taken
  CBlock* third = AddBlock(5, 10, 10);     // its first cell is taken
  Grid()->SetupAll(Device());
  EXPECT_EQ(fits, Grid()->GetBlockAt(38, 2));
  EXPECT_EQ(fits, Grid()->GetBlockAt(39, 2));
  EXPECT_EQ(tooWide, Grid()->GetBlockAt(39, 3));
  EXPECT_TRUE(Captured("範囲外です : WIDTH = 40\n"));
  EXPECT_EQ(tooLow, Grid()->GetBlockAt(20, 23));
  EXPECT_EQ(tooLow, Grid()->GetBlockAt(21, 23));
  EXPECT_TRUE(Captured("範囲外です : HEIGHT = 24\n"));
  EXPECT_EQ(first, Grid()->GetBlockAt(10, 10));
  // The second block entered its cells up to the overlap and stopped there; the third entered
  // none, and each said so once.
  EXPECT_EQ(second, Grid()->GetBlockAt(9, 9));
  EXPECT_EQ(second, Grid()->GetBlockAt(10, 9));
  EXPECT_EQ(second, Grid()->GetBlockAt(9, 10));
  EXPECT_EQ(nullptr, Grid()->GetBlockAt(9, 11));
  EXPECT_EQ(nullptr, Grid()->GetBlockAt(11, 10));
  EXPECT_EQ(nullptr, Grid()->GetBlockAt(10, 11));
  EXPECT_NE(third, Grid()->GetBlockAt(10, 10));
  const std::string& text = vztest::CapturedDebugText();
  const std::string overlap = "(10 10)でブロックが重複しました\n";
  const size_t at = text.find(overlap);
  ASSERT_NE(std::string::npos, at);
  const size_t next = text.find(overlap, at + 1);
  ASSERT_NE(std::string::npos, next);
  EXPECT_EQ(std::string::npos, text.find("重複", next + overlap.size()));
}

TEST_F(BlockTest, TileTableAnswersNullOutsideIt) {
  EXPECT_NE(nullptr, CBlockSet::GetTile(0, 0));
  EXPECT_NE(nullptr, CBlockSet::GetTile(15, 9));
  const int outside[][2] = {{-1, 0}, {16, 0}, {0, -1}, {0, 10}, {16, 10}};
  for (const auto& t : outside) EXPECT_EQ(nullptr, CBlockSet::GetTile(t[0], t[1]));
  CBlockSet::ReleaseTiles();
  EXPECT_EQ(nullptr, CBlockSet::GetTile(0, 0));
}

TEST_F(BlockTest, InitWithoutTheWallBitmapFailsWithAMessage) {
  CBlockSet::ReleaseTiles();
  std::remove("Stage/BgWall.bmp");
  EXPECT_EQ(0, Grid()->Init(Device()));
  EXPECT_TRUE(Captured("BgWall.bmp"));
  EXPECT_EQ(nullptr, CBlockSet::GetTile(0, 0));
  // A block cannot make its picture either.
  CBlock* block = AddBlock(4, 3, 3);
  Grid()->SetupAll(Device());
  EXPECT_FALSE(block->IsSetUp());
}

TEST_F(BlockTest, KindDecidesWhichWireTypesBreak) {
  // Wire types: 0 plain, 1 double, 2 stick, 3 shot.
  struct Case {
    int id;
    bool breaks[4];
  } cases[] = {
      {1, {false, false, false, false}},
      {2, {true, true, true, false}},
      {3, {false, false, false, true}},
      {4, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    for (int type = 0; type < 4; ++type) {
      SCOPED_TRACE(testing::Message() << "block " << c.id << " wire type " << type);
      CBlock* block = AddBlock(c.id, 5, 5);
      Grid()->SetupAll(Device());
      block->Hit(type, 5, 5, 88.0f, -88.0f);
      EXPECT_EQ(c.breaks[type], block->GetState() == CBlock::STATE_BREAKING);
      EXPECT_EQ(!c.breaks[type], block->IsSolid());
      Grid()->Clear();
    }
  }
}

TEST_F(BlockTest, AWireHitBreaksTheWholeGroupAndThePiecesLeaveTheField) {
  CBlock* a = AddBlock(4, 10, 10, 7);
  CBlock* b = AddBlock(4, 11, 10, 7);
  CBlock* c = AddBlock(5, 12, 9, 7);
  CBlock* other = AddBlock(4, 13, 10, 8);
  CBlock* alone = AddBlock(4, 14, 10);
  Grid()->SetupAll(Device());
  Grid()->BuildGroups();
  ASSERT_NE(nullptr, Grid()->GetGroup(7));
  EXPECT_EQ(3u, Grid()->GetGroup(7)->size());

  b->Hit(0, 11, 10, 184.0f, -168.0f);
  for (CBlock* block : {a, b, c}) {
    EXPECT_EQ(CBlock::STATE_BREAKING, block->GetState());
    EXPECT_FALSE(block->IsSolid());
  }
  EXPECT_EQ(CBlock::STATE_WHOLE, other->GetState());
  EXPECT_EQ(CBlock::STATE_WHOLE, alone->GetState());
  // The broken cells stay in the grid but no longer stop anything.
  EXPECT_EQ(a, Grid()->GetBlockAt(10, 10));
  EXPECT_EQ((std::vector<std::string>{".\\sound\\WallBroken.wav"}), sound_->Requests());

  // The pieces fly up and apart from the hit cell, then fall below the field.
  const BLOCKPIECE& left = a->GetPieces()[0];
  UpdateBlocks();
  UpdateBlocks();
  EXPECT_LT(left.x, 160.0f);
  EXPECT_LT(left.y, 160.0f);
  int updates = 2;
  auto broken = [&]() {
    for (CBlock* block : {a, b, c})
      if (block->GetState() != CBlock::STATE_BROKEN) return false;
    return true;
  };
  while (!broken() && updates < 200) {
    UpdateBlocks();
    ++updates;
  }
  // Gone within about a second and a half.
  EXPECT_LT(updates, 90);
  for (CBlock* block : {a, b, c}) {
    EXPECT_EQ(CBlock::STATE_BROKEN, block->GetState());
    for (int i = 0; i < block->GetPieceCount(); ++i) EXPECT_GE(block->GetPieces()[i].y, 496.0f);
  }
  // A broken block is hit no more.
  EXPECT_EQ(0, a->Break(0, 10, 10));
}

TEST_F(BlockTest, PiecesFallWithTheBreakGravity) {
  CBlock* block = AddBlock(4, 20, 10);
  Grid()->SetupAll(Device());
  ASSERT_EQ(1, block->Break(0, 20, 10));
  const BLOCKPIECE& p = block->GetPieces()[0];
  // The hit cell's own piece: dx = (320 - 328) / 16, dy = (160 - 168) / 16.
  const float dx = -0.5f, dy = -0.5f;
  const float d = std::sqrt(dx * dx + dy * dy);
  EXPECT_FLOAT_EQ(d * 0.01f * dx * 20.0f, p.vx);
  EXPECT_FLOAT_EQ(d * 0.01f * dy - 10.0f, p.vy);
  // The update in which the (zero) break delay runs out is skipped; then one step per update,
  // the fall speed growing by 1.225.
  UpdateBlocks();
  EXPECT_EQ(320.0f, p.x);
  UpdateBlocks();
  const float vy0 = d * 0.01f * dy - 10.0f;
  EXPECT_FLOAT_EQ(160.0f + vy0, p.y);
  UpdateBlocks();
  EXPECT_FLOAT_EQ(160.0f + vy0 + vy0 + 1.225f, p.y);
}

TEST_F(BlockTest, ACarriedItemDropsAndIsTakenBackOnRetry) {
  CBlock* carrier = AddBlock(4, 8, 6, 3, 11);
  CBlock* plain = AddBlock(4, 9, 6, 3);
  Grid()->SetupAll(Device());
  Grid()->BuildGroups();
  ASSERT_NE(nullptr, carrier->GetItem());
  EXPECT_EQ(nullptr, plain->GetItem());
  EXPECT_TRUE(carrier->GetItem()->IsRemoved());

  plain->Hit(3, 9, 6, 150.0f, -100.0f);
  // Only the hit block drops its item: the carrier broke as a member of the group.
  EXPECT_TRUE(carrier->GetItem()->IsRemoved());
  EXPECT_EQ(CBlock::STATE_BREAKING, carrier->GetState());

  Grid()->RestoreAll();
  carrier->Hit(3, 8, 6, 140.0f, -100.0f);
  CItem* item = carrier->GetItem();
  EXPECT_FALSE(item->IsRemoved());
  EXPECT_EQ(140.0f, item->GetPosition().x);
  EXPECT_EQ(carrier->GetCenter().y, item->GetPosition().y);
  EXPECT_FALSE(carrier->GetStars().IsFinished());

  // Retry: whole again, solid, and the item out of play.
  Grid()->RestoreAll();
  for (CBlock* block : {carrier, plain}) {
    EXPECT_EQ(CBlock::STATE_WHOLE, block->GetState());
    EXPECT_TRUE(block->IsSolid());
  }
  EXPECT_TRUE(item->IsRemoved());
  // And it breaks again from the start.
  carrier->Hit(3, 8, 6, 140.0f, -100.0f);
  EXPECT_EQ(CBlock::STATE_BREAKING, carrier->GetState());
  EXPECT_EQ(128.0f, carrier->GetPieces()[0].x);
}

TEST_F(BlockTest, AnUnknownItemIDGivesNoItem) {
  CBlock* block = AddBlock(4, 8, 6, -1, 55);
  Grid()->SetupAll(Device());
  EXPECT_TRUE(block->IsSetUp());
  EXPECT_EQ(nullptr, block->GetItem());
  block->Hit(0, 8, 6, 140.0f, -100.0f);
  EXPECT_EQ(CBlock::STATE_BREAKING, block->GetState());
}

TEST_F(BlockTest, LaddersAreNeverSolid) {
  CBlock* ladder = AddBlock(6, 4, 4);
  Grid()->SetupAll(Device());
  EXPECT_TRUE(ladder->IsLadder());
  EXPECT_FALSE(ladder->IsSolid());
  CBlock* slip = AddBlock(2, 6, 4);
  Grid()->SetupAll(Device());
  EXPECT_TRUE(slip->IsSlip());
  EXPECT_EQ(".\\sound\\WallBroken.wav", slip->GetWave());
}

// The player's narrow rectangle (18 x 64) against walls. Cells: a lone wall cell at (20, 10), a
// solid run at (30-32, 10), a broken cell at (25, 10), a ladder at (27, 10), the field's edge
// cells at (0, 10) and (39, 10).
TEST_F(BlockTest, ClampMoveXStopsAtTheNearSideOfAWall) {
  AddBlock(4, 20, 10);
  AddBlock(4, 30, 10);
  AddBlock(4, 31, 10);
  AddBlock(4, 32, 10);
  CBlock* broken = AddBlock(4, 25, 10);
  AddBlock(6, 27, 10);
  AddBlock(4, 0, 10);
  AddBlock(4, 39, 10);
  Grid()->SetupAll(Device());
  broken->Break(0, 25, 10);
  auto rect = [](int left) { return RECT{left, 140, left + 18, 204}; };
  struct Case {
    int left;
    float step;
    float expected;
  } cases[] = {
      {300, 5.0f, 2.0f},     // right edge 318, the wall's left side at 320
      {300, 2.0f, 2.0f},     // ends exactly at the wall
      {300, 1.5f, 1.5f},     // stays short of it
      {342, -8.0f, -6.0f},   // from the right: stops at the wall's right side, 336
      {300, 0.0f, 0.0f},
      {496, 3.0f, 3.0f},     // inside the solid run: the cell behind the edge is solid too
      {380, 5.0f, 5.0f},     // a broken block does not stop a step
      {410, 5.0f, 5.0f},     // nor does a ladder
      {18, -3.0f, -2.0f},    // the left frame cell
      {603, 5.0f, 3.0f},     // the right frame cell
      {622, 3.0f, 3.0f},     // beyond the last column: no cell, no clamp, no crash
      {-40, -3.0f, -3.0f},   // left of the field
  };
  for (const Case& c : cases) {
    float step = c.step;
    ClampMoveXRect(rect(c.left), &step);
    EXPECT_EQ(c.expected, step) << "left " << c.left << " step " << c.step;
  }
  // Rows outside the rectangle's span do not clamp.
  float step = 5.0f;
  ClampMoveXRect(RECT{300, 100, 318, 160}, &step);
  EXPECT_EQ(5.0f, step);
}

TEST_F(BlockTest, ClearDeletesTheBlocksAndEmptiesTheGrid) {
  AddBlock(4, 1, 1, 2);
  AddBlock(4, 2, 1, 2);
  Grid()->SetupAll(Device());
  Grid()->BuildGroups();
  Grid()->Clear();
  EXPECT_TRUE(Grid()->GetBlocks().empty());
  EXPECT_EQ(nullptr, Grid()->GetBlockAt(1, 1));
  EXPECT_EQ(nullptr, Grid()->GetGroup(2));
  EXPECT_EQ(0, Grid()->AddBlock(nullptr));
  // Hitting an unknown group does nothing.
  Grid()->HitGroup(0, 1, 1, 2);
}

TEST_F(BlockTest, GetBlocksInRectFindsTheBlocksItMeets) {
  CBlock* a = AddBlock(4, 1, 1);
  CBlock* b = AddBlock(5, 3, 1);
  AddBlock(4, 10, 10);
  Grid()->SetupAll(Device());
  std::vector<CBlock*> found;
  Grid()->GetBlocksInRect(RECT{20, 20, 48, 30}, &found);
  EXPECT_EQ((std::vector<CBlock*>{a}), found);
  found.clear();
  Grid()->GetBlocksInRect(RECT{20, 20, 60, 30}, &found);
  EXPECT_EQ((std::vector<CBlock*>{a, b}), found);
}

// ----- drawing -----

TEST_F(BlockTest, AWholeBlockDrawsItsTilesWithTheGreenKeyed) {
  AddBlock(5, 4, 2);
  Grid()->SetupAll(Device());
  DrawBlocks();
  // Cell (4, 2) shows tile (1, 3), cell (5, 3) tile (15, 3); the green corners stay white.
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(1, 3)), Pixel(64 + 8, 32 + 8));
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(2, 3)), Pixel(80 + 8, 32 + 8));
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(3, 3)), Pixel(64 + 8, 48 + 8));
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(15, 3)), Pixel(80 + 15, 48 + 15));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(64 + 1, 32 + 1));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(63, 40));
  RECT region = {56, 24, 104, 72};
  EXPECT_TRUE(vztest::MatchesGoldenImage("stage_field_block_whole", Back(), &region));
}

TEST_F(BlockTest, BreakingPiecesAreClippedAtTheScreenEdgeAndSkippedBeyondIt) {
  // A block whose pieces start across the bottom edge (row 29: it is off the grid, but it breaks
  // and draws like any other), and one at the left edge.
  CBlock* low = AddBlock(8, 30, 29);
  CBlock* left = AddBlock(4, 0, 3);
  Grid()->SetupAll(Device());
  low->Break(0, 30, 29);
  left->Break(0, 0, 3);
  UpdateBlocks();  // the update of the break delay: the pieces are still at their cells
  BeginDrawPass();
  EXPECT_EQ(1, low->Execute(Back(), Device()));
  EXPECT_EQ(1, left->Execute(Back(), Device()));
  // The low pieces show their top 8 rows (472-479), the left piece its right 8 columns (0-7).
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(10, 9)), Pixel(480, 479));
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(11, 9)), Pixel(496, 476));
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(5, 2)), Pixel(2, 60));
  // Every later pass draws what is on the screen and skips the rest, without a failed blit.
  int updates = 0;
  while ((low->GetState() == CBlock::STATE_BREAKING || left->GetState() == CBlock::STATE_BREAKING) &&
         updates < 200) {
    UpdateBlocks();
    BeginDrawPass();
    EXPECT_EQ(1, low->Execute(Back(), Device())) << "update " << updates;
    EXPECT_EQ(1, left->Execute(Back(), Device())) << "update " << updates;
    ++updates;
  }
  EXPECT_EQ(CBlock::STATE_BROKEN, low->GetState());
  EXPECT_EQ(CBlock::STATE_BROKEN, left->GetState());
}

// A piece whose blit fails does not keep the pieces after it from drawing. Drawn onto a 64 x 64
// surface, the second piece of a 2 x 2 block lies beyond its edge (the blit fails); the third lies
// inside and still draws, and the draw reports the failure.
TEST_F(BlockTest, OneFailedPieceBlitDoesNotStopTheOthers) {
  CBlock* block = AddBlock(5, 3, 1);
  Grid()->SetupAll(Device());
  block->Break(0, 3, 1);
  UpdateBlocks();  // the pieces stay at their cells in this update
  IDirectDrawSurface7* small = CreatePlaneSurfaceFromDevice(Device(), 64, 64, TRUE);
  ASSERT_NE(nullptr, small);
  g_isUpdatePhase = 0;
  EXPECT_EQ(0, block->Execute(small, Device()));
  // Third piece (tile 3 of row 3): cell (3, 2), drawn at (40, 40).
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(3, 3)), vztest::ReadSurfaceRgb(small, 50, 50));
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(1, 3)), vztest::ReadSurfaceRgb(small, 50, 34));
  small->Release();
}

TEST_F(BlockTest, BreakingPiecesDrawFromTheTileTable) {
  CBlock* block = AddBlock(4, 20, 10);
  Grid()->SetupAll(Device());
  block->Break(0, 20, 10);
  UpdateBlocks();  // the update of the break delay: the pieces stay
  DrawBlocks();
  // The piece's left edge is at x - 8 and its top at y + 8.
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(5, 2)), Pixel(320 - 8 + 8, 160 + 8 + 8));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(320 + 9, 160 + 8));
  // Restored, it draws whole again.
  block->Restore();
  DrawBlocks();
  EXPECT_EQ(fieldtest::Quantized565(fieldtest::TileColor(5, 2)), Pixel(328, 168));
}

}  // namespace

// ----- the game's own blocks -----

namespace {

// Every block record of the game sets up (its tile row and digits name tiles of the wall bitmap)
// and draws its tile. The whole set is laid out on the
// screen and written to field_blocks_game.ppm for a look.
TEST_F(BlockTest, EveryBlockOfTheGameSetsUpAndDraws) {
  char scratch[4096];
  ASSERT_NE(nullptr, getcwd(scratch, sizeof scratch));
  fieldtest::InGameFolder folder(VZ_GAME_DIR);
  ASSERT_TRUE(folder.ok());
  CCharTemplateSet::GetInstance()->LoadAll();
  CBlockSet::ReleaseTiles();
  ASSERT_EQ(1, Grid()->Init(Device()));
  int found = 0;
  std::vector<CBlock*> blocks;
  // Eight classes of sixteen side variants, and the frame's twelve.
  std::vector<int> ids;
  for (int cls = 0; cls < 8; ++cls)
    for (int bits = 0; bits < 16; ++bits)
      ids.push_back(cls * 10000 + (bits >> 3 & 1) * 1000 + (bits >> 2 & 1) * 100 + (bits >> 1 & 1) * 10 + (bits & 1));
  for (int id : {9000, 9001, 9100, 9101, 9500, 9501, 9510, 9511, 9520, 9521, 9530, 9531}) ids.push_back(id);
  for (int id : ids) {
    ASSERT_NE(nullptr, CCharTemplateSet::GetInstance()->GetBlockTemplate(id)) << id;
    blocks.push_back(AddBlock(id, 2 + found % 16 * 2, 1 + found / 16 * 2));
    ++found;
  }
  Grid()->SetupAll(Device());
  for (CBlock* block : blocks) EXPECT_TRUE(block->IsSetUp()) << block->GetID();
  DrawBlocks();
  for (CBlock* block : blocks) {
    int x = 0, y = 0;
    block->GetCell(&x, &y);
    EXPECT_FALSE((Pixel(x * 16 + 8, y * 16 + 8) == vztest::Rgb{255, 255, 255})) << block->GetID();
  }
  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = vztest::SurfaceToRgb(Back(), &w, &h);
  vztest::WriteRgbPpm(std::string(scratch) + "/field_blocks_game.ppm", w, h, rgb);
}

// A row of the game's red bricks broken by a wire at its middle, eight updates on: the pieces fly
// up and apart with the needle bursts; the block beside the group stays. Written to
// field_break_game.ppm for a look.
TEST_F(BlockTest, AGroupOfTheGamesBricksBreaksApart) {
  char scratch[4096];
  ASSERT_NE(nullptr, getcwd(scratch, sizeof scratch));
  fieldtest::InGameFolder folder(VZ_GAME_DIR);
  ASSERT_TRUE(folder.ok());
  CCharTemplateSet::GetInstance()->LoadAll();
  CBlockSet::ReleaseTiles();
  ASSERT_EQ(1, Grid()->Init(Device()));
  std::vector<CBlock*> row;
  for (int x = 14; x < 26; ++x) row.push_back(AddBlock(x == 14 ? 10110 : (x == 25 ? 10101 : 10100), x, 12, 1));
  CBlock* beside = AddBlock(50111, 27, 12, 2);
  Grid()->SetupAll(Device());
  Grid()->BuildGroups();
  row[6]->Hit(2, 20, 12, 328.0f, -200.0f);
  for (int i = 0; i < 8; ++i) {
    UpdateBlocks();
    UpdateAllEffects();
  }
  DrawBlocks();
  for (CBlock* block : row) EXPECT_EQ(CBlock::STATE_BREAKING, block->GetState());
  EXPECT_EQ(CBlock::STATE_WHOLE, beside->GetState());
  // The group's row is empty now (its pieces flew up), the block beside it stands. (Looked at
  // before the bursts are drawn: their particles fly at random.)
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(20 * 16 + 8, 12 * 16 + 8));
  EXPECT_FALSE((Pixel(27 * 16 + 8, 12 * 16 + 8) == vztest::Rgb{255, 255, 255}));
  ASSERT_TRUE(BeginScene());
  DrawAllEffects(Device());
  Device()->EndScene();
  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = vztest::SurfaceToRgb(Back(), &w, &h);
  vztest::WriteRgbPpm(std::string(scratch) + "/field_break_game.ppm", w, h, rgb);
}

}  // namespace
