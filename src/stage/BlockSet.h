// CBlockSet: every block of the current stage, the groups that break together and the block grid
// of the field (40 x 24 cells of 16 pixels, the whole 640 x 384 play field), each cell pointing at
// the block that covers it. It also holds the shared table of 16-pixel wall tiles that breaking
// blocks draw their pieces from. One object for the process.
//
// Every grid read goes through GetBlockAt, which answers null outside the grid.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "direct3d.h"
#include "win32.h"

class CBlock;
class CPlaneSurface;
class CPlayer;

class CBlockSet {
 public:
  enum { GRID_WIDTH = 40, GRID_HEIGHT = 24, CELL_SIZE = 16 };
  enum { TILE_ROWS = 10, TILE_COLUMNS = 16 };

  static CBlockSet* GetInstance() {
    if (!s_pInstance) s_pInstance = new CBlockSet();
    return s_pInstance;
  }
  static void DestroyInstance() {
    delete s_pInstance;
    s_pInstance = nullptr;
  }

  // Deletes the blocks (Clear).
  virtual ~CBlockSet();
  CBlockSet(const CBlockSet&) = delete;
  CBlockSet& operator=(const CBlockSet&) = delete;

  // Start-up: cuts the tile table from the wall bitmap. 1, or 0 when the bitmap cannot be loaded.
  int Init(LPDIRECT3DDEVICE7 device);
  // Deletes every tile and empties its slot.
  static void ReleaseTiles();
  // The tile at (column, row) of the wall bitmap; null outside the table or when it could not be
  // made.
  static CPlaneSurface* GetTile(int column, int row);

  // Every cell empty.
  void ClearGrid();
  // Appends a block (owned from now on). Null is refused with 0, else 1.
  int AddBlock(CBlock* block);
  // Sets up every block in list order and puts the ones that set up on the grid. 1.
  int SetupAll(LPDIRECT3DDEVICE7 device);
  // Rebuilds the lists of blocks of each group (group number 0 or more), in list order.
  void BuildGroups();
  // Breaks every block of the group from the hit cell, in list order; an unknown group does
  // nothing.
  void HitGroup(int wireType, int hitCellX, int hitCellY, int group);
  // Every block whole again (stage retry).
  void RestoreAll();
  // The block at cell (x, y), null outside 0 <= x < 40, 0 <= y < 24 or on an empty cell.
  CBlock* GetBlockAt(int x, int y) const;
  // Enters the block's cells in the grid (null, or a block that did not set up, does nothing).
  // Cells outside the grid are reported and skipped; an occupied cell is reported and ends the
  // block's entry there.
  void PutOnGrid(CBlock* block);
  // Every block whose rectangle meets the rectangle, appended to the list in list order.
  void GetBlocksInRect(const RECT& rect, std::vector<CBlock*>* out) const;
  // Empties the grid and deletes every block (leaving a stage).
  void Clear();

  const std::vector<CBlock*>& GetBlocks() const { return m_Blocks; }
  // The blocks of the group, null for an unknown group.
  const std::list<CBlock*>* GetGroup(int group) const;

 private:
  CBlockSet();

  std::vector<CBlock*> m_Blocks;
  std::map<int, std::list<CBlock*>> m_Groups;
  CBlock* m_pGrid[GRID_HEIGHT][GRID_WIDTH];

  static CPlaneSurface* s_pTiles[TILE_ROWS][TILE_COLUMNS];
  static inline CBlockSet* s_pInstance = nullptr;
};

// Clamps a player's horizontal step (changed in place) so that the player's narrow rectangle stops
// at the side of the first solid wall cell it would run into.
void ClampMoveX(CPlayer* player, float* stepX);
// The same for a given rectangle (screen pixels), the core of ClampMoveX.
void ClampMoveXRect(const RECT& rect, float* stepX);
