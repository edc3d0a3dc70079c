// Enemies and the frame effect, driven directly (the game never creates them): waiting, the three
// kinds of movement, POWER, the hit blink and the burst, the time-stop freeze, mirrored drawing,
// and the frame effect's three frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "field_support.h"
#include "graphics/Sprite.h"
#include "stage/Enemy.h"
#include "stage/FrameEffect.h"
#include "stage/Player.h"

namespace {

using fieldtest::FieldFixture;

// A 64 x 64 sprite picture: red on its left half, blue on its right half.
uint32_t HalvesPixel(int x, int) { return x < 32 ? 0xF00000 : 0x0000F0; }

class EnemyTest : public FieldFixture {
 protected:
  void TearDown() override {
    CEnemy::ReleaseSprites();
    CFrameEffect::ReleaseImages();
    FieldFixture::TearDown();
  }
  // One update pass of the enemy render set.
  void Update() {
    BeginUpdatePass();
    CRenderSet<CEnemy>::GetInstance()->ExecuteAll(Back(), Device());
  }
  void Updates(int n) {
    for (int i = 0; i < n; ++i) Update();
  }
  static void Begin(CEnemy* enemy, int number, DWORD wait, int power) {
    enemy->Init(77);
    enemy->SetParameters(number, wait, power);
    enemy->Begin();
  }
};

TEST_F(EnemyTest, ThereAreNoEnemyTemplates) {
  CLoopEnemy enemy;
  EXPECT_EQ(1, enemy.Init(3));
  EXPECT_TRUE(enemy.IsOut());
  EXPECT_EQ(0, enemy.Setup(Device()));
  EXPECT_TRUE(Captured("CEnemy::Setup() : ＩＤがセットされていません\n"));
  // Without a template a reset changes nothing.
  enemy.Reset();
  EXPECT_TRUE(enemy.IsOut());
  EXPECT_EQ(1, CEnemy::LoadSprites(Device()));
}

TEST_F(EnemyTest, WaitsItsTimeThenMovesAndTheFreezeHoldsTheWait) {
  CLoopEnemy enemy;
  Begin(&enemy, 0, 1000, 3);
  EXPECT_FALSE(enemy.IsOut());
  EXPECT_EQ(CEnemy::STATE_WAITING, enemy.GetState());
  EXPECT_TRUE(enemy.IsActive());
  Updates(30);  // 500 ms
  enemy.SetFreeze(true);
  Updates(100);
  EXPECT_EQ(CEnemy::STATE_WAITING, enemy.GetState());
  enemy.SetFreeze(false);
  Updates(30);
  EXPECT_EQ(CEnemy::STATE_WAITING, enemy.GetState());
  Updates(31);  // past 1000 ms of unfrozen waiting
  EXPECT_EQ(CEnemy::STATE_MOVING, enemy.GetState());
  // The first moving update starts it at its start position; frozen it stands still.
  const float x = enemy.GetX();
  enemy.SetFreeze(true);
  Updates(5);
  EXPECT_EQ(x, enemy.GetX());
}

TEST_F(EnemyTest, TheLoopEnemyFliesInTurnsTenLoopsAndFliesOut) {
  CLoopEnemy enemy;
  Begin(&enemy, 0, 0, 3);
  Update();
  ASSERT_EQ(CEnemy::STATE_MOVING, enemy.GetState());
  EXPECT_EQ(-40.0f, enemy.GetX());
  EXPECT_EQ(-48.0f, enemy.GetY());
  Updates(180);  // (320 + 40) / 2
  EXPECT_EQ(320.0f, enemy.GetX());
  EXPECT_EQ(1, enemy.GetPhase());
  EXPECT_FALSE(enemy.IsMirrored());
  bool mirroredInLoop = false;
  int loops = 0;
  while (enemy.GetPhase() == 1 && loops < 4000) {
    Update();
    mirroredInLoop = mirroredInLoop || enemy.IsMirrored();
    ++loops;
  }
  EXPECT_TRUE(mirroredInLoop);
  EXPECT_NEAR(3140, loops, 2);
  // Ten whole loops bring it back near where they began (the float steps drift a little).
  EXPECT_NEAR(320.0f, enemy.GetX(), 16.0f);
  EXPECT_NEAR(-48.0f, enemy.GetY(), 16.0f);
  EXPECT_EQ(2, enemy.GetPhase());
  Update();
  EXPECT_TRUE(enemy.IsMirrored());
  Updates(200);
  EXPECT_TRUE(enemy.IsOut());
  EXPECT_LT(enemy.GetIndex(), 0);
}

TEST_F(EnemyTest, OneHitWithPowerOneBlinksThreeSecondsThenBursts) {
  CLoopEnemy enemy;
  Begin(&enemy, 0, 0, 1);
  Update();
  enemy.OnHitBall(nullptr);
  EXPECT_EQ(0, enemy.GetPower());
  EXPECT_EQ(CEnemy::STATE_HIT, enemy.GetState());
  EXPECT_EQ(CEnemy::STATE_DYING, enemy.GetStateAfterHit());
  EXPECT_FALSE(enemy.IsActive());
  // A hit during the blink costs nothing.
  enemy.Hit();
  EXPECT_EQ(0, enemy.GetPower());
  bool hidden = false, shown = false;
  int updates = 0;
  while (enemy.GetState() == CEnemy::STATE_HIT && updates < 400) {
    Update();
    hidden = hidden || enemy.IsHidden();
    shown = shown || !enemy.IsHidden();
    ++updates;
  }
  EXPECT_TRUE(hidden && shown);
  EXPECT_EQ(181, updates);  // the first update past 3000 ms
  EXPECT_EQ(CEnemy::STATE_DYING, enemy.GetState());
  updates = 0;
  while (!enemy.IsOut() && updates < 100) {
    Update();
    ++updates;
  }
  EXPECT_EQ(37, updates);  // past 600 ms
  EXPECT_LT(enemy.GetIndex(), 0);
}

TEST_F(EnemyTest, WithPowerLeftAHitEndsInMovingAgain) {
  CWalkEnemy enemy;
  Begin(&enemy, 2, 0, 2);
  Update();
  enemy.Hit();
  EXPECT_EQ(1, enemy.GetPower());
  EXPECT_EQ(CEnemy::STATE_MOVING, enemy.GetStateAfterHit());
  Updates(181);
  EXPECT_EQ(CEnemy::STATE_MOVING, enemy.GetState());
  EXPECT_FALSE(enemy.IsHidden());
  EXPECT_TRUE(enemy.IsActive());
  // A die from outside bursts it too.
  enemy.Die();
  EXPECT_EQ(CEnemy::STATE_DYING, enemy.GetState());
}

TEST_F(EnemyTest, TheHermitCreepsUntilAPlayerIsBelowThenDropsWaitsAndVanishes) {
  std::vector<CPlayer*> players;
  auto player = std::make_unique<CPlayer>();
  player->SetPosition(40.0f, -320.0f);
  players.push_back(player.get());
  CHermit hermit(&players);
  Begin(&hermit, 1, 0, 1);
  Update();
  ASSERT_EQ(CEnemy::STATE_MOVING, hermit.GetState());
  int updates = 0;
  while (hermit.GetPhase() == 0 && updates < 1000) {
    Update();
    ++updates;
  }
  // The player's centre lies within [x - 20, x + 20) once x passes 20.
  EXPECT_EQ(20.5f, hermit.GetX());
  updates = 0;
  while (hermit.GetPhase() == 1 && updates < 1000) {
    Update();
    ++updates;
  }
  EXPECT_EQ(-368.0f, hermit.GetY());
  EXPECT_EQ(2, hermit.GetPhase());
  Updates(180);
  EXPECT_EQ(CEnemy::STATE_MOVING, hermit.GetState());
  Updates(2);
  EXPECT_EQ(CEnemy::STATE_DYING, hermit.GetState());
  // The hermit is not hurt by balls.
  hermit.OnHitBall(nullptr);
  EXPECT_EQ(1, hermit.GetPower());
}

TEST_F(EnemyTest, AHermitWithoutPlayersSaysSoAndCreepsOffTheField) {
  std::vector<CPlayer*> none;
  CHermit hermit(&none);
  EXPECT_TRUE(Captured("Hermit : プレイヤが空です。\n"));
  EXPECT_FALSE(hermit.FindPlayerBelow());
  CHermit orphan(nullptr);
  EXPECT_FALSE(orphan.FindPlayerBelow());
  Begin(&hermit, 1, 0, 1);
  Updates(1600);  // (704 + 40) / 0.5 = 1488
  EXPECT_TRUE(hermit.IsOut());
}

TEST_F(EnemyTest, TheWalkerLandsOnTheFloorWalksAndTurnsAtWalls) {
  for (int x = 0; x < 40; ++x) AddBlock(4, x, 22);
  AddBlock(4, 12, 21);
  Grid()->SetupAll(Device());
  CWalkEnemy walker;
  Begin(&walker, 2, 0, 1);
  Update();
  int updates = 0;
  while (walker.GetY() != -320.0f && updates < 200) {
    Update();
    ++updates;
  }
  // It fell from y -48 faster than a cell per update at the end, and still did not pass the floor.
  ASSERT_LT(updates, 200);
  Updates(10);
  // Standing with its centre 32 above the floor's top (row 22 at y 352).
  EXPECT_EQ(-320.0f, walker.GetY());
  EXPECT_EQ(1, walker.GetDirection());
  EXPECT_FALSE(walker.IsMirrored());
  while (walker.GetDirection() == 1 && updates < 4000) {
    Update();
    ++updates;
  }
  // Turned when its right edge was about to enter the wall cell at x 192.
  EXPECT_NEAR(160.0f, walker.GetX(), 0.5f);
  Update();
  EXPECT_TRUE(walker.IsMirrored());
  EXPECT_EQ(-320.0f, walker.GetY());
  RECT r;
  walker.GetRect(&r);
  EXPECT_EQ(64, r.right - r.left);
  EXPECT_EQ(288, r.top);
}

TEST_F(EnemyTest, TheWalkerTurnsAtTheLastColumnAndFallsOutWithoutAFloor) {
  for (int x = 0; x < 40; ++x) AddBlock(4, x, 22);
  Grid()->SetupAll(Device());
  CWalkEnemy walker;
  Begin(&walker, 2, 0, 1);
  int updates = 0;
  while (walker.GetDirection() == 1 && updates < 5000) {
    Update();
    ++updates;
  }
  RECT r;
  walker.GetRect(&r);
  EXPECT_LT(r.right, 39 * 16 + 1);
  EXPECT_GE(r.right, 39 * 16 - 1);
  Grid()->Clear();
  Updates(100);
  EXPECT_TRUE(walker.IsOut());
}

TEST_F(EnemyTest, TheBaseRectangleIsEmpty) {
  class Plain : public CEnemy {};
  Plain plain;
  RECT r = {1, 2, 3, 4};
  plain.GetRect(&r);
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(0, r.right);
  EXPECT_EQ(0, r.bottom);
}

// Mirrored drawing: the same sprite shows its halves swapped while the enemy faces left.
TEST_F(EnemyTest, AMirroredEnemyDrawsItsPictureFlipped) {
  vztest::WriteBmp("Halves.bmp", 64, 64, &HalvesPixel);
  for (int frame = 0; frame < CEnemy::FRAME_COUNT; ++frame)
    ASSERT_EQ(1, CEnemy::GetSprite(0, frame)->CreateFromFile(Device(), ".\\Halves.bmp", nullptr));
  CLoopEnemy enemy;
  Begin(&enemy, 0, 0, 3);
  Update();
  Updates(200);  // phase 1 begins at x 320
  ASSERT_EQ(1, enemy.GetPhase());
  while (enemy.IsMirrored()) Update();
  auto draw = [&]() {
    BeginDrawPass();
    Clear(0xFF000000);
    EXPECT_TRUE(BeginScene());
    enemy.Execute(Back(), Device());
    Device()->EndScene();
  };
  const int cx = static_cast<int>(enemy.GetX()), cy = static_cast<int>(-enemy.GetY());
  draw();
  EXPECT_GT(Pixel(cx - 16, cy).r, 150);
  EXPECT_GT(Pixel(cx + 16, cy).b, 150);
  while (!enemy.IsMirrored()) Update();
  const int mx = static_cast<int>(enemy.GetX()), my = static_cast<int>(-enemy.GetY());
  draw();
  EXPECT_GT(Pixel(mx - 16, my).b, 150);
  EXPECT_GT(Pixel(mx + 16, my).r, 150);
  // Culling is back on for what draws next.
  DWORD cull = 0;
  Device()->GetRenderState(D3DRENDERSTATE_CULLMODE, &cull);
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), cull);
}

TEST_F(EnemyTest, AnEnemyWithoutPicturesDrawsNothing) {
  CLoopEnemy enemy;
  Begin(&enemy, 0, 0, 3);
  Updates(200);
  BeginDrawPass();
  Clear(0xFF000000);
  EXPECT_EQ(1, enemy.Execute(Back(), Device()));
  EXPECT_EQ((vztest::Rgb{0, 0, 0}), Pixel(static_cast<int>(enemy.GetX()), 48));
}

// ----- frame effect -----

class FrameEffectTest : public EnemyTest {
 protected:
  void Pass(bool update) {
    if (update)
      BeginUpdatePass();
    else
      BeginDrawPass();
    CRenderSet<CFrameEffect>::GetInstance()->ExecuteAll(Back(), Device());
  }
};

TEST_F(FrameEffectTest, ShowsThreeFramesOfFiftyMillisecondsThenLeaves) {
  EXPECT_EQ(1, CFrameEffect::LoadImages(Device()));
  EXPECT_EQ(nullptr, CFrameEffect::GetImage(3));
  CFrameEffect effect;
  effect.Start(100.0f, -50.0f);
  EXPECT_GE(effect.GetIndex(), 0);
  EXPECT_EQ(100.0f, effect.GetPosition().x);
  std::string frames;
  for (int i = 0; i < 14 && effect.GetIndex() >= 0; ++i) {
    Pass(true);
    Pass(false);
    frames += static_cast<char>('0' + effect.GetFrame());
  }
  // A step needs more than 50 ms: every fourth update (66.7 ms), the first after 3 updates + 1.
  EXPECT_EQ("000111122223", frames);
  EXPECT_LT(effect.GetIndex(), 0);
}

TEST_F(FrameEffectTest, DrawsTheFramePictureAtItsPoint) {
  vztest::WriteBmp("Halves.bmp", 64, 64, &HalvesPixel);
  for (int frame = 0; frame < CFrameEffect::FRAME_COUNT; ++frame)
    ASSERT_EQ(1, CFrameEffect::GetImage(frame)->CreateFromFile(Device(), ".\\Halves.bmp", nullptr));
  CFrameEffect effect;
  effect.Start(200.0f, -100.0f);
  BeginDrawPass();
  Clear(0xFFFFFFFF);
  ASSERT_TRUE(BeginScene());
  effect.Execute(Back(), Device());
  Device()->EndScene();
  // The picture centred on its point.
  const vztest::Rgb left = Pixel(184, 100), right = Pixel(216, 100);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 100);
  EXPECT_GT(right.b, 200);
  EXPECT_LT(right.r, 100);
  EXPECT_EQ((vztest::Rgb{255, 255, 255}), Pixel(240, 100));
}

}  // namespace
