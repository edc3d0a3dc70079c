#include "scenes/Logo.h"

#include "core/timer.h"
#include "graphics/util_surface.h"
#include "sound/sound.h"

const char* const CLogo::kJingle = ".\\sound\\88lumens.wav";
const char* const CLogo::kPicture = ".\\Start\\88lumens.bmp";

namespace {

// The drop ends once the bottom edge reaches this row.
const float kLandingY = 300.0f;
// The screen the logo is clipped to.
const LONG kScreenWidth = 640;
const LONG kScreenHeight = 480;

}  // namespace

CLogo::CLogo() {}

CLogo::~CLogo() { Release(); }

int CLogo::Load(LPDIRECT3DDEVICE7 device) {
  Release();
  m_lpSurface = LoadBitmapSurface(device, kPicture, 1);
  if (!m_lpSurface) return 0;
  DWORD width = 0, height = 0;
  GetSurfaceSize(m_lpSurface, &width, &height);
  m_nWidth = static_cast<int>(width);
  m_nHeight = static_cast<int>(height);
  SetGreenColorKey(m_lpSurface);
  return 1;
}

void CLogo::Release() {
  if (m_lpSurface) m_lpSurface->Release();
  m_lpSurface = nullptr;
}

void CLogo::Reset() {
  m_vPos.x = static_cast<float>(m_nWidth / 2) + m_vBasePos.x;
  m_vPos.y = -20.0f;
  m_vPos.z = 0.0f;
  m_vScale.x = m_vScale.y = m_vScale.z = 1.0f;
  m_nState = STATE_DROP;
  m_bStopped = 1;
}

void CLogo::Start() {
  Reset();
  m_fSpeed = 30.0f;
  m_fAccel = 0.0f;
  m_fSquashStep = -0.05f;
  m_fSquashSpring = 0.07f;
  m_bStopped = 0;
}

void CLogo::SetRestPose() {
  m_vPos.x = static_cast<float>(m_nWidth / 2) + m_vBasePos.x;
  m_vPos.y = static_cast<float>(m_nHeight) + m_vBasePos.y;
  m_vPos.z = 0.0f;
  m_vScale.x = m_vScale.y = m_vScale.z = 1.0f;
}

void CLogo::Finish() {
  SetRestPose();
  m_nState = STATE_FINISHED;
  PlaySE(nullptr, kJingle);
}

void CLogo::Update() {
  if (m_bStopped) return;
  switch (m_nState) {
    case STATE_DROP:
      m_vPos.y += m_fSpeed;
      m_fSpeed += m_fAccel;
      if (m_vPos.y >= kLandingY) m_nState = STATE_SQUASH;
      break;
    case STATE_SQUASH:
      // The y scale first shrinks, then the growing step brings it back past 1: a spring.
      m_vScale.y += m_fSquashStep;
      m_vScale.x = 1.0f / m_vScale.y;
      m_fSquashStep += 2.0f * m_fSquashSpring * m_fSquashSpring;
      if (m_vScale.y > 1.0f) {
        m_vScale.x = m_vScale.y = 1.0f;
        SetRestPose();
        m_dwHoldStart = GetTime(0);
        m_nState = STATE_HOLD;
      }
      break;
    case STATE_HOLD:
      if (GetTime(0) - m_dwHoldStart > m_dwHold) Finish();
      break;
    default:
      break;
  }
}

int CLogo::Draw(LPDIRECTDRAWSURFACE7 back) {
  // Without its picture (a missing file) the logo is simply not shown.
  if (m_bStopped || !m_lpSurface || !back) return 1;
  const float sx = m_vScale.x, sy = m_vScale.y;
  if (!(sx > 0.0f) || !(sy > 0.0f) || m_nWidth <= 0 || m_nHeight <= 0) return 1;

  // Drawn size, and the top-left corner from the whole-pixel centre and bottom edge.
  const float w = static_cast<float>(m_nWidth) * sx;
  const float h = static_cast<float>(m_nHeight) * sy;
  const float x = static_cast<float>(static_cast<int>(m_vPos.x));
  const float y = static_cast<float>(static_cast<int>(m_vPos.y));
  const LONG left = static_cast<LONG>(x - (m_nWidth / 2.0f) * sx);
  const LONG top = static_cast<LONG>(y - static_cast<float>(m_nHeight) * sy);
  const float fLeft = static_cast<float>(left), fTop = static_cast<float>(top);
  // Wholly off the screen: nothing to draw.
  if (fLeft >= kScreenWidth || fLeft + w <= 0.0f) return 1;
  if (fTop >= kScreenHeight || fTop + h <= 0.0f) return 1;

  RECT src = {0, 0, m_nWidth, m_nHeight};
  RECT dst = {left, top, static_cast<LONG>(fLeft + w), static_cast<LONG>(fTop + h)};
  // Clip to the screen. The blit stretches the source over the destination, so a cut-off strip of
  // the destination is that strip divided by the scale in the source.
  if (dst.left < 0) {
    src.left = static_cast<LONG>(static_cast<float>(-dst.left) / sx);
    dst.left = 0;
  }
  if (dst.right > kScreenWidth) {
    src.right -= static_cast<LONG>(static_cast<float>(dst.right - kScreenWidth) / sx);
    dst.right = kScreenWidth;
  }
  if (dst.top < 0) {
    src.top = static_cast<LONG>(static_cast<float>(-dst.top) / sy);
    dst.top = 0;
  }
  if (dst.bottom > kScreenHeight) {
    src.bottom -= static_cast<LONG>(static_cast<float>(dst.bottom - kScreenHeight) / sy);
    dst.bottom = kScreenHeight;
  }
  if (src.right <= src.left || src.bottom <= src.top) return 1;
  if (dst.right <= dst.left || dst.bottom <= dst.top) return 1;
  if (FAILED(back->Blt(&dst, m_lpSurface, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return 0;
  return 1;
}
