// Gates (see Gate.h).
#include "stage/Gate.h"

#include <algorithm>

#include "core/debug.h"
#include "core/timer.h"
#include "core/util.h"
#include "graphics/util_surface.h"
#include "stage/Player.h"

namespace {
// Load cuts the column slot * 64 to (slot + 1) * 64, 80 rows high, out of this bitmap.
const char kGateBitmap[] = ".\\Stage\\BgGate.bmp";
const DWORD kFrameTime = 50;
}  // namespace

// m_bStopped starts true, so a new gate neither steps nor draws until StartAnim.
CGate::CGate() : m_lpSurface(nullptr), m_pPartner(nullptr), m_nX(-1), m_nY(-1), m_nSlot(0), m_bStopped(true) {}

CGate::~CGate() { Release(); }

void CGate::Init(int slot, int x, int y) {
  m_nSlot = slot;
  // The gate stands on a cell of the field (cell x = x + 2 in 0-39, cell y = 22 - y in 0-23): its
  // cell, rectangle and picture are worked out from these without leaving the int range.
  m_nX = std::clamp(x, static_cast<int>(MIN_X), static_cast<int>(MAX_X));
  // Example: x = 45 is clamped to 37 (cell x 39), and y = -5 to -1 (cell y 23).
  m_nY = std::clamp(y, static_cast<int>(MIN_Y), static_cast<int>(MAX_Y));
  m_pPartner = nullptr;
}

int CGate::Load(LPDIRECT3DDEVICE7 device) {
  if (!IsValidSlot(m_nSlot)) {
    DebugPrint("CGate::Load() : ゲート番号 %d は 0-3 の範囲外です\n", m_nSlot);
    return 0;
  }
  LPDIRECTDRAWSURFACE7 bitmap = LoadBitmapSurface(device, kGateBitmap, TRUE);
  if (!bitmap) {
    DebugPrint("CGate::Load() : %s を読み込めません\n", kGateBitmap);
    return 0;
  }
  // The bitmap is loaded before the old surface goes, so a failed bitmap load keeps the previous
  // surface; a repeated Load releases it before making the new one.
  Release();
  m_lpSurface = CreatePlaneSurfaceFromDevice(device, WIDTH, HEIGHT, FALSE);
  if (!m_lpSurface) {
    bitmap->Release();
    return 0;
  }
  // Each letter has its own 64-pixel column of the gate bitmap.
  RECT src = {m_nSlot * WIDTH, 0, (m_nSlot + 1) * WIDTH, HEIGHT};
  RECT dest = {0, 0, WIDTH, HEIGHT};
  // A failed blit is only reported: Load still returns 1 with the surface as created.
  if (FAILED(m_lpSurface->Blt(&dest, bitmap, &src, DDBLT_WAIT, nullptr))) {
    DebugPrint("CGate::Load() : Blt に失敗しました\n");
  }
  SetGreenColorKey(m_lpSurface);
  bitmap->Release();
  return 1;
}

void CGate::Release() {
  if (m_lpSurface) {
    m_lpSurface->Release();
    m_lpSurface = nullptr;
  }
}

void CGate::StartAnim() {
  // With one frame, Step wraps back to frame 0 each time, so the frame stays 0 and the timer only
  // restarts every 50 ms.
  m_Anim.Start(kFrameTime, 1, GetTime(0));
  m_bStopped = false;
}

void CGate::Update() {
  if (m_bStopped) return;
  m_Anim.Step(GetTime(0));
}

int CGate::Draw(LPDIRECTDRAWSURFACE7 back) {
  if (m_bStopped) return 1;
  if (!back || !m_lpSurface) return 0;
  RECT picture;
  GetPictureRect(&picture);
  RECT src, dest;
  // A false clip result skips the blit but still counts as success.
  if (!GetClippedBltRects(picture.left, picture.top, WIDTH, HEIGHT, &src, &dest)) return 1;
  const LONG frameTop = GetFrame() * HEIGHT;
  src.top += frameTop;
  src.bottom += frameTop;
  return SUCCEEDED(back->Blt(&dest, m_lpSurface, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr)) ? 1 : 0;
}

void CGate::GetCell(int* cellX, int* cellY) const {
  if (cellX) *cellX = m_nX + 2;
  // Layout y counts up from the floor: y 22 is row 0 and y -1 is the bottom row 23.
  if (cellY) *cellY = 22 - m_nY;
}

void CGate::GetRect(RECT* rect) const {
  if (!rect) return;
  int cellX = 0, cellY = 0;
  GetCell(&cellX, &cellY);
  // Cells are 16 pixels: cell (2, 22) gives (32, 352)-(48, 368).
  rect->left = cellX * 16;
  rect->top = cellY * 16;
  rect->right = rect->left + 16;
  rect->bottom = rect->top + 16;
}

void CGate::GetPictureRect(RECT* rect) const {
  if (!rect) return;
  int cellX = 0, cellY = 0;
  GetCell(&cellX, &cellY);
  // 24 = (64 - 16) / 2 centres the picture on its cell; top 64 above the cell with height 80 puts
  // its bottom on the cell's bottom edge.
  rect->left = cellX * 16 - 24;
  rect->top = cellY * 16 - 64;
  rect->right = rect->left + WIDTH;
  rect->bottom = rect->top + HEIGHT;
}

bool CGate::KeepInside(const RECT& field) {
  RECT picture;
  GetPictureRect(&picture);
  const float dx = ShiftSpanInto(static_cast<float>(picture.left), static_cast<float>(picture.right),
                                 static_cast<float>(field.left), static_cast<float>(field.right), 16.0f);
  const float dy = ShiftSpanInto(static_cast<float>(picture.top), static_cast<float>(picture.bottom),
                                 static_cast<float>(field.top), static_cast<float>(field.bottom), 16.0f);
  // dx and dy are pixel shifts. Dividing by 16 and truncating toward zero turns them into whole
  // cells, and the clamp keeps the gate within the field's cells.
  if (dx == 0.0f && dy == 0.0f) return false;
  // Layout y counts up from the floor: a move down the screen is a smaller y.
  m_nX = std::clamp(m_nX + static_cast<int>(dx / 16.0f), static_cast<int>(MIN_X), static_cast<int>(MAX_X));
  m_nY = std::clamp(m_nY - static_cast<int>(dy / 16.0f), static_cast<int>(MIN_Y), static_cast<int>(MAX_Y));
  return true;
}

void CGate::Warp(CPlayer* player) {
  if (!player) return;
  // An unpaired gate sends the player to itself.
  player->EnterGate(m_pPartner ? m_pPartner : this);
}
