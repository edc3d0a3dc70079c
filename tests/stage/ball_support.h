// Shared set-up of the ball, wire and ring tests: the scene fixture's headless device, frame clock
// and recorded sounds, with the game's own records, parameters and pictures copied from the game
// folder into the test's scratch folder (the rules are checked against the data as it stands),
// the block grid, and the field's 44 frame blocks on demand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/CharTemplateSet.h"
#include "core/renderset.h"
#include "effect/VPXEffect.h"
#include "graphics/Number.h"
#include "scene_support.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Item.h"
#include "stage/ItemSet.h"
#include "stage/Wire.h"

namespace balltest {

namespace fs = std::filesystem;

// The game folder's records and the pictures balls, blocks, wires and items read.
inline void CopyGameContent() {
  const fs::path game(VZ_GAME_DIR);
  std::error_code ec;
  fs::create_directories("Data", ec);
  fs::create_directories("Stage", ec);
  for (const char* name : {"ball.txt", "block.txt", "item.txt", "stage.txt", "param.txt"})
    fs::copy_file(game / "Data" / name, fs::path("Data") / name, fs::copy_options::overwrite_existing, ec);
  std::vector<std::string> pictures = {"ball.bmp", "BgWall.bmp", "NeedleY64.bmp", "StarY32.bmp", "item.bmp",
                                       "Wire1P.bmp", "Wire2P.bmp", "Rope1P.bmp", "Rope2P.bmp"};
  for (int i = 1; i <= 12; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "EnemyBomb%02d.bmp", i);
    pictures.push_back(name);
  }
  for (const std::string& name : pictures)
    fs::copy_file(game / "Stage" / name, fs::path("Stage") / name, fs::copy_options::overwrite_existing, ec);
}

// Writes the text with CR LF line ends, as the game's files have them.
inline void WriteText(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  for (char c : text) {
    if (c == '\n') std::fputc('\r', f);
    std::fputc(c, f);
  }
  std::fclose(f);
}

class BallFixture : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (HasFatalFailure()) return;
    CopyGameContent();
    CCharTemplateSet::GetInstance()->LoadAll();
    CBlockSet::GetInstance()->ClearGrid();
    ASSERT_EQ(1, CBlockSet::GetInstance()->Init(Device()));
  }
  void TearDown() override {
    for (CBall* ball : balls_) delete ball;
    balls_.clear();
    CBlockSet::GetInstance()->Clear();
    CBlockSet::ReleaseTiles();
    CBlockSet::DestroyInstance();
    CItemSet::DestroyInstance();
    CRenderSet<CNumber>::DestroyInstance();
    CRenderSet<CBall>::DestroyInstance();
    CRenderSet<CWire>::DestroyInstance();
    CRenderSet<CItem>::DestroyInstance();
    CRenderSet<CBlock>::DestroyInstance();
    ClearEffects();
    CCharTemplateSet::DestroyInstance();
    SceneFixture::TearDown();
  }

  static CBlockSet* Grid() { return CBlockSet::GetInstance(); }

  // A block of the record at the cell, added to the grid's list (SetupBlocks sets it up and puts
  // it on the grid).
  static CBlock* AddBlock(int id, int x, int y, int group = -1) {
    CBlock* block = new CBlock();
    block->Init(id, x, y, group, -1);
    Grid()->AddBlock(block);
    return block;
  }
  // Sets up every block added so far and puts it on the grid.
  void SetupBlocks() { Grid()->SetupAll(Device()); }

  // The field's frame as the layout reader makes it: ceiling rows 0-1, floor rows 22-23, side
  // walls in columns 0-1 and 38-39 of rows 2-21.
  void AddFrame() {
    AddFrameBlock(9000, 0, 0);
    AddFrameBlock(9001, 0, 1);
    AddFrameBlock(9100, 0, 22);
    AddFrameBlock(9101, 0, 23);
    const int left[8] = {9530, 9531, 9520, 9521, 9510, 9511, 9500, 9501};
    const int right[8] = {9500, 9501, 9510, 9511, 9520, 9521, 9530, 9531};
    for (int row = 2; row <= 21; row++) {
      AddFrameBlock(left[(row - 2) % 8], 0, row);
      AddFrameBlock(right[(row - 2) % 8], 38, row);
    }
  }
  static void AddFrameBlock(int id, int x, int y) {
    CBlock* block = new CBlock();
    block->Init(id, x, y, -1, -1);
    Grid()->AddBlock(block);
  }

  // A ball of the template, set up (and owned by the fixture).
  CBall* MakeBall(int id, float x = 320.0f, float y = 100.0f) {
    CBall* ball = new CBall();
    ball->Init(id, x, y);
    EXPECT_EQ(1, ball->Setup(Device()));
    balls_.push_back(ball);
    return ball;
  }

  // One tick's update pass over the balls as the stage runs it.
  void UpdateBalls() {
    BeginUpdatePass();
    CRenderSet<CBall>::GetInstance()->ExecuteAll(Back(), Device());
  }
  void DrawBalls() {
    BeginDrawPass();
    Device()->BeginScene();
    CRenderSet<CBall>::GetInstance()->ExecuteAll(Back(), Device());
    Device()->EndScene();
  }

  int CountRequests(const std::string& path) const {
    int n = 0;
    for (const std::string& r : sound_->Requests())
      if (r == path) n++;
    return n;
  }
  void ClearRequests() {
    // The recording manager keeps what it is given: a fresh one forgets.
    sound_ = scenetest::RecordingSoundManager::Install();
  }
  static bool Captured(const std::string& text) { return vztest::CapturedDebugText().find(text) != std::string::npos; }
  static bool EffectRegistered(CVPXEffect* effect) {
    for (int i = 0; i < VPXEFFECT_MAX; i++)
      if (GetRegisteredEffect(i) == effect) return true;
    return false;
  }

  std::vector<CBall*> balls_;
};

}  // namespace balltest
