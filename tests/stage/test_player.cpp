// Players: walking and its animation, the walls, falling and landing, the fire edge and the wire
// delay, knock-back and knock-down, blinking after a shield hit, gates, lives and the extend count,
// and two players at once. Frame-exact on the frame clock, with the game's own parameters
// (PLAYER_SPEED 3.2, PLAYER_GRAVITY 1.0, PLAYER_NEXT_FRAME_DIST 15, WIRE_DELAY 120,
// PLAYER_REV_GLIM 3000, PLAYER_GLIM_BLANK 80, GATE_INVALID_TIME 1000).
#include <gtest/gtest.h>

#include "app/Input.h"
#include "player_support.h"
#include "stage/Gate.h"

namespace playertest {
namespace {

constexpr int kLeft = CInput::BUTTON_LEFT;
constexpr int kRight = CInput::BUTTON_RIGHT;
constexpr int kFire = CInput::BUTTON_FIRE;
constexpr int kUp = CInput::BUTTON_UP;
const char kLaunch[] = ".\\sound\\WireLaunch.wav";
const char kExtend[] = ".\\sound\\Extend1up.wav";

class PlayerTest : public PlayerFixture {};

TEST_F(PlayerTest, ReadsItsParameters) {
  CPlayer* p = MakePlayer(0);
  EXPECT_FLOAT_EQ(3.2f, p->GetSpeed());
  EXPECT_FLOAT_EQ(3.2f, p->GetWalkSpeed());
  EXPECT_FLOAT_EQ(15.0f, p->GetFrameDistance());
  EXPECT_EQ(120u, p->GetWireDelay());
  EXPECT_EQ(3000u, p->GetInvulnerableTime());
  EXPECT_EQ(80u, p->GetBlinkInterval());
  EXPECT_EQ(2, p->GetWireType());
  EXPECT_EQ(1, p->GetWireCount());
  EXPECT_EQ(3, p->GetLives());
}

// A frame distance that is not positive would step the walk animation for ever: the default
// stays. WIRE_DELAY has no default in the file's rules: a missing one is 120 ms.
TEST_F(PlayerTest, BadFrameDistanceAndMissingWireDelayKeepDefaults) {
  SetParam("PLAYER_NEXT_FRAME_DIST", "0");
  SetParam("WIRE_DELAY", "");
  CPlayer* p = MakePlayer(0);
  EXPECT_FLOAT_EQ(CPlayer::DEFAULT_NEXT_FRAME_DIST, p->GetFrameDistance());
  EXPECT_EQ(120u, p->GetWireDelay());
  EXPECT_TRUE(Captured("PLAYER_NEXT_FRAME_DIST"));
  Ticks(35, kRight);
  EXPECT_EQ(3, p->GetFrame());  // 112 pixels: three steps of 32
}

TEST_F(PlayerTest, FallsAndLands) {
  CBlock* ledge = AddBlock(1, 20, 15);  // screen rows 240-256
  SetupBlocks();
  ASSERT_TRUE(ledge->IsSolid());
  const struct {
    float x, y;
    float landY;
  } cases[] = {
      {100.0f, -100.0f, kFloorY},         // onto the floor
      {328.0f, -100.0f, -(240.0f - 32.0f)},  // onto the ledge
      {100.0f, kFloorY, kFloorY},         // already standing
  };
  for (const auto& c : cases) {
    CPlayer* p = MakePlayer(0, c.x, c.y);
    const int ticks = TickUntil([&] { return p->IsOnGround() && p->GetPosition().y == c.landY; }, 200);
    EXPECT_GT(ticks, 0) << c.x << "," << c.y;
    // Standing: the player stays put while vy alternates between 0 and the gravity.
    for (int i = 0; i < 10; ++i) {
      Tick();
      EXPECT_FLOAT_EQ(c.landY, p->GetPosition().y);
      EXPECT_TRUE(p->GetVY() == 0.0f || p->GetVY() == 1.0f) << p->GetVY();
    }
    p->Unregister();
  }
}

TEST_F(PlayerTest, WalksAndAnimates) {
  const struct {
    int buttons;
    float dx;
    int facingRight;
    int frame;
  } cases[] = {
      {kLeft, -3.2f, 0, 2},
      {kRight, 3.2f, 1, 2},
      // Both held: both walks run and the right one wins, so the steps count twice (five steps).
      {kLeft | kRight, 3.2f, 1, 1},
  };
  for (const auto& c : cases) {
    CPlayer* p = MakePlayer(0, 320.0f, kFloorY);
    Tick();
    const float x0 = p->GetPosition().x;
    Ticks(12, c.buttons);
    EXPECT_NEAR(x0 + 12 * c.dx, p->GetPosition().x, 0.01f) << c.buttons;
    EXPECT_EQ(c.facingRight, p->IsFacingRight());
    EXPECT_EQ(c.facingRight ? CPlayer::GetWalkRightFrames(0) : CPlayer::GetWalkLeftFrames(0), p->GetFrameSet());
    // One frame step per 15 pixels walked (at 16 and 32 pixels), one step at most per update.
    EXPECT_EQ(c.frame, p->GetFrame());
    EXPECT_EQ(1, p->IsMoving());
    Tick();  // let go: standing frame, first frame
    EXPECT_EQ(c.facingRight ? CPlayer::GetStandRightFrames(0) : CPlayer::GetStandLeftFrames(0), p->GetFrameSet());
    EXPECT_EQ(0, p->GetFrame());
    EXPECT_EQ(0, p->IsMoving());
    p->Unregister();
  }
}

// The walls stop a walk wherever it starts: in the field, at a wall, or inside the frame itself
// (where no layout puts a player, but nothing else may let one walk out of the field either).
TEST_F(PlayerTest, WallsStopTheWalkWhereverThePlayerStarts) {
  const struct {
    float x;
    int buttons;
    LONG stop;  // the narrow rectangle's side at the end, or 0: it stays where it started
  } cases[] = {
      {60.0f, kLeft, 32},     // the wall's right side (columns 0-1)
      {40.0f, kLeft, 32},     // one pixel into the wall: out to its side
      {24.0f, kLeft, 0},      // inside the wall: no further out
      {8.0f, kLeft, 0},       // deeper in
      {580.0f, kRight, 608},  // the wall's left side (columns 38-39)
      {600.0f, kRight, 608},  // one pixel into the wall
      {616.0f, kRight, 0},    // inside the wall
      {632.0f, kRight, 0},    // deeper in
  };
  for (const auto& c : cases) {
    CPlayer* p = MakePlayer(0, c.x, kFloorY);
    Tick();
    const RECT start = p->GetNarrowRect();
    Ticks(600, c.buttons);
    const RECT end = p->GetNarrowRect();
    if (c.stop == 0) {
      EXPECT_EQ(start.left, end.left) << c.x;
    } else {
      EXPECT_EQ(c.stop, c.buttons == kLeft ? end.left : end.right) << c.x;
    }
    // Walking back into the field is free.
    Ticks(10, c.buttons == kLeft ? kRight : kLeft);
    EXPECT_NE(end.left, p->GetNarrowRect().left) << c.x;
    p->Unregister();
  }
}

TEST_F(PlayerTest, FiresOnceForEachPress) {
  CPlayer* p = MakePlayer(0);
  Tick();
  Ticks(30, kFire);
  EXPECT_EQ(1, WiresOut(p));
  EXPECT_EQ(1, CountRequests(kLaunch));
  // The stick wire allows one wire out: pressing again while it is out does nothing.
  Ticks(2);
  Ticks(2, kFire);
  EXPECT_EQ(1, CountRequests(kLaunch));
}

TEST_F(PlayerTest, WireDelayHoldsWalkAndFire) {
  CPlayer* p = MakePlayer(0);
  p->SetWireType(CWire::TYPE_DOUBLE);
  ASSERT_EQ(2, p->GetWireCount());
  Tick();
  const float x0 = p->GetPosition().x;
  Tick(kFire | kRight);  // walks and fires in the same update
  EXPECT_NEAR(x0 + 3.2f, p->GetPosition().x, 0.01f);
  EXPECT_EQ(1, WiresOut(p));
  EXPECT_EQ(1, p->IsLaunched());
  const DWORD launch = Now();
  // Within the wire delay neither walking nor a new press counts (the release is not even seen).
  int held = 0;
  while (Now() - launch <= 120) {
    Tick(held % 2 ? kRight : kRight | kFire);
    ++held;
    EXPECT_NEAR(x0 + 3.2f, p->GetPosition().x, 0.01f) << held;
  }
  EXPECT_EQ(8, held);  // 133 ms: the delay ends in the eighth update, after its buttons were read
  EXPECT_EQ(0, p->IsLaunched());
  EXPECT_EQ(1, WiresOut(p));
  Tick(kRight);  // walking again; the fire button is seen up
  EXPECT_NEAR(x0 + 6.4f, p->GetPosition().x, 0.01f);
  Tick(kFire);
  EXPECT_EQ(2, WiresOut(p));
  EXPECT_EQ(2, CountRequests(kLaunch));
  // Both wires out: a further press launches nothing and plays nothing.
  Ticks(9);
  Tick(kFire);
  EXPECT_EQ(2, WiresOut(p));
  EXPECT_EQ(2, CountRequests(kLaunch));
}

TEST_F(PlayerTest, NoFireWhileInTheAirOrAfterAnEnemy) {
  CPlayer* p = MakePlayer(0, 320.0f, -100.0f);
  Tick(kFire);
  EXPECT_EQ(0, WiresOut(p));
  TickUntil([&] { return p->IsOnGround() && p->GetPosition().y == kFloorY; }, 200);
  p->StopFire();
  Tick();
  Tick(kFire);
  EXPECT_EQ(0, WiresOut(p));
  const DWORD stop = Now();
  while (Now() - stop <= CPlayer::NO_FIRE_TIME) Tick();
  Tick(kFire);
  EXPECT_EQ(1, WiresOut(p));
}

TEST_F(PlayerTest, KnockBackFliesOffAndLeavesPlay) {
  CPlayer* p = MakePlayer(0);
  Tick();
  p->KnockBack(1);
  EXPECT_EQ(CPlayer::STATE_KNOCKED, p->GetState());
  EXPECT_EQ(2, g_playerRecords[0].nLives);  // the record already counts the lost life
  EXPECT_EQ(0, p->IsHittable());
  const D3DVECTOR start = p->GetPosition();
  Tick(kLeft | kFire);  // no control while flying
  EXPECT_FLOAT_EQ(start.x + 1.0f, p->GetPosition().x);
  EXPECT_FLOAT_EQ(start.y + 10.0f, p->GetPosition().y);  // rises 10 pixels first
  EXPECT_EQ(CPlayer::GetKnockRightFrames(0), p->GetFrameSet());
  EXPECT_EQ(0, WiresOut(p));
  const int ticks = TickUntil([&] { return p->IsOut() != 0; }, 400);
  EXPECT_GT(ticks, 60);  // flies up, falls through the floor and leaves below the field
  EXPECT_LT(p->GetPosition().y, CPlayer::OUT_Y);
  EXPECT_EQ(1, p->HasLives());  // still has lives: the stage retries it
}

TEST_F(PlayerTest, KnockDownOnlyKnocksAPlayerStillStanding) {
  CPlayer* standing = MakePlayer(0, 200.0f);
  CPlayer* knocked = MakePlayer(1, 440.0f);
  knocked->KnockBack(0);
  const int recordLives = g_playerRecords[1].nLives;
  EXPECT_EQ(1, standing->KnockDown());
  EXPECT_EQ(CPlayer::STATE_KNOCKED_DOWN, standing->GetState());
  EXPECT_EQ(2, g_playerRecords[0].nLives);
  EXPECT_LT(standing->GetVX(), 0.0f);
  EXPECT_EQ(0, standing->KnockDown());  // already down
  EXPECT_EQ(0, knocked->KnockDown());   // knocked by a ball: no second life lost
  EXPECT_EQ(CPlayer::STATE_KNOCKED, knocked->GetState());
  EXPECT_EQ(recordLives, g_playerRecords[1].nLives);
  // A player not in play is not touched.
  g_playerRecords[1] = PlayerRecord{0, 3, 0};
  CPlayer* waiting = MakePlayer(1, 300.0f, kFloorY, false);
  EXPECT_EQ(0, waiting->KnockDown());
  EXPECT_EQ(3, g_playerRecords[1].nLives);
}

TEST_F(PlayerTest, BallKnocksThePlayerAwayFromIt) {
  const struct {
    float ballX, ballY;
    int size;  // ball ID
    int knocked;
    int toTheRight;
  } cases[] = {
      {320.0f, -340.0f, 1202, 1, 1},  // at the player's very x: to the right
      {310.0f, -340.0f, 1202, 1, 1},
      {330.0f, -340.0f, 1202, 1, 0},
      {320.0f, -296.0f, 1102, 0, 0},  // touches the upper half only
  };
  for (const auto& c : cases) {
    g_playerRecords[0] = PlayerRecord{0, 3, 0};
    CPlayer* p = MakePlayer(0);
    CBall* ball = MakeBall(c.size);
    ball->StartAt(c.ballX, c.ballY, 0.0f);
    EXPECT_EQ(c.knocked, p->TestBall(ball)) << c.ballX << "," << c.ballY;
    if (c.knocked) {
      EXPECT_EQ(CPlayer::STATE_KNOCKED, p->GetState());
      EXPECT_EQ(2, p->GetLives());
      EXPECT_EQ(2, g_playerRecords[0].nLives);
      EXPECT_EQ(c.toTheRight, p->IsFacingRight());
      EXPECT_EQ(c.toTheRight ? 1.0f : -1.0f, p->GetVX());
      EXPECT_EQ(CBall::STATE_HELD, ball->GetState());
    } else {
      EXPECT_EQ(CPlayer::STATE_NORMAL, p->GetState());
      EXPECT_EQ(3, p->GetLives());
    }
    ball->Unregister();
    p->Unregister();
  }
}

TEST_F(PlayerTest, ShieldTakesOneHitThenThePlayerBlinks) {
  CPlayer* p = MakePlayer(0);
  Tick();
  p->SetShield(1);
  EXPECT_EQ(0, p->GetRingEffect().IsOff());
  CBall* ball = MakeBall(1202);
  ball->StartAt(320.0f, -340.0f, 0.0f);
  ball->SetFreeze(1);
  EXPECT_EQ(0, p->TestBall(ball));
  EXPECT_EQ(0, p->GetShield());
  EXPECT_EQ(1, p->GetRingEffect().IsOff());
  EXPECT_EQ(0, ball->IsInPlay());  // the ball split
  EXPECT_EQ(1, p->IsBlinking());
  EXPECT_EQ(3, p->GetLives());
  // Blinking: untouchable, hidden every other 80 ms, for 3000 ms.
  CBall* second = MakeBall(1202);
  second->StartAt(320.0f, -340.0f, 0.0f);
  second->SetFreeze(1);
  const DWORD start = Now();
  int toggles = 0, lastHidden = p->IsHidden();
  while (Now() - start <= 3000) {
    EXPECT_EQ(0, p->TestBall(second));
    Tick();
    if (p->IsHidden() != lastHidden) ++toggles;
    lastHidden = p->IsHidden();
  }
  EXPECT_GE(toggles, 3000 / 100);
  EXPECT_LE(toggles, 3000 / 80 + 1);
  EXPECT_EQ(0, p->IsBlinking());
  EXPECT_EQ(0, p->IsHidden());
  EXPECT_EQ(1, p->TestBall(second));
}

TEST_F(PlayerTest, WireSplitsTheBallAndScores) {
  CPlayer* p = MakePlayer(0);
  Tick();
  Tick(kFire);
  ASSERT_EQ(1, WiresOut(p));
  CBall* ball = MakeBall(1202);
  ball->StartAt(319.0f, -250.0f, 0.0f);  // over the wire, above the player
  int scored = 0;
  for (int i = 0; i < 60 && !scored; ++i) {
    Tick();
    p->TestBall(ball);
    scored = p->GetScore();
  }
  EXPECT_EQ(200, scored);
  EXPECT_EQ(0, ball->IsInPlay());
}

// An enemy's rectangle across a wire ends that wire (and only a wire out counts).
TEST_F(PlayerTest, WireHitsRectEndsTheWire) {
  CPlayer* p = MakePlayer(0);
  Tick();
  const RECT across = {300, 200, 340, 220};
  EXPECT_EQ(0, p->WireHitsRect(&across));
  Tick(kFire);
  const int ticks = TickUntil([&] { return p->WireHitsRect(&across) != 0; }, 120);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(0, WiresOut(p));
  const RECT aside = {400, 0, 420, 384};
  Ticks(10);
  Tick(kFire);
  Ticks(30);
  EXPECT_EQ(0, p->WireHitsRect(&aside));
  EXPECT_EQ(1, WiresOut(p));
}

TEST_F(PlayerTest, FrozenPlayerAndWiresStandStill) {
  CPlayer* p = MakePlayer(0);
  Tick();
  Tick(kFire);
  ASSERT_EQ(1, WiresOut(p));
  p->SetFreeze(1);
  EXPECT_EQ(1, p->GetWire(0)->IsFrozen());
  const float x = p->GetPosition().x;
  Ticks(10, kRight);
  EXPECT_FLOAT_EQ(x, p->GetPosition().x);
  p->SetFreeze(0);
  EXPECT_EQ(0, p->GetWire(0)->IsFrozen());
  Ticks(10, kRight);
  EXPECT_GT(p->GetPosition().x, x);
}

TEST_F(PlayerTest, RectanglesAroundTheBody) {
  CPlayer* p = MakePlayer(0, 100.0f, kFloorY);
  const RECT body = p->GetRect(), hit = p->GetHitRect(), narrow = p->GetNarrowRect();
  EXPECT_EQ(76, body.left);
  EXPECT_EQ(288, body.top);
  EXPECT_EQ(124, body.right);
  EXPECT_EQ(352, body.bottom);
  EXPECT_EQ(88, hit.left);
  EXPECT_EQ(320, hit.top);  // the lower half only
  EXPECT_EQ(112, hit.right);
  EXPECT_EQ(91, narrow.left);
  EXPECT_EQ(109, narrow.right);
  const RECT touching = {120, 340, 130, 350}, apart = {125, 340, 130, 350};
  EXPECT_EQ(1, p->Overlaps(&touching));
  EXPECT_EQ(0, p->Overlaps(&apart));
  EXPECT_EQ(1, p->IsHittable());
}

TEST_F(PlayerTest, GateCarriesThePlayerToItsPartnerThenLocks) {
  CGate a, b;
  a.Init(0, 10, 1);  // cell (12, 21)
  b.Init(0, 30, 1);  // cell (32, 21)
  a.SetPartner(&b);
  b.SetPartner(&a);
  CPlayer* p = MakePlayer(0, 200.0f, kFloorY);
  Tick();
  EXPECT_EQ(0, p->TestGate(&a));  // up not held
  Tick(kUp);
  ASSERT_EQ(1, p->TestGate(&a));
  a.Warp(p);
  EXPECT_EQ(CPlayer::STATE_GATE, p->GetState());
  EXPECT_FLOAT_EQ(520.0f, p->GetPosition().x);
  EXPECT_FLOAT_EQ(kFloorY, p->GetPosition().y);
  EXPECT_EQ(&b, p->GetGate());
  EXPECT_EQ(0, p->IsHittable());
  // The wipers stand at the feet: one wipes the player away at the gate, one grows it at the partner.
  EXPECT_EQ(-1, p->GetWiper(0).GetDirection());
  EXPECT_FLOAT_EQ(200.0f, p->GetWiper(0).GetPosition().x);
  EXPECT_FLOAT_EQ(kFloorY - 32.0f, p->GetWiper(0).GetPosition().y);
  EXPECT_EQ(1, p->GetWiper(1).GetDirection());
  EXPECT_FLOAT_EQ(520.0f, p->GetWiper(1).GetPosition().x);
  EXPECT_FLOAT_EQ(kFloorY - 32.0f, p->GetWiper(1).GetPosition().y);
  EXPECT_EQ(0, p->TestGate(&b));  // warping
  const int ticks = TickUntil([&] { return p->GetState() == CPlayer::STATE_NORMAL; }, 600, kUp);
  EXPECT_GT(ticks, 10);
  EXPECT_TRUE(p->GetWiper(0).IsIdle() && p->GetWiper(1).IsIdle());
  EXPECT_FLOAT_EQ(kFloorY, p->GetPosition().y);
  // The gate just arrived at stays closed for 1000 ms.
  const DWORD arrived = Now();
  for (;;) {
    Tick(kUp);
    if (Now() - arrived > 1000) break;
    EXPECT_EQ(0, p->TestGate(&b)) << Now() - arrived;
  }
  EXPECT_EQ(1, p->TestGate(&b));
}

TEST_F(PlayerTest, TenthBurgerGivesALife) {
  CPlayer* p = MakePlayer(0);
  for (int i = 1; i <= 9; ++i) {
    p->CountExtend();
    EXPECT_EQ(i, p->GetExtendCount());
  }
  EXPECT_EQ(3, p->GetLives());
  EXPECT_EQ(0, CountRequests(kExtend));
  p->CountExtend();
  EXPECT_EQ(0, p->GetExtendCount());
  EXPECT_EQ(4, p->GetLives());
  EXPECT_EQ(1, CountRequests(kExtend));
  EXPECT_EQ(3, g_playerRecords[0].nLives);  // the record learns it on the next knock
  p->AddScore(1234);
  p->KnockBack(0);
  EXPECT_EQ(3, g_playerRecords[0].nLives);
  EXPECT_EQ(0, g_playerRecords[0].nExtendCount);
  EXPECT_EQ(1234, g_playerRecords[0].nScore);
}

TEST_F(PlayerTest, HasLivesOnlyOnceInPlay) {
  CPlayer* fresh = MakePlayer(0, 320.0f, kFloorY, false);
  EXPECT_EQ(3, fresh->GetLives());
  EXPECT_EQ(0, fresh->HasLives());  // out and never started
  fresh->Start();
  EXPECT_EQ(1, fresh->HasLives());
  g_playerRecords[1] = PlayerRecord{0, 0, 0};
  CPlayer* none = MakePlayer(1, 400.0f);
  EXPECT_EQ(0, none->HasLives());
}

TEST_F(PlayerTest, RetryStartsFresh) {
  CPlayer* p = MakePlayer(0);
  CItem* item = MakeItem(0);
  p->SetWireType(3);
  p->SetShield(1);
  p->SetSpeed(4.2f);
  p->SetItemSlot(0, item);
  p->KnockBack(1);
  p->LoseLife();
  Ticks(5);
  p->ResetForRetry();
  p->Start();
  EXPECT_EQ(2, p->GetWireType());
  EXPECT_EQ(0, p->GetShield());
  EXPECT_FLOAT_EQ(3.2f, p->GetWalkSpeed());
  EXPECT_EQ(nullptr, p->GetItemSlot(0));
  EXPECT_EQ(2, p->GetLives());
  EXPECT_EQ(CPlayer::STATE_NORMAL, p->GetState());
  EXPECT_FLOAT_EQ(320.0f, p->GetPosition().x);
  EXPECT_EQ(0, p->IsOut());
  delete item;
}

TEST_F(PlayerTest, TwoPlayersAtOnce) {
  CPlayer* first = MakePlayer(0, 200.0f);
  CPlayer* second = MakePlayer(1, 440.0f);
  EXPECT_EQ(1, first->IsFacingRight());
  EXPECT_EQ(0, second->IsFacingRight());
  Tick();
  Ticks(10, kRight, kLeft);
  EXPECT_NEAR(232.0f, first->GetPosition().x, 0.01f);
  EXPECT_NEAR(408.0f, second->GetPosition().x, 0.01f);
  Tick(0, kFire);
  EXPECT_EQ(0, WiresOut(first));
  ASSERT_EQ(1, WiresOut(second));
  EXPECT_EQ(1, second->GetWire(0)->GetPlayer());
  Tick(kFire, kFire);
  EXPECT_EQ(1, WiresOut(first));
  EXPECT_EQ(0, first->GetWire(0)->GetPlayer());
  EXPECT_EQ(1, WiresOut(second));
}

}  // namespace
}  // namespace playertest
