#include "scenes/StaffRoll.h"

#include <cstring>

#include "app/globals.h"
#include "core/debug.h"
#include "core/renderset.h"
#include "core/timer.h"
#include "graphics/util_surface.h"
#include "effect/VPXEffect.h"
#include "stage/Ball.h"

const int CStaffRoll::kBallId[CStaffRoll::BALL_COUNT] = {1812, 2811};
const float CStaffRoll::kBallStart[CStaffRoll::BALL_COUNT][2] = {{120.0f, 120.0f}, {520.0f, 120.0f}};
const char* const CStaffRoll::kLines[CStaffRoll::LINE_COUNT] = {"1P GAME START", "2P GAME START", "1P+2P GAME",
                                                                "QUIT"};
const char* const CStaffRoll::kTicker = ".\\Stage\\Staff.bmp";

namespace {

const char* const kCursorSheet = ".\\Stage\\ball.bmp";
const RECT kCursorCell = {160, 0, 320, 160};
const float kLineX = 320.0f;
const float kLineY[CStaffRoll::LINE_COUNT] = {-240.0f, -270.0f, -300.0f, -330.0f};
const float kHighlightScale = 1.5f;
const float kCursorX = 100.0f;
const float kCursorScale = 0.25f;
const DWORD kFirstWait = 3000;
const DWORD kDecidedWait = 5000;

}  // namespace

// ---- CTextLine ---------------------------------------------------------------------------------

CTextLine::CTextLine() {}

CTextLine::~CTextLine() { Release(); }

int CTextLine::Load(LPDIRECT3DDEVICE7 device, const char* text) {
  Release();
  // A null text gives length 0 and no sprite, so it takes the failure path below and returns 0.
  const int length = text ? static_cast<int>(std::strlen(text)) : 0;
  m_pSprite = text ? CreateTextSprite(device, text, length, 16, 20, 18, RGB(255, 255, 255), 2) : nullptr;
  if (!m_pSprite) {
    DebugPrint("%s のテキストの生成に失敗しました。\n", text ? text : "(null)");
    return 0;
  }
  return 1;
}

void CTextLine::Release() {
  delete m_pSprite;
  m_pSprite = nullptr;
}

// Only entering the blink resets its clock, so the line starts visible and first turns off 100 ms
// later; other states leave the blink fields as they are.
void CTextLine::SetState(int state) {
  if (state == STATE_BLINK) {
    m_dwBlinkPeriod = 100;
    m_dwBlinkTime = GetTime(0);
    m_bBlinkOff = 0;
  }
  m_nState = state;
}

void CTextLine::SetPosition(float x, float y) {
  m_vPos.x = x;
  m_vPos.y = y;
  m_vPos.z = 0.0f;
}

int CTextLine::Draw(LPDIRECT3DDEVICE7 device) {
  if (m_nState == STATE_HIDDEN) return 1;
  if (m_nState == STATE_BLINK) {
    const DWORD now = GetTime(0);
    // The blink flips only on a Draw call made more than 100 ms after the last flip, so its speed
    // also depends on how often Draw is called.
    if (now - m_dwBlinkTime > m_dwBlinkPeriod) {
      m_bBlinkOff = !m_bBlinkOff;
      m_dwBlinkTime = now;
    }
    if (m_bBlinkOff) return 1;
  }
  if (!m_pSprite || !device) return 1;
  // The blinking state is drawn at the highlight size too, so a chosen line keeps its 1.5x size
  // while it flashes.
  const float s = (m_nState == STATE_HIGHLIGHT || m_nState == STATE_BLINK) ? kHighlightScale : 1.0f;
  D3DMATRIX scale, move, world;
  VPXSetScaleMatrix(scale, s, s, 1.0f);
  VPXSetTranslateMatrix(move, m_vPos);
  VPXMatrixMultiply(world, scale, move);
  m_pSprite->Draw(device, &world, 1.0f, 1);
  return 1;
}

// ---- CStaffRoll --------------------------------------------------------------------------------

CStaffRoll::CStaffRoll() { Init(); }

CStaffRoll::~CStaffRoll() { Release(); }

// Each slot is nulled as well as deleted, so Load builds a fresh ball for it instead of reusing a
// freed pointer.
void CStaffRoll::DeleteBalls() {
  for (CBall*& ball : m_pBalls) {
    delete ball;
    ball = nullptr;
  }
}

void CStaffRoll::Init() {
  // The four lines share x 320 and their y values are 30 apart, in the order of kLines.
  for (int i = 0; i < LINE_COUNT; ++i) m_lines[i].SetPosition(kLineX, kLineY[i]);
  DeleteBalls();
}

int CStaffRoll::Load(LPDIRECT3DDEVICE7 device) {
  LPDIRECTDRAWSURFACE7 sheet = LoadBitmapSurface(device, kCursorSheet, 1);
  // A missing ball sheet ends Load at once with 0, before the lines, balls and ticker are made. A
  // cursor that cannot be made is only reported.
  if (!sheet) return 0;
  if (!m_cursor.CreateFromSurface(device, sheet, &kCursorCell)) DebugPrint("カーソルの生成に失敗しました。\n");
  sheet->Release();
  for (int i = 0; i < LINE_COUNT; ++i) m_lines[i].Load(device, kLines[i]);
  // The two balls: a ball whose set-up fails is left out.
  for (int i = 0; i < BALL_COUNT; ++i) {
    // A ball kept from an earlier Load is not rebuilt, only set up again.
    if (!m_pBalls[i]) {
      m_pBalls[i] = new CBall();
      m_pBalls[i]->Init(kBallId[i], kBallStart[i][0], kBallStart[i][1]);
    }
    if (!m_pBalls[i]->Setup(device)) {
      delete m_pBalls[i];
      m_pBalls[i] = nullptr;
    }
  }
  // Reloading releases the earlier ticker first. The sizes are zeroed so that a missing ticker
  // leaves Draw2D with nothing to draw.
  if (m_lpTicker) m_lpTicker->Release();
  m_lpTicker = LoadBitmapSurface(device, kTicker, 1);
  m_nTickerWidth = m_nTickerHeight = 0;
  if (m_lpTicker) {
    SetGreenColorKey(m_lpTicker);
    DWORD w = 0, h = 0;
    GetSurfaceSize(m_lpTicker, &w, &h);
    m_nTickerWidth = static_cast<int>(w);
    m_nTickerHeight = static_cast<int>(h);
  }
  Reset();
  return 1;
}

void CStaffRoll::Reset() {
  for (CBall* ball : m_pBalls)
    if (ball) ball->Reset();
  m_nTickerOffset = 0;
  SetState(STATE_WAIT);
}

void CStaffRoll::StartBalls() {
  for (CBall* ball : m_pBalls)
    if (ball) ball->Start();
}

void CStaffRoll::SetState(int state) {
  switch (state) {
    case STATE_WAIT:
      // Leaving a selection puts its line back to normal before the selection is cleared to -1, so
      // no line stays enlarged.
      if (m_nSelection >= 0 && m_nSelection < LINE_COUNT) m_lines[m_nSelection].SetState(CTextLine::STATE_NORMAL);
      m_nSelection = -1;
      m_dwWait = kFirstWait;
      m_dwWaitStart = GetTime(0);
      break;
    case STATE_CURSOR:
      m_nSelection = 0;
      StartBalls();
      break;
    case STATE_DECIDED:
      m_dwWait2 = kDecidedWait;
      m_dwWait2Start = GetTime(0);
      // The chosen line blinks only when a selection is in range; with -1 nothing changes on
      // screen.
      if (m_nSelection >= 0 && m_nSelection < LINE_COUNT) m_lines[m_nSelection].SetState(CTextLine::STATE_BLINK);
      break;
    default:
      break;
  }
  m_nState = state;
}

int CStaffRoll::Execute(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device) {
  if (g_isUpdatePhase) {
    // One pixel per update tick, wrapping at the width. With an 800-pixel ticker the offset runs 0
    // to 799. With no ticker the width is 0, so the offset is held at 0.
    ++m_nTickerOffset;
    if (m_nTickerOffset >= m_nTickerWidth) m_nTickerOffset = 0;
  }
  CRenderSet<CBall>::GetInstance()->ExecuteAll(back, device);
  if (m_nState == STATE_CURSOR) {
    const bool valid = m_nSelection >= 0 && m_nSelection < LINE_COUNT;
    D3DMATRIX scale, move, world;
    VPXSetScaleMatrix(scale, kCursorScale, kCursorScale, 1.0f);
    // With no valid selection the cursor is placed at (-50, 50).
    if (valid)
      VPXSetTranslateMatrix(move, kCursorX, m_lines[m_nSelection].GetPosition().y, 0.0f);
    else
      VPXSetTranslateMatrix(move, -50.0f, 50.0f, 0.0f);
    VPXMatrixMultiply(world, scale, move);
    if (!g_isUpdatePhase && device) m_cursor.Draw(device, &world, 1.0f, 1);
    // Only a line still in the normal state is raised, so a blinking line is not cut back to a
    // plain highlight.
    if (valid && m_lines[m_nSelection].GetState() == CTextLine::STATE_NORMAL)
      m_lines[m_nSelection].SetState(CTextLine::STATE_HIGHLIGHT);
  } else if (m_nState == STATE_WAIT) {
    // The wait ends when more than m_dwWait ms have passed. After Reset that is 3000 ms, and the
    // cursor state then starts the balls.
    if (GetTime(0) - m_dwWaitStart > m_dwWait) SetState(STATE_CURSOR);
  }
  if (!g_isUpdatePhase)
    for (CTextLine& line : m_lines) line.Draw(device);
  return 1;
}

int CStaffRoll::Draw2D(LPDIRECTDRAWSURFACE7 back) {
  if (!back || !m_lpTicker || m_nTickerWidth <= 0 || m_nTickerHeight <= 0) return 1;
  // The ticker's bottom edge sits on the 480-pixel screen bottom. Example: width 800, offset 300.
  // The first piece copies source 300..800 to 0..500. The second copies source 0..300 to 500..800,
  // which is clipped to 500..640 with its source right edge cut to 140.
  const LONG top = 480 - m_nTickerHeight;
  const LONG offset = m_nTickerOffset;
  // From the offset to the end at the left edge, then the start up to the offset after it; an
  // empty piece is left out.
  if (offset < m_nTickerWidth) {
    RECT src = {offset, 0, m_nTickerWidth, m_nTickerHeight};
    RECT dst = {0, top, m_nTickerWidth - offset, 480};
    if (dst.right > 640) {
      src.right -= dst.right - 640;
      dst.right = 640;
    }
    back->Blt(&dst, m_lpTicker, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
  }
  // At offset 0 the first piece already holds the whole ticker, so this second piece is skipped.
  if (offset > 0) {
    const LONG x = m_nTickerWidth - offset;
    RECT src = {0, 0, offset, m_nTickerHeight};
    RECT dst = {x, top, x + offset, 480};
    // Only what lies on the screen.
    if (dst.left < 640) {
      if (dst.right > 640) {
        src.right -= dst.right - 640;
        dst.right = 640;
      }
      back->Blt(&dst, m_lpTicker, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
    }
  }
  return 1;
}

void CStaffRoll::Release() {
  m_cursor.Release();
  for (CTextLine& line : m_lines) line.Release();
  DeleteBalls();
  if (m_lpTicker) m_lpTicker->Release();
  m_lpTicker = nullptr;
}
