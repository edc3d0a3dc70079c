// CBlockSet: the block grid of the field (40 x 24 cells of 16 pixels) and the shared tile images
// of the blocks. One object for the process.
//
// Stage play is not in the game yet: for now the grid keeps no blocks and there are no tiles to
// load; start-up and release already call these operations in their places. When stage play
// comes, ClearGrid empties every cell, Init loads the tile images and reads the grid's set-up, and
// ReleaseTiles frees the tiles, and Clear also deletes the blocks of the stage left behind.
#pragma once

#include "direct3d.h"

class CBlockSet {
 public:
  static CBlockSet* GetInstance() {
    if (!s_pInstance) s_pInstance = new CBlockSet();
    return s_pInstance;
  }
  static void DestroyInstance() {
    delete s_pInstance;
    s_pInstance = nullptr;
  }

  virtual ~CBlockSet() = default;
  CBlockSet(const CBlockSet&) = delete;
  CBlockSet& operator=(const CBlockSet&) = delete;

  // Will empty every cell of the grid (nothing yet).
  void ClearGrid() {}
  // Will empty the grid and delete the stage's blocks when the scene manager leaves a stage
  // (nothing yet).
  void Clear() { ClearGrid(); }
  // Will load the block tiles with the device (nothing yet). 1.
  int Init(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will free the block tiles (nothing yet).
  static void ReleaseTiles() {}

 private:
  CBlockSet() = default;
  static inline CBlockSet* s_pInstance = nullptr;
};
