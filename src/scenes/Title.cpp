/*
 * Runs the title screen by combining a tiled background, a blinking badge, the logo, the girls,
 * the rolling ball captions and the player menu. Setup loads them, Begin starts the intro, and
 * Control and Frame run in the update pass. Draw2D and Draw3D draw in the draw pass. The state
 * moves from intro to menu start, menu, deciding and decided, either through fire or through the
 * logo finishing. Frame notes a decided bar, and Control lets the state reach 4 after
 * m_dwDecisionWait ms.
 */
#include "scenes/Title.h"

#include "app/Input.h"
#include "core/debug.h"
#include "core/timer.h"
#include "graphics/util_surface.h"
#include "sound/BgmWave.h"

const char* const CTitle::kMusic = ".\\sound\\VobTitleBGM.wav";

namespace {

const char* const kBackPicture = ".\\Title\\TitleBack.bmp";
const char* const kBadgePicture = ".\\Title\\TitleKituen.bmp";
const LONG kScreenWidth = 640;
const LONG kScreenHeight = 480;
const D3DVECTOR kMenuPos = {120.0f, 338.0f, 0.0f};
const DWORD kBlinkInterval = 500;
const int kBlinkFrames = 2;

// Either player's fire counts.
bool AnyFireHeld() {
  return ((CInput::GetButtons(0) | CInput::GetButtons(1)) & CInput::BUTTON_FIRE) != 0;
}

}  // namespace

CTitle::CTitle() {}

CTitle::~CTitle() { Release(); }

int CTitle::BuildBackground(LPDIRECT3DDEVICE7 device) {
  LPDIRECTDRAWSURFACE7 tile = LoadBitmapSurface(device, kBackPicture, 1);
  if (!tile) return 0;
  m_lpBack = CreatePlaneSurfaceFromDevice(device, kScreenWidth, kScreenHeight, 1);
  if (!m_lpBack) {
    DebugPrint("CTitle::Setup() : 背景サーフェスの作成に失敗しました\n");
    tile->Release();
    return 0;
  }
  DWORD dw = 0, dh = 0;
  GetSurfaceSize(tile, &dw, &dh);
  const LONG w = static_cast<LONG>(dw), h = static_cast<LONG>(dh);
  int result = 1;
  if (w > 0 && h > 0) {
    // Tiles start at the top-left and the last row and column are clipped to the screen. With a
    // 100x100 tile the last column covers 600..640 from source 0..40, and row 4 covers 400..480
    // from source 0..80. The `result` test stops every row after a failed blit.
    for (LONG r = 0; r <= kScreenHeight / h && result; ++r) {
      for (LONG c = 0; c <= kScreenWidth / w; ++c) {
        RECT src = {0, 0, w, h};
        RECT dst = {c * w, r * h, (c + 1) * w, (r + 1) * h};
        if (dst.right > kScreenWidth) {
          dst.right = kScreenWidth;
          src.right = kScreenWidth - dst.left;
        }
        if (dst.bottom > kScreenHeight) {
          dst.bottom = kScreenHeight;
          src.bottom = kScreenHeight - dst.top;
        }
        // When the tile size divides the screen exactly, the extra row or column clips to zero
        // size and is skipped here.
        if (IsRectEmpty(&src) || IsRectEmpty(&dst)) continue;
        if (FAILED(m_lpBack->Blt(&dst, tile, &src, DDBLT_WAIT, nullptr))) {
          result = 0;
          break;
        }
      }
    }
  }
  tile->Release();
  return result;
}

int CTitle::Setup(LPDIRECT3DDEVICE7 device) {
  Release();
  // Every piece is loaded even when one before it failed: a missing picture only leaves its
  // piece out of the screen.
  int result = BuildBackground(device);
  // A missing badge does not change the result; it is only left undrawn.
  if (m_badge.LoadFile(device, kBadgePicture, nullptr, 1)) m_badge.SetGreenColorKey();
  if (!m_logo.Load(device)) result = 0;
  if (!m_girls.Load(device)) result = 0;
  if (!m_ballMenu.Load(device)) result = 0;
  if (!m_menu.Load(device)) result = 0;
  // The position is set even when the menu failed to load.
  m_menu.SetPosition(kMenuPos);
  return result;
}

void CTitle::Release() {
  if (m_lpBack) m_lpBack->Release();
  m_lpBack = nullptr;
  m_badge.Release();
  m_logo.Release();
  m_girls.Release();
  m_ballMenu.Release();
  m_menu.Release();
  // Marking it stopped makes Frame, Draw2D and Draw3D do nothing until Begin.
  m_bStopped = 1;
}

void CTitle::Reset() {
  m_logo.Reset();
  m_girls.Reset();
  m_ballMenu.Reset();
  m_menu.Reset();
  // A stopped blink hides the badge until Start runs.
  m_blink.Stop();
  m_bStopped = 1;
  m_bFireHeld = 0;
  m_nState = STATE_INTRO;
}

void CTitle::Begin() {
  Reset();
  m_logo.Start();
  m_girls.Start();
  m_blink.SetIntervalFrames(kBlinkInterval, kBlinkFrames);
  m_nState = STATE_INTRO;
  m_bStopped = 0;
}

void CTitle::SkipIntro() {
  m_logo.Finish();
  m_girls.Snap();
}

void CTitle::Start() {
  m_nState = STATE_MENU_START;
  m_blink.StartAt(GetTimeOnClock(0, CLOCK_REAL), 0);
  // The fire press that skipped the intro is still down here, so the menu ignores fire until both
  // players let go.
  m_bFireHeld = 1;
  m_ballMenu.Start();
  CBgmWave* music = CBgmWave::GetInstance();
  // The music plays only when it loads; a missing file leaves the title silent.
  if (music->Load(kMusic, 0)) music->Play(1);
}

void CTitle::Control() {
  switch (m_nState) {
    case STATE_INTRO:
      if (AnyFireHeld()) {
        SkipIntro();
        Start();
      }
      break;
    case STATE_MENU_START:
      // STATE_MENU_START lasts a single Control call.
      m_menu.Start();
      m_nState = STATE_MENU;
      break;
    case STATE_MENU:
      // Fire held from the intro does not reach the menu: it waits until both let go.
      if (m_bFireHeld && AnyFireHeld()) break;
      m_bFireHeld = 0;
      m_menu.Control();
      break;
    case STATE_DECIDING:
      // Times out m_dwDecisionWait ms, 500 by default, counted from the Frame that saw the
      // decision.
      if (GetTime(0) - m_dwDecisionTime > m_dwDecisionWait) m_nState = STATE_DECIDED;
      break;
    default:
      break;
  }
}

void CTitle::Frame() {
  if (m_bStopped) return;
  m_logo.Update();
  m_girls.Update();
  m_menu.Update();
  m_ballMenu.Update();
  m_blink.Step(GetTimeOnClock(0, CLOCK_REAL));
  if (m_nState == STATE_MENU && m_menu.GetState() == CTitleMenu::STATE_DECIDED) {
    m_dwDecisionTime = GetTime(0);
    m_nState = STATE_DECIDING;
  }
  // The intro can also end without input, when the logo reaches its finished state.
  if (m_nState == STATE_INTRO && m_logo.GetState() == CTitleLogo::STATE_FINISHED) Start();
}

int CTitle::Draw2D(LPDIRECTDRAWSURFACE7 back) {
  if (m_bStopped || !back) return 1;
  if (m_lpBack) {
    // A failed background blit returns 0 and skips every other layer for this frame.
    if (FAILED(back->Blt(nullptr, m_lpBack, nullptr, DDBLT_WAIT, nullptr))) return 0;
  }
  // Later layers cover earlier ones: girls, logo, menu, caption, then the badge on top.
  m_girls.Draw(back);
  m_logo.Draw(back);
  m_menu.Draw(back);
  m_ballMenu.Draw2D(back);
  // The badge shows only on blink frame 0 while the blink runs, clipped to the screen at (425, 0).
  if (m_blink.GetFrame() == 0 && !m_blink.IsStopped() && m_badge.GetSurface()) {
    DWORD w = 0, h = 0;
    m_badge.GetSize(&w, &h);
    RECT src, dst;
    if (GetClippedBltRects(kBadgeX, kBadgeY, static_cast<int>(w), static_cast<int>(h), &src, &dst)) {
      if (FAILED(back->Blt(&dst, m_badge.GetSurface(), &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return 0;
    }
  }
  return 1;
}

int CTitle::Draw3D(LPDIRECT3DDEVICE7 device) {
  if (m_bStopped) return 1;
  m_ballMenu.Draw3D(device);
  return 1;
}
