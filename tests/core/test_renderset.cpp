/*
 * Tests CRenderSet, a singleton per member type with 256 slots, together with CRenderSetMember,
 * the base through which an object registers into its own type's set, learns its slot index, and
 * leaves on Unregister or destruction. ExecuteAll walks the slots in index order and passes its
 * surface and device to each member's Execute. The tests record the walk order in g_calls and the
 * debug messages in g_debugText. TearDown destroys both sets, so each test starts with empty ones.
 */
#include "core/renderset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform_testing.h"

namespace {

std::string g_debugText;
void CaptureDebug(const char* text) { g_debugText += text; }

std::vector<int> g_calls;  // ids of the objects whose Execute ran, in order

// A drawable whose Execute records its id and then runs an optional action.
class CTestSprite : public CRenderSetMember<CTestSprite> {
 public:
  explicit CTestSprite(int id) : m_nId(id) {}
  // Stores the walk's arguments so a test can check that they arrive unchanged.
  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override {
    g_calls.push_back(m_nId);
    m_pTarget = target;
    m_pDevice = device;
    if (m_onExecute) {
      // Run a copy: the action may delete this object and its members with it.
      const std::function<void(CTestSprite*)> action = m_onExecute;
      action(this);
    }
    return 1;
  }
  int m_nId;
  std::function<void(CTestSprite*)> m_onExecute;
  IDirectDrawSurface7* m_pTarget = nullptr;
  IDirect3DDevice7* m_pDevice = nullptr;
};

// A second type with another base in front, so the member base sits at an offset.
struct CPadding {
  virtual ~CPadding() {}
  double m_dPad[3] = {0, 0, 0};
};
class COtherSprite : public CPadding, public CRenderSetMember<COtherSprite> {
 public:
  explicit COtherSprite(int id) : m_nId(id) {}
  int Execute(IDirectDrawSurface7*, IDirect3DDevice7*) override {
    g_calls.push_back(m_nId);
    return 1;
  }
  int m_nId;
};

typedef CRenderSet<CTestSprite> SpriteSet;

class RenderSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_debugText.clear();
    SetDebugSinkForTesting(&CaptureDebug);
  }
  void TearDown() override {
    SpriteSet::DestroyInstance();
    CRenderSet<COtherSprite>::DestroyInstance();
    SetDebugSinkForTesting(nullptr);
  }

  // Empties g_calls, runs one walk of the CTestSprite set and returns the ids in the order they
  // ran.
  static std::vector<int> Walk() {
    g_calls.clear();
    EXPECT_EQ(1, SpriteSet::GetInstance()->ExecuteAll(nullptr, nullptr));
    return g_calls;
  }

  // Objects 0..n-1, registered in that order.
  static std::vector<std::unique_ptr<CTestSprite>> MakeRegistered(int n) {
    // unique_ptr owners let a test destroy one member with reset, and the remaining members leave
    // the set when the vector is destroyed.
    std::vector<std::unique_ptr<CTestSprite>> sprites;
    for (int i = 0; i < n; ++i) {
      sprites.emplace_back(new CTestSprite(i));
      EXPECT_TRUE(sprites.back()->Register());
    }
    return sprites;
  }
};

TEST_F(RenderSetTest, OneSetPerType) {
  SpriteSet* set = SpriteSet::GetInstance();
  EXPECT_EQ(set, SpriteSet::GetInstance());
  EXPECT_NE(static_cast<void*>(set), static_cast<void*>(CRenderSet<COtherSprite>::GetInstance()));
  SpriteSet::DestroyInstance();
  SpriteSet::DestroyInstance();  // a second call does nothing
}

TEST_F(RenderSetTest, EmptySetWalksNothing) {
  EXPECT_TRUE(Walk().empty());
  CTestSprite sprite(1);
  sprite.Register();
  sprite.Unregister();
  EXPECT_TRUE(Walk().empty());
}

TEST_F(RenderSetTest, MembersRunInRegistrationOrderWithTheWalksArguments) {
  auto sprites = MakeRegistered(4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i, sprites[i]->GetIndex());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Walk());

  // CTestSprite only stores and compares these values; it never dereferences them.
  auto* target = reinterpret_cast<IDirectDrawSurface7*>(0x1000);
  auto* device = reinterpret_cast<IDirect3DDevice7*>(0x2000);
  SpriteSet::GetInstance()->ExecuteAll(target, device);
  EXPECT_EQ(target, sprites[2]->m_pTarget);
  EXPECT_EQ(device, sprites[2]->m_pDevice);
}

TEST_F(RenderSetTest, IndexIsMinusOneOutsideTheSet) {
  CTestSprite sprite(7);
  EXPECT_EQ(-1, sprite.GetIndex());
  EXPECT_TRUE(sprite.Register());
  EXPECT_EQ(0, sprite.GetIndex());
  EXPECT_TRUE(sprite.Register());  // twice is harmless
  EXPECT_EQ(0, sprite.GetIndex());
  EXPECT_EQ(&sprite, SpriteSet::GetInstance()->Get(0));
  sprite.Unregister();
  EXPECT_EQ(-1, sprite.GetIndex());
  // Unregister empties the slot, so Get(0) returns nullptr.
  EXPECT_EQ(nullptr, SpriteSet::GetInstance()->Get(0));
  sprite.Unregister();  // not registered: nothing
  EXPECT_EQ(-1, sprite.GetIndex());
}

TEST_F(RenderSetTest, AFreedSlotGoesToTheNextRegistration) {
  auto sprites = MakeRegistered(5);
  // The next Register takes the freed slot 3 rather than appending at 5, so late runs between 2
  // and 4.
  sprites[3]->Unregister();
  CTestSprite late(50);
  late.Register();
  EXPECT_EQ(3, late.GetIndex());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 50, 4}), Walk());
}

TEST_F(RenderSetTest, DestroyedMembersLeaveTheSet) {
  auto sprites = MakeRegistered(3);
  sprites[1].reset();
  EXPECT_EQ((std::vector<int>{0, 2}), Walk());
}

TEST_F(RenderSetTest, SelfUnregistrationInsideExecute) {
  auto sprites = MakeRegistered(4);
  sprites[1]->m_onExecute = [](CTestSprite* self) { self->Unregister(); };
  // The member that unregisters itself has already run in this walk, and the walk goes on with 2
  // and 3. The next walk skips it.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Walk());
  EXPECT_EQ(-1, sprites[1]->GetIndex());
  EXPECT_EQ((std::vector<int>{0, 2, 3}), Walk());
}

TEST_F(RenderSetTest, DestructionInsideExecute) {
  std::vector<CTestSprite*> sprites;
  for (int i = 0; i < 4; ++i) {
    sprites.push_back(new CTestSprite(i));
    sprites.back()->Register();
  }
  sprites[2]->m_onExecute = [](CTestSprite* self) { delete self; };
  // Slot 2 frees itself during the walk by deleting its own object, and the walk still reaches 3.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Walk());
  EXPECT_EQ((std::vector<int>{0, 1, 3}), Walk());
  for (int i : {0, 1, 3}) delete sprites[i];
  EXPECT_TRUE(Walk().empty());
}

TEST_F(RenderSetTest, UnregisteringOthersDuringAWalk) {
  auto sprites = MakeRegistered(5);
  CTestSprite* first = sprites[0].get();
  CTestSprite* fourth = sprites[4].get();
  sprites[2]->m_onExecute = [first, fourth](CTestSprite*) {
    first->Unregister();   // already ran
    fourth->Unregister();  // ahead: does not run
  };
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Walk());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Walk());
}

TEST_F(RenderSetTest, RegistrationsDuringAWalkRunOnlyAboveTheCurrentSlot) {
  auto sprites = MakeRegistered(4);
  sprites[0]->Unregister();  // slot 0 free
  CTestSprite low(100), high(101);
  sprites[2]->m_onExecute = [&low, &high](CTestSprite*) {
    low.Register();   // takes slot 0, behind the walk
    high.Register();  // takes slot 4, ahead of it
  };
  // low takes the lowest free slot, 0, which the walk has already passed, so it first runs in the
  // next walk. high appends at 4, above slot 2, and runs in this one.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 101}), Walk());
  EXPECT_EQ(0, low.GetIndex());
  EXPECT_EQ(4, high.GetIndex());
  sprites[2]->m_onExecute = nullptr;
  EXPECT_EQ((std::vector<int>{100, 1, 2, 3, 101}), Walk());
}

TEST_F(RenderSetTest, TheTwoHundredFiftySeventhRegistrationFails) {
  // Slots 0 to 255 fill without a message. The 257th Register returns false, leaves the index at
  // -1 and logs two lines.
  auto sprites = MakeRegistered(256);
  EXPECT_EQ("", g_debugText);
  CTestSprite extra(999);
  EXPECT_FALSE(extra.Register());
  EXPECT_EQ(-1, extra.GetIndex());
  EXPECT_EQ("最大容量を超えて要素を加えることができません\n登録に失敗しました\n", g_debugText);
  const std::vector<int> walked = Walk();
  EXPECT_EQ(256u, walked.size());
  EXPECT_EQ(255, walked.back());
}

TEST_F(RenderSetTest, NullElementIsRefusedSilently) {
  EXPECT_EQ(-1, SpriteSet::GetInstance()->Add(nullptr));
  EXPECT_EQ("", g_debugText);
}

TEST_F(RenderSetTest, UnregisterLeavesAnotherObjectsSlotAlone) {
  CTestSprite stale(1), current(2);
  stale.Register();
  // Delete(0) empties the slot without telling stale, which keeps index 0. current then reuses
  // that slot.
  SpriteSet::GetInstance()->Delete(0);  // the slot is freed behind the object's back
  current.Register();
  ASSERT_EQ(0, current.GetIndex());
  // The slot now holds another object, so stale's Unregister changes neither the slot nor its own
  // index.
  stale.Unregister();
  EXPECT_EQ(0, stale.GetIndex()) << "an index that points at another object's slot stays";
  EXPECT_EQ(&current, SpriteSet::GetInstance()->Get(0));
  EXPECT_EQ((std::vector<int>{2}), Walk());
}

TEST_F(RenderSetTest, DestroyingTheSetLeavesMembersAlone) {
  auto sprites = MakeRegistered(2);
  // Destroying the set leaves the members' indexes as they were, and the next GetInstance builds a
  // new, empty set.
  SpriteSet::DestroyInstance();
  EXPECT_EQ(1, sprites[1]->GetIndex());
  EXPECT_TRUE(Walk().empty()) << "a new set starts empty";
  sprites.clear();  // their unregistration finds other contents and changes nothing
  EXPECT_TRUE(Walk().empty());
}

TEST_F(RenderSetTest, MembersWithTheBaseAtAnOffset) {
  CTestSprite mine(1);
  mine.Register();
  {
    COtherSprite a(10), b(11);
    EXPECT_TRUE(a.Register());
    EXPECT_TRUE(b.Register());
    EXPECT_EQ(1, b.GetIndex());
    EXPECT_EQ(1, CRenderSet<COtherSprite>::GetInstance()->ExecuteAll(nullptr, nullptr));
    EXPECT_EQ((std::vector<int>{10, 11}), g_calls);
  }
  // a and b unregister when they leave scope, which empties both slots of the COtherSprite set
  // even though their member base sits after CPadding.
  EXPECT_EQ(nullptr, CRenderSet<COtherSprite>::GetInstance()->Get(0));
  EXPECT_EQ(nullptr, CRenderSet<COtherSprite>::GetInstance()->Get(1));
  EXPECT_EQ((std::vector<int>{1}), Walk()) << "each type has its own set";
}

}  // namespace
