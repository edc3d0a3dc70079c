// Wires and wire types: growth, the four types at blocks (end, stick, double stick, shots), block
// breaks, ball hits, type changes in flight, the geometry and its drawing.
#include <cmath>

#include "ball_support.h"
#include "graphics/Sprite.h"

namespace {

using balltest::BallFixture;

const char kStuck[] = ".\\sound\\WallStuck.wav";
const char kWallBroken[] = ".\\sound\\WallBroken.wav";
// A player standing on the floor has its feet at screen row 352.
const float kFeet = -352.0f;

class WireTest : public BallFixture {
 protected:
  void SetUp() override {
    BallFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(1, CWire::LoadAll(Device()));
  }
  void TearDown() override {
    wire_.reset();
    CWire::ReleaseAll();
    BallFixture::TearDown();
  }
  CWire* MakeWire(int type, int player = 0) {
    wire_ = std::make_unique<CWire>();
    wire_->Init(type, player);
    EXPECT_EQ(1, wire_->Setup(Device()));
    return wire_.get();
  }
  void UpdateWires() {
    BeginUpdatePass();
    CRenderSet<CWire>::GetInstance()->ExecuteAll(Back(), Device());
  }
  void DrawWires() {
    BeginDrawPass();
    Device()->BeginScene();
    CRenderSet<CWire>::GetInstance()->ExecuteAll(Back(), Device());
    Device()->EndScene();
  }
  // Updates until the wire is idle; the number of updates (limit + 1 when it never ends).
  int RunUntilIdle(CWire* wire, int limit = 200) {
    for (int i = 1; i <= limit; i++) {
      UpdateWires();
      if (wire->IsIdle()) return i;
    }
    return limit + 1;
  }
  std::unique_ptr<CWire> wire_;
};

TEST_F(WireTest, TypesCountsAndParameters) {
  CWire* wire = MakeWire(2);
  for (int t = 0; t < 4; t++) {
    ASSERT_NE(nullptr, wire->GetType(t));
    EXPECT_EQ(t, wire->GetType(t)->GetType());
  }
  EXPECT_EQ(nullptr, wire->GetType(4));
  EXPECT_TRUE(Captured("TYPE 4 : ワイヤーが見つかりません。"));
  EXPECT_EQ(nullptr, wire->GetType(-1));
  const int counts[5] = {1, 2, 1, 10, 1};
  for (int t = 0; t < 5; t++) EXPECT_EQ(counts[t], WireCountForType(t)) << t;
  // The data's values: 5 pixels an update (15 for shots), 60 ms frames, 300 ms stuck.
  EXPECT_FLOAT_EQ(5.0f, wire->GetSpeed());
  EXPECT_EQ(60u, wire->GetCurrent()->GetFrameTime());
  EXPECT_EQ(300u, wire->GetCurrent()->GetStickTime());
  EXPECT_TRUE(wire->IsIdle());
  wire->ChangeType(3);
  EXPECT_FLOAT_EQ(15.0f, wire->GetSpeed());
  EXPECT_EQ(300u, wire->GetCurrent()->GetStickTime());
}

TEST_F(WireTest, AStickWireGrowsToTheCeilingStaysAndVanishes) {
  AddFrame();
  SetupBlocks();
  CWire* wire = MakeWire(2);
  wire->Launch(320.0f, kFeet);
  EXPECT_GE(wire->GetIndex(), 0);
  EXPECT_FALSE(wire->IsIdle());
  EXPECT_FLOAT_EQ(96.0f, wire->GetCurrent()->GetLength());
  D3DVECTOR base, tip;
  wire->GetSegment(&base, &tip);
  EXPECT_FLOAT_EQ(352.0f, base.y);
  EXPECT_FLOAT_EQ(352.0f - 96.0f, tip.y);

  for (int i = 1; i <= 10; i++) UpdateWires();
  EXPECT_FLOAT_EQ(146.0f, wire->GetCurrent()->GetLength());
  // Up to the ceiling (its underside at row 32), where it sticks.
  auto* stick = static_cast<CStickWire*>(wire->GetCurrent());
  int updates = 10;
  while (!stick->IsStuckNow() && updates < 100) {
    UpdateWires();
    updates++;
  }
  ASSERT_TRUE(stick->IsStuckNow());
  const float length = stick->GetLength();
  EXPECT_GE(352.0f - length, 32.0f - 10.0f);
  EXPECT_LE(352.0f - length, 32.0f);
  EXPECT_EQ(1, CountRequests(kStuck));
  EXPECT_FALSE(wire->IsIdle());
  // 300 ms stuck (18 updates are 300 ms, not more), then gone.
  for (int i = 0; i < 18; i++) UpdateWires();
  EXPECT_FALSE(wire->IsIdle());
  EXPECT_FLOAT_EQ(length, stick->GetLength());
  UpdateWires();
  EXPECT_TRUE(wire->IsIdle());
  // Ended by itself: still registered, drawing nothing until the next launch.
  EXPECT_GE(wire->GetIndex(), 0);
  wire->End();
  EXPECT_LT(wire->GetIndex(), 0);
}

// Each type fired at an unbreakable ceiling and at a breakable block.
struct BlockCase {
  const char* name;
  int type;
  int blockID;      // at cell (20, 10)
  bool sticks;
  bool breaks;
};
const BlockCase kBlockCases[] = {
    {"plain_steel", 0, 1111, false, false},  {"double_steel", 1, 1111, true, false},
    {"stick_steel", 2, 1111, true, false},   {"plain_brick", 0, 11111, false, true},
    {"double_brick", 1, 11111, false, true}, {"stick_brick", 2, 11111, false, true},
};
class WireBlockTest : public WireTest, public ::testing::WithParamInterface<BlockCase> {};
TEST_P(WireBlockTest, HitsTheBlock) {
  const BlockCase& c = GetParam();
  CBlock* block = AddBlock(c.blockID, 20, 10);
  SetupBlocks();
  CWire* wire = MakeWire(c.type);
  wire->Launch(328.0f, kFeet);
  ClearRequests();
  int updates = 0;
  while (block->IsSolid() && !wire->IsIdle() && CountRequests(kStuck) == 0 && updates < 100) {
    UpdateWires();
    updates++;
  }
  // The block's underside is at row 176: the tip's probe reaches it.
  const float length = wire->GetCurrent()->GetLength();
  EXPECT_NEAR(352.0f - 176.0f, length, 10.0f);
  EXPECT_EQ(c.breaks, !block->IsSolid());
  EXPECT_EQ(c.breaks ? 0 : 1, CountRequests(kStuck));
  EXPECT_EQ(c.breaks ? 1 : 0, CountRequests(kWallBroken));
  EXPECT_EQ(!c.sticks, wire->IsIdle() != 0);
  if (c.sticks) {
    // Stuck: no growth while it stays.
    UpdateWires();
    EXPECT_FLOAT_EQ(length, wire->GetCurrent()->GetLength());
    EXPECT_EQ(18, RunUntilIdle(wire, 40));  // 19 updates after it stuck
  }
  // Sparks where the tip met the block.
  EXPECT_TRUE(EffectRegistered(&wire->GetCurrent()->GetSparks()));
  EXPECT_FALSE(wire->GetCurrent()->GetSparks().IsFinished());
}
INSTANTIATE_TEST_SUITE_P(Cases, WireBlockTest, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

TEST_F(WireTest, AWireFiredUnderALowBlockEndsAtLaunch) {
  AddBlock(1111, 20, 19);  // rows 304-320, within the launch length
  SetupBlocks();
  CWire* wire = MakeWire(2);
  ClearRequests();
  wire->Launch(328.0f, kFeet);
  EXPECT_TRUE(wire->IsIdle());
  EXPECT_FLOAT_EQ(0.0f, wire->GetCurrent()->GetLength());
  EXPECT_FLOAT_EQ(-320.0f, wire->GetCurrent()->GetBase().y);
  EXPECT_EQ(1, CountRequests(kStuck));
}

TEST_F(WireTest, AShotWireSendsTwoShotsApartAtThreeTimesTheSpeed) {
  AddFrame();
  SetupBlocks();
  CWire* wire = MakeWire(3);
  wire->Launch(320.0f, kFeet);
  auto* shot = static_cast<CShotWire*>(wire->GetCurrent());
  EXPECT_FLOAT_EQ(kFeet + 64.0f, shot->GetBase().y);
  for (int i = 0; i < 2; i++) {
    EXPECT_FALSE(shot->IsShotFinished(i));
    EXPECT_FLOAT_EQ(320.0f, shot->GetShot(i).x);
  }
  for (int n = 1; n <= 5; n++) UpdateWires();
  EXPECT_FLOAT_EQ(310.0f, shot->GetShot(0).x);
  EXPECT_FLOAT_EQ(330.0f, shot->GetShot(1).x);
  EXPECT_FLOAT_EQ(kFeet + 64.0f + 75.0f, shot->GetShot(0).y);
  // The head follows the first shot.
  EXPECT_FLOAT_EQ(310.0f, shot->GetBase().x);
  // Both stop at the ceiling, and the wire with them.
  const int updates = RunUntilIdle(wire, 60);
  EXPECT_LE(updates, 20);
  EXPECT_TRUE(shot->IsShotFinished(0));
  EXPECT_TRUE(shot->IsShotFinished(1));
  EXPECT_GT(shot->GetShot(0).y, -32.0f - 16.0f);
}

TEST_F(WireTest, OneShotBreaksABlockWhileTheOtherFliesOn) {
  AddFrame();
  CBlock* block = AddBlock(11111, 19, 10);  // columns 304-320: in the path of the left shot
  SetupBlocks();
  CWire* wire = MakeWire(3);
  wire->Launch(320.0f, kFeet);
  auto* shot = static_cast<CShotWire*>(wire->GetCurrent());
  int updates = 0;
  while (block->IsSolid() && updates < 40) {
    UpdateWires();
    updates++;
  }
  EXPECT_FALSE(block->IsSolid());
  EXPECT_TRUE(shot->IsShotFinished(0));
  EXPECT_FALSE(shot->IsShotFinished(1));
  EXPECT_FALSE(wire->IsIdle());
  // The head now follows the second shot.
  UpdateWires();
  EXPECT_FLOAT_EQ(shot->GetShot(1).x, shot->GetBase().x);
}

TEST_F(WireTest, ABallWithinItsSizeOfTheWireIsHitAndTheWireEnds) {
  CWire* wire = MakeWire(2);
  wire->Launch(320.0f, kFeet);
  CBall* near = MakeBall(1812);
  CBall* far = MakeBall(1812);
  near->Start();
  far->Start();
  // 70 pixels off the line: beyond the block radius (64) but within the size (80).
  near->SetPosition(390.0f, -300.0f);
  far->SetPosition(401.0f, -300.0f);
  EXPECT_EQ(nullptr, far->FindWireHit(wire));
  EXPECT_FALSE(wire->IsIdle());
  // Below the base: measured to the base point.
  far->SetPosition(320.0f, kFeet - 81.0f);
  EXPECT_EQ(nullptr, far->FindWireHit(wire));
  far->SetPosition(320.0f, kFeet - 79.0f);
  // The first ball touched is hit; the wire is then gone for the second.
  EXPECT_EQ(near, near->FindWireHit(wire));
  EXPECT_TRUE(wire->IsIdle());
  EXPECT_EQ(nullptr, far->FindWireHit(wire));
}

TEST_F(WireTest, AWireSplitsTheFirstBallOfASplitTree) {
  CWire* wire = MakeWire(2);
  CBall* ball = MakeBall(1812, 320.0f, 280.0f);
  ball->Start();
  ball->Hit();
  // The two children stand at the same centre: the first in DISRUPT order is hit.
  wire->Launch(300.0f, kFeet);
  EXPECT_EQ(ball->GetChildren()[0], ball->FindWireHit(wire));
}

TEST_F(WireTest, AShotHitsWithOneShotAndAStoppedShotHitsNothing) {
  CWire* wire = MakeWire(3);
  wire->Launch(320.0f, kFeet);
  auto* shot = static_cast<CShotWire*>(wire->GetCurrent());
  for (int i = 0; i < 5; i++) UpdateWires();
  CBall* ball = MakeBall(1112);
  ball->Start();
  ball->SetPosition(shot->GetShot(0).x - 5.0f, shot->GetShot(0).y);
  EXPECT_EQ(ball, ball->FindWireHit(wire));
  EXPECT_TRUE(shot->IsShotFinished(0));
  EXPECT_FALSE(wire->IsIdle());
  // The stopped shot no longer splits balls where it stopped.
  EXPECT_EQ(nullptr, ball->FindWireHit(wire));
  ball->SetPosition(shot->GetShot(1).x, shot->GetShot(1).y + 5.0f);
  EXPECT_EQ(ball, ball->FindWireHit(wire));
  EXPECT_TRUE(wire->IsIdle());
}

TEST_F(WireTest, ChangingTheTypeKeepsAWireInFlight) {
  AddFrame();
  SetupBlocks();
  CWire* wire = MakeWire(2);
  wire->Launch(320.0f, kFeet);
  for (int i = 0; i < 10; i++) UpdateWires();
  const float length = wire->GetCurrent()->GetLength();
  wire->ChangeType(1);
  EXPECT_EQ(1, wire->GetCurrentType());
  EXPECT_EQ(2, wire->GetPreviousType());
  EXPECT_FALSE(wire->IsIdle());
  EXPECT_FLOAT_EQ(length, wire->GetCurrent()->GetLength());
  EXPECT_FLOAT_EQ(320.0f, wire->GetCurrent()->GetBase().x);
  EXPECT_FLOAT_EQ(60u, wire->GetCurrent()->GetFrameTime());
  UpdateWires();
  EXPECT_FLOAT_EQ(length + 5.0f, wire->GetCurrent()->GetLength());
  // Stuck at the ceiling as a double wire, then back to the stick type: still stuck, and gone
  // on the stuck wire's own time.
  auto* dbl = static_cast<CStickWire*>(wire->GetCurrent());
  while (!dbl->IsStuckNow()) UpdateWires();
  const DWORD stuckAt = dbl->GetStuckStart();
  for (int i = 0; i < 5; i++) UpdateWires();
  wire->ChangeType(2);
  auto* stick = static_cast<CStickWire*>(wire->GetCurrent());
  EXPECT_TRUE(stick->IsStuckNow());
  EXPECT_EQ(stuckAt, stick->GetStuckStart());
  EXPECT_EQ(14, RunUntilIdle(wire, 30));  // 19 updates after it stuck
}

// Every change of type in flight: the wire goes on from the same tip (the top of its head) at the
// new type's speed, a rope from the feet, shots from the tip, and ends at the ceiling.
TEST_F(WireTest, EveryChangeOfTypeInFlightKeepsTheWireFlyingFromItsTip) {
  AddFrame();
  SetupBlocks();
  // The head's top and its x: a rope's tip, or the shot the head follows.
  auto head = [](CWire* wire) {
    CWireType* type = wire->GetCurrent();
    if (type->GetType() == 3) return static_cast<CShotWire*>(type)->GetShot(0);
    return D3DVECTOR{type->GetBase().x, type->GetBase().y + type->GetLength(), 0.0f};
  };
  for (int from = 0; from < 4; from++) {
    for (int to = 0; to < 4; to++) {
      if (from == to) continue;
      SCOPED_TRACE(testing::Message() << "type " << from << " to " << to);
      CWire* wire = MakeWire(from);
      wire->Launch(320.0f, kFeet);
      for (int i = 0; i < 10; i++) UpdateWires();
      const D3DVECTOR before = head(wire);
      wire->ChangeType(to);
      ASSERT_FALSE(wire->IsIdle());
      EXPECT_FLOAT_EQ(before.x, head(wire).x);
      EXPECT_FLOAT_EQ(before.y, head(wire).y);
      if (to != 3) {
        EXPECT_FLOAT_EQ(kFeet, wire->GetCurrent()->GetBase().y);
      }
      UpdateWires();
      ASSERT_FALSE(wire->IsIdle());
      EXPECT_FLOAT_EQ(before.y + (to == 3 ? 15.0f : 5.0f), head(wire).y);
      EXPECT_LE(RunUntilIdle(wire, 100), 100);
      EXPECT_GT(head(wire).y, -32.0f - 16.0f);
      wire->End();
    }
  }
}

TEST_F(WireTest, APlainTypeDoesNotInheritAnOldStuckState) {
  AddFrame();
  SetupBlocks();
  CWire* wire = MakeWire(2);
  wire->Launch(320.0f, kFeet);
  while (!static_cast<CStickWire*>(wire->GetCurrent())->IsStuckNow()) UpdateWires();
  RunUntilIdle(wire);
  // A new wire as a plain wire, switched to stick in flight: not stuck.
  wire->ChangeType(0);
  wire->Launch(320.0f, kFeet);
  UpdateWires();
  wire->ChangeType(2);
  EXPECT_FALSE(static_cast<CStickWire*>(wire->GetCurrent())->IsStuckNow());
  UpdateWires();
  EXPECT_FALSE(wire->IsIdle());
}

TEST_F(WireTest, AFrozenWireStandsStill) {
  CWire* wire = MakeWire(2);
  wire->Launch(320.0f, kFeet);
  wire->SetFreeze(1);
  for (int i = 0; i < 5; i++) UpdateWires();
  EXPECT_FLOAT_EQ(96.0f, wire->GetCurrent()->GetLength());
  wire->SetFreeze(0);
  UpdateWires();
  EXPECT_FLOAT_EQ(101.0f, wire->GetCurrent()->GetLength());
}

TEST_F(WireTest, TheAnimationStepsEveryFrameTime) {
  CWire* wire = MakeWire(2);
  wire->Launch(320.0f, kFeet);
  // 60 ms: the fourth update (66.7 ms) steps.
  for (int i = 0; i < 3; i++) UpdateWires();
  EXPECT_EQ(0, wire->GetCurrent()->GetFrame());
  UpdateWires();
  EXPECT_EQ(1, wire->GetCurrent()->GetFrame());
}

TEST_F(WireTest, GeometryAndTextureColumns) {
  CPlainWire type;
  // 96: the 64-pixel head and two 16-pixel body segments (plus the closing one).
  type.BuildGeometry(96.0f);
  EXPECT_EQ(18, type.GetBodyVertexCount());
  const WIREVERTEX* head = type.GetHeadVertices();
  EXPECT_FLOAT_EQ(96.0f, head[0].y);
  EXPECT_FLOAT_EQ(32.0f, head[2].y);
  EXPECT_FLOAT_EQ(-8.0f, head[0].x);
  EXPECT_FLOAT_EQ(8.0f, head[1].x);
  const WIREVERTEX* body = type.GetBodyVertices();
  EXPECT_FLOAT_EQ(32.0f, body[0].y);
  EXPECT_FLOAT_EQ(16.0f, body[2].y);
  EXPECT_FLOAT_EQ(1.0f, body[2].tv);
  EXPECT_FLOAT_EQ(0.0f, body[12 + 2].y - body[12].y);  // the closing segment has no height
  // 72: 8 pixels of body, one partial segment.
  type.BuildGeometry(72.0f);
  EXPECT_EQ(6, type.GetBodyVertexCount());
  // A wire longer than the array: capped at 180 vertices.
  type.BuildGeometry(2000.0f);
  EXPECT_EQ(180, type.GetBodyVertexCount());

  // Frame 3: the head takes column 3, even body segments column 7, odd ones column 3.
  type.BuildGeometry(200.0f);
  type.SetFrame(3);
  EXPECT_FLOAT_EQ(3.0f / 8.0f - 0.005f, head[0].tu);
  EXPECT_FLOAT_EQ(4.0f / 8.0f - 0.005f, head[1].tu);
  EXPECT_FLOAT_EQ(7.0f / 8.0f - 0.005f, body[0].tu);
  EXPECT_FLOAT_EQ(3.0f / 8.0f - 0.005f, body[6].tu);
}

TEST_F(WireTest, DrawsBodyAndHeadWithTheColourKeyWhateverCameBefore) {
  CWire* wire = MakeWire(2);
  CWire second;
  second.Init(2, 1);
  second.Setup(Device());
  wire->Launch(300.0f, kFeet);
  second.Launch(340.0f, kFeet);
  for (int i = 0; i < 30; i++) UpdateWires();
  BeginDrawPass();
  Device()->BeginScene();
  // An opaque sprite drawn without its colour key leaves both the key and blending off.
  CSprite* cell = CWireType::GetHeadSprite(0);
  D3DMATRIX far;
  VPXSetTranslateMatrix(far, 600.0f, -450.0f, 0.0f);
  cell->Draw(Device(), &far, 1.0f, FALSE);
  CRenderSet<CWire>::GetInstance()->ExecuteAll(Back(), Device());
  Device()->EndScene();
  const RECT region = {280, 96, 360, 356};
  EXPECT_TRUE(vztest::MatchesGoldenImage("stage_wires", Back(), &region));
  // No keyed green shows around the wires.
  for (int y = region.top; y < region.bottom; y++) {
    for (int x = region.left; x < region.right; x++) {
      const vztest::Rgb p = vztest::ReadSurfaceRgb(Back(), x, y);
      ASSERT_FALSE(p.g > 240 && p.r < 16 && p.b < 16) << x << "," << y;
    }
  }
  // The wire covers its line from the feet to the tip.
  const vztest::Rgb mid = vztest::ReadSurfaceRgb(Back(), 300, 300);
  EXPECT_FALSE(mid.r == 255 && mid.g == 255 && mid.b == 255);
  second.End();
}

}  // namespace
