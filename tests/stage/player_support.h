// Shared set-up of the player, item and cockpit tests: the ball fixture's headless device, frame
// clock, recorded sounds and the game's own records, parameters and pictures, plus the players'
// sheets, the cockpit panels and digits, the item icons, a few item records of the kinds the game
// data does not use, and the field's frame (floor top at screen row 352, side walls at columns 0-1
// and 38-39).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "ball_support.h"
#include "graphics/Number.h"
#include "stage/Item.h"
#include "stage/ItemSet.h"
#include "stage/Player.h"
#include "stage/Wire.h"

namespace playertest {

namespace fs = std::filesystem;

// A player standing on the floor has its centre 32 above the floor's top (screen row 352).
constexpr float kFloorY = -320.0f;

// Item records of every kind (the game's own file has the double wire 0, the speed-up 7 and the
// burgers 11-13); 109 names a kind that does not exist.
inline const char* ExtraItemRecords() {
  return "DATA 101, 1, 0\n"
         "DATA 102, 2, 0\n"
         "DATA 103, 3, 0\n"
         "DATA 104, 4, 0\n"
         "DATA 105, 5, 0\n"
         "DATA 106, 6, 0\n"
         "DATA 108, 8, 0\n"
         "DATA 109, 9, 0\n";
}

inline void AppendText(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "ab");
  if (!f) return;
  for (char c : text) {
    if (c == '\n') std::fputc('\r', f);
    std::fputc(c, f);
  }
  std::fclose(f);
}

// Replaces (or, with an empty value, removes) one key's line of the copied parameter file.
inline void SetParam(const std::string& key, const std::string& value) {
  std::FILE* f = std::fopen("Data/param.txt", "rb");
  std::string text;
  if (f) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    const std::string line = text.substr(start, end - start + 1);
    if (line.compare(0, key.size() + 1, key + " ") != 0) out += line;
    start = end + 1;
  }
  if (!value.empty()) out += key + " " + value + "\r\n";
  f = std::fopen("Data/param.txt", "wb");
  if (!f) return;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

class PlayerFixture : public balltest::BallFixture {
 protected:
  void SetUp() override {
    BallFixture::SetUp();
    if (HasFatalFailure()) return;
    const fs::path game(VZ_GAME_DIR);
    std::error_code ec;
    for (const char* name : {"Girl1P.bmp", "Girl2P.bmp", "CockpitName1.bmp", "CockpitName2.bmp", "CockpitPoint.bmp",
                             "CockpitWait.bmp", "CockpitScore.bmp", "GroundWiper.bmp", "BgGate.bmp"})
      fs::copy_file(game / "Stage" / name, fs::path("Stage") / name, fs::copy_options::overwrite_existing, ec);
    AppendText("Data/item.txt", ExtraItemRecords());
    CCharTemplateSet::GetInstance()->LoadAll();
    ASSERT_EQ(1, CPlayer::LoadCockpit(Device()));
    ASSERT_EQ(1, CItem::LoadIcons(Device()));
    ASSERT_EQ(1, CNumber::LoadDigits(Device(), ".\\Stage\\CockpitScore.bmp", 28));
    CWire::LoadAll(Device());
    g_playerRecords[0] = PlayerRecord{0, 3, 0};
    g_playerRecords[1] = PlayerRecord{0, 3, 0};
    AddFrame();
    SetupBlocks();
  }
  void TearDown() override {
    for (CPlayer* player : players_) delete player;
    players_.clear();
    CWire::ReleaseAll();
    CNumber::ReleaseDigits();
    CItem::ReleaseIcons();
    CPlayer::ReleaseCockpit();
    CRenderSet<CPlayer>::DestroyInstance();
    BallFixture::TearDown();
  }

  // A player set up and, unless told otherwise, started at (x, y).
  CPlayer* MakePlayer(int number, float x = 320.0f, float y = kFloorY, bool start = true) {
    CPlayer* player = new CPlayer();
    player->Init(number);
    EXPECT_EQ(1, player->Setup(Device()));
    player->SetStartPosition(x, y);
    if (start) player->Start();
    players_.push_back(player);
    return player;
  }
  // An item of the ID, set up (owned by the test).
  CItem* MakeItem(int id) {
    CItem* item = CItem::Create(id);
    EXPECT_NE(nullptr, item) << id;
    if (!item) return nullptr;
    EXPECT_EQ(1, item->Setup(Device())) << id;
    return item;
  }

  // One tick's update pass as the stage runs it: the buttons of the first and second player, then
  // the render sets in the stage's order.
  void Tick(int buttons0 = 0, int buttons1 = 0) {
    BeginUpdatePass();
    for (CPlayer* player : players_) player->ControlButtons(player->GetPlayerNumber() == 0 ? buttons0 : buttons1);
    RunSets();
  }
  void Ticks(int n, int buttons0 = 0, int buttons1 = 0) {
    for (int i = 0; i < n; ++i) Tick(buttons0, buttons1);
  }
  // The draw pass of a tick, inside a scene.
  void Draw() {
    BeginDrawPass();
    Device()->BeginScene();
    RunSets();
    Device()->EndScene();
  }
  void RunSets() {
    CRenderSet<CWire>::GetInstance()->ExecuteAll(Back(), Device());
    CRenderSet<CItem>::GetInstance()->ExecuteAll(Back(), Device());
    CRenderSet<CNumber>::GetInstance()->ExecuteAll(Back(), Device());
    CRenderSet<CBall>::GetInstance()->ExecuteAll(Back(), Device());
    CRenderSet<CPlayer>::GetInstance()->ExecuteAll(Back(), Device());
  }
  // Ticks until the condition holds (at most `limit` ticks); the ticks taken, or -1.
  template <class F>
  int TickUntil(F condition, int limit, int buttons0 = 0) {
    for (int i = 1; i <= limit; ++i) {
      Tick(buttons0);
      if (condition()) return i;
    }
    return -1;
  }

  static int WiresOut(CPlayer* player) {
    int n = 0;
    for (int i = 0; i < CPlayer::WIRE_SLOTS; ++i)
      if (player->GetWire(i) && !player->GetWire(i)->IsIdle()) ++n;
    return n;
  }
  static DWORD Now() { return GetTime(0); }

  std::vector<CPlayer*> players_;
};

}  // namespace playertest
