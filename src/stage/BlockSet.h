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

  // Empties every cell of the grid.
  void ClearGrid() {}
  // Empties the grid and deletes the stage's blocks (when the scene manager leaves a stage).
  void Clear() { ClearGrid(); }
  // Loads the block tiles with the device. 1 on success.
  int Init(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Frees the block tiles.
  static void ReleaseTiles() {}

 private:
  CBlockSet() = default;
  static inline CBlockSet* s_pInstance = nullptr;
};
