// The block grid and the shared wall tiles (see BlockSet.h).
#include "stage/BlockSet.h"

#include <cmath>

#include "core/debug.h"
#include "graphics/util_surface.h"
#include "graphics/PlaneSurface.h"
#include "stage/Block.h"
#include "stage/Player.h"

// Shared by every block and null until Init fills it; a slot stays null when its tile could not be
// cut, and GetTile passes that null on.
CPlaneSurface* CBlockSet::s_pTiles[CBlockSet::TILE_ROWS][CBlockSet::TILE_COLUMNS] = {};

// The grid is a plain array of pointers, so every cell is set to null here before any block is
// entered.
CBlockSet::CBlockSet() { ClearGrid(); }

CBlockSet::~CBlockSet() { Clear(); }

int CBlockSet::Init(LPDIRECT3DDEVICE7 device) {
  LPDIRECTDRAWSURFACE7 wall = LoadBitmapSurface(device, ".\\Stage\\BgWall.bmp", TRUE);
  if (!wall) {
    DebugPrint("CBlockSet::Init() : .\\Stage\\BgWall.bmp を読み込めません\n");
    return 0;
  }
  for (int row = 0; row < TILE_ROWS; ++row) {
    for (int column = 0; column < TILE_COLUMNS; ++column) {
      // A start-up run twice replaces the old tiles.
      delete s_pTiles[row][column];
      s_pTiles[row][column] = nullptr;
      // Tile (column, row) is the 16-pixel square at column * 16, row * 16 of the bitmap; for
      // example, tile (3, 2) is cut from (48, 32) to (64, 48).
      RECT rect = {column * CELL_SIZE, row * CELL_SIZE, (column + 1) * CELL_SIZE, (row + 1) * CELL_SIZE};
      CPlaneSurface* tile = new CPlaneSurface();
      if (!tile->CreateFrom(device, wall, &rect, FALSE)) {
        delete tile;
        continue;
      }
      tile->SetGreenColorKey();
      s_pTiles[row][column] = tile;
    }
  }
  // The wall surface is needed only while cutting. It is released after the loop, so a failed tile
  // costs only that slot, not the whole load.
  wall->Release();
  return 1;
}

void CBlockSet::ReleaseTiles() {
  for (auto& row : s_pTiles) {
    for (CPlaneSurface*& tile : row) {
      delete tile;
      tile = nullptr;
    }
  }
}

CPlaneSurface* CBlockSet::GetTile(int column, int row) {
  if (column < 0 || column >= TILE_COLUMNS || row < 0 || row >= TILE_ROWS) return nullptr;
  return s_pTiles[row][column];
}

void CBlockSet::ClearGrid() {
  for (auto& row : m_pGrid) {
    for (CBlock*& cell : row) cell = nullptr;
  }
}

int CBlockSet::AddBlock(CBlock* block) {
  if (!block) return 0;
  m_Blocks.push_back(block);
  return 1;
}

int CBlockSet::SetupAll(LPDIRECT3DDEVICE7 device) {
  for (CBlock* block : m_Blocks) {
    // A block that could not be set up has no picture and no size: it stays off the grid, so
    // nothing collides with it.
    if (block->Setup(device)) PutOnGrid(block);
  }
  return 1;
}

// The map is rebuilt from scratch so that a block whose group changed is not left in its old list.
// Blocks with a negative group join no list.
void CBlockSet::BuildGroups() {
  for (auto& group : m_Groups) group.second.clear();
  m_Groups.clear();
  for (CBlock* block : m_Blocks) {
    const int group = block->GetGroup();
    if (group >= 0) m_Groups[group].push_back(block);
  }
}

void CBlockSet::HitGroup(int wireType, int hitCellX, int hitCellY, int group) {
  auto it = m_Groups.find(group);
  if (it == m_Groups.end()) return;
  // Break answers 0 for a block that is already breaking or broken, so hitting a group a second
  // time only starts the blocks that are still whole.
  for (CBlock* block : it->second) block->Break(wireType, hitCellX, hitCellY);
}

void CBlockSet::RestoreAll() {
  for (CBlock* block : m_Blocks) block->Restore();
}

CBlock* CBlockSet::GetBlockAt(int x, int y) const {
  if (x < 0 || x >= GRID_WIDTH || y < 0 || y >= GRID_HEIGHT) return nullptr;
  return m_pGrid[y][x];
}

void CBlockSet::PutOnGrid(CBlock* block) {
  if (!block) return;
  if (!block->IsSetUp()) {
    DebugPrint("CBlockSet::PutOnGrid() : 準備できていないブロックです\n");
    return;
  }
  RECT rect;
  block->GetRect(&rect);
  // Cells left of or above the field are outside the grid as much as those beyond it.
  if (rect.left < 0 || rect.top < 0) {
    DebugPrint("範囲外です : (%d %d)\n", static_cast<int>(rect.left), static_cast<int>(rect.top));
    return;
  }
  // The rows run from top / 16 to (bottom - 1) / 16 because the bottom edge is exclusive. A block
  // 32 pixels high with its top at 48 covers rows 3 and 4 (79 / 16 = 4), not row 5.
  for (int row = rect.top / CELL_SIZE; row <= (rect.bottom - 1) / CELL_SIZE; ++row) {
    if (row >= GRID_HEIGHT) {
      DebugPrint("範囲外です : HEIGHT = %d\n", row);
      continue;
    }
    for (int column = rect.left / CELL_SIZE; column <= (rect.right - 1) / CELL_SIZE; ++column) {
      if (column >= GRID_WIDTH) {
        DebugPrint("範囲外です : WIDTH = %d\n", column);
        continue;
      }
      if (m_pGrid[row][column]) {
        DebugPrint("(%d %d)でブロックが重複しました\n", column, row);
        // The cells already entered stay pointing at this block; only the rest of its cells are
        // skipped.
        return;
      }
      m_pGrid[row][column] = block;
    }
  }
}

void CBlockSet::GetBlocksInRect(const RECT& rect, std::vector<CBlock*>* out) const {
  if (!out) return;
  for (CBlock* block : m_Blocks) {
    RECT r;
    block->GetRect(&r);
    // The edges are compared strictly, so rectangles that only touch do not count. Every listed
    // block is tested, whether it is on the grid or not and whatever its state.
    if (r.left < rect.right && rect.left < r.right && r.top < rect.bottom && rect.top < r.bottom) out->push_back(block);
  }
}

void CBlockSet::Clear() {
  // The grid and the group lists are emptied before the blocks are deleted, so neither holds a
  // pointer to a deleted block afterwards.
  ClearGrid();
  for (auto& group : m_Groups) group.second.clear();
  m_Groups.clear();
  for (CBlock* block : m_Blocks) delete block;
  m_Blocks.clear();
}

const std::list<CBlock*>* CBlockSet::GetGroup(int group) const {
  auto it = m_Groups.find(group);
  return it == m_Groups.end() ? nullptr : &it->second;
}

void ClampMoveXRect(const RECT& rect, float* stepX) {
  if (!stepX || *stepX == 0.0f) return;
  const CBlockSet* grid = CBlockSet::GetInstance();
  // Example: a step of 3.5 moves the rectangle 3 pixels. A step of 0.9 gives 0, so the column
  // tested is the one under the unmoved edge.
  const int move = static_cast<int>(*stepX);  // toward zero
  RECT moved = rect;
  moved.left += move;
  moved.right += move;
  const bool right = *stepX > 0.0f;
  // Example: rect.right = 94 and a step of 3.5 give moved.right = 97, which is column 6. If column
  // 6 holds a block with left = 96 and column 5 is empty, the step becomes 96 - 94 = 2.
  const int column = (right ? moved.right : moved.left) / CBlockSet::CELL_SIZE;
  for (int row = moved.top / CBlockSet::CELL_SIZE; row < moved.bottom / CBlockSet::CELL_SIZE; ++row) {
    CBlock* block = grid->GetBlockAt(column, row);
    if (!block || !block->IsSolid()) continue;
    RECT b;
    block->GetRect(&b);
    // Only the wall's near side stops the step; a step that starts inside a solid run of cells
    // is left alone.
    CBlock* behind = grid->GetBlockAt(right ? column - 1 : column + 1, row);
    if (!behind || !behind->IsSolid()) {
      *stepX = static_cast<float>(right ? b.left - rect.right : b.right - rect.left);
    }
    // Only the first solid cell found in the column decides. When the cell behind it is also
    // solid, the step is left as it came.
    return;
  }
}

void ClampMoveX(CPlayer* player, float* stepX) {
  if (!player || !stepX) return;
  const RECT rect = player->GetNarrowRect();
  ClampMoveXRect(rect, stepX);
}
