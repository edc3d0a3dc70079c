// One block of the field (see Block.h).
#include "stage/Block.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/CharTemplateSet.h"
#include "core/ElasticRecord.h"
#include "core/debug.h"
#include "graphics/util_surface.h"
#include "graphics/Sprite.h"
#include "sound/sound.h"
#include "stage/BlockSet.h"
#include "stage/Item.h"

namespace {

// Loaded afresh on each BuildImage call; its columns are indexed by a picture digit and its rows
// by the segment.
const char kWallBitmap[] = ".\\Stage\\BgWall.bmp";
const char kWallBrokenSound[] = ".\\sound\\WallBroken.wav";
const char kNeedleTexture[] = ".\\Stage\\NeedleY64.bmp";
const char kStarTexture[] = ".\\Stage\\StarY32.bmp";
// Pieces below this screen row have left the field.
const float kPieceGoneY = 496.0f;

// The value of a hex digit, -1 for any other character.
int HexValue(char c) {
  // Accepts both letter cases, so 'b' and 'B' both give 11; Setup refuses any row containing a -1
  // before the value is used as a tile column.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The size of a bitmap file as the effects' quad size; 0 x 0 when it cannot be read.
void BitmapQuadSize(const char* fileName, float* width, float* height) {
  int w = 0, h = 0;
  // A failed read leaves the quad at 0 x 0 rather than at whatever partial values the call may
  // have written.
  if (!GetBitmapFileSize(fileName, &w, &h)) w = h = 0;
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
}

}  // namespace

// Starts whole but not set up: no pieces, no item, ID -1, and item ID -1, which means no item.
CBlock::CBlock()
    : m_nState(STATE_WHOLE),
      m_nID(-1),
      m_nKind(0),
      m_bSlip(false),
      m_bLadder(false),
      m_nItemID(-1),
      m_pItem(nullptr),
      m_nCellX(0),
      m_nCellY(0),
      m_nGroup(-1),
      m_vCenter{0.0f, 0.0f, 0.0f},
      m_fWidth(0.0f),
      m_fHeight(0.0f),
      m_nCellsX(0),
      m_nCellsY(0),
      m_nSegment(0),
      m_nPieces(0),
      m_pPieces(nullptr),
      m_fGravity(0.0f),
      m_bBombPending(false),
      m_bSetUp(false) {}

// Release nulls every pointer it frees, so an earlier explicit Release followed by the destructor
// frees nothing twice.
CBlock::~CBlock() { Release(); }

// Stores only the placement; the shape, picture, pieces and centre come from Setup, which must
// follow.
void CBlock::Init(int id, int cellX, int cellY, int group, int itemID) {
  m_nID = id;
  m_nCellX = cellX;
  m_nCellY = cellY;
  m_nGroup = group;
  m_nItemID = itemID;
}

// Composes the block's whole picture once, tile by tile, so drawing a whole block is a single
// blit. For 3 x 2 cells the picture is 3*TILE_SIZE by 2*TILE_SIZE, and a digit 'a' at row 1,
// column 2 copies wall tile (10, segment) to destination cell (2, 1).
int CBlock::BuildImage(LPDIRECT3DDEVICE7 device, const std::vector<std::string>& rows) {
  LPDIRECTDRAWSURFACE7 wall = LoadBitmapSurface(device, kWallBitmap, TRUE);
  if (!wall) return 0;
  const DWORD width = static_cast<DWORD>(m_nCellsX * TILE_SIZE);
  const DWORD height = static_cast<DWORD>(m_nCellsY * TILE_SIZE);
  LPDIRECTDRAWSURFACE7 picture = CreatePlaneSurfaceFromDevice(device, width, height, TRUE);
  if (!picture) {
    wall->Release();
    return 0;
  }
  for (int r = 0; r < m_nCellsY; ++r) {
    for (int c = 0; c < m_nCellsX; ++c) {
      const int t = HexValue(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
      // The hex digit picks the column and the segment picks the row of the wall bitmap; Setup has
      // already checked both ranges.
      RECT src = {t * TILE_SIZE, m_nSegment * TILE_SIZE, (t + 1) * TILE_SIZE, (m_nSegment + 1) * TILE_SIZE};
      RECT dest = {c * TILE_SIZE, r * TILE_SIZE, (c + 1) * TILE_SIZE, (r + 1) * TILE_SIZE};
      // A failed tile blit is only logged, so the block still gets a picture with that cell left
      // as created.
      if (FAILED(picture->Blt(&dest, wall, &src, DDBLT_WAIT, nullptr))) {
        DebugPrint("CBlock::Setup() : Blt に失敗しました (ID %d)\n", m_nID);
      }
    }
  }
  // The wall is needed only while composing, so its reference is dropped whether or not any blit
  // failed.
  wall->Release();
  // Drops any picture from an earlier Setup before the new one is attached.
  m_Image.Release();
  // The plane surface takes over the picture's reference.
  if (!m_Image.Attach(picture)) {
    picture->Release();
    return 0;
  }
  // Green pixels become transparent for the DDBLT_KEYSRC blits in DrawWhole.
  m_Image.SetGreenColorKey();
  return 1;
}

int CBlock::Setup(LPDIRECT3DDEVICE7 device) {
  // Cleared first so that every early return below leaves the block marked as not set up.
  m_bSetUp = false;
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetBlockTemplate(m_nID);
  if (!record) {
    DebugPrint("CBlock::Setup() : ＩＤがセットされていません\n");
    return 0;
  }
  // Negative cells would give negative pixel origins for the picture and the pieces.
  if (m_nCellX < 0 || m_nCellY < 0) {
    DebugPrint("CBlock::Setup() : セル (%d %d) が範囲外です (ID %d)\n", m_nCellX, m_nCellY, m_nID);
    return 0;
  }
  // The picture rows name tiles of the 10 x 16 wall table: the segment picks the row, each hex
  // digit a column. Anything else would name no tile, so the record is refused as a whole.
  const std::vector<std::string> rows = record->GetStringArray("INDEX_NUM");
  const int segment = record->GetInt("SEGMENT");
  if (rows.empty() || rows[0].empty()) {
    DebugPrint("CBlock::Setup() : INDEX_NUM がありません (ID %d)\n", m_nID);
    return 0;
  }
  if (segment < 0 || segment >= TILE_ROWS) {
    DebugPrint("CBlock::Setup() : SEGMENT %d は 0-9 の範囲外です (ID %d)\n", segment, m_nID);
    return 0;
  }
  // Every row must match the first row's length, because the pieces and the picture index
  // rows[r][c] for each c below rows[0].size().
  for (const std::string& row : rows) {
    if (row.size() != rows[0].size()) {
      DebugPrint("CBlock::Setup() : INDEX_NUM の行の長さが揃っていません (ID %d)\n", m_nID);
      return 0;
    }
    for (char c : row) {
      if (HexValue(c) < 0) {
        DebugPrint("CBlock::Setup() : INDEX_NUM の '%c' は16進数ではありません (ID %d)\n", c, m_nID);
        return 0;
      }
    }
  }
  // Fields are written only after all checks pass, so a refused record leaves the shape unchanged.
  m_Index = rows;
  m_nSegment = segment;
  m_nCellsX = static_cast<int>(rows[0].size());
  m_nCellsY = static_cast<int>(rows.size());
  if (!BuildImage(device, rows)) {
    DebugPrint("CBlock::Setup() : 画像を作れません (ID %d)\n", m_nID);
    return 0;
  }

  m_nKind = record->GetInt("KIND");
  m_bSlip = record->GetInt("SLIP") != 0;
  m_bLadder = record->GetInt("LADDER") != 0;
  m_strWave = record->GetString("WAVE");

  // A previous item is deleted before a new one is created, so repeated Setup calls hold one item.
  // A missing item is only logged and the block is still set up.
  if (m_nItemID >= 0) {
    delete m_pItem;
    m_pItem = CItem::Create(m_nItemID);
    if (m_pItem) {
      m_pItem->SetID(m_nItemID);
      m_pItem->Setup(device);
    } else {
      DebugPrint("CBlock::Setup() : アイテム %d がありません (ID %d)\n", m_nItemID, m_nID);
    }
  }

  m_fWidth = static_cast<float>(m_nCellsX * TILE_SIZE);
  m_fHeight = static_cast<float>(m_nCellsY * TILE_SIZE);
  // The centre is in field coordinates: x is the picture's middle, and y is the negated screen row
  // of the middle. For cell (2, 3) with 1 x 1 tile, the centre is (2.5*TILE_SIZE, -3.5*TILE_SIZE).
  m_vCenter.x = static_cast<float>(m_nCellX * TILE_SIZE) + m_fWidth / 2.0f;
  m_vCenter.y = -(static_cast<float>(m_nCellY * TILE_SIZE) + m_fHeight / 2.0f);
  m_vCenter.z = 0.0f;

  // Pieces are rebuilt on every Setup, one per tile in row-major order (index r * cellsX + c),
  // each starting at its tile's top-left screen pixel.
  delete[] m_pPieces;
  m_nPieces = m_nCellsX * m_nCellsY;
  m_pPieces = new BLOCKPIECE[static_cast<size_t>(m_nPieces)];
  for (int r = 0; r < m_nCellsY; ++r) {
    for (int c = 0; c < m_nCellsX; ++c) {
      BLOCKPIECE& piece = m_pPieces[r * m_nCellsX + c];
      std::memset(&piece, 0, sizeof piece);
      piece.nCellX = m_nCellX + c;
      piece.nCellY = m_nCellY + r;
      piece.x = static_cast<float>(piece.nCellX * TILE_SIZE);
      piece.y = static_cast<float>(piece.nCellY * TILE_SIZE);
      piece.nTileX = HexValue(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
      piece.nTileY = m_nSegment;
    }
  }

  // The needle burst of a break: only the needle spray and the debris show, so the burst's own
  // picture quad is folded to nothing.
  float w = 0.0f, h = 0.0f;
  m_Bomb.SetSprayTexture(kNeedleTexture);
  BitmapQuadSize(kNeedleTexture, &w, &h);
  m_Bomb.GetSpray().SetQuadSize(w, h);
  // The needle spray emits one particle per start, aimed between about 30 and 150 degrees.
  m_Bomb.SetSprayParticleCount(1);
  m_Bomb.SetSprayAngleRange(0.5233f, 2.6167f);
  m_Bomb.SetSprayLifeRange(5, 25);
  m_Bomb.SetSpraySpeedRange(5.2f, 20.0f);
  m_Bomb.SetSprayGravity(D3DVECTOR{0.0f, -1.0f, 0.0f});
  m_Bomb.SetSprayShrink(0);
  m_Bomb.SetSprayAlign(1);
  m_Bomb.SetScale(1.0f);
  m_Bomb.SetDebrisLifeRange(20, 40);
  m_Bomb.SetDebrisSpeedRange(4.0f, 8.0f);
  m_Bomb.SetDebrisSize(8.0f);
  for (VPXEFFECTVERTEX& v : m_Bomb.m_quad) v.x = v.y = 0.0f;

  // Five stars burst from the centre when a break releases the item; they are registered with the
  // effects here, while the needle burst is registered only when it starts.
  m_Stars.SetTexture(kStarTexture);
  BitmapQuadSize(kStarTexture, &w, &h);
  m_Stars.SetQuadSize(w, h);
  m_Stars.SetParticleCount(5);
  m_Stars.SetAngleRange(0.785f, 2.355f);
  m_Stars.SetLifeRange(10, 100);
  m_Stars.SetSpeedRange(5.5f, 15.0f);
  m_Stars.SetGravity(D3DVECTOR{0.0f, -1.0f, 0.0f});
  m_Stars.SetShrinkWithLife(1);
  RegisterEffect(&m_Stars);

  // Registration comes last, so only a fully set-up block joins the render set.
  m_nState = STATE_WHOLE;
  m_bSetUp = true;
  Register();
  return 1;
}

// Kind 1 breaks under any wire type but 3, kind 2 only under type 3, and kind 3 under any type.
// Any other kind never breaks.
bool CBlock::IsBreakableBy(int wireType) const {
  switch (m_nKind) {
    case 1:
      return wireType != 3;
    case 2:
      return wireType == 3;
    case 3:
      return true;
    default:
      return false;
  }
}

// A block that this wire type cannot break returns before the group is told, so the hit does not
// spread through its group.
void CBlock::Hit(int wireType, int hitCellX, int hitCellY, float hitX, float /*hitY*/) {
  if (!IsBreakableBy(wireType)) return;
  // Break returns 0 for a block already breaking or broken, so the item, stars and sound come only
  // once. The group is still hit, which lets a hit on a broken member reach the rest.
  if (Break(wireType, hitCellX, hitCellY)) {
    if (m_pItem) {
      // The item falls from the hit's x at the block's centre height, not from the exact hit
      // point.
      m_pItem->Start(hitX, m_vCenter.y);
      m_Stars.SetPosition(m_vCenter.x, m_vCenter.y);
      m_Stars.Start();
    }
    PlaySE(nullptr, kWallBrokenSound);
  }
  CBlockSet::GetInstance()->HitGroup(wireType, hitCellX, hitCellY, m_nGroup);
}

int CBlock::Break(int /*wireType*/, int hitCellX, int hitCellY) {
  // Repeated hits during the break are ignored, as is a block without pieces (one not set up).
  if (m_nState == STATE_BREAKING || m_nState == STATE_BROKEN || m_nPieces <= 0 || !m_pPieces) return 0;
  // The pieces are first reset to their whole-block places, so each break starts from an intact
  // layout.
  const float hitX = static_cast<float>(hitCellX * TILE_SIZE + 8);
  const float hitY = static_cast<float>(hitCellY * TILE_SIZE + 8);
  for (int i = 0; i < m_nPieces; ++i) {
    BLOCKPIECE& piece = m_pPieces[i];
    piece.x = static_cast<float>(piece.nCellX * TILE_SIZE);
    piece.y = static_cast<float>(piece.nCellY * TILE_SIZE);
    piece.z = 0.0f;
    // Both offsets are measured from the hit cell's centre, so the pieces fly away from it: up
    // and outward, faster the farther they lie. (Adding the hit row instead of subtracting it
    // would make every piece's offset depend on how low the block stands: pieces of a low block
    // would shoot down, and a hit row would slide apart sideways without rising.)
    const float dx = (piece.x - hitX) / m_fWidth;
    const float dy = (piece.y - hitY) / m_fHeight;
    const float d = std::sqrt(dx * dx + dy * dy);
    piece.vx = d * 0.01f * dx * 20.0f;
    piece.vy = d * 0.01f * dy - 10.0f;
  }
  // With gravity -1.225, the "vy -= m_fGravity" step in UpdateBreak adds 1.225 to vy on each
  // update, pulling the pieces down the screen.
  m_fGravity = -9.8f * 0.125f;
  // The delay grows with the Manhattan distance from the block's top-left cell to the hit cell, 5
  // per cell. For a block at (4, 2) hit at (6, 3), the distance is 3 and the delay is 15.
  const int distance = std::abs(m_nCellX - hitCellX) + std::abs(m_nCellY - hitCellY);
  m_BreakDelay.SetDuration(static_cast<DWORD>(distance * 5));
  m_BreakDelay.Start(GetTime(0));
  // The needle burst is started by the next UpdateBreak, not here.
  m_bBombPending = true;
  m_nState = STATE_BREAKING;
  return 1;
}

// Only the state, the pending burst and the item are reset; the pieces are placed anew by the next
// Break.
void CBlock::Restore() {
  m_nState = STATE_WHOLE;
  m_bBombPending = false;
  if (m_pItem) m_pItem->Reset();
}

// Also called by the destructor. Unregistering means the block is no longer run by the render set,
// even if it is set up again later.
void CBlock::Release() {
  m_Image.Release();
  delete m_pItem;
  m_pItem = nullptr;
  delete[] m_pPieces;
  m_pPieces = nullptr;
  m_nPieces = 0;
  m_bSetUp = false;
  Unregister();
}

void CBlock::GetRect(RECT* rect) const {
  if (!rect) return;
  rect->left = static_cast<LONG>(m_vCenter.x - m_fWidth / 2.0f);
  // Negating the centre's y returns to screen rows, so top is the row of the block's upper edge.
  rect->top = static_cast<LONG>(-m_vCenter.y - m_fHeight / 2.0f);
  // Right and bottom are measured from the truncated left and top, so the rectangle keeps the
  // block's exact pixel size.
  rect->right = static_cast<LONG>(static_cast<float>(rect->left) + m_fWidth);
  rect->bottom = static_cast<LONG>(static_cast<float>(rect->top) + m_fHeight);
}

void CBlock::GetCell(int* cellX, int* cellY) const {
  if (cellX) *cellX = m_nCellX;
  if (cellY) *cellY = m_nCellY;
}

// Runs in the update phase while the block is breaking.
void CBlock::UpdateBreak() {
  if (m_nPieces <= 0 || !m_pPieces) return;
  // The pending flag makes the needle burst start and register once, on the first update after
  // Break.
  if (m_bBombPending) {
    m_bBombPending = false;
    m_Bomb.SetPosition(m_vCenter.x, m_vCenter.y);
    m_Bomb.Start();
    RegisterEffect(&m_Bomb);
  }
  // The update in which the break delay runs out is skipped.
  if (m_BreakDelay.IsExpired(GetTime(0))) return;
  bool gone = true;
  for (int i = 0; i < m_nPieces; ++i) {
    BLOCKPIECE& piece = m_pPieces[i];
    piece.x += piece.vx;
    piece.y += piece.vy;
    piece.vy -= m_fGravity;
    // A piece counts as gone once it reaches row 496; a single piece above that row keeps the
    // block breaking.
    if (piece.y < kPieceGoneY) gone = false;
  }
  // Once broken, Execute neither updates nor draws the block.
  if (gone) m_nState = STATE_BROKEN;
}

int CBlock::DrawWhole(IDirectDrawSurface7* target) {
  LPDIRECTDRAWSURFACE7 image = m_Image.GetSurface();
  if (!target || !image) return 0;
  RECT src, dest;
  if (!GetClippedBltRects(m_nCellX * TILE_SIZE, m_nCellY * TILE_SIZE, static_cast<int>(m_fWidth),
                          static_cast<int>(m_fHeight), &src, &dest)) {
    // A block wholly off the screen draws nothing, and that counts as success.
    return 1;
  }
  return SUCCEEDED(target->Blt(&dest, image, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr)) ? 1 : 0;
}

int CBlock::DrawPieces(IDirectDrawSurface7* target) {
  if (!target || !m_pPieces) return 0;
  // Each piece is clipped on its own; pieces wholly off the screen are skipped, and a piece that
  // fails to draw does not keep the others from drawing.
  int result = 1;
  for (int i = 0; i < m_nPieces; ++i) {
    const BLOCKPIECE& piece = m_pPieces[i];
    // Each piece draws the shared tile picked by its column and segment rather than cutting from
    // the block's own picture.
    CPlaneSurface* tile = CBlockSet::GetTile(piece.nTileX, piece.nTileY);
    if (!tile || !tile->GetSurface()) continue;
    const int left = static_cast<int>(piece.x - TILE_SIZE / 2.0f);
    const int top = static_cast<int>(piece.y + TILE_SIZE / 2.0f);
    RECT src, dest;
    if (!GetClippedBltRects(left, top, TILE_SIZE, TILE_SIZE, &src, &dest)) continue;
    if (FAILED(target->Blt(&dest, tile->GetSurface(), &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) result = 0;
  }
  return result;
}

// Called once per phase: g_isUpdatePhase selects moving the pieces in the update pass or blitting
// in the draw pass.
int CBlock::Execute(IDirectDrawSurface7* target, IDirect3DDevice7* /*device*/) {
  switch (m_nState) {
    case STATE_WHOLE:
      if (!g_isUpdatePhase) return DrawWhole(target);
      return 1;
    case STATE_BREAKING:
      if (g_isUpdatePhase) {
        UpdateBreak();
        return 1;
      }
      return DrawPieces(target);
    // A broken block does nothing in either phase until Restore makes it whole again.
    default:
      return 1;
  }
}
