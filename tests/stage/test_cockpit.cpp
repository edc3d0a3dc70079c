// The cockpit strip on pixels: the name or wait panel, the point panel, the lives, the extend
// marks, the score and the held items of both players, with the game's own pictures.
#include <gtest/gtest.h>

#include <memory>

#include "player_support.h"

namespace playertest {
namespace {

class CockpitTest : public PlayerFixture {
 protected:
  void TearDown() override {
    CItemSet::GetInstance()->Clear();
    PlayerFixture::TearDown();
  }
  // The strip as the stage draws it: every player's panels before the scene, and inside it the
  // status of the players in play (a player draws it from its own frame step).
  void DrawStrip() {
    BeginDrawPass();
    for (CPlayer* p : players_) EXPECT_EQ(1, p->DrawCockpit(Back()));
    ASSERT_TRUE(BeginScene());
    for (CPlayer* p : players_) {
      if (p->GetIndex() >= 0) {
        EXPECT_EQ(1, p->DrawStatus(Device()));
      }
    }
    ASSERT_TRUE(EndScene());
  }
  // Pixels that are not the white of the cleared target, inside the rectangle.
  int Marked(const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const vztest::Rgb c = PixelRgb(x, y);
        if (c.r != 255 || c.g != 255 || c.b != 255) ++n;
      }
    return n;
  }
  // Picks the item up where the player stands.
  std::unique_ptr<CItem> Give(CPlayer* p, int id) {
    std::unique_ptr<CItem> item(MakeItem(id));
    item->Start(p->GetPosition().x, p->GetPosition().y);
    CItemSet::GetInstance()->Update(nullptr, p);
    return item;
  }
};

TEST_F(CockpitTest, StripShowsBothPlayers) {
  g_playerRecords[0] = PlayerRecord{4, 3, 12345};
  g_playerRecords[1] = PlayerRecord{0, 0, 0};
  CPlayer* first = MakePlayer(0, 200.0f);
  CPlayer* second = MakePlayer(1, 440.0f, kFloorY, false);  // no lives: waits
  auto doubleWire = Give(first, 0);
  auto speedUp = Give(first, 7);
  ASSERT_EQ(doubleWire.get(), first->GetItemSlot(0));
  ASSERT_EQ(speedUp.get(), first->GetItemSlot(1));
  EXPECT_EQ(0, second->HasLives());
  DrawStrip();
  const RECT strip = {0, 384, 640, 480};
  EXPECT_TRUE(MatchesGolden("stage_cockpit_strip", &strip));
  // The waiting player shows the wait panel where the name panel would be, and no lives number.
  const RECT waitOnly = {478 + 106, 450, 478 + 160, 478};
  EXPECT_GT(Marked(waitOnly), 0);
  const RECT secondLives = {610 - 28, 384 + 82 - 14, 610 + 28, 384 + 82 + 14};
  EXPECT_EQ(0, Marked(RECT{secondLives.left, secondLives.top, secondLives.right, 450}));
}

TEST_F(CockpitTest, NineBurgersShowNineMarksAndTheTenthClearsTheRow) {
  CPlayer* p = MakePlayer(0, 200.0f);
  // The marks run from x 226 in steps of 16, on the strip's top row (screen rows 384-400).
  const RECT row = {226 - 16, 386, 226 + 8 * 16 + 16, 398};
  DrawStrip();
  const int none = Marked(row);
  int last = none;
  for (int i = 1; i <= 9; ++i) {
    p->CountExtend();
    DrawStrip();
    const int now = Marked(row);
    EXPECT_GT(now, last) << i;
    last = now;
  }
  p->CountExtend();
  EXPECT_EQ(4, p->GetLives());
  DrawStrip();
  EXPECT_EQ(none, Marked(row));
}

// A sheet too small to cut the mirrored frames from fails the load and frees what it loaded (the
// leak checker of the sanitizer build watches this), and so does an item picture too small for
// the icon sheet.
TEST_F(CockpitTest, PicturesTooSmallFailCleanly) {
  CPlayer::ReleaseCockpit();
  CItem::ReleaseIcons();
  vztest::WriteBmp("Stage/Girl1P.bmp", 40, 40, [](int, int) -> uint32_t { return 0x808080; });
  EXPECT_EQ(0, CPlayer::LoadCockpit(Device()));
  EXPECT_TRUE(Captured("Girl1P.bmp"));
  vztest::WriteBmp("Stage/item.bmp", 40, 40, [](int, int) -> uint32_t { return 0x808080; });
  EXPECT_EQ(0, CItem::LoadIcons(Device()));
  EXPECT_TRUE(Captured("item.bmp"));
  // Nothing to draw with: icons and frames draw nothing, and nothing breaks.
  D3DMATRIX m;
  VPXSetIdentityMatrix(m);
  EXPECT_EQ(0, CItem::DrawIconAt(Device(), 99, &m, 1.0f));
  MakePlayer(0);
  Tick();
  BeginDrawPass();
  ASSERT_TRUE(BeginScene());
  CRenderSet<CPlayer>::GetInstance()->ExecuteAll(Back(), Device());
  ASSERT_TRUE(EndScene());
}

}  // namespace
}  // namespace playertest
