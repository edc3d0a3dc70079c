// Shared set-up of the field tests (blocks, the block grid, gates, ground wipers, enemies and the
// frame effect): the scene fixture's headless device, clock and recorded sounds, plus small
// fixture pictures and block records written into the test's scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CharTemplateSet.h"
#include "core/renderset.h"
#include "effect/VPXEffect.h"
#include "scene_support.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"

namespace fieldtest {

// Pure green: the keyed colour of every picture.
constexpr uint32_t kGreen = 0x00FF00;

// The wall bitmap: 16 x 10 tiles of 16 pixels. Tile (column c, row r) is one colour that tells
// both (red from the column, blue from the row), with a 4 x 4 pure-green corner at its top left.
inline uint32_t TileColor(int c, int r) {
  return (static_cast<uint32_t>(c * 16 + 8) << 16) | (0x40u << 8) | static_cast<uint32_t>(r * 24 + 8);
}
inline uint32_t WallPixel(int x, int y) {
  if (x % 16 < 4 && y % 16 < 4) return kGreen;
  return TileColor(x / 16, y / 16);
}

// A colour as the 565 render target keeps it, widened back to 8 bits per channel.
inline vztest::Rgb Quantized565(uint32_t rgb) {
  const uint8_t r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8), b = static_cast<uint8_t>(rgb);
  const uint8_t r5 = r >> 3, g6 = g >> 2, b5 = b >> 3;
  return vztest::Rgb{static_cast<uint8_t>(r5 << 3 | r5 >> 2), static_cast<uint8_t>(g6 << 2 | g6 >> 4),
                     static_cast<uint8_t>(b5 << 3 | b5 >> 2)};
}

inline uint32_t SmallPixel(int, int) { return 0x808080; }

// Blocks: steel (1, KIND 0), brick for every wire but the shot (2, KIND 1), shot only (3, KIND 2),
// any wire (4, one cell; 5, 2 x 2 cells; 8, 2 x 1 cells), a ladder (6) and damaged records
// (20-25).
inline const char* BlockRecords() {
  return "STARTRECORD\n"
         "ID id\nKIND kind\nSLIP slip\nLADDER ladder\nSEGMENT segment\nWAVE wave\nINDEX_NUM rows\nINDEX row\n"
         "ENDRECORD\n"
         "DATA 1, 0, 0, 0, 0, .\\sound\\WallBroken.wav, 1, 0\n"
         "DATA 2, 1, 1, 0, 1, .\\sound\\WallBroken.wav, 1, 1\n"
         "DATA 3, 2, 0, 0, 1, .\\sound\\WallBroken.wav, 1, 2\n"
         "DATA 4, 3, 0, 0, 2, .\\sound\\WallBroken.wav, 1, 5\n"
         "DATA 5, 3, 0, 0, 3, .\\sound\\WallBroken.wav, 2, 12, 3F\n"
         "DATA 6, 3, 0, 1, 4, .\\sound\\WallBroken.wav, 1, 6\n"
         "DATA 8, 3, 0, 0, 9, .\\sound\\WallBroken.wav, 1, AB\n"
         "DATA 20, 3, 0, 0, 10, .\\sound\\WallBroken.wav, 1, 1\n"
         "DATA 21, 3, 0, 0, -1, .\\sound\\WallBroken.wav, 1, 1\n"
         "DATA 22, 3, 0, 0, 1, .\\sound\\WallBroken.wav, 1, 1g\n"
         "DATA 23, 3, 0, 0, 1, .\\sound\\WallBroken.wav, 2, 12, 3\n"
         "DATA 24, 3, 0, 0, 1, .\\sound\\WallBroken.wav, 0\n"
         "DATA 25, 3, 0, 0, 1, .\\sound\\WallBroken.wav, 1, \n";
}

inline const char* ItemRecords() {
  return "STARTRECORD\nID id\nNUMBER kind\nPARAM param\nENDRECORD\n"
         "DATA 0, 0, 0\n"
         "DATA 11, 11, 500\n";
}

// Record files have Windows line ends, as the game's own.
inline void WriteText(const char* path, const char* text) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') std::fputc('\r', f);
    std::fputc(*c, f);
  }
  std::fclose(f);
}

inline void WriteFieldFixtures() {
  mkdir("Data", 0755);
  mkdir("Stage", 0755);
  WriteText("Data/block.txt", BlockRecords());
  WriteText("Data/item.txt", ItemRecords());
  vztest::WriteBmp("Stage/BgWall.bmp", 256, 160, &WallPixel);
  vztest::WriteBmp("Stage/NeedleY64.bmp", 8, 64, &SmallPixel);
  vztest::WriteBmp("Stage/StarY32.bmp", 32, 32, &SmallPixel);
}

class FieldFixture : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (HasFatalFailure()) return;
    WriteFieldFixtures();
    CCharTemplateSet::GetInstance()->LoadAll();
    CBlockSet::GetInstance()->ClearGrid();
    ASSERT_EQ(1, CBlockSet::GetInstance()->Init(Device()));
  }
  void TearDown() override {
    CBlockSet::GetInstance()->Clear();
    CBlockSet::ReleaseTiles();
    CBlockSet::DestroyInstance();
    ClearEffects();
    CCharTemplateSet::DestroyInstance();
    SceneFixture::TearDown();
  }

  static CBlockSet* Grid() { return CBlockSet::GetInstance(); }

  // A block of the record at the cell, added to the grid's list (set up by SetupAll).
  static CBlock* AddBlock(int id, int x, int y, int group = -1, int item = -1) {
    CBlock* block = new CBlock();
    block->Init(id, x, y, group, item);
    Grid()->AddBlock(block);
    return block;
  }

  // One update pass of the blocks.
  void UpdateBlocks() {
    BeginUpdatePass();
    CRenderSet<CBlock>::GetInstance()->ExecuteAll(Back(), Device());
  }
  // One draw pass of the blocks on a white target.
  void DrawBlocks() {
    BeginDrawPass();
    CRenderSet<CBlock>::GetInstance()->ExecuteAll(Back(), Device());
  }
  vztest::Rgb Pixel(int x, int y) { return vztest::ReadSurfaceRgb(Back(), x, y); }
  static bool Captured(const std::string& text) { return vztest::CapturedDebugText().find(text) != std::string::npos; }
};

// Runs a test body in the game's folder (its records and pictures) and comes back after it.
class InGameFolder {
 public:
  explicit InGameFolder(const char* folder) {
    if (getcwd(saved_, sizeof saved_) == nullptr) saved_[0] = 0;
    ok_ = chdir(folder) == 0;
  }
  ~InGameFolder() {
    if (saved_[0] && chdir(saved_) != 0) std::perror("chdir");
  }
  bool ok() const { return ok_; }

 private:
  char saved_[4096];
  bool ok_ = false;
};

}  // namespace fieldtest
