/*
 * Runs the opening sequence as a state machine that Execute advances once a frame, drawn by Draw
 * onto the back surface and by DrawFade inside the 3D scene. StartWithCaution or Start picks the
 * first state. Timed pauses go through Wait, which parks the scene in STATE_WAIT and later hands
 * the stored state to Enter, where the logo animation and hold timer start. All fades share one
 * CFade.
 */
#include "scenes/CautionScene.h"

#include "app/Input.h"
#include "core/timer.h"
#include "graphics/util_surface.h"

const char* const CCautionScene::kPicture = ".\\Start\\Caution.bmp";

CCautionScene::CCautionScene() {}

CCautionScene::~CCautionScene() { Release(); }

int CCautionScene::Load(LPDIRECT3DDEVICE7 device) {
  // Releasing first lets Load run again without leaking the earlier surfaces.
  Release();
  m_fade.Init();
  m_logo.Load(device);
  m_lpCaution = LoadBitmapSurface(device, kPicture, 1);
  // The white surface is made even without the caution picture, so the logo still shows on white.
  m_lpWhite = CreatePlaneSurfaceFromDevice(device, 640, 480, 1);
  if (m_lpWhite) FillSurfaceColor(m_lpWhite, 1.0f, 1.0f, 1.0f);
  // The logo's own load result plays no part in the return value.
  return m_lpCaution && m_lpWhite ? 1 : 0;
}

void CCautionScene::Release() {
  m_logo.Release();
  if (m_lpCaution) m_lpCaution->Release();
  // Nulling each pointer keeps a second Release, such as the destructor's after an explicit call,
  // from releasing twice.
  m_lpCaution = nullptr;
  if (m_lpWhite) m_lpWhite->Release();
  m_lpWhite = nullptr;
}

void CCautionScene::StartFade(int mode) {
  m_fade.SetMode(mode);
  m_fade.SetSpeed(kFadeSpeed);
  m_fade.Start();
}

void CCautionScene::StartWithCaution() {
  m_fade.Init();
  // A logo left over from an earlier run must not show through the wait before it starts again.
  m_logo.Reset();
  StartFade(CFade::MODE_FROM_WHITE);
  m_nState = STATE_CAUTION_IN;
}

void CCautionScene::Start() {
  m_fade.Init();
  // Finishing the fade at once makes DrawFade draw nothing, so the 1000 ms wait shows plain white.
  m_fade.Finish();
  m_logo.Reset();
  Wait(STATE_LOGO, kLogoWait);
}

void CCautionScene::Wait(int next, DWORD wait) {
  m_nNextState = next;
  m_dwWait = wait;
  m_dwWaitStart = GetTime(0);
  m_nState = STATE_WAIT;
}

void CCautionScene::Enter(int state) {
  if (state == STATE_LOGO) {
    m_logo.Start();
  } else if (state == STATE_LOGO_HOLD) {
    m_dwLogoHoldStart = GetTime(0);
    m_dwLogoHold = kLogoHold;
  }
  m_nState = state;
}

void CCautionScene::Execute() {
  switch (m_nState) {
    case STATE_CAUTION_IN:
      m_fade.Update();
      if (m_fade.IsFinished()) Wait(STATE_CAUTION, kCautionWait);
      break;
    case STATE_WAIT:
      // The test is strictly greater, so even a wait of 0 enters the next state only on a later
      // frame, once the clock has moved.
      if (GetTime(0) - m_dwWaitStart > m_dwWait) Enter(m_nNextState);
      break;
    case STATE_CAUTION:
      if (CInput::IsAnyButton()) {
        StartFade(CFade::MODE_TO_WHITE);
        m_nState = STATE_CAUTION_OUT;
      }
      break;
    case STATE_CAUTION_OUT:
      m_fade.Update();
      if (m_fade.IsFinished()) Wait(STATE_LOGO, 0);
      break;
    case STATE_LOGO:
      m_logo.Update();
      // The logo rests 1000 ms here in STATE_WAIT and another 1000 ms in STATE_LOGO_HOLD: 2000 ms
      // before the fade.
      if (m_logo.GetState() == CLogo::STATE_FINISHED) Wait(STATE_LOGO_HOLD, kLogoWait);
      break;
    case STATE_LOGO_HOLD:
      if (GetTime(0) - m_dwLogoHoldStart > m_dwLogoHold) {
        StartFade(CFade::MODE_TO_WHITE);
        m_nState = STATE_LOGO_FADE;
      }
      break;
    case STATE_LOGO_FADE:
      m_fade.Update();
      if (m_fade.IsFinished()) {
        // Started for whatever follows; the scene manager moves on before it is ever drawn.
        StartFade(CFade::MODE_FROM_WHITE);
        m_nState = STATE_FINISHED;
      }
      break;
    default:
      break;
  }
}

int CCautionScene::Draw(LPDIRECTDRAWSURFACE7 back) {
  if (m_nState == STATE_FINISHED || !back) return 1;
  int result = 1;
  if (m_lpWhite) back->Blt(nullptr, m_lpWhite, nullptr, DDBLT_WAIT, nullptr);
  switch (m_nState) {
    case STATE_LOGO:
    case STATE_LOGO_HOLD:
    case STATE_LOGO_FADE:
    // In STATE_WAIT the logo is drawn too; before the caution, the full-screen caution blit below
    // covers it.
    case STATE_WAIT:
      result = m_logo.Draw(back);
      break;
    default:
      break;
  }
  // The last term keeps the picture up through the 5000 ms wait after the fade-in.
  const bool caution = m_nState == STATE_CAUTION_IN || m_nState == STATE_CAUTION_OUT ||
                       m_nState == STATE_CAUTION ||
                       (m_nState == STATE_WAIT && m_nNextState == STATE_CAUTION);
  // Without its picture (a missing file) the caution screen is plain white.
  if (caution && m_lpCaution) back->Blt(nullptr, m_lpCaution, nullptr, DDBLT_WAIT, nullptr);
  return result;
}

int CCautionScene::DrawFade(LPDIRECT3DDEVICE7 device) {
  // A finished fade draws nothing and counts as success.
  if (m_fade.IsFinished() || !device) return 1;
  return m_fade.Draw(device);
}
