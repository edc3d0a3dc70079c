// Balls: set-up from the records and parameters, the arc under gravity, bounces off blocks and the
// field box, the floor's bounce per size, the split tree, burst, freeze and hold, and the refusal
// of damaged records.
#include <cmath>
#include <cstdio>

#include "ball_support.h"

namespace {

using balltest::BallFixture;

const char kBound[] = ".\\sound\\VobBound.wav";
const char kBroken[] = ".\\sound\\VobBroken.wav";

float Angle(int degrees) { return static_cast<float>(degrees) / 180.0f * 3.14f; }

class BallTest : public BallFixture {};

TEST_F(BallTest, SetupReadsTheTemplateTheParametersAndBuildsTheSplitTree) {
  CBall* ball = MakeBall(1812, 320.0f, 100.0f);
  EXPECT_TRUE(ball->IsSetup());
  EXPECT_FLOAT_EQ(1.0f, ball->GetScale());
  EXPECT_FLOAT_EQ(64.0f, ball->GetRadius());
  EXPECT_FLOAT_EQ(Angle(45), ball->GetAngle());
  EXPECT_EQ(50, ball->GetPoint());
  EXPECT_EQ(-1, ball->GetItemID());
  EXPECT_EQ(nullptr, ball->GetItem());
  EXPECT_EQ(".\\sound\\VobBroken.wav", ball->GetWaveName());
  // The data's parameters, not the defaults.
  EXPECT_FLOAT_EQ(2.4f, ball->GetInitSpeed());
  EXPECT_FLOAT_EQ(0.15f, ball->GetGravity());
  EXPECT_FLOAT_EQ(0.15f, ball->GetBoundLimit());
  const float limits[4] = {6.5f, 5.9f, 5.0f, 4.6f};
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(limits[i], ball->GetFloorLimits()[i]);

  // 80 -> two 40s -> four 20s -> eight 10s, children in DISRUPT order.
  ASSERT_EQ(2u, ball->GetChildren().size());
  EXPECT_EQ(1401, ball->GetChildren()[0]->GetID());
  EXPECT_EQ(1402, ball->GetChildren()[1]->GetID());
  int leaves = 0, nodes = 0;
  std::vector<CBall*> open = {ball};
  while (!open.empty()) {
    CBall* b = open.back();
    open.pop_back();
    nodes++;
    if (!b->HasChildren()) {
      leaves++;
      EXPECT_FLOAT_EQ(8.0f, b->GetRadius());
    }
    for (CBall* c : b->GetChildren()) open.push_back(c);
  }
  EXPECT_EQ(15, nodes);
  EXPECT_EQ(8, leaves);
  // Clearing stage 1 (this one big ball, no item) scores 50 + 2 * 100 + 4 * 200 + 8 * 400.
  int points = 0;
  open = {ball};
  while (!open.empty()) {
    CBall* b = open.back();
    open.pop_back();
    points += b->GetPoint();
    for (CBall* c : b->GetChildren()) open.push_back(c);
  }
  EXPECT_EQ(4250, points);
  EXPECT_EQ(0, ball->CountActive());
}

TEST_F(BallTest, StartPutsATopLevelBallLevelAtItsPlaceAndItFallsInAnArc) {
  CBall* ball = MakeBall(1812, 320.0f, 100.0f);
  ball->Start();
  EXPECT_TRUE(ball->IsInPlay());
  EXPECT_FLOAT_EQ(320.0f, ball->GetPosition().x);
  EXPECT_FLOAT_EQ(-100.0f, ball->GetPosition().y);
  const float vx = std::cos(Angle(45)) * 2.4f;
  EXPECT_FLOAT_EQ(vx, ball->GetVelocityX());
  EXPECT_FLOAT_EQ(0.0f, ball->GetVelocityY());
  EXPECT_FLOAT_EQ(-0.05f * std::cos(Angle(45)), ball->GetRotationSpeed());

  // No blocks: x runs evenly, y falls by g, 2g, 3g ... (gravity after each move).
  const int n = 40;
  for (int i = 0; i < n; i++) UpdateBalls();
  EXPECT_NEAR(320.0f + n * vx, ball->GetPosition().x, 1e-3);
  EXPECT_NEAR(-100.0f - 0.15f * n * (n - 1) / 2.0f, ball->GetPosition().y, 1e-2);
  EXPECT_NEAR(-0.15f * n, ball->GetVelocityY(), 1e-4);
  EXPECT_NEAR(n * ball->GetRotationSpeed(), ball->GetRotation(), 1e-4);
  // The draw pass moves nothing.
  const D3DVECTOR before = ball->GetPosition();
  DrawBalls();
  EXPECT_FLOAT_EQ(before.y, ball->GetPosition().y);
}

TEST_F(BallTest, ABallPlacedToTheRightHeadsLeft) {
  CBall* ball = MakeBall(1811, 500.0f, 100.0f);
  ball->Start();
  EXPECT_LT(ball->GetVelocityX(), 0.0f);
  EXPECT_GT(ball->GetRotationSpeed(), 0.0f);
}

// One block contact, straight through BounceOnBlock.
struct ContactCase {
  const char* name;
  int ballID;
  int blockID;
  int cellX, cellY;
  bool breakFirst;        // the block is breaking (not solid)
  float x, screenY;       // ball centre
  float stepX, stepY;     // field step (y up)
  float wantX, wantY;     // the step afterwards
  int wantHorizontal, wantVertical;
  int wantSounds;
  bool spinReversed;
};

const ContactCase kContacts[] = {
    // Falling onto a block that is not on the floor row: reflected, minus gravity.
    {"lands_on_block", 1112, 1111, 20, 10, false, 328.0f, 150.0f, 0.0f, -3.0f, 0.0f, 2.85f, 0, 1, 1, false},
    // The floor row gives each size its own speed.
    {"floor_80", 1812, 9100, 0, 22, false, 320.0f, 287.0f, 0.0f, -2.0f, 0.0f, 6.5f, 0, 1, 1, false},
    {"floor_40", 1412, 9100, 0, 22, false, 320.0f, 319.0f, 0.0f, -2.0f, 0.0f, 5.9f, 0, 1, 1, false},
    {"floor_20", 1212, 9100, 0, 22, false, 320.0f, 335.0f, 0.0f, -2.0f, 0.0f, 5.0f, 0, 1, 1, false},
    {"floor_10", 1112, 9100, 0, 22, false, 320.0f, 343.0f, 0.0f, -2.0f, 0.0f, 4.6f, 0, 1, 1, false},
    // Near the floor but not meeting it: rising speed untouched (the bounce is not re-applied).
    {"near_floor_rising", 1812, 9100, 0, 22, false, 320.0f, 287.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0, 0, 0, false},
    {"near_floor_falling", 1812, 9100, 0, 22, false, 320.0f, 280.0f, 0.0f, -2.0f, 0.0f, -2.0f, 0, 0, 0, false},
    // Too slow to bounce: rests, silently.
    {"rests_on_floor", 1812, 9100, 0, 22, false, 320.0f, 288.0f, 0.0f, -0.1f, 0.0f, 0.0f, 0, 0, 0, false},
    // Side: vx and the spin turn, one sound.
    {"side_hit", 1112, 1111, 20, 10, false, 310.0f, 168.0f, 3.0f, 0.0f, -3.0f, 0.0f, 1, 0, 1, true},
    // Touching edges do not overlap.
    {"edge_touch", 1112, 1111, 20, 10, false, 309.0f, 168.0f, 3.0f, 0.0f, 3.0f, 0.0f, 0, 0, 0, false},
    // Hitting the underside while rising: the ball turns down.
    {"hits_underside", 1112, 1111, 20, 10, false, 328.0f, 186.0f, 0.0f, 3.0f, 0.0f, -3.15f, 0, 1, 1, false},
    // A breaking block is not solid.
    {"breaking_block", 1112, 11111, 20, 10, true, 310.0f, 168.0f, 3.0f, 0.0f, 3.0f, 0.0f, 0, 0, 0, false},
};

class BallContactTest : public BallFixture, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(BallContactTest, BlockContact) {
  const ContactCase& c = GetParam();
  CBlock* block = AddBlock(c.blockID, c.cellX, c.cellY, c.breakFirst ? 1 : -1);
  SetupBlocks();
  if (c.breakFirst) {
    ASSERT_EQ(1, block->Break(3, c.cellX, c.cellY));
  }
  CBall* ball = MakeBall(c.ballID);
  ball->Start();
  ball->SetPosition(c.x, -c.screenY);
  const float spin = ball->GetRotationSpeed();
  ClearRequests();
  D3DVECTOR step = {c.stepX, c.stepY, 0.0f};
  int horizontal = 0, vertical = 0;
  ball->BounceOnBlock(block, step, horizontal, vertical);
  EXPECT_NEAR(c.wantX, step.x, 1e-4);
  EXPECT_NEAR(c.wantY, step.y, 1e-4);
  EXPECT_EQ(c.wantHorizontal, horizontal);
  EXPECT_EQ(c.wantVertical, vertical);
  EXPECT_EQ(c.wantSounds, CountRequests(kBound));
  EXPECT_FLOAT_EQ(c.spinReversed ? -spin : spin, ball->GetRotationSpeed());
}

INSTANTIATE_TEST_SUITE_P(Cases, BallContactTest, ::testing::ValuesIn(kContacts),
                         [](const ::testing::TestParamInfo<ContactCase>& i) { return std::string(i.param.name); });

TEST_F(BallTest, TheFieldBoxTurnsTheBallWithoutMovingItAlongThatAxis) {
  CBall* ball = MakeBall(1112);
  ball->Start();
  ball->SetPosition(630.0f, -100.0f);
  ball->SetVelocity(3.0f, 0.0f);
  ball->MoveAndCollide();
  EXPECT_FLOAT_EQ(630.0f, ball->GetPosition().x);
  EXPECT_FLOAT_EQ(-3.0f, ball->GetVelocityX());

  ball->SetPosition(100.0f, -10.0f);
  ball->SetVelocity(-1.0f, 5.0f);
  ball->MoveAndCollide();
  EXPECT_FLOAT_EQ(99.0f, ball->GetPosition().x);
  EXPECT_FLOAT_EQ(-10.0f, ball->GetPosition().y);
  EXPECT_FLOAT_EQ(-5.0f - 0.15f, ball->GetVelocityY());

  ball->SetPosition(8.5f, -475.0f);
  ball->SetVelocity(-1.0f, -2.0f);
  ball->MoveAndCollide();
  EXPECT_FLOAT_EQ(8.5f, ball->GetPosition().x);
  EXPECT_FLOAT_EQ(-475.0f, ball->GetPosition().y);
  EXPECT_FLOAT_EQ(1.0f, ball->GetVelocityX());
  EXPECT_FLOAT_EQ(2.0f - 0.15f, ball->GetVelocityY());
}

TEST_F(BallTest, EachBlockActsOncePerStep) {
  // Two blocks side by side under the ball: the floor of both is met in one step, but the ball
  // turns once (the second block is met by the reflected step and no longer overlaps).
  AddBlock(1111, 20, 10);
  AddBlock(1111, 21, 10);
  SetupBlocks();
  CBall* ball = MakeBall(1112);
  ball->Start();
  ball->SetPosition(336.0f, -150.0f);
  ball->SetVelocity(0.0f, -3.0f);
  ClearRequests();
  ball->MoveAndCollide();
  EXPECT_NEAR(2.85f - 0.15f, ball->GetVelocityY(), 1e-4);
  EXPECT_NEAR(-150.0f + 2.85f, ball->GetPosition().y, 1e-4);
  EXPECT_EQ(1, CountRequests(kBound));
}

// How close each size's top comes to the ceiling (the frame's row 1 ends at screen row 32), and
// each floor bounce's speed, over a minute of play in the bare field.
TEST_F(BallTest, ApexHeightsPerSizeInTheBareField) {
  AddFrame();
  SetupBlocks();
  const int ids[4] = {1812, 1412, 1212, 1112};
  const float xs[4] = {160.0f, 280.0f, 400.0f, 520.0f};
  CBall* balls[4];
  float lowestGap[4], apexAboveFloor[4];
  for (int i = 0; i < 4; i++) {
    balls[i] = MakeBall(ids[i], xs[i], 150.0f);
    balls[i]->Start();
    lowestGap[i] = 1000.0f;
    apexAboveFloor[i] = 0.0f;
  }
  int bounces[4] = {0, 0, 0, 0};
  float previousVy[4] = {0, 0, 0, 0};
  for (int tick = 0; tick < 3600; tick++) {
    UpdateBalls();
    for (int i = 0; i < 4; i++) {
      const float r = balls[i]->GetRadius();
      const float top = -balls[i]->GetPosition().y - r;
      const float vy = balls[i]->GetVelocityY();
      // A floor bounce: falling before, the floor's own speed (less gravity) after.
      if (previousVy[i] < 0.0f && vy > 0.0f) {
        bounces[i]++;
        EXPECT_NEAR(balls[i]->GetFloorLimits()[i] - 0.15f, vy, 1e-4) << "size " << ids[i];
      }
      previousVy[i] = vy;
      if (bounces[i] > 0) {
        lowestGap[i] = std::min(lowestGap[i], top - 32.0f);
        apexAboveFloor[i] = std::max(apexAboveFloor[i], 352.0f - (top + 2.0f * r));
      }
    }
  }
  for (int i = 0; i < 4; i++) {
    EXPECT_GT(bounces[i], 5) << ids[i];
    // Every size clears the ceiling; the big ball by 41 to 47 pixels.
    EXPECT_GT(lowestGap[i], 0.0f) << ids[i];
    // The rise after a floor bounce: the sum of v, v - g, v - 2g ... (v^2 / 2g + v / 2), plus at
    // most one falling step of the bounce that lifts off from just above the floor.
    const float v = balls[i]->GetFloorLimits()[i];
    const float rise = v * v / (2.0f * 0.15f) + v / 2.0f;
    EXPECT_GE(apexAboveFloor[i], rise - 0.5f) << ids[i];
    EXPECT_LE(apexAboveFloor[i], rise + v + 1.0f) << ids[i];
    std::printf("size %d: lowest top %.2f px under the ceiling, apex %.2f px above the floor\n", ids[i] / 100 % 10 * 10,
                lowestGap[i], apexAboveFloor[i]);
  }
  // Pinned with today's data: a floor bounce applied whenever the floor is merely near would
  // carry the big ball to 1 pixel under the ceiling.
  const float lowest[4] = {41.0f, 129.0f, 194.0f, 224.0f}, highest[4] = {47.0f, 136.0f, 200.0f, 230.0f};
  for (int i = 0; i < 4; i++) {
    EXPECT_GE(lowestGap[i], lowest[i]) << ids[i];
    EXPECT_LE(lowestGap[i], highest[i]) << ids[i];
  }
}

TEST_F(BallTest, SplitStartsTheChildrenFromTheCentreWithPopupExplosionAndSound) {
  CBall* ball = MakeBall(1812, 320.0f, 150.0f);
  ball->Start();
  for (int i = 0; i < 10; i++) UpdateBalls();
  const D3DVECTOR centre = ball->GetPosition();
  ClearRequests();
  EXPECT_EQ(50, ball->Split(300.0f, centre.y, 0.0f));
  EXPECT_FALSE(ball->IsInPlay());
  EXPECT_EQ(2, ball->CountActive());
  const int angles[2] = {135, 45};
  for (int i = 0; i < 2; i++) {
    CBall* child = ball->GetChildren()[i];
    EXPECT_TRUE(child->IsInPlay());
    EXPECT_FLOAT_EQ(centre.x, child->GetPosition().x);
    EXPECT_FLOAT_EQ(centre.y, child->GetPosition().y);
    EXPECT_FLOAT_EQ(std::cos(Angle(angles[i])) * 2.4f, child->GetVelocityX());
    EXPECT_FLOAT_EQ(std::sin(Angle(angles[i])) * 2.4f, child->GetVelocityY());
    EXPECT_FLOAT_EQ(0.5f, child->GetScale());
  }
  // Score pop-up where the ball was, the explosion in the registry, the broken sound.
  CNumber& popup = ball->GetPointDisplay();
  EXPECT_GE(popup.GetIndex(), 0);
  EXPECT_EQ(50, popup.GetValue());
  EXPECT_FLOAT_EQ(centre.x, popup.GetPopupPosition().x);
  EXPECT_FLOAT_EQ(centre.y, popup.GetPopupPosition().y);
  EXPECT_TRUE(EffectRegistered(&ball->GetBombEffect()));
  EXPECT_FALSE(ball->GetBombEffect().IsFinished());
  EXPECT_EQ(1, CountRequests(kBroken));
  // A ball out of play splits no more and scores nothing.
  EXPECT_EQ(0, ball->Split(0.0f, 0.0f, 0.0f));

  // Down the tree: the smallest start nothing.
  CBall* small = ball->GetChildren()[0]->GetChildren()[0]->GetChildren()[0];
  ball->GetChildren()[0]->Hit();
  ball->GetChildren()[0]->GetChildren()[0]->Hit();
  EXPECT_EQ(400, small->Split(small->GetPosition().x, 0.0f, 0.0f));
  EXPECT_EQ(1 + 1 + 1, ball->CountActive());
}

TEST_F(BallTest, ACarriedItemFallsFromWhereTheWireHit) {
  // 2412 carries item 12 (a burger).
  CBall* ball = MakeBall(2412, 320.0f, 150.0f);
  EXPECT_EQ(12, ball->GetItemID());
  ASSERT_NE(nullptr, ball->GetItem());
  ball->Start();
  ball->Split(300.0f, 0.0f, 0.0f);
  CItem* item = ball->GetItem();
  EXPECT_GE(item->GetIndex(), 0);
  EXPECT_FLOAT_EQ(300.0f, item->GetPosition().x);
  EXPECT_FLOAT_EQ(ball->GetPosition().y, item->GetPosition().y);
  // A retry takes the item back with the tree.
  ball->Reset();
  EXPECT_LT(item->GetIndex(), 0);
  EXPECT_EQ(0, ball->CountActive());
  ball->Start();
  EXPECT_EQ(1, ball->CountActive());
  EXPECT_FLOAT_EQ(-150.0f, ball->GetPosition().y);
}

TEST_F(BallTest, BurstSplitsEachLevelHalfASecondAfterTheOneAbove) {
  CBall* ball = MakeBall(1812, 320.0f, 150.0f);
  ball->Start();
  ball->Burst(0);
  EXPECT_EQ(CBall::STATE_BURST, ball->GetState());
  UpdateBalls();  // 16.7 ms > 0
  EXPECT_EQ(2, ball->CountActive());
  // Children were ordered at the same moment with 500 ms: after 30 ticks (500 ms) not yet.
  for (int i = 0; i < 29; i++) UpdateBalls();
  EXPECT_EQ(2, ball->CountActive());
  UpdateBalls();
  UpdateBalls();
  EXPECT_EQ(4, ball->CountActive());
  for (int i = 0; i < 31; i++) UpdateBalls();
  EXPECT_EQ(8, ball->CountActive());
  // The smallest are never burst.
  for (int i = 0; i < 60; i++) UpdateBalls();
  EXPECT_EQ(8, ball->CountActive());
}

TEST_F(BallTest, FrozenTreesStandStillAndChildrenStartMoving) {
  CBall* ball = MakeBall(1812, 320.0f, 150.0f);
  ball->Start();
  ball->SetFreeze(1);
  for (CBall* child : ball->GetChildren()) EXPECT_TRUE(child->IsFrozen());
  const D3DVECTOR before = ball->GetPosition();
  for (int i = 0; i < 5; i++) UpdateBalls();
  EXPECT_FLOAT_EQ(before.x, ball->GetPosition().x);
  EXPECT_FLOAT_EQ(before.y, ball->GetPosition().y);
  // A ball split during the time stop: starting clears the freeze.
  ball->Hit();
  CBall* child = ball->GetChildren()[0];
  EXPECT_FALSE(child->IsFrozen());
  UpdateBalls();
  EXPECT_NE(before.x, child->GetPosition().x);
  ball->SetFreeze(0);
  EXPECT_FALSE(ball->GetChildren()[1]->IsFrozen());
}

TEST_F(BallTest, AHeldBallWaitsTenMilliseconds) {
  CBall* ball = MakeBall(1812, 320.0f, 150.0f);
  ball->Start();
  ball->Hold();
  EXPECT_EQ(CBall::STATE_HELD, ball->GetState());
  // Same moment: still held, no move.
  g_isUpdatePhase = 1;
  ball->Execute(Back(), Device());
  EXPECT_FLOAT_EQ(-150.0f, ball->GetPosition().y);
  EXPECT_FLOAT_EQ(320.0f, ball->GetPosition().x);
  UpdateBalls();
  EXPECT_EQ(CBall::STATE_MOVING, ball->GetState());
  EXPECT_NE(320.0f, ball->GetPosition().x);
}

// Rectangle touches: a centre inside, or the distance from the centre to the nearer edge or to the
// corner under the radius.
struct RectCase {
  const char* name;
  float x, screenY;
  bool touches;
};
const RectCase kRects[] = {
    {"above_within_radius", 110.0f, 136.0f, true},  // 4 above the top edge of 140
    {"above_out_of_reach", 110.0f, 131.0f, false},  // 9 above
    {"left_within", 93.0f, 150.0f, true},           // 7 left of 100
    {"right_out", 128.5f, 150.0f, false},           // 8.5 right of 120
    {"corner_within", 96.0f, 136.0f, true},         // sqrt(32) from (100, 140)
    {"corner_out", 94.0f, 134.0f, false},           // sqrt(72)
    {"deep_inside", 110.0f, 150.0f, true},          // 10 from both edges, but inside
};
class BallRectTest : public BallFixture, public ::testing::WithParamInterface<RectCase> {};
TEST_P(BallRectTest, HitRect) {
  const RectCase& c = GetParam();
  CBall* ball = MakeBall(1112);
  ball->Start();
  ball->SetPosition(c.x, -c.screenY);
  EXPECT_EQ(c.touches ? ball : nullptr, ball->HitRect(100.0f, 140.0f, 120.0f, 160.0f));
  EXPECT_EQ(c.touches ? 1 : 0, ball->TouchesRect(100.0f, 140.0f, 120.0f, 160.0f));
}
INSTANTIATE_TEST_SUITE_P(Cases, BallRectTest, ::testing::ValuesIn(kRects),
                         [](const ::testing::TestParamInfo<RectCase>& i) { return std::string(i.param.name); });

TEST_F(BallTest, HitRectSearchesTheTreeOfASplitBall) {
  CBall* ball = MakeBall(1812, 320.0f, 150.0f);
  EXPECT_EQ(nullptr, ball->HitRect(0.0f, 0.0f, 640.0f, 480.0f));
  ball->Start();
  ball->Hit();
  CBall* child = ball->GetChildren()[0];
  const D3DVECTOR c = child->GetPosition();
  EXPECT_EQ(child, ball->HitRect(c.x - 30.0f, -c.y - 5.0f, c.x - 25.0f, -c.y + 5.0f));
}

TEST_F(BallTest, DrawsItsCellTurnedAndScaledAtItsCentre) {
  CBall* big = MakeBall(1812, 200.0f, 200.0f);
  CBall* small = MakeBall(1112, 420.0f, 200.0f);
  big->Start();
  small->Start();
  for (int i = 0; i < 20; i++) UpdateBalls();
  DrawBalls();
  const RECT region = {100, 100, 540, 340};
  EXPECT_TRUE(vztest::MatchesGoldenImage("stage_balls", Back(), &region));
  // The big ball covers its centre; the corner of its cell (keyed) shows the white clear.
  const D3DVECTOR p = big->GetPosition();
  const vztest::Rgb centre = vztest::ReadSurfaceRgb(Back(), static_cast<int>(p.x), static_cast<int>(-p.y));
  EXPECT_FALSE(centre.r == 255 && centre.g == 255 && centre.b == 255);
  const vztest::Rgb corner = vztest::ReadSurfaceRgb(Back(), static_cast<int>(p.x) - 75, static_cast<int>(-p.y) - 75);
  EXPECT_TRUE(corner.r == 255 && corner.g == 255 && corner.b == 255);
}

// Damaged records and parameters in a folder of their own.
class BallDataTest : public BallFixture {
 protected:
  void SetUp() override {
    BallFixture::SetUp();
    if (HasFatalFailure()) return;
    std::string records =
        "STARTRECORD\nID id\nNUMBER picture\nSIZE size\nINIT_ANGLE angle\nITEM_ID item\nPOINT point\nWAVE wave\n"
        "DISRUPT_NUM children\nDISRUPT child\nENDRECORD\n"
        "DATA 9001, 0, 40, 45, -1, 10, w, 0\n"
        "DATA 9002, 10, 40, 45, -1, 10, w, 0\n"
        "DATA 9003, 1, 40, 45, -1, 10, w, 1, 9003\n"
        "DATA 9004, 1, 40, 45, -1, 10, w, 1, 9005\n"
        "DATA 9005, 1, 20, 45, -1, 10, w, 2, 9004, 9006\n"
        "DATA 9006, 1, 10, 45, 77, 10, w, 0\n"
        "DATA 9007, 1, 40, 45, -1, 10, w, 2, 9099, 9001\n"
        "DATA 9008, 9, 40, 180, -1, 10, w, 0\n";
    for (int id = 9010; id < 9020; id++)
      records += "DATA " + std::to_string(id) + ", 1, 10, 45, -1, 10, w, 1, " + std::to_string(id + 1) + "\n";
    records += "DATA 9020, 1, 10, 45, -1, 10, w, 0\n";
    balltest::WriteText("Data/ball.txt", records);
    balltest::WriteText("Data/param.txt", "BALL_GRAVITY 0.2\nBALL_LIMIT 7.0, 6.0\n");
    CCharTemplateSet::GetInstance()->LoadAll();
    vztest::CapturedDebugText().clear();
  }
  CBall* Fresh(int id) {
    CBall* ball = new CBall();
    balls_.push_back(ball);
    ball->Init(id, 100.0f, 100.0f);
    return ball;
  }
};

TEST_F(BallDataTest, ABadPictureCellFailsSetupAndTheBallIsNeverStarted) {
  for (int id : {9001, 9002, 4242}) {
    CBall* ball = Fresh(id);
    EXPECT_EQ(0, ball->Setup(Device())) << id;
    ball->Start();
    EXPECT_FALSE(ball->IsInPlay()) << id;
    ball->StartAt(10.0f, -10.0f, 0.0f);
    EXPECT_FALSE(ball->IsInPlay()) << id;
  }
  EXPECT_TRUE(Captured("NUMBER = 0"));
  EXPECT_TRUE(Captured("NUMBER = 10"));
  EXPECT_TRUE(Captured("ＩＤがセットされていません"));
  // The last cell of the 3 x 3 sheet is good.
  CBall* ninth = Fresh(9008);
  EXPECT_EQ(1, ninth->Setup(Device()));
  ninth->Start();
  // INIT_ANGLE 180 with the default speed: 8 cos(3.14), a hair less than 8 to the left.
  EXPECT_NEAR(-8.0f, ninth->GetVelocityX(), 1e-4);
  EXPECT_GT(ninth->GetVelocityX(), -8.0f);
}

TEST_F(BallDataTest, SplitChildrenThatRepeatAnAncestorAreRefused) {
  CBall* self = Fresh(9003);
  EXPECT_EQ(1, self->Setup(Device()));
  EXPECT_FALSE(self->HasChildren());
  CBall* loop = Fresh(9004);
  EXPECT_EQ(1, loop->Setup(Device()));
  ASSERT_EQ(1u, loop->GetChildren().size());
  CBall* middle = loop->GetChildren()[0];
  EXPECT_EQ(9005, middle->GetID());
  // 9005's first child would be 9004 again: refused; its second is kept.
  ASSERT_EQ(1u, middle->GetChildren().size());
  EXPECT_EQ(9006, middle->GetChildren()[0]->GetID());
  EXPECT_TRUE(Captured("9004"));
}

TEST_F(BallDataTest, TheTreeStopsAtEightLevels) {
  CBall* chain = Fresh(9010);
  EXPECT_EQ(1, chain->Setup(Device()));
  int depth = 1;
  for (CBall* b = chain; b->HasChildren(); b = b->GetChildren()[0]) depth++;
  EXPECT_EQ(static_cast<int>(CBall::MAX_TREE_DEPTH), depth);
}

TEST_F(BallDataTest, AnItemIDThatNamesNoItemCarriesNone) {
  CBall* ball = Fresh(9006);
  EXPECT_EQ(1, ball->Setup(Device()));
  EXPECT_EQ(nullptr, ball->GetItem());
  EXPECT_EQ(-1, ball->GetItemID());
  ball->Start();
  EXPECT_EQ(10, ball->Split(0.0f, 0.0f, 0.0f));
}

TEST_F(BallDataTest, ChildrenThatCannotBeSetUpAreLeftOut) {
  CBall* ball = Fresh(9007);
  EXPECT_EQ(1, ball->Setup(Device()));
  EXPECT_FALSE(ball->HasChildren());
}

TEST_F(BallDataTest, MissingParametersKeepTheirDefaults) {
  CBall* ball = Fresh(9008);
  EXPECT_EQ(1, ball->Setup(Device()));
  EXPECT_FLOAT_EQ(8.0f, ball->GetInitSpeed());
  EXPECT_FLOAT_EQ(0.2f, ball->GetGravity());
  // Two BALL_LIMIT values: the other sizes keep 5.0 and 4.0.
  const float limits[4] = {7.0f, 6.0f, 5.0f, 4.0f};
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(limits[i], ball->GetFloorLimits()[i]);
  // No BALL_BOUND_LIMIT: it takes the gravity.
  EXPECT_FLOAT_EQ(0.2f, ball->GetBoundLimit());
}

TEST_F(BallDataTest, SettingUpAgainRebuildsTheTree) {
  CBall* ball = Fresh(9004);
  EXPECT_EQ(1, ball->Setup(Device()));
  EXPECT_EQ(1, ball->Setup(Device()));
  EXPECT_EQ(1u, ball->GetChildren().size());
}

}  // namespace

namespace {

// Four seconds of two balls in the field with a platform, drawn every eighth update on one
// picture: the arcs, the floor bounces and the bounce off the platform as a player sees them.
TEST_F(BallTest, StrobeOfTheArcsAndBounces) {
  AddFrame();
  for (int x = 12; x < 18; x++) AddBlock(1111, x, 14);
  SetupBlocks();
  CBall* medium = MakeBall(1412, 120.0f, 100.0f);
  CBall* small = MakeBall(1211, 560.0f, 60.0f);
  medium->Start();
  small->Start();
  BeginDrawPass();
  Device()->BeginScene();
  CRenderSet<CBlock>::GetInstance()->ExecuteAll(Back(), Device());
  Device()->EndScene();
  for (int tick = 0; tick < 240; tick++) {
    UpdateBalls();
    if (tick % 8 == 0) {
      g_isUpdatePhase = 0;
      Device()->BeginScene();
      CRenderSet<CBall>::GetInstance()->ExecuteAll(Back(), Device());
      Device()->EndScene();
    }
  }
  const RECT field = {0, 0, 640, 384};
  EXPECT_TRUE(vztest::MatchesGoldenImage("stage_ball_strobe", Back(), &field));
}

}  // namespace
