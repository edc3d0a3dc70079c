// CBlock: one piece of wall, a rectangle of 16-pixel cells drawn from tiles of the wall bitmap.
//
// The stage makes one block per layout entry and the 44 frame blocks around the field. A block is
// solid for balls and players until it breaks; a wire hit whose type the block's KIND allows
// breaks every block of its group: the pieces fly apart from the hit cell and fall out of the
// field, and a carried item drops out. Blocks draw themselves with DirectDraw in the block pass.
#pragma once

#include <string>
#include <vector>

#include "core/renderset.h"
#include "core/timer.h"
#include "direct3d.h"
#include "directdraw.h"
#include "effect/VPXEffect.h"
#include "graphics/PlaneSurface.h"
#include "win32.h"

class CItem;

// One 16 x 16 piece of a breaking block.
struct BLOCKPIECE {
  float x, y, z;    // screen pixels, y downward
  float vx, vy;     // per update
  int nCellX;       // the piece's cell
  int nCellY;
  int nTileX;       // tile column (the INDEX digit)
  int nTileY;       // tile row (SEGMENT)
};

class CBlock : public CRenderSetMember<CBlock> {
 public:
  enum { STATE_WHOLE = 0, STATE_BREAKING = 1, STATE_BROKEN = 2 };
  // The wall bitmap holds 10 rows (SEGMENT) of 16 tiles (INDEX digits).
  enum { TILE_ROWS = 10, TILE_COLUMNS = 16, TILE_SIZE = 16 };

  CBlock();
  ~CBlock() override;

  CBlock(const CBlock&) = delete;
  CBlock& operator=(const CBlock&) = delete;

  // Stores the record ID, the top-left cell, the group (-1 none) and the carried item ID (-1
  // none). No item object yet.
  void Init(int id, int cellX, int cellY, int group, int itemID);
  // Reads the block record and builds the picture, the pieces and the effects. 1, or 0 when the
  // record is missing or damaged or a picture cannot be made (the block then stays off the grid
  // and draws nothing).
  int Setup(LPDIRECT3DDEVICE7 device);
  // A weapon of the wire type touched the block at the cell; breaks the whole group when the
  // block's kind allows that type. hitX is where the carried item starts falling; hitY is not
  // used.
  void Hit(int wireType, int hitCellX, int hitCellY, float hitX, float hitY);
  // Starts this block's break from the hit cell. 1 when it started; 0 when the block is already
  // breaking or broken, or has no pieces.
  int Break(int wireType, int hitCellX, int hitCellY);
  // Whole again and the carried item taken back (stage retry).
  void Restore();
  // Releases the picture, deletes the carried item, frees the pieces and leaves the render set.
  void Release();

  // Pixel rectangle on the screen.
  void GetRect(RECT* rect) const;
  void GetCell(int* cellX, int* cellY) const;
  int GetGroup() const { return m_nGroup; }
  // Not a ladder and whole.
  bool IsSolid() const { return !m_bLadder && m_nState == STATE_WHOLE; }
  // Whether a weapon of the wire type may break a block of this kind.
  bool IsBreakableBy(int wireType) const;

  int GetState() const { return m_nState; }
  int GetID() const { return m_nID; }
  int GetKind() const { return m_nKind; }
  bool IsSlip() const { return m_bSlip; }
  bool IsLadder() const { return m_bLadder; }
  const std::string& GetWave() const { return m_strWave; }
  int GetItemID() const { return m_nItemID; }
  CItem* GetItem() const { return m_pItem; }
  bool IsSetUp() const { return m_bSetUp; }
  int GetPieceCount() const { return m_nPieces; }
  const BLOCKPIECE* GetPieces() const { return m_pPieces; }
  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }
  const D3DVECTOR& GetCenter() const { return m_vCenter; }
  CVPXBombEffect& GetBomb() { return m_Bomb; }
  CVPXSprayEffect& GetStars() { return m_Stars; }

  // Update pass: the breaking step. Draw pass: the whole block or its pieces.
  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override;

 private:
  // Reads the record's picture rows into a new plane surface; 0 on any failure (every temporary
  // surface is released on every path).
  int BuildImage(LPDIRECT3DDEVICE7 device, const std::vector<std::string>& rows);
  void UpdateBreak();
  int DrawWhole(IDirectDrawSurface7* target);
  int DrawPieces(IDirectDrawSurface7* target);

  int m_nState;
  int m_nID;
  int m_nKind;
  bool m_bSlip;
  bool m_bLadder;
  std::string m_strWave;
  int m_nItemID;
  CItem* m_pItem;
  CPlaneSurface m_Image;
  CVPXSprayEffect m_Stars;
  int m_nCellX, m_nCellY;
  int m_nGroup;
  D3DVECTOR m_vCenter;
  float m_fWidth, m_fHeight;
  int m_nCellsX, m_nCellsY;
  int m_nSegment;
  std::vector<std::string> m_Index;
  int m_nPieces;
  BLOCKPIECE* m_pPieces;
  float m_fGravity;
  CTimeLimit m_BreakDelay;
  bool m_bBombPending;
  CVPXBombEffect m_Bomb;
  // Setup succeeded: only such blocks go on the grid.
  bool m_bSetUp;
};
