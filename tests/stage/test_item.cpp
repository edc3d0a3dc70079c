// Items and the item set: every kind's effect, falling, lying, blinking and vanishing, the
// burger's countdown, the time stop, and items whose owner goes away while they are in play.
// Frame-exact on the frame clock, with the game's own parameters (ITEM_VALID_TIME 2000,
// ITEM_GLIM_TIME 1000, ITEM_GLIM_BLANK 60, ITEM_GRAVITY 0.12, PLAYER_SPEED 2.6, 3.6).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/Input.h"
#include "player_support.h"
#include "stage/Stage.h"

namespace playertest {
namespace {

const char kDoubleWireSound[] = ".\\sound\\GetDoubleWire.wav";
const char kSpeedUpSound[] = ".\\sound\\GetSpeedUp.wav";
const char kBurgerSound[] = ".\\sound\\GetVobBurger.wav";
const char kExtendSound[] = ".\\sound\\Extend1up.wav";

// An item lying on the floor has its centre 8 above the floor's top.
constexpr float kLyingY = -344.0f;

class ItemTest : public PlayerFixture {
 protected:
  std::unique_ptr<CItem> Item(int id) { return std::unique_ptr<CItem>(MakeItem(id)); }
  void TearDown() override {
    CItemSet::GetInstance()->Clear();
    PlayerFixture::TearDown();
  }
};

TEST_F(ItemTest, ReadsItsParametersAndTemplate) {
  auto burger = Item(11);
  EXPECT_EQ(2000u, burger->GetValidTime());
  EXPECT_EQ(1000u, burger->GetBlinkTime());
  EXPECT_EQ(60u, burger->GetBlinkInterval());
  EXPECT_FLOAT_EQ(4.2f, burger->GetWalkSpeed());
  EXPECT_EQ(11, burger->GetIconBase());
  EXPECT_EQ(500, static_cast<CItemBurger*>(burger.get())->GetPoints());
  EXPECT_EQ(1, burger->IsRemoved());
  EXPECT_EQ(0, CItemSet::GetInstance()->Contains(burger.get()));
}

TEST_F(ItemTest, UnknownIdsAndKindsMakeNoItem) {
  EXPECT_EQ(nullptr, CItem::Create(9999));
  EXPECT_TRUE(Captured("アイテムＩＤ 9999 は見つかりません。"));
  EXPECT_EQ(nullptr, CItem::Create(109));
  EXPECT_TRUE(Captured("アイテム番号 9 はみつかりません。"));
  CItemBurger lost(0);
  lost.SetID(4321);
  EXPECT_EQ(0, lost.Setup(Device()));
  EXPECT_TRUE(Captured("ＩＤがセットされていません"));
}

// Each kind picked up by a player standing on it.
TEST_F(ItemTest, EveryKindTakesEffect) {
  struct Case {
    int id;
    const char* sound;
    int slot;  // the cockpit slot it takes, -1 none
    std::function<void(CPlayer*, CStage*, CBall*)> check;
  };
  const Case cases[] = {
      {0, kDoubleWireSound, 0, [](CPlayer* p, CStage*, CBall*) { EXPECT_EQ(1, p->GetWireType()); EXPECT_EQ(2, p->GetWireCount()); }},
      {101, nullptr, 0, [](CPlayer* p, CStage*, CBall*) { EXPECT_EQ(2, p->GetWireType()); EXPECT_EQ(1, p->GetWireCount()); }},
      {102, nullptr, 0, [](CPlayer* p, CStage*, CBall*) { EXPECT_EQ(3, p->GetWireType()); EXPECT_EQ(10, p->GetWireCount()); }},
      {103, nullptr, -1, [](CPlayer* p, CStage*, CBall*) { EXPECT_EQ(1, p->GetShield()); EXPECT_EQ(0, p->GetRingEffect().IsOff()); }},
      {104, nullptr, -1, [](CPlayer*, CStage* s, CBall*) { EXPECT_EQ(100 + 20, s->GetClock().GetValue()); }},
      {105, nullptr, 2, [](CPlayer* p, CStage*, CBall* b) { EXPECT_EQ(1, b->IsFrozen()); EXPECT_EQ(0, p->IsFrozen()); }},
      {106, nullptr, -1, [](CPlayer* p, CStage*, CBall*) { EXPECT_EQ(2, p->GetJumpCount()); }},
      {7, kSpeedUpSound, 1, [](CPlayer* p, CStage*, CBall*) { EXPECT_FLOAT_EQ(4.2f, p->GetWalkSpeed()); }},
      {108, nullptr, -1, [](CPlayer*, CStage*, CBall* b) { EXPECT_EQ(CBall::STATE_BURST, b->GetState()); }},
      {11, kBurgerSound, -1, [](CPlayer* p, CStage*, CBall*) { EXPECT_EQ(500, p->GetScore()); EXPECT_EQ(1, p->GetExtendCount()); }},
  };
  for (const Case& c : cases) {
    ClearRequests();
    CStage stage;
    stage.GetClock().Set(100);
    CBall* ball = new CBall();
    ball->Init(1812, 320.0f, 100.0f);
    ASSERT_EQ(1, ball->Setup(Device()));
    ball->Start();
    stage.GetBalls().push_back(ball);  // the stage deletes it
    g_playerRecords[0] = PlayerRecord{0, 3, 0};
    CPlayer* p = MakePlayer(0);
    p->SetWireType(c.id == 102 ? 2 : 3);  // a type the item changes
    auto item = Item(c.id);
    item->Start(320.0f, kLyingY);
    ASSERT_EQ(1, CItemSet::GetInstance()->Contains(item.get()));
    CItemSet::GetInstance()->Update(&stage, p);
    EXPECT_EQ(1, item->IsRemoved()) << c.id;
    EXPECT_EQ(0, CItemSet::GetInstance()->Contains(item.get())) << c.id;
    EXPECT_EQ(-1, item->GetIndex()) << c.id;
    SCOPED_TRACE(c.id);
    c.check(p, &stage, ball);
    for (int slot = 0; slot < CPlayer::ITEM_SLOTS; ++slot)
      EXPECT_EQ(slot == c.slot ? item.get() : nullptr, p->GetItemSlot(slot)) << c.id << " slot " << slot;
    EXPECT_EQ(c.sound ? 1 : 0, static_cast<int>(sound_->Requests().size())) << c.id;
    if (c.sound && !sound_->Requests().empty()) {
      EXPECT_EQ(c.sound, sound_->Requests()[0]);
    }
    // The item goes before its holder: the slot forgets it.
    item.reset();
    for (int slot = 0; slot < CPlayer::ITEM_SLOTS; ++slot) EXPECT_EQ(nullptr, p->GetItemSlot(slot));
    p->Unregister();
  }
}

TEST_F(ItemTest, WireItemChangesTheWireInFlight) {
  CPlayer* p = MakePlayer(0);
  Tick();
  Tick(CInput::BUTTON_FIRE);
  ASSERT_EQ(1, WiresOut(p));
  ASSERT_EQ(CWire::TYPE_STICK, p->GetWire(0)->GetCurrentType());
  auto item = Item(0);
  item->Start(320.0f, kLyingY);
  CItemSet::GetInstance()->Update(nullptr, p);
  EXPECT_EQ(1, WiresOut(p));
  EXPECT_EQ(CWire::TYPE_DOUBLE, p->GetWire(0)->GetCurrentType());
  Tick();
  Tick(CInput::BUTTON_FIRE);  // the second wire of the double type
  Ticks(10);
  Tick(CInput::BUTTON_FIRE);
  EXPECT_EQ(2, WiresOut(p));
}

// The wire-type icons sit at (110, 0) for either player, the time stop at (130, 0); only the
// double wire and the speed-up move with the player number.
TEST_F(ItemTest, CockpitPlaces) {
  for (int number : {0, 1}) {
    g_playerRecords[number] = PlayerRecord{0, 3, 0};
    CPlayer* p = MakePlayer(number);
    for (int id : {101, 102, 105}) {
      auto item = Item(id);
      item->Start(320.0f, kLyingY);
      CItemSet::GetInstance()->Update(nullptr, p);
      const D3DVECTOR& at = item->GetCockpitPosition();
      EXPECT_FLOAT_EQ(id == 105 ? 130.0f : 110.0f, at.x) << id << " player " << number;
      EXPECT_FLOAT_EQ(0.0f, at.y);
    }
    p->Unregister();
  }
}

TEST_F(ItemTest, OnlyTheTouchingPlayerPicksUp) {
  CPlayer* p = MakePlayer(0, 200.0f);
  auto burger = Item(11);
  burger->Start(260.0f, kLyingY);  // body reaches x 224, the item starts at 253
  CItemSet::GetInstance()->Update(nullptr, p);
  EXPECT_EQ(0, burger->IsRemoved());
  burger->Start(230.0f, kLyingY);
  CItemSet::GetInstance()->Update(nullptr, p);
  EXPECT_EQ(1, burger->IsRemoved());
}

TEST_F(ItemTest, FallsLiesBlinksAndVanishes) {
  auto item = Item(11);
  auto* burger = static_cast<CItemBurger*>(item.get());
  item->Start(320.0f, -100.0f);
  EXPECT_EQ(CItem::STATE_FALLING, item->GetState());
  EXPECT_GE(item->GetIndex(), 0);
  Tick();  // the first step starts from rest
  EXPECT_FLOAT_EQ(-100.0f, item->GetPosition().y);
  Tick();
  EXPECT_FLOAT_EQ(-100.0f - 0.12f, item->GetPosition().y);
  const int fell = TickUntil([&] { return item->IsLanded() != 0; }, 300);
  ASSERT_GT(fell, 0);
  EXPECT_FLOAT_EQ(kLyingY, item->GetPosition().y);
  EXPECT_EQ(CItem::STATE_LYING, item->GetState());
  EXPECT_EQ(CItem::ICON_BURGER_LYING, item->GetIcon());
  ASSERT_EQ(1, burger->IsCountdownShown());
  EXPECT_EQ(3, burger->GetCountdown().GetValue());
  const DWORD landed = Now();
  // Lies still for 2000 ms; the countdown stays shown (it used to fade as a pop-up in 0.67 s).
  while (Now() - landed <= 2000) {
    EXPECT_EQ(CItem::STATE_LYING, item->GetState());
    EXPECT_FLOAT_EQ(kLyingY, item->GetPosition().y);
    EXPECT_EQ(1, burger->IsCountdownShown());
    EXPECT_EQ(3 - static_cast<int>((Now() - landed) / 1000), burger->GetCountdown().GetValue());
    Tick();
  }
  EXPECT_EQ(CItem::STATE_BLINKING, item->GetState());
  // Blinks for 1000 ms, the shown flag turning every 60 ms, then vanishes with its countdown.
  const DWORD blink = Now();
  int toggles = 0, shown = item->IsShown();
  while (!item->IsRemoved() && Now() - blink < 2000) {
    EXPECT_EQ(1, burger->IsCountdownShown());
    EXPECT_GE(burger->GetCountdown().GetValue(), 1);
    Tick();
    if (item->IsShown() != shown) ++toggles;
    shown = item->IsShown();
  }
  EXPECT_EQ(1, item->IsRemoved());
  EXPECT_GT(Now() - blink, 1000u);
  EXPECT_LT(Now() - blink, 1050u);
  EXPECT_GE(toggles, 14);
  EXPECT_EQ(0, CItemSet::GetInstance()->Contains(item.get()));
  EXPECT_EQ(-1, item->GetIndex());
  EXPECT_EQ(0, burger->IsCountdownShown());
}

TEST_F(ItemTest, DoubleWireAndSpeedUpNeverVanish) {
  for (int id : {0, 7}) {
    auto item = Item(id);
    item->Start(320.0f, -100.0f);
    Tick();
    EXPECT_EQ(CItem::STATE_BLINKING, item->GetState()) << id;  // blinks from the start
    const DWORD start = Now();
    while (Now() - start < 10000) Tick();
    EXPECT_EQ(0, item->IsRemoved()) << id;
    EXPECT_FLOAT_EQ(kLyingY, item->GetPosition().y);
    EXPECT_EQ(1, CItemSet::GetInstance()->Contains(item.get()));
  }
}

TEST_F(ItemTest, TenthBurgerPlaysOnlyTheExtraLifeSound) {
  g_playerRecords[0] = PlayerRecord{9, 3, 0};
  CPlayer* p = MakePlayer(0);
  auto item = Item(12);
  item->Start(320.0f, kLyingY);
  CItemSet::GetInstance()->Update(nullptr, p);
  EXPECT_EQ(1000, p->GetScore());
  EXPECT_EQ(4, p->GetLives());
  EXPECT_EQ(0, p->GetExtendCount());
  EXPECT_EQ(1, CountRequests(kExtendSound));
  EXPECT_EQ(0, CountRequests(kBurgerSound));
  // The points rise over the burger.
  auto* burger = static_cast<CItemBurger*>(item.get());
  EXPECT_GE(burger->GetPointsDisplay().GetIndex(), 0);
  EXPECT_EQ(1000, burger->GetPointsDisplay().GetValue());
}

TEST_F(ItemTest, TimeStopHoldsItemsForEightSeconds) {
  CStage stage;
  CPlayer* p = MakePlayer(0);
  auto other = Item(11);
  other->Start(100.0f, -100.0f);
  auto stop = Item(105);
  stop->Start(320.0f, kLyingY);
  Tick();
  CItemSet::GetInstance()->Update(&stage, p);
  ASSERT_EQ(stop.get(), p->GetItemSlot(2));
  EXPECT_EQ(1, other->IsFrozen());
  const float y = other->GetPosition().y;
  const DWORD start = Now();
  auto* timeStop = static_cast<CItemTimeStop*>(stop.get());
  int hiddenBefore5s = 0, hiddenAfter5s = 0;
  while (timeStop->IsRunning() && Now() - start < 9000) {
    Tick(CInput::BUTTON_RIGHT);
    Draw();  // the icon's drawing runs the freeze's clock
    const bool hidden = timeStop->IsIconHidden() != 0;
    if (timeStop->IsRunning()) (Now() - start <= 5000 ? hiddenBefore5s : hiddenAfter5s) += hidden ? 1 : 0;
  }
  EXPECT_GT(Now() - start, 8000u);
  EXPECT_LT(Now() - start, 8050u);
  EXPECT_EQ(0, hiddenBefore5s);
  EXPECT_GT(hiddenAfter5s, 10);
  EXPECT_FLOAT_EQ(y, other->GetPosition().y);  // stood still
  EXPECT_GT(p->GetPosition().x, 400.0f);       // the player kept walking
  EXPECT_EQ(nullptr, p->GetItemSlot(2));
  EXPECT_EQ(0, other->IsFrozen());
  Tick();
  EXPECT_LT(other->GetPosition().y, y);
}

TEST_F(ItemTest, PickingUpTwoAtOnce) {
  CPlayer* p = MakePlayer(0);
  auto a = Item(11);
  auto b = Item(11);
  a->Start(315.0f, kLyingY);
  b->Start(325.0f, kLyingY);
  CItemSet::GetInstance()->Update(nullptr, p);
  EXPECT_EQ(1000, p->GetScore());
  EXPECT_EQ(0, CItemSet::GetInstance()->GetCount());
}

// Items whose ball or block is deleted while they lie, fall or wait (the permanent kinds) must not
// stay in the item set: the next stage's pickup test would read freed memory.
TEST_F(ItemTest, DeletedItemsLeaveTheSet) {
  CPlayer* p = MakePlayer(0);
  CItem* lying = MakeItem(11);
  CItem* falling = MakeItem(12);
  CItem* permanent = MakeItem(0);
  lying->Start(100.0f, kLyingY);
  falling->Start(500.0f, -50.0f);
  permanent->Start(200.0f, -60.0f);
  Ticks(3);
  ASSERT_EQ(3, CItemSet::GetInstance()->GetCount());
  delete lying;
  delete falling;
  delete permanent;
  EXPECT_EQ(0, CItemSet::GetInstance()->GetCount());
  CItemSet::GetInstance()->Update(nullptr, p);
  Ticks(3);
}

TEST_F(ItemTest, BallCarryingAnItemReleasesItAndTakesItAlong) {
  CPlayer* p = MakePlayer(0);
  {
    CBall ball;
    ball.Init(1202, 300.0f, 100.0f);
    ASSERT_EQ(1, ball.Setup(Device()));
    ball.Start();
    CItem* item = CItem::Create(11);
    ASSERT_NE(nullptr, item);
    item->Setup(Device());
    item->Start(300.0f, -100.0f);
    delete item;
  }
  CItemSet::GetInstance()->Update(nullptr, p);
  EXPECT_EQ(0, CItemSet::GetInstance()->GetCount());
}

// A block carrying the double wire breaks: the item falls and waits for good; the stage ends and
// the grid deletes its blocks with their items. Nothing of it may stay in the set.
TEST_F(ItemTest, ItemOfABrokenBlockLeavesWithItsBlock) {
  CPlayer* p = MakePlayer(0, 100.0f);
  CBlock* block = new CBlock();
  block->Init(10000, 20, 10, -1, 0);
  Grid()->AddBlock(block);
  SetupBlocks();
  ASSERT_TRUE(block->IsSolid());
  block->Hit(CWire::TYPE_STICK, 20, 10, 328.0f, -168.0f);
  EXPECT_FALSE(block->IsSolid());
  ASSERT_EQ(1, CItemSet::GetInstance()->GetCount());
  Ticks(200);
  EXPECT_EQ(1, CItemSet::GetInstance()->GetCount());  // the double wire never vanishes
  Grid()->Clear();
  EXPECT_EQ(0, CItemSet::GetInstance()->GetCount());
  CItemSet::GetInstance()->Update(nullptr, p);
  Ticks(3);
  Draw();
}

TEST_F(ItemTest, ClearingTheStageEmptiesTheSet) {
  auto a = Item(11);
  a->Start(100.0f, kLyingY);
  ASSERT_EQ(1, CItemSet::GetInstance()->GetCount());
  CStage stage;
  stage.ClearObjects();
  EXPECT_EQ(0, CItemSet::GetInstance()->GetCount());
}

TEST_F(ItemTest, HolderAndHeldItemMayGoInEitherOrder) {
  auto item = Item(7);
  CPlayer* p = MakePlayer(0);
  item->Start(320.0f, kLyingY);
  CItemSet::GetInstance()->Update(nullptr, p);
  ASSERT_EQ(item.get(), p->GetItemSlot(1));
  ASSERT_EQ(p, item->GetHolder());
  players_.clear();
  delete p;
  EXPECT_EQ(nullptr, item->GetHolder());
  item.reset();
}

}  // namespace
}  // namespace playertest
