// Ground wipers (see GroundWiper.h).
#include "stage/GroundWiper.h"

#include <cmath>
#include <cstring>

#include "core/debug.h"
#include "graphics/util_surface.h"
#include "effect/VPXEffect.h"
#include "graphics/RenderStateBlock.h"

namespace {

const char kGlowBitmap[] = ".\\Stage\\GroundWiper.bmp";
const D3DCOLOR kWhite = 0xFFFFFFFFu;
const D3DCOLOR kRed = 0xFFFF0000u;
const D3DCOLOR kYellow = 0xFFFFFF00u;

D3DLVERTEX LVertex(float x, float y, D3DCOLOR color, D3DCOLOR specular, float tu, float tv) {
  D3DLVERTEX v;
  v.x = x;
  v.y = y;
  v.z = 0.0f;
  v.dwReserved = 0;
  v.color = color;
  v.specular = specular;
  v.tu = tu;
  v.tv = tv;
  return v;
}

// The pointer is nulled after release, so Release can run again on an emptied slot.
void ReleaseSurface(LPDIRECTDRAWSURFACE7* surface) {
  if (*surface) {
    (*surface)->Release();
    *surface = nullptr;
  }
}

}  // namespace

// Once done, it returns true without touching the speed. Reaching or passing the upper bound, or
// falling strictly below the lower one, clamps the speed (with m_bClamp) and then either reverses
// the acceleration or finishes.
bool CSpeedMover::Step() {
  if (m_bDone) return true;
  m_fSpeed += m_fAcceleration;
  if (m_fSpeed >= m_fUpper) {
    if (m_bClamp) m_fSpeed = m_fUpper;
    if (m_bBounceUpper)
      m_fAcceleration = -m_fAcceleration;
    else
      m_bDone = true;
  } else if (m_fSpeed < m_fLower) {
    if (m_bClamp) m_fSpeed = m_fLower;
    if (m_bBounceLower)
      m_fAcceleration = -m_fAcceleration;
    else
      m_bDone = true;
  }
  return m_bDone;
}

CGroundWiper::CGroundWiper()
    : m_nState(STATE_IDLE),
      m_nDirection(1),
      m_nTexture(0),
      m_lpTextures{nullptr, nullptr},
      m_nWidth(0),
      m_nHeight(0),
      m_fTexWidth(1.0f),
      m_fTexHeight(1.0f),
      m_lpGlow(nullptr),
      m_fGlowWidth(0.0f),
      m_fGlowHeight(0.0f),
      m_fPhase(0.0f),
      m_fValue(0.0f),
      m_vPos{0.0f, 0.0f, 0.0f} {
  std::memset(m_Bar, 0, sizeof m_Bar);
  std::memset(m_Picture, 0, sizeof m_Picture);
  std::memset(m_Glow, 0, sizeof m_Glow);
}

CGroundWiper::~CGroundWiper() { Release(); }

int CGroundWiper::Load(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 surface1, LPDIRECTDRAWSURFACE7 surface2,
                       int width, int height) {
  // Releasing first lets Load be called again without keeping the old textures.
  Release();
  m_nWidth = width;
  m_nHeight = height;
  // The player pictures keep their green background: the colour key makes it transparent, or the
  // wipe would show a green box.
  m_lpTextures[0] = CreateFromSurface(device, surface1, nullptr, TRUE);
  m_lpTextures[1] = CreateFromSurface(device, surface2, nullptr, TRUE);
  m_lpGlow = CreateTextureFromBitmap(device, kGlowBitmap, nullptr);
  if (!m_lpTextures[0] || !m_lpTextures[1] || !m_lpGlow) {
    DebugPrint("CGroundWiper::Load() : テクスチャを作れません\n");
    Release();
    return 0;
  }
  DWORD w = 0, h = 0;
  GetSurfaceSize(m_lpTextures[0], &w, &h);
  // A size of 0 becomes 1 so BuildPicture's divisions by the texture size stay finite.
  m_fTexWidth = w > 0 ? static_cast<float>(w) : 1.0f;
  m_fTexHeight = h > 0 ? static_cast<float>(h) : 1.0f;
  GetSurfaceSize(m_lpGlow, &w, &h);
  m_fGlowWidth = static_cast<float>(w);
  m_fGlowHeight = static_cast<float>(h);
  // The bar's shape depends only on the width, so it is built once here; SetBarColor later changes
  // only its colours.
  BuildBar();
  return 1;
}

void CGroundWiper::Release() {
  ReleaseSurface(&m_lpTextures[0]);
  ReleaseSurface(&m_lpTextures[1]);
  ReleaseSurface(&m_lpGlow);
}

void CGroundWiper::Start(int direction, int texture) {
  m_nDirection = direction;
  m_nTexture = texture;
  const float height = m_nHeight > 0 ? static_cast<float>(m_nHeight) : 1.0f;
  // The edge travels exactly the picture's height before the speed reaches 0.
  m_Rise = CSpeedMover();
  // From v² = 2ah the deceleration is 7² / (2h). For h = 80 it is 0.30625 per update, so the speed
  // first falls below 0 on the 23rd step, is clamped to 0, and the mover finishes.
  m_Rise.Start(START_SPEED, -(START_SPEED * START_SPEED / (2.0f * height)), 0.0f, START_SPEED);
  m_fValue = 0.0f;
  const DWORD now = GetTime(0);
  m_Life.SetDuration(LIFE_TIME);
  m_Life.Start(now);
  // Two blink frames, swapped every 100 ms: red for frame 0 and yellow for frame 1.
  m_Blink.Start(BLINK_TIME, 2, now);
  m_fPhase = 0.0f;
  BuildPicture();
  BuildGlow();
  SetBarColor(kWhite);
  m_nState = STATE_RUNNING;
}

void CGroundWiper::Hold() {
  // Phase 1 gives a white glow of no height in either direction, and since only the running state
  // advances phase and wipe, both stay put.
  m_fPhase = 1.0f;
  m_nState = STATE_HELD;
}

void CGroundWiper::Update() {
  if (m_nState == STATE_IDLE) return;
  if (m_nState == STATE_RUNNING) {
    // The phase goes 0, 0.15 … 0.9, passes 1 on the seventh update and restarts at 0, one glow
    // cycle.
    m_fPhase += 0.15f;
    if (m_fPhase > 1.0f) m_fPhase = 0.0f;
    // The distance adds the speed before Step lowers it. When Step finishes, Stop makes the state
    // idle, but this Update still rebuilds and recolours once.
    m_fValue += std::fabs(m_Rise.m_fSpeed);
    if (m_Rise.Step()) Stop();
  }
  BuildPicture();
  BuildGlow();
  // The colour comes from the current blink frame before the timer steps.
  SetBarColor(m_Blink.GetFrame() == 0 ? kRed : kYellow);
  m_Blink.Step(GetTime(0));
}

float CGroundWiper::GetEdge() const {
  const float h = static_cast<float>(m_nHeight);
  if (m_fValue < 0.0f) return 0.0f;
  return m_fValue > h ? h : m_fValue;
}

void CGroundWiper::BuildPicture() {
  const float w = static_cast<float>(m_nWidth);
  const float h = static_cast<float>(m_nHeight);
  const float v = GetEdge();
  // Half-texel offsets sample texel centres; w / texWidth and h / texHeight are the share of the
  // texture the picture fills.
  const float du = 0.5f / m_fTexWidth;
  const float dv = 0.5f / m_fTexHeight;
  const float right = w / m_fTexWidth + du;
  const float hv = h / m_fTexHeight;
  const float ratio = h > 0.0f ? v / h : 1.0f;
  if (m_nDirection < 0) {
    // The picture shrinks from the ground up until it is gone.
    const float bottom = hv * (1.0f - ratio) + dv;
    m_Picture[0] = LVertex(-w / 2, h, kWhite, 0, du, dv);
    m_Picture[1] = LVertex(w / 2, h, kWhite, 0, right, dv);
    m_Picture[2] = LVertex(w / 2, v, kWhite, 0, right, bottom);
    m_Picture[3] = LVertex(-w / 2, v, kWhite, 0, du, bottom);
  } else {
    // The picture rises out of the ground.
    const float top = 1.0f - hv * ratio + dv;
    m_Picture[0] = LVertex(-w / 2, v, kWhite, 0, du, top);
    m_Picture[1] = LVertex(w / 2, v, kWhite, 0, right, top);
    m_Picture[2] = LVertex(w / 2, 0.0f, kWhite, 0, right, hv + dv);
    m_Picture[3] = LVertex(-w / 2, 0.0f, kWhite, 0, du, hv + dv);
  }
  for (D3DLVERTEX& vertex : m_Picture) {
    vertex.x += m_vPos.x;
    vertex.y += m_vPos.y;
    vertex.z += m_vPos.z;
  }
}

void CGroundWiper::BuildGlow() {
  // An arrival runs the glow backwards (level 1 - phase); a departure runs it forwards.
  const float level = m_nDirection > 0 ? 1.0f - m_fPhase : m_fPhase;
  // A grey taken from the phase: black at phase 0, up to white (255) at phase 1.
  const DWORD c = static_cast<DWORD>(m_fPhase * 255.0f) & 0xFF;
  const D3DCOLOR color = 0xFF000000u | (c << 16) | (c << 8) | c;
  const float high = 1.5f * m_fGlowHeight;
  float bottom = -5.0f, top = -5.0f;
  // In the first half the bottom stays 5 below the ground and the top rises. With a 32-pixel glow
  // picture (high 48), level 0.25 gives top 19.
  if (level <= 0.5f) {
    top = -5.0f + 2.0f * high * level;
  } else {
    // The glow has reached its full height and lifts off as a band.
    top = -5.0f + high;
    // Level 0.75 gives bottom 19 under top 43; at level 1 the band has no height.
    bottom = -5.0f + 2.0f * high * (level - 0.5f);
  }
  const float half = m_fGlowWidth / 2.0f;
  m_Glow[0] = LVertex(m_vPos.x - half, m_vPos.y + top, color, 0, 0.0f, 0.0f);
  m_Glow[1] = LVertex(m_vPos.x + half, m_vPos.y + top, color, 0, 1.0f, 0.0f);
  m_Glow[2] = LVertex(m_vPos.x + half, m_vPos.y + bottom, color, 0, 1.0f, 1.0f);
  m_Glow[3] = LVertex(m_vPos.x - half, m_vPos.y + bottom, color, 0, 0.0f, 1.0f);
  for (D3DLVERTEX& vertex : m_Glow) vertex.z = m_vPos.z;
}

void CGroundWiper::BuildBar() {
  // A closed capsule strip around the segment (-w/2, 0)-(w/2, 0): pairs of an inner vertex on the
  // segment's end and an outer one on the cap, right cap from the top point round to the bottom
  // point, left cap from the bottom point round to the top, then the top pair again to close.
  const float half = static_cast<float>(m_nWidth) / 2.0f;
  int n = 0;
  for (int i = 0; i < 7; ++i) {
    // Seven angles from 1.57 down in steps of about π/6 to -1.57 sweep the right cap; the left
    // loop goes on from -1.57 to about -4.71.
    const float a = 1.57f - static_cast<float>(i) * 0.5233334f;
    // A non-zero specular marks inner vertices for SetBarColor; outer vertices get 0 for both
    // colour and specular.
    m_Bar[n++] = LVertex(half, 0.0f, kWhite, kWhite, 0.0f, 0.0f);
    m_Bar[n++] = LVertex(half + BAR_RADIUS * std::cos(a), BAR_RADIUS * std::sin(a), 0, 0, 0.0f, 0.0f);
  }
  for (int i = 0; i < 7; ++i) {
    const float a = -1.57f - static_cast<float>(i) * 0.5233334f;
    m_Bar[n++] = LVertex(-half, 0.0f, kWhite, kWhite, 0.0f, 0.0f);
    m_Bar[n++] = LVertex(-half + BAR_RADIUS * std::cos(a), BAR_RADIUS * std::sin(a), 0, 0, 0.0f, 0.0f);
  }
  // The two caps give 28 vertices, and the closing pair fills the last 4, so the strip always has
  // exactly 32.
  while (n < BAR_VERTICES) {
    m_Bar[n++] = LVertex(half, 0.0f, kWhite, kWhite, 0.0f, 0.0f);
    m_Bar[n++] = LVertex(half, BAR_RADIUS, 0, 0, 0.0f, 0.0f);
  }
}

void CGroundWiper::SetBarColor(D3DCOLOR color) {
  // Inner vertices carry the colour; the outer ones stay black so the bar fades outward.
  for (D3DLVERTEX& vertex : m_Bar) {
    if (vertex.specular != 0) vertex.color = color;
  }
}

int CGroundWiper::Draw(LPDIRECT3DDEVICE7 device) {
  if (m_nState == STATE_IDLE) return 1;
  if (!device) return 0;
  int result = 1;
  CRenderStateBlock::Apply(device, 1);
  // Lighting is turned off so the pre-lit vertex colours are used as given, and culling is turned
  // off so the quads draw whatever their winding.
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // & 1 keeps the index in 0-1 for any texture number.
  device->SetTexture(0, m_lpTextures[m_nTexture & 1]);
  if (FAILED(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_LVERTEX, m_Picture, 4, 0))) result = 0;

  // Each later part is drawn only when the earlier ones succeeded.
  if (result) {
    CRenderStateBlock::Apply(device, 2);
    device->SetTexture(0, nullptr);
    D3DMATRIX kept;
    device->GetTransform(D3DTRANSFORMSTATE_WORLD, &kept);
    // slow = (1 - speed / 7)²: speed 7 gives a bar scale of 1.3, speed 3.5 gives 0.975, and speed
    // 0 gives 0.
    float slow = 1.0f - m_Rise.m_fSpeed / START_SPEED;
    slow *= slow;
    if (slow < 0.0f) slow = 0.0f;
    if (slow > 1.0f) slow = 1.0f;
    // The bar is widest at the start and narrows to nothing as the wipe slows.
    D3DMATRIX scale, move, world, temp;
    VPXSetScaleMatrix(scale, (1.0f - slow) * 1.3f, 1.0f, 1.0f);
    VPXSetTranslateMatrix(move, m_vPos.x, m_vPos.y + GetEdge(), m_vPos.z);
    // Scale first, then move to the edge height above the ground position, then apply the kept
    // world, so the bar rides the wipe edge in the current frame.
    VPXMatrixMultiply(temp, scale, move);
    VPXMatrixMultiply(world, temp, kept);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    if (FAILED(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, m_Bar, BAR_VERTICES, 0))) result = 0;
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &kept);
  }

  if (result) {
    CRenderStateBlock::Apply(device, 2);
    device->SetTexture(0, m_lpGlow);
    if (FAILED(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_LVERTEX, m_Glow, 4, 0))) result = 0;
  }
  // The texture, culling and lighting are reset even after a failed draw.
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  return result;
}
