// Objects a hand-edited layout places at the field's edges: balls of every size, both players and a
// gate, at the corners and the middle of each edge. Each stands wholly inside the field (the frame
// stays clear), moved to the nearest place where it fits; play goes on with the players holding
// towards the nearest wall, nothing leaves the field, and every ball can still be split by a wire.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Input.h"
#include "core/debug.h"
#include "stage/Gate.h"
#include "stage/Wire.h"
#include "stage_support.h"

namespace {

namespace fs = stagetest::fs;

const int kEdgeStage = 20;
// Updates of play after READY: enough for a player in the middle to reach a wall.
const int kPlayUpdates = 300;
// The ball sizes of the layout's keywords, B balls.
const char* const kBalls[] = {"BallB1", "BallB2", "BallB4", "BallB8"};

struct Place {
  int x, y;
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.x << ", " << place.y; }

std::string PlaceName(const ::testing::TestParamInfo<Place>& info) {
  return "x" + std::to_string(info.param.x) + "_y" + std::to_string(info.param.y);
}

// Screen pixels inside the frame.
const RECT kPlay = CStage::GetPlayRect();

bool Inside(const RECT& r) {
  return r.left >= kPlay.left && r.right <= kPlay.right && r.top >= kPlay.top && r.bottom <= kPlay.bottom;
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + ", " + std::to_string(r.top) + " - " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom);
}

// A ball's disc in screen pixels, rounded outwards.
RECT Disc(CBall* ball) {
  const D3DVECTOR p = ball->GetPosition();
  const float r = ball->GetRadius();
  return RECT{static_cast<LONG>(std::floor(p.x - r)), static_cast<LONG>(std::floor(-p.y - r)),
              static_cast<LONG>(std::ceil(p.x + r)), static_cast<LONG>(std::ceil(-p.y + r))};
}

// A stage of its own layout, in a folder of the test's own (so that the cases run side by side).
class FieldFixture : public stagetest::StageFixture {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    const fs::path own = home_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(own);
    fs::current_path(own);
    StageFixture::SetUp();
    if (HasFatalFailure()) return;
    // Balls pass through the players, who keep walking for the whole play.
    std::string params = stagetest::StageTestParams();
    params.replace(params.find("PLAYER_VALID 1"), 14, "PLAYER_VALID 0");
    stagetest::WriteGameText("Data/param.txt", params);
    CInput::SetPlayerMode(CInput::MODE_TWO_PLAYERS);
  }
  void TearDown() override {
    CInput::SetPlayerMode(CInput::MODE_ONE_PLAYER);
    StageFixture::TearDown();
    fs::current_path(home_);
  }

  // Builds the stage of the layout for both players.
  void BuildLayout(const std::string& layout) {
    stagetest::WriteGameText("Data/Edge.txt", layout);
    stagetest::WriteGameText("Data/stage.txt",
                             "DATA 20, Edge, 99, .\\Stage\\Back01.bmp, .\\Data\\Edge.txt, .\\Stage\\Clear01.bmp, "
                             ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                             true);
    CCharTemplateSet::GetInstance()->LoadAll();
    stage_.Release();
    stage_.Init(Device());
    ResetDiagnosticState();
    vztest::CapturedDebugText().clear();
    ASSERT_EQ(1, Build(kEdgeStage, CStage::MODE_BOTH));
  }

  std::vector<CBall*> BallsInPlay() {
    std::vector<CBall*> balls;
    for (CBall* ball : stage_.GetBalls()) CollectInPlay(ball, balls);
    return balls;
  }

  // Everything stands inside the field: each ball's disc (within the pixel its bounce rounds to),
  // each player in play by the rectangle walls stop (by the whole body on the floor), the gate's
  // picture.
  void ExpectInside(const std::string& when) {
    for (CBall* ball : BallsInPlay()) {
      const RECT disc = Disc(ball);
      const RECT within = {kPlay.left, kPlay.top, kPlay.right + 1, kPlay.bottom + 1};
      EXPECT_TRUE(disc.left >= within.left && disc.right <= within.right && disc.top >= within.top &&
                  disc.bottom <= within.bottom)
          << "ball " << ball->GetID() << " at " << Text(disc) << " " << when;
    }
    for (CPlayer* player : stage_.GetPlayers()) {
      if (player->IsOut()) continue;
      const RECT narrow = player->GetNarrowRect(), body = player->GetRect();
      EXPECT_TRUE(narrow.left >= kPlay.left && narrow.right <= kPlay.right && body.top >= kPlay.top &&
                  body.bottom <= kPlay.bottom)
          << "player " << player->GetPlayerNumber() << " at " << Text(body) << " " << when;
    }
    for (int member = 0; member < 2; ++member) {
      if (stage_.GetGate(0, member) == nullptr) continue;
      RECT picture;
      stage_.GetGate(0, member)->GetPictureRect(&picture);
      EXPECT_TRUE(Inside(picture)) << "gate at " << Text(picture) << " " << when;
    }
  }

  fs::path home_;
};

class FieldEdgeTest : public FieldFixture, public ::testing::WithParamInterface<Place> {};

TEST_P(FieldEdgeTest, EveryObjectStandsInsideTheFieldAndEveryBallCanBeSplit) {
  const Place at = GetParam();
  const std::string place = " " + std::to_string(at.x) + ", " + std::to_string(at.y) + "\n";
  std::string layout;
  for (const char* ball : kBalls) layout += std::string("#") + ball + place;
  layout += "#1P" + place + "#2P" + place + "#GateA1" + place;
  BuildLayout(layout + stagetest::LayoutGrid().Text());
  if (HasFatalFailure()) return;
  ASSERT_EQ(4u, stage_.GetBalls().size());
  ASSERT_EQ(4u, BallsInPlay().size());
  ASSERT_EQ(2u, stage_.GetPlayers().size());
  ASSERT_NE(nullptr, stage_.GetGate(0, 0));

  // At the start the whole of every object is inside, the players' whole bodies too; an object
  // that had to move is said once for its kind.
  for (CPlayer* player : stage_.GetPlayers()) {
    ASSERT_FALSE(player->IsOut());
    EXPECT_TRUE(Inside(player->GetRect())) << Text(player->GetRect());
  }
  ExpectInside("at the start");
  const bool playersMoved = at.x < 2 || at.y > 17;
  const std::string& said = vztest::CapturedDebugText();
  EXPECT_EQ(playersMoved, said.find("#1P ") != std::string::npos) << said;
  EXPECT_EQ(playersMoved, said.find("#2P ") != std::string::npos) << said;
  EXPECT_EQ(at.x < 3 || at.x > 34 || at.y > 16, said.find("#GateA ") != std::string::npos) << said;
  EXPECT_EQ(std::string::npos, said.find("#1P ", said.find("#1P ") + 1)) << said;

  // Play with both players holding towards the nearest wall (the left one from the middle).
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  const bool right = at.x > 17;
  keys_.keys = {right ? VK_RIGHT : VK_LEFT, right ? VK_NUMPAD6 : VK_NUMPAD4};
  for (int update = 0; update < kPlayUpdates; ++update) {
    Tick();
    ExpectInside("after " + std::to_string(update + 1) + " updates");
    if (HasFailure()) return;
  }
  keys_.keys.clear();
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  // Each player ends against the wall it walked to, as one started a column further in does.
  for (CPlayer* player : stage_.GetPlayers()) {
    const RECT narrow = player->GetNarrowRect();
    EXPECT_EQ(right ? kPlay.right : kPlay.left, right ? narrow.right : narrow.left) << Text(narrow);
  }

  // A wire fired from the floor under each ball, held still, reaches it.
  CWire* wire = PlayerOf(0)->GetWire(0);
  ASSERT_NE(nullptr, wire);
  for (CBall* ball : BallsInPlay()) {
    ball->SetFreeze(1);
    const D3DVECTOR p = ball->GetPosition();
    wire->Launch(p.x, -static_cast<float>(kPlay.bottom));
    bool hit = false;
    for (int update = 0; update < 200 && !hit && !wire->IsIdle(); ++update) {
      BeginUpdatePass();
      wire->Execute(Back(), Device());
      hit = ball->FindWireHit(wire) == ball;
    }
    wire->End();
    EXPECT_TRUE(hit) << "ball " << ball->GetID() << " at " << Text(Disc(ball));
    ball->SetFreeze(0);
  }
}

const Place kPlaces[] = {{0, 1},   {0, 10}, {0, 20},  {1, 1},   {1, 10}, {1, 20},  {17, 1},
                         {17, 20}, {34, 1}, {34, 10}, {34, 20}, {35, 1}, {35, 10}, {35, 20}};
INSTANTIATE_TEST_SUITE_P(Edges, FieldEdgeTest, ::testing::ValuesIn(kPlaces), PlaceName);

// A ball that a layout puts inside a wall of blocks is thrown about by them (each block it overlaps
// turns it); one by the frame would be thrown across it, out of the field. It stays inside, and
// the balls that start clear of blocks move exactly as before.
TEST_F(FieldFixture, ABallPutInsideAWallOfBlocksStaysInTheField) {
  stagetest::LayoutGrid grid;
  for (int column = 0; column < 36; ++column) grid.Set(column, 1, column % 2 ? "G1" : "R1");
  for (int row = 1; row <= 20; ++row) grid.Set(0, row, "Kx");
  BuildLayout("#BallF8 0, 1\n#BallB8 35, 20\n#BallC1 0, 1\n#1P 17, 2\n#2P 18, 2\n" + grid.Text());
  if (HasFatalFailure()) return;
  ASSERT_EQ(3, stage_.CountBalls());
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  for (int update = 0; update < 600 && stage_.GetState() == CStage::STATE_PLAY; ++update) {
    Tick();
    ExpectInside("after " + std::to_string(update + 1) + " updates");
    if (HasFailure()) return;
  }
  EXPECT_EQ(3, stage_.CountBalls());
}

}  // namespace
