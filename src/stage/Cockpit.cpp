// The players' images and their part of the cockpit strip below the field: the body frames cut
// from one sheet per player, the name, wait and point panels blitted into the strip, and the
// status (lives, score, extend marks, held items) drawn in the 3D pass.
#include "core/debug.h"
#include "graphics/util_surface.h"
#include "effect/VPXEffect.h"
#include "stage/Item.h"
#include "stage/Player.h"

CSprite CPlayer::s_standLeft[CPlayer::PLAYER_COUNT];
CSprite CPlayer::s_standRight[CPlayer::PLAYER_COUNT];
CSprite CPlayer::s_walkRight[CPlayer::PLAYER_COUNT][CPlayer::WALK_FRAMES];
CSprite CPlayer::s_walkLeft[CPlayer::PLAYER_COUNT][CPlayer::WALK_FRAMES];
CSprite CPlayer::s_knockLeft[CPlayer::PLAYER_COUNT];
CSprite CPlayer::s_knockRight[CPlayer::PLAYER_COUNT];
CSprite CPlayer::s_clear[CPlayer::PLAYER_COUNT];
CSprite CPlayer::s_climb[CPlayer::PLAYER_COUNT][2];
CSprite CPlayer::s_spare[CPlayer::PLAYER_COUNT][2];
// Null until LoadCockpit, which releases any earlier panel before loading again, so a second load
// does not keep two surfaces.
LPDIRECTDRAWSURFACE7 CPlayer::s_lpNamePanel[CPlayer::PLAYER_COUNT] = {nullptr, nullptr};
LPDIRECTDRAWSURFACE7 CPlayer::s_lpPointPanel = nullptr;
LPDIRECTDRAWSURFACE7 CPlayer::s_lpWaitPanel = nullptr;

namespace {

const char* const kSheets[CPlayer::PLAYER_COUNT] = {".\\Stage\\Girl1P.bmp", ".\\Stage\\Girl2P.bmp"};
const char* const kNamePanels[CPlayer::PLAYER_COUNT] = {".\\Stage\\CockpitName1.bmp", ".\\Stage\\CockpitName2.bmp"};
const char kPointPanel[] = ".\\Stage\\CockpitPoint.bmp";
const char kWaitPanel[] = ".\\Stage\\CockpitWait.bmp";

// Where each player's part of the strip sits (screen pixels; status positions are in the strip's
// own 3D frame, whose top edge is y = 0 and y grows upward).
struct CockpitLayout {
  POINT name, wait, point;
  D3DVECTOR lives, extend, score;
};
// Player 0 sits at the left of the strip and player 1 at the right. Panel points are screen
// pixels; the status vectors are offsets in the strip frame that DrawStatus sets up.
const CockpitLayout kLayout[CPlayer::PLAYER_COUNT] = {
    {{0, 452}, {0, 448}, {370, 410}, {133.0f, -82.0f, 0.0f}, {226.0f, -16.0f, 0.0f}, {285.0f, -34.0f, 0.0f}},
    {{477, 452}, {478, 448}, {430, 458}, {610.0f, -82.0f, 0.0f}, {286.0f, -64.0f, 0.0f}, {345.0f, -82.0f, 0.0f}},
};
const RECT kNameSource = {0, 0, 105, 28};
const RECT kWaitSource = {0, 0, 162, 32};
const RECT kPointSource = {0, 0, 35, 22};
// The field is 384 pixels high, so moving the origin 384 down puts y = 0 of the status frame on
// the strip's top edge.
const float kStripTop = -384.0f;
const float kExtendStep = 16.0f;

void ReleaseSurface(LPDIRECTDRAWSURFACE7& surface) {
  if (surface) surface->Release();
  // The pointer is set to null so that a later call on the same variable does nothing.
  surface = nullptr;
}

LPDIRECTDRAWSURFACE7 LoadPanel(LPDIRECT3DDEVICE7 device, const char* fileName) {
  LPDIRECTDRAWSURFACE7 surface = LoadBitmapSurface(device, fileName, TRUE);
  if (!surface) {
    DebugPrint("%s の読み込みに失敗しました\n", fileName);
    return nullptr;
  }
  // The green key lets DDBLT_KEYSRC in BlitPanel leave the key colour out of the strip.
  SetGreenColorKey(surface);
  return surface;
}

// Blits the panel's source rectangle (cut to the picture's size) with its colour key at (x, y). A
// missing panel is skipped; 0 only when the blit fails.
int BlitPanel(LPDIRECTDRAWSURFACE7 target, LPDIRECTDRAWSURFACE7 panel, const RECT& source, POINT at) {
  if (!target || !panel) return 1;
  DWORD width = 0, height = 0;
  GetSurfaceSize(panel, &width, &height);
  RECT src = source;
  // The source rectangle is cut to the real picture. A 100-pixel-wide name picture blitted with
  // kNameSource (105 wide) gets src.right = 100.
  if (src.right > static_cast<LONG>(width)) src.right = static_cast<LONG>(width);
  if (src.bottom > static_cast<LONG>(height)) src.bottom = static_cast<LONG>(height);
  if (src.right <= src.left || src.bottom <= src.top) return 1;
  RECT clippedSource, dest;
  if (!GetClippedBltRects(at.x, at.y, src.right - src.left, src.bottom - src.top, &clippedSource, &dest)) return 1;
  // The clipped rectangle is relative to the source's own top-left corner, so it is shifted back
  // by src.left and src.top before the blit.
  OffsetRect(&clippedSource, src.left, src.top);
  return SUCCEEDED(target->Blt(&dest, panel, &clippedSource, DDBLT_KEYSRC | DDBLT_WAIT, nullptr)) ? 1 : 0;
}

}  // namespace

// Sprite i is cut from column firstColumn + i of the given row, so count frames are read left to
// right from one row of equal cells. Failures of CreateFromSurface are not checked, and the result
// is 1.
int CPlayer::CutSprites(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 surface, int firstColumn, int row, int count,
                        int cellWidth, int cellHeight, CSprite* destination) {
  for (int i = 0; i < count; ++i) {
    const int x = cellWidth * (firstColumn + i);
    const int y = cellHeight * row;
    RECT r = {x, y, x + cellWidth, y + cellHeight};
    destination[i].CreateFromSurface(device, surface, &r);
  }
  return 1;
}

int CPlayer::LoadCockpit(LPDIRECT3DDEVICE7 device) {
  for (int p = 0; p < PLAYER_COUNT; ++p) {
    LPDIRECTDRAWSURFACE7 sheet = LoadBitmapSurface(device, kSheets[p], TRUE);
    if (!sheet) {
      DebugPrint("%s の読み込みに失敗しました\n", kSheets[p]);
      // A sheet that cannot be loaded stops the cutting for that player and any later one. The
      // panels are still loaded and the result is still 1.
      break;
    }
    LPDIRECTDRAWSURFACE7 mirrored = ComposePlayerSheet(device, sheet, BODY_WIDTH, BODY_HEIGHT);
    if (!mirrored) {
      // The composer keeps its source when it fails.
      sheet->Release();
      DebugPrint("%s の反転画像を作れませんでした\n", kSheets[p]);
      // Failure to compose the sheet ends the load with 0 before any panel is loaded.
      return 0;
    }
    CutSprites(device, mirrored, 0, 0, 1, BODY_WIDTH, BODY_HEIGHT, &s_standLeft[p]);
    CutSprites(device, mirrored, 1, 0, 1, BODY_WIDTH, BODY_HEIGHT, &s_standRight[p]);
    CutSprites(device, mirrored, 0, 1, WALK_FRAMES, BODY_WIDTH, BODY_HEIGHT, s_walkRight[p]);
    CutSprites(device, mirrored, 0, 2, WALK_FRAMES, BODY_WIDTH, BODY_HEIGHT, s_walkLeft[p]);
    CutSprites(device, mirrored, 0, 3, 1, BODY_WIDTH, BODY_HEIGHT, &s_knockLeft[p]);
    CutSprites(device, mirrored, 1, 3, 1, BODY_WIDTH, BODY_HEIGHT, &s_knockRight[p]);
    // Both players' clear frames lie on row 0 of the composed sheet: column 2 for player 0 and
    // column 3 for player 1.
    CutSprites(device, mirrored, p == 0 ? 2 : 3, 0, 1, BODY_WIDTH, BODY_HEIGHT, &s_clear[p]);
    mirrored->Release();
  }
  for (int p = 0; p < PLAYER_COUNT; ++p) {
    ReleaseSurface(s_lpNamePanel[p]);
    s_lpNamePanel[p] = LoadPanel(device, kNamePanels[p]);
  }
  ReleaseSurface(s_lpPointPanel);
  s_lpPointPanel = LoadPanel(device, kPointPanel);
  ReleaseSurface(s_lpWaitPanel);
  s_lpWaitPanel = LoadPanel(device, kWaitPanel);
  return 1;
}

// Releases every sprite array and panel of both players; each panel pointer is left null.
void CPlayer::ReleaseCockpit() {
  for (int p = 0; p < PLAYER_COUNT; ++p) {
    s_standLeft[p].Release();
    s_standRight[p].Release();
    for (CSprite& s : s_walkRight[p]) s.Release();
    for (CSprite& s : s_walkLeft[p]) s.Release();
    s_knockLeft[p].Release();
    s_knockRight[p].Release();
    s_clear[p].Release();
    for (CSprite& s : s_climb[p]) s.Release();
    for (CSprite& s : s_spare[p]) s.Release();
    ReleaseSurface(s_lpNamePanel[p]);
  }
  ReleaseSurface(s_lpPointPanel);
  ReleaseSurface(s_lpWaitPanel);
}

int CPlayer::DrawCockpit(LPDIRECTDRAWSURFACE7 target) {
  const CockpitLayout& layout = kLayout[m_nPlayerNumber];
  int ok = 1;
  // Each panel stands alone: one failed blit does not hide the others.
  if (HasLives())
    ok &= BlitPanel(target, s_lpNamePanel[m_nPlayerNumber], kNameSource, layout.name);
  else
    ok &= BlitPanel(target, s_lpWaitPanel, kWaitSource, layout.wait);
  ok &= BlitPanel(target, s_lpPointPanel, kPointSource, layout.point);
  // The &= chain leaves 0 when any one blit failed, even though the others were still drawn.
  return ok;
}

int CPlayer::DrawStatus(LPDIRECT3DDEVICE7 device) {
  if (!device) return 0;
  const CockpitLayout& layout = kLayout[m_nPlayerNumber];
  D3DMATRIX saved, strip, world;
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  VPXSetTranslateMatrix(strip, 0.0f, kStripTop, 0.0f);
  // The strip shift is applied on top of the current world transform, which is restored at the
  // end, so the callers' drawing is unchanged.
  VPXMatrixMultiply(world, strip, saved);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);

  if (HasLives()) {
    m_livesDisplay.SetOffset(layout.lives);
    m_livesDisplay.Draw(device);
  }
  for (int i = 0; i < m_nExtendCount; ++i) {
    D3DMATRIX icon;
    // Extend marks are spaced 16 pixels apart. Player 0's third mark (i = 2) is drawn at x = 226 +
    // 32 = 258.
    VPXSetTranslateMatrix(icon, layout.extend.x + kExtendStep * static_cast<float>(i), layout.extend.y, 0.0f);
    CItem::DrawIconAt(device, CItem::ICON_EXTEND, &icon, 1.0f);
  }
  m_scoreDisplay.SetOffset(layout.score);
  m_scoreDisplay.Draw(device);
  for (CItem* item : m_pItems)
    if (item) item->DrawIcon(device);

  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  return 1;
}
