#include "scenes/DropLogo.h"

#include "core/timer.h"
#include "graphics/util_surface.h"

namespace {

// The drop ends once the bottom edge reaches this row.
const float kLandingY = 300.0f;
// The screen the logo is clipped to.
const LONG kScreenWidth = 640;
const LONG kScreenHeight = 480;

}  // namespace

CDropLogo::CDropLogo(const char* picture, float baseX, float baseY, float startY, float startSpeed, DWORD hold)
    : m_vBasePos{baseX, baseY, 0.0f},
      m_dwHold(hold),
      m_szPicture(picture),
      m_fStartY(startY),
      m_fStartSpeed(startSpeed) {}

CDropLogo::~CDropLogo() { Release(); }

int CDropLogo::Load(LPDIRECT3DDEVICE7 device) {
  Release();
  m_lpSurface = LoadBitmapSurface(device, m_szPicture, 1);
  if (!m_lpSurface) return 0;
  DWORD width = 0, height = 0;
  GetSurfaceSize(m_lpSurface, &width, &height);
  m_nWidth = static_cast<int>(width);
  m_nHeight = static_cast<int>(height);
  SetGreenColorKey(m_lpSurface);
  return 1;
}

void CDropLogo::Release() {
  if (m_lpSurface) m_lpSurface->Release();
  m_lpSurface = nullptr;
}

void CDropLogo::Reset() {
  m_vPos.x = static_cast<float>(m_nWidth / 2) + m_vBasePos.x;
  m_vPos.y = m_fStartY;
  m_vPos.z = 0.0f;
  m_vScale.x = m_vScale.y = m_vScale.z = 1.0f;
  m_nState = 0;
  m_bStopped = 1;
}

void CDropLogo::Start() {
  Reset();
  m_fSpeed = m_fStartSpeed;
  m_fAccel = 0.0f;
  m_fSquashStep = -0.05f;
  m_fSquashSpring = 0.07f;
  m_bStopped = 0;
}

void CDropLogo::SetRestPose() {
  m_vPos.x = static_cast<float>(m_nWidth / 2) + m_vBasePos.x;
  m_vPos.y = GetRestY();
  m_vPos.z = 0.0f;
  m_vScale.x = m_vScale.y = m_vScale.z = 1.0f;
}

int CDropLogo::StepDrop() {
  m_vPos.y += m_fSpeed;
  m_fSpeed += m_fAccel;
  return m_vPos.y >= kLandingY ? 1 : 0;
}

int CDropLogo::StepSquash() {
  // The y scale first shrinks, then the growing step brings it back past 1: a spring.
  m_vScale.y += m_fSquashStep;
  m_vScale.x = 1.0f / m_vScale.y;
  m_fSquashStep += 2.0f * m_fSquashSpring * m_fSquashSpring;
  if (!(m_vScale.y > 1.0f)) return 0;
  m_vScale.x = m_vScale.y = 1.0f;
  return 1;
}

void CDropLogo::BeginHold(int holdState) {
  SetRestPose();
  m_dwHoldStart = GetTime(0);
  m_nState = holdState;
}

int CDropLogo::HoldIsOver() const { return GetTime(0) - m_dwHoldStart > m_dwHold ? 1 : 0; }

int CDropLogo::Draw(LPDIRECTDRAWSURFACE7 back) {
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
  if (!ClipStretchedBltRects(&src, &dst, 1.0f, sx, 1.0f, sy, kScreenWidth, kScreenHeight)) return 1;
  if (FAILED(back->Blt(&dst, m_lpSurface, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return 0;
  return 1;
}
