// Gates and ground wipers: the door pictures per letter, drawing on their cell and clipped at the
// screen's edge, the warp to the partner with the player's wipers, and the wipe itself (its rise,
// blinking bar, pulsing glow and keyed picture).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "app/Input.h"
#include "field_support.h"
#include "graphics/util_surface.h"
#include "stage/Gate.h"
#include "stage/GroundWiper.h"
#include "stage/Player.h"

namespace {

using fieldtest::FieldFixture;

// The gate bitmap: four 64 x 80 columns, one colour per letter, with a pure-green band along the
// top 8 rows of each.
uint32_t GateColor(int slot) { return 0x200000u * static_cast<uint32_t>(slot + 1) | 0x000080u; }
uint32_t GatePixel(int x, int y) { return y < 8 ? fieldtest::kGreen : GateColor(x / 64); }

// A player picture: a red body on pure green, with a blue head over the top 16 rows.
uint32_t BodyPixel(int x, int y) {
  if (x < 8 || x >= 40) return fieldtest::kGreen;
  return y < 16 ? 0x2040F0 : 0xE03020;
}
uint32_t GlowPixel(int, int y) { return y < 16 ? 0x406080 : 0x000000; }

class GateTest : public FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    if (HasFatalFailure()) return;
    vztest::WriteBmp("Stage/BgGate.bmp", 256, 80, &GatePixel);
  }
};

TEST_F(GateTest, CellAndRectangleFollowTheLayoutPosition) {
  CGate gate;
  EXPECT_EQ(-1, gate.GetX());
  EXPECT_EQ(-1, gate.GetY());
  EXPECT_TRUE(gate.IsStopped());
  gate.Init(1, 9, 4);
  int x = 0, y = 0;
  gate.GetCell(&x, &y);
  EXPECT_EQ(11, x);
  EXPECT_EQ(18, y);
  RECT r;
  gate.GetRect(&r);
  EXPECT_EQ(176, r.left);
  EXPECT_EQ(288, r.top);
  EXPECT_EQ(192, r.right);
  EXPECT_EQ(304, r.bottom);
}

TEST_F(GateTest, EachLetterTakesItsOwnColumnOfTheBitmap) {
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    CGate gate;
    gate.Init(slot, 10, 5);
    ASSERT_EQ(1, gate.Load(Device()));
    EXPECT_EQ(fieldtest::Quantized565(GateColor(slot)), vztest::ReadSurfaceRgb(gate.GetSurface(), 32, 40));
  }
}

// A slot outside 0-3 names no column of the bitmap: the gate refuses to load, with a message.
TEST_F(GateTest, ASlotOutsideTheFourLettersDoesNotLoad) {
  for (int slot : {-1, 4, 100}) {
    vztest::CapturedDebugText().clear();
    CGate gate;
    gate.Init(slot, 10, 5);
    EXPECT_FALSE(CGate::IsValidSlot(slot));
    EXPECT_EQ(0, gate.Load(Device()));
    EXPECT_EQ(nullptr, gate.GetSurface());
    EXPECT_TRUE(Captured("ゲート番号")) << slot;
  }
}

TEST_F(GateTest, AMissingBitmapLeavesNoPictureAndTheDrawFails) {
  std::remove("Stage/BgGate.bmp");
  CGate gate;
  gate.Init(0, 10, 5);
  EXPECT_EQ(0, gate.Load(Device()));
  gate.StartAnim();
  BeginDrawPass();
  EXPECT_EQ(0, gate.Draw(Back()));
}

TEST_F(GateTest, DrawsStandingOnItsCellWithTheGreenKeyed) {
  CGate gate;
  gate.Init(2, 18, 2);  // cell (20, 20)
  ASSERT_EQ(1, gate.Load(Device()));
  BeginDrawPass();
  // Stopped (as constructed): nothing.
  EXPECT_EQ(1, gate.Draw(Back()));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(320, 300));
  gate.StartAnim();
  for (int i = 0; i < 10; ++i) {
    BeginUpdatePass();
    gate.Update();
  }
  EXPECT_EQ(0, gate.GetFrame());  // one frame: the picture never changes
  BeginDrawPass();
  EXPECT_EQ(1, gate.Draw(Back()));
  // Picture from (296, 256) to (360, 336): the cell's bottom is its bottom edge.
  const vztest::Rgb color = fieldtest::Quantized565(GateColor(2));
  EXPECT_EQ(color, Pixel(296, 300));
  EXPECT_EQ(color, Pixel(359, 335));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(295, 300));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(320, 336));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(320, 260));  // the keyed band
  EXPECT_EQ(color, Pixel(320, 264));
  RECT region = {288, 248, 368, 344};
  EXPECT_TRUE(vztest::MatchesGoldenImage("stage_field_gate", Back(), &region));
}

// A position outside the field comes to the nearest of its cells (x + 2 in 0-39, 22 - y in 0-23):
// the cell, the rectangle and the picture stay in reach of the int range and of the screen.
TEST_F(GateTest, APositionOutsideTheFieldStandsOnItsNearestCell) {
  struct Case {
    int x, y;
    int cellX, cellY;
  } const cases[] = {
      {INT_MAX, INT_MAX, 39, 0},
      {INT_MIN, INT_MIN, 0, 23},
      {INT_MAX, INT_MIN, 39, 23},
      {0, 0, 2, 22},
      {-1, -1, 1, 23},
      {-3, 23, 0, 0},
      {37, 22, 39, 0},
      {-2, -1, 0, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    CGate gate;
    gate.Init(2, c.x, c.y);
    int x = 0, y = 0;
    gate.GetCell(&x, &y);
    EXPECT_EQ(c.cellX, x);
    EXPECT_EQ(c.cellY, y);
    RECT r;
    gate.GetRect(&r);
    EXPECT_EQ(c.cellX * 16, r.left);
    EXPECT_EQ(c.cellY * 16 + 16, r.bottom);
    ASSERT_EQ(1, gate.Load(Device()));
    gate.StartAnim();
    BeginDrawPass();
    EXPECT_EQ(1, gate.Draw(Back()));
    // The picture stands on the cell: its lowest row is the cell's.
    const int column = std::min(std::max(c.cellX * 16 + 8, 0), 639);
    EXPECT_EQ(fieldtest::Quantized565(GateColor(2)), Pixel(column, c.cellY * 16 + 15));
  }
}

TEST_F(GateTest, AGateAtTheLeftEdgeIsDrawnClipped) {
  CGate gate;
  gate.Init(1, -2, 2);  // cell (0, 20): the picture starts at x = -24
  ASSERT_EQ(1, gate.Load(Device()));
  gate.StartAnim();
  BeginDrawPass();
  EXPECT_EQ(1, gate.Draw(Back()));
  const vztest::Rgb color = fieldtest::Quantized565(GateColor(1));
  EXPECT_EQ(color, Pixel(0, 300));
  EXPECT_EQ(color, Pixel(39, 300));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(40, 300));
  // And one at the top and right edges.
  CGate corner;
  corner.Init(3, 37, 21);  // cell (39, 1)
  ASSERT_EQ(1, corner.Load(Device()));
  corner.StartAnim();
  EXPECT_EQ(1, corner.Draw(Back()));
  EXPECT_EQ(fieldtest::Quantized565(GateColor(3)), Pixel(639, 20));
}

// The player's side of the warp: it lands on the partner's cell, its two wipers run (one wiping
// away at the departure, one growing in at the arrival), and it cannot warp straight back while
// the gate lock runs.
TEST_F(GateTest, AWarpCarriesThePlayerToThePartnerWithBothWipers) {
  CGate a, b;
  a.Init(0, 4, 2);   // cell (6, 20)
  b.Init(0, 30, 8);  // cell (32, 14)
  a.SetPartner(&b);
  b.SetPartner(&a);
  CPlayer player;
  player.Init(0);
  player.Setup(Device());
  player.StartAt(104.0f, -288.0f);
  player.SetState(CPlayer::STATE_NORMAL);
  a.Warp(&player);
  EXPECT_EQ(&b, player.GetGate());
  EXPECT_EQ(CPlayer::STATE_GATE, player.GetState());
  // Centre of the arrival cell, standing on it.
  EXPECT_EQ(32 * 16 + 8.0f, player.GetPosition().x);
  EXPECT_EQ(-(14 - 1) * 16.0f, player.GetPosition().y);
  CGroundWiper& away = player.GetWiper(0);
  CGroundWiper& in = player.GetWiper(1);
  EXPECT_EQ(CGroundWiper::STATE_RUNNING, away.GetState());
  EXPECT_EQ(-1, away.GetDirection());
  EXPECT_EQ(104.0f, away.GetPosition().x);
  EXPECT_EQ(CGroundWiper::STATE_RUNNING, in.GetState());
  EXPECT_EQ(1, in.GetDirection());
  EXPECT_EQ(32 * 16 + 8.0f, in.GetPosition().x);
}

// After the wipes the player stands on the arrival gate; that gate stays shut to it for the lock
// time (GATE_INVALID_TIME, 1000 ms by default), then up warps it back.
TEST_F(GateTest, TheLockKeepsThePlayerFromWarpingStraightBack) {
  for (int x = 0; x < 40; ++x) AddBlock(4, x, 23);
  Grid()->SetupAll(Device());
  CGate a, b;
  a.Init(0, 4, 0);
  b.Init(0, 20, 0);
  a.SetPartner(&b);
  b.SetPartner(&a);
  CPlayer player;
  player.Init(0);
  player.Setup(Device());
  player.StartAt(6 * 16 + 8.0f, -(22 - 1) * 16.0f);
  player.ControlButtons(CInput::BUTTON_UP);
  ASSERT_EQ(1, player.TestGate(&a));
  a.Warp(&player);
  int updates = 0;
  while (player.GetState() == CPlayer::STATE_GATE && updates < 100) {
    BeginUpdatePass();
    player.Move();
    ++updates;
  }
  EXPECT_EQ(19, updates);  // both wipes take 19 updates
  EXPECT_TRUE(player.GetWiper(0).IsIdle());
  EXPECT_TRUE(player.GetWiper(1).IsIdle());
  int locked = 0;
  player.ControlButtons(CInput::BUTTON_UP);
  while (!player.TestGate(&b) && locked < 200) {
    BeginUpdatePass();
    player.Move();
    player.ControlButtons(CInput::BUTTON_UP);
    ++locked;
  }
  // Shut for 1000 ms (60 updates), open in the update after.
  EXPECT_EQ(61, locked);
  EXPECT_EQ(-336.0f, player.GetPosition().y);
  b.Warp(&player);
  EXPECT_EQ(6 * 16 + 8.0f, player.GetPosition().x);
}

TEST_F(GateTest, ALoneGateWarpsThePlayerOntoItself) {
  CGate gate;
  gate.Init(1, 10, 0);  // cell (12, 22)
  CPlayer player;
  player.Init(0);
  player.Setup(Device());
  player.StartAt(200.0f, -320.0f);
  player.SetState(CPlayer::STATE_NORMAL);
  gate.Warp(&player);
  EXPECT_EQ(&gate, player.GetGate());
  EXPECT_EQ(12 * 16 + 8.0f, player.GetPosition().x);
}

// ----- ground wipers -----

class WiperTest : public GateTest {
 protected:
  void SetUp() override {
    GateTest::SetUp();
    if (HasFatalFailure()) return;
    vztest::WriteBmp("Stage/GroundWiper.bmp", 32, 32, &GlowPixel);
    vztest::WriteBmp("Stage/Body.bmp", 48, 64, &BodyPixel);
    body_ = LoadBitmapSurface(Device(), ".\\Stage\\Body.bmp", TRUE);
    ASSERT_NE(nullptr, body_);
  }
  void TearDown() override {
    if (body_) body_->Release();
    GateTest::TearDown();
  }
  int Load(CGroundWiper* wiper) { return wiper->Load(Device(), body_, body_, 48, 64); }

  IDirectDrawSurface7* body_ = nullptr;
};

TEST_F(WiperTest, TheRiseEndsAfterNineteenUpdatesWithTheEdgeAtTheFullHeight) {
  CGroundWiper wiper;
  ASSERT_EQ(1, Load(&wiper));
  wiper.SetPosition(D3DVECTOR{320.0f, -300.0f, 0.0f});
  wiper.Start(1, 0);
  EXPECT_EQ(CGroundWiper::STATE_RUNNING, wiper.GetState());
  int updates = 0;
  while (!wiper.IsIdle() && updates < 100) {
    BeginUpdatePass();
    wiper.Update();
    ++updates;
  }
  EXPECT_EQ(19, updates);
  EXPECT_EQ(64.0f, wiper.GetEdge());
  EXPECT_EQ(0.0f, wiper.GetSpeed());
}

TEST_F(WiperTest, TheBarBlinksRedAndYellowEveryHundredMilliseconds) {
  CGroundWiper wiper;
  ASSERT_EQ(1, Load(&wiper));
  wiper.Start(-1, 0);
  EXPECT_EQ(0xFFFFFFFFu, wiper.GetBar()[0].color);
  EXPECT_EQ(0u, wiper.GetBar()[1].color);  // outer vertices stay dark
  std::string seen;
  for (int i = 0; i < 18; ++i) {
    BeginUpdatePass();
    wiper.Update();
    seen += wiper.GetBar()[0].color == 0xFFFF0000u ? 'R' : (wiper.GetBar()[0].color == 0xFFFFFF00u ? 'Y' : '?');
  }
  // The colour changes in the update after more than 100 ms have passed: every seventh.
  EXPECT_EQ("RRRRRRRYYYYYYYRRRR", seen);
}

TEST_F(WiperTest, AnIdleWiperIgnoresUpdatesAndDrawsNothing) {
  CGroundWiper wiper;
  EXPECT_TRUE(wiper.IsIdle());
  ASSERT_EQ(1, Load(&wiper));
  wiper.Update();
  EXPECT_EQ(0.0f, wiper.GetValue());
  BeginDrawPass();
  EXPECT_EQ(1, wiper.Draw(Device()));
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(320, 300));
  // Stop ends a running wipe at once (the player's retry).
  wiper.Start(1, 0);
  wiper.Stop();
  EXPECT_TRUE(wiper.IsIdle());
}

TEST_F(WiperTest, AHeldWiperKeepsItsPhaseAndEdge) {
  CGroundWiper wiper;
  ASSERT_EQ(1, Load(&wiper));
  wiper.Start(1, 0);
  BeginUpdatePass();
  wiper.Update();
  wiper.Hold();
  const float edge = wiper.GetEdge();
  for (int i = 0; i < 10; ++i) {
    BeginUpdatePass();
    wiper.Update();
  }
  EXPECT_EQ(CGroundWiper::STATE_HELD, wiper.GetState());
  EXPECT_EQ(1.0f, wiper.GetPhase());
  EXPECT_EQ(edge, wiper.GetEdge());
  EXPECT_EQ(0xFFFFFF00u, wiper.GetBar()[0].color);
}

TEST_F(WiperTest, ThePictureQuadShrinksAwayOrGrowsFromTheGround) {
  CGroundWiper wiper;
  ASSERT_EQ(1, Load(&wiper));
  wiper.SetPosition(D3DVECTOR{100.0f, -200.0f, 0.0f});
  wiper.Start(-1, 0);
  for (int i = 0; i < 5; ++i) {
    BeginUpdatePass();
    wiper.Update();
  }
  const float v = wiper.GetEdge();
  EXPECT_GT(v, 20.0f);
  const D3DLVERTEX* q = wiper.GetPicture();
  EXPECT_EQ(76.0f, q[0].x);
  EXPECT_EQ(-136.0f, q[0].y);
  EXPECT_EQ(124.0f, q[2].x);
  EXPECT_FLOAT_EQ(-200.0f + v, q[2].y);
  wiper.Start(1, 0);
  for (int i = 0; i < 5; ++i) {
    BeginUpdatePass();
    wiper.Update();
  }
  q = wiper.GetPicture();
  EXPECT_FLOAT_EQ(-200.0f + wiper.GetEdge(), q[0].y);
  EXPECT_EQ(-200.0f, q[3].y);
}

// The wipe on pixels: the picture's green background is keyed away (no green box), the bar rides
// the edge. The player hands the wiper its feet position, so the picture covers the body.
TEST_F(WiperTest, DrawsTheKeyedPictureWithTheBarAndTheGlow) {
  CGroundWiper wiper;
  ASSERT_EQ(1, Load(&wiper));
  wiper.SetPosition(D3DVECTOR{320.0f, -300.0f, 0.0f});
  wiper.Start(1, 0);
  for (int i = 0; i < 6; ++i) {
    BeginUpdatePass();
    wiper.Update();
  }
  BeginDrawPass();
  Clear(0xFF000000);
  ASSERT_TRUE(BeginScene());
  EXPECT_EQ(1, wiper.Draw(Device()));
  Device()->EndScene();
  const int edgeRow = 300 - static_cast<int>(wiper.GetEdge());
  // Inside the body, below the edge: the body's red. Beside it, where the picture is green: no
  // green at all.
  const vztest::Rgb red = Pixel(320, 296);
  EXPECT_GT(red.r, 150);
  EXPECT_LT(red.g, 250);
  for (int y = edgeRow + 8; y < 300; y += 3) {
    const vztest::Rgb side = Pixel(300, y);
    EXPECT_LT(side.g, 100) << "green box at row " << y;
  }
  RECT region = {280, 220, 360, 310};
  EXPECT_TRUE(vztest::MatchesGoldenImage("stage_field_wiper", Back(), &region));
}

// ----- the game's own pictures -----

// A warp with the game's pictures: the arrival gate stands on the floor, the player arrives on its
// cell and grows out of the ground. The wipe must cover the body's place (feet on the floor), not a
// box above its head (the wiper's position is the ground under the player: the body's centre less
// 32). Written to field_warp_game.ppm for a look.
TEST_F(GateTest, TheArrivalWipeCoversThePlayersBodyOnTheGate) {
  char scratch[4096];
  ASSERT_NE(nullptr, getcwd(scratch, sizeof scratch));
  fieldtest::InGameFolder folder(VZ_GAME_DIR);
  ASSERT_TRUE(folder.ok());
  CCharTemplateSet::GetInstance()->LoadAll();
  ASSERT_EQ(1, CPlayer::LoadCockpit(Device()));
  CGate a, b;
  a.Init(0, 4, 0);   // cell (6, 22)
  b.Init(0, 20, 0);  // cell (22, 22)
  ASSERT_EQ(1, a.Load(Device()));
  ASSERT_EQ(1, b.Load(Device()));
  a.SetPartner(&b);
  b.SetPartner(&a);
  a.StartAnim();
  b.StartAnim();
  CPlayer player;
  player.Init(0);
  player.Setup(Device());
  player.StartAt(6 * 16 + 8.0f, -(22 - 1) * 16.0f);
  a.Warp(&player);
  ASSERT_EQ(CPlayer::STATE_GATE, player.GetState());
  CGroundWiper& in = player.GetWiper(1);
  for (int i = 0; i < 30 && !in.IsIdle(); ++i) {
    BeginUpdatePass();
    in.Update();
  }
  in.Hold();  // the whole picture, as it stands just before the player takes over
  BeginDrawPass();
  Clear(0xFF000000);
  a.Draw(Back());
  b.Draw(Back());
  ASSERT_TRUE(BeginScene());
  EXPECT_EQ(1, in.Draw(Device()));
  Device()->EndScene();
  int w = 0, h = 0;
  std::vector<uint8_t> rgb = vztest::SurfaceToRgb(Back(), &w, &h);
  vztest::WriteRgbPpm(std::string(scratch) + "/field_warp_game.ppm", w, h, rgb);
  // The body's place on the gate: centre (360, 336), 48 x 64, feet on the floor row (y 368).
  // Above the head (rows 240-300) only the gate and the black stay.
  int bodyLit = 0, aboveLit = 0;
  for (int y = 306; y < 366; y += 4)
    for (int x = 344; x < 376; x += 4) bodyLit += Pixel(x, y) == vztest::Rgb{0, 0, 0} ? 0 : 1;
  for (int y = 200; y < 250; y += 4)
    for (int x = 344; x < 376; x += 4) aboveLit += Pixel(x, y) == vztest::Rgb{0, 0, 0} ? 0 : 1;
  EXPECT_GT(bodyLit, 20);
  EXPECT_EQ(0, aboveLit);
  CPlayer::ReleaseCockpit();
}

}  // namespace
