// Shared set-up of the whole-stage tests: the scene fixture's headless device, frame clock, fake
// keys and recorded sounds, in a scratch folder with a copy of the game's records and layouts
// (so a test can add stages of its own), a tuning of its own, and the game's pictures and sounds
// linked in; the shared
// images that start-up loads; and ticks that run the stage as the scene manager does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "core/CharTemplateSet.h"
#include "core/renderset.h"
#include "effect/VPXEffect.h"
#include "graphics/Number.h"
#include "scene_support.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Enemy.h"
#include "stage/FrameEffect.h"
#include "stage/Item.h"
#include "stage/ItemSet.h"
#include "stage/Player.h"
#include "stage/Stage.h"
#include "stage/StageAssets.h"
#include "stage/Wire.h"

namespace stagetest {

namespace fs = std::filesystem;

// Writes the text with CR LF line ends, as the game's files have them.
inline void WriteGameText(const std::string& path, const std::string& text, bool append = false) {
  FILE* f = std::fopen(path.c_str(), append ? "ab" : "wb");
  if (!f) return;
  for (char c : text) {
    if (c == '\n') std::fputc('\r', f);
    std::fputc(c, f);
  }
  std::fclose(f);
}

// A layout grid of 36 x 20 codes, row 1 (bottom) to 20 (top), written as the game's rows.
class LayoutGrid {
 public:
  LayoutGrid() : cells_(20, std::vector<std::string>(36, "00")) {}
  // Column 0-35 of layout row 1-20.
  void Set(int column, int row, const std::string& code) { cells_[row - 1][column] = code; }
  // A hollow box of the code from (left, bottom) to (right, top), inclusive.
  void Box(int left, int bottom, int right, int top, const std::string& code) {
    for (int c = left; c <= right; ++c) {
      Set(c, bottom, code);
      Set(c, top, code);
    }
    for (int r = bottom; r <= top; ++r) {
      Set(left, r, code);
      Set(right, r, code);
    }
  }
  std::string Text() const {
    std::string text;
    for (int row = 20; row >= 1; --row) {
      char head[8];
      std::snprintf(head, sizeof head, "#%02d: ", row);
      text += head;
      for (int piece = 0; piece < 4; ++piece) {
        if (piece) text += ", ";
        for (int i = 0; i < 9; ++i) text += cells_[row - 1][piece * 9 + i];
      }
      text += "\n";
    }
    return text;
  }

 private:
  std::vector<std::vector<std::string>> cells_;
};

// The boxed stage: one size-20 ball shut in a box of blocks that never break, high in the middle of
// the field, so no ball ever reaches a player; both players on the floor where stage 1 has them.
inline std::string BoxedLayout(int seconds) {
  LayoutGrid grid;
  grid.Box(14, 10, 23, 17, "Kx");
  return "#BallB2 19, 13\n#1P 8, 1\n#2P 28, 1\n#TIME " + std::to_string(seconds) + "\n" + grid.Text();
}

// The falling stage: a size-20 ball against the first player, who it hits at once.
inline std::string FallingLayout() {
  return "#BallB2 8, 2\n#1P 8, 1\n#2P 28, 1\n" + LayoutGrid().Text();
}

// The tuning the whole-stage tests and their golden frames are made with: the game's values when
// they were written, kept here so that tuning the game does not move what these tests pin.
inline const char* StageTestParams() {
  return "BALL_INIT_SPEED 2.4\n"
         "BALL_GRAVITY 0.15\n"
         "BALL_ROTATE 0.05\n"
         "BALL_LIMIT 6.5, 5.9, 5.0, 4.1\n"
         "BALL_BOUND_LIMIT 0.15\n"
         "CLEAR_GIRL_1P -90, 6, 42, 34\n"
         "CLEAR_GIRL_2P -90, 6, 60, 64\n"
         "CLEAR_GIRL_1P2P -50, 1.9, 2, 34, 90, -4.6, 168, 64\n"
         "ITEM_VALID_TIME 2000\n"
         "ITEM_GLIM_TIME 1000\n"
         "ITEM_GLIM_BLANK 60\n"
         "ITEM_GRAVITY 0.12\n"
         "ITEM_ICON_SCALE 1.0\n"
         "PLAYER_SPEED 2.6, 3.6\n"
         "PLAYER_REV_GLIM 3000\n"
         "PLAYER_GLIM_BLANK 80\n"
         "PLAYER_VALID 1\n"
         "WIRE_DELAY 120\n"
         "PLAYER_NEXT_FRAME_DIST 12\n"
         "PLAYER_GRAVITY 1.0\n"
         "GATE_INVALID_TIME 1000\n"
         "TITLE_CHAR_FRAME 100\n"
         "PLAYER_HIT_DELAY 1000\n"
         "CLEAR_FREE_WALK_TIME 1500\n"
         "WIRE_SPEED 5.0\n"
         "WIRE_FRAME 60\n"
         "WIRE_STICK_TIME 300\n";
}

class StageFixture : public scenetest::SceneFixture {
 protected:
  // Stage IDs of the test data set (the game's own are 1-10).
  enum { kBoxedStage = 11, kShortStage = 12, kFallingStage = 13 };

  void SetUp() override {
    SceneFixture::SetUp();
    if (HasFatalFailure()) return;
    const fs::path game(VZ_GAME_DIR);
    std::error_code ec;
    fs::remove_all("Data", ec);
    fs::create_directories("Data", ec);
    for (const auto& entry : fs::directory_iterator(game / "Data"))
      fs::copy_file(entry.path(), fs::path("Data") / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    // The sounds as the game's folder; the pictures one by one, so a test can replace one.
    fs::remove_all("sound", ec);
    fs::create_directory_symlink(game / "sound", "sound", ec);
    fs::remove_all("Stage", ec);
    fs::create_directories("Stage", ec);
    for (const auto& entry : fs::directory_iterator(game / "Stage"))
      fs::create_symlink(entry.path(), fs::path("Stage") / entry.path().filename(), ec);
    WriteGameText("Data/param.txt", StageTestParams());
    WriteGameText("Data/Boxed.txt", BoxedLayout(99));
    WriteGameText("Data/Short.txt", BoxedLayout(3));
    WriteGameText("Data/Falling.txt", FallingLayout());
    WriteGameText("Data/stage.txt",
                  "DATA 11, Boxed, 99, .\\Stage\\Back01.bmp, .\\Data\\Boxed.txt, .\\Stage\\Clear01.bmp, "
                  ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n"
                  "DATA 12, Short, 99, .\\Stage\\Back02.bmp, .\\Data\\Short.txt, .\\Stage\\Clear01.bmp, "
                  ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n"
                  "DATA 13, Falling, 99, .\\Stage\\Back03.bmp, .\\Data\\Falling.txt, .\\Stage\\Clear01.bmp, "
                  ".\\Data\\Clear01.txt, .\\sound\\VobStageBGM.wav\n",
                  true);
    LoadShared();
    g_playerRecords[0] = PlayerRecord{0, 3, 0};
    g_playerRecords[1] = PlayerRecord{0, 3, 0};
  }
  void TearDown() override {
    stage_.Release();
    ReleaseShared();
    SceneFixture::TearDown();
  }

  // What start-up loads for the stage: records, block tiles, shared images of wires, items,
  // players, digits, enemies and frame effects.
  void LoadShared() {
    CCharTemplateSet::GetInstance()->LoadAll();
    CBlockSet::GetInstance()->ClearGrid();
    ASSERT_EQ(1, CBlockSet::GetInstance()->Init(Device()));
    ASSERT_EQ(1, LoadStageImages(Device()));
    ASSERT_EQ(1, stage_.Init(Device()));
  }
  void ReleaseShared() {
    CBlockSet::GetInstance()->Clear();
    ReleaseStageImages();
    DestroyStageSingletons();
    ClearEffects();
  }

  // Builds a stage as the scene manager does (timer 0 held while it builds).
  int Build(int id, int mode) {
    PauseTimer(0);
    const int result = stage_.SetupStage(Device(), id, mode);
    ResumeTimer(0);
    return result;
  }
  // Leaves the stage as the scene manager does.
  void Leave() {
    stage_.ClearObjects();
    CBlockSet::GetInstance()->Clear();
  }

  // One tick as the scene manager runs the stage: control (update pass), collisions, frame.
  void Tick() {
    BeginUpdatePass();
    stage_.Control();
    stage_.CheckCollisions();
    EXPECT_EQ(1, stage_.Frame(Back(), Device()));
    BeginDrawPass();
    stage_.CheckCollisions();
    EXPECT_EQ(1, stage_.Frame(Back(), Device()));
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // Ticks until the stage leaves the state (at most `limit`); answers how many.
  int TicksWhile(int state, int limit = 5000) {
    int ticks = 0;
    while (stage_.GetState() == state && ticks < limit) {
      Tick();
      ++ticks;
    }
    return ticks;
  }

  // Splits every ball in play, as wires would: after as many calls as the trees have levels
  // (each followed by a tick) no ball is left.
  void HitBalls() {
    std::vector<CBall*> inPlay;
    for (CBall* ball : stage_.GetBalls()) CollectInPlay(ball, inPlay);
    for (CBall* ball : inPlay) ball->Hit();
  }
  static void CollectInPlay(CBall* ball, std::vector<CBall*>& out) {
    if (ball->IsInPlay()) out.push_back(ball);
    for (CBall* child : ball->GetChildren()) CollectInPlay(child, out);
  }

  // The sound requests so far with the folder cut off ("AreYouReady", ...), without the balls'
  // bounces; ForgetSounds drops them.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> names;
    for (std::string path : sound_->Requests()) {
      const size_t slash = path.find_last_of("\\/");
      if (slash != std::string::npos) path = path.substr(slash + 1);
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0) path.resize(path.size() - 4);
      if (path != "VobBound") names.push_back(path);
    }
    return names;
  }
  // The requests with each run of one name folded into one entry ("ClearBonus1" is requested in
  // every update of the count).
  std::vector<std::string> SoundRuns() const {
    std::vector<std::string> runs;
    for (const std::string& name : Sounds())
      if (runs.empty() || runs.back() != name) runs.push_back(name);
    return runs;
  }
  void ForgetSounds() { sound_ = scenetest::RecordingSoundManager::Install(); }

  CPlayer* PlayerOf(int number) {
    for (CPlayer* player : stage_.GetPlayers())
      if (player->GetPlayerNumber() == number) return player;
    return nullptr;
  }

  CStage stage_;
};

}  // namespace stagetest
