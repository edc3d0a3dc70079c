// The ring effects: a flat shock-wave ring that grows and fades, and a ring whose growth slows,
// reverses, and that drifts vertically.
#include <cmath>
#include <cstring>

#include "effect/VPXEffect.h"
#include "effect/VPXEffectDraw.h"

using vpxeffect::Mul;
using vpxeffect::PackColor;

// Defaults: a white ring 25 units wide that grows 5 units and loses 0.01 per colour channel each
// update, so from full white it fades out in roughly a hundred updates.
CVPXRingEffect::CVPXRingEffect()
    : m_position{0.0f, 0.0f, 0.0f},
      m_fRadius(0.0f),
      m_fWidth(25.0f),
      m_fFadeStep(-0.01f),
      m_fGrowthStep(5.0f),
      m_outer{1.0f, 1.0f, 1.0f},
      m_outerStart{1.0f, 1.0f, 1.0f},
      m_inner{1.0f, 1.0f, 1.0f},
      m_innerStart{1.0f, 1.0f, 1.0f} {
  // The strip is defined from the start: a ring of radius 0.
  BuildVertices();
}

// The base destructor then takes the effect out of the registry.
CVPXRingEffect::~CVPXRingEffect() { CVPXRingEffect::Stop(); }

DWORD CVPXRingEffect::GetVertexFormat() { return VPXEFFECT_FVF; }
DWORD CVPXRingEffect::GetVertexStride() { return VPXEFFECT_STRIDE; }

void CVPXRingEffect::SetPosition(float x, float y) { m_position = D3DVECTOR{x, y, 0.0f}; }
void CVPXRingEffect::SetGrowthStep(float step) { m_fGrowthStep = step; }
void CVPXRingEffect::SetWidth(float width) { m_fWidth = width; }
void CVPXRingEffect::SetFadeStep(float step) { m_fFadeStep = step; }

// Only the start colours change here; the fading copies pick them up at the next Start, so a
// running ring keeps its current colours.
void CVPXRingEffect::SetColors(float outerR, float outerG, float outerB, float innerR, float innerG, float innerB) {
  m_outerStart[0] = outerR;
  m_outerStart[1] = outerG;
  m_outerStart[2] = outerB;
  m_innerStart[0] = innerR;
  m_innerStart[1] = innerG;
  m_innerStart[2] = innerB;
}

// Even slots lie on the outer edge and odd slots on the inner edge at the same angle. The 31 pairs
// for i = 0..60 reach about 6.08 rad, and slots 62 and 63 repeat the first pair to close the
// strip.
void CVPXRingEffect::BuildVertices() {
  const DWORD outer = PackColor(m_outer[0], m_outer[1], m_outer[2]);
  const DWORD inner = PackColor(m_inner[0], m_inner[1], m_inner[2]);
  const float r = m_fRadius;
  // Clamped at the centre: radius 10 with width 25 gives 0, so a young ring draws as a filled
  // disc.
  const float ri = r - m_fWidth < 0.0f ? 0.0f : r - m_fWidth;
  for (int i = 0; i <= 60; i += 2) {
    const float a = static_cast<float>(i) * 0.10129032f;
    const float c = std::cos(a), s = std::sin(a);
    m_vertices[i] = VPXEFFECTVERTEX{r * c, r * s, 0.0f, outer, outer, 0.0f, 0.0f};
    m_vertices[i + 1] = VPXEFFECTVERTEX{ri * c, ri * s, 0.0f, inner, inner, 0.0f, 0.0f};
  }
  m_vertices[62] = m_vertices[0];
  m_vertices[63] = m_vertices[1];
}

void CVPXRingEffect::Start() {
  std::memcpy(m_outer, m_outerStart, sizeof m_outer);
  std::memcpy(m_inner, m_innerStart, sizeof m_inner);
  m_fRadius = 0.0f;
  // Built here too, so that a draw before the first update shows this run's ring.
  BuildVertices();
  m_bFinished = 0;
}

void CVPXRingEffect::Stop() { m_bFinished = 1; }

// Channels are clamped at 0. The ring stops only on an update that pushes every channel below
// zero, so a channel sitting at exactly 0 still counts as lit once. A positive fade step never
// stops it.
void CVPXRingEffect::Update() {
  if (m_bFinished) return;
  m_fRadius += m_fGrowthStep;
  bool allFaded = true;
  float* const colours[2] = {m_outer, m_inner};
  for (float* colour : colours) {
    for (int i = 0; i < 3; ++i) {
      colour[i] += m_fFadeStep;
      if (colour[i] < 0.0f)
        colour[i] = 0.0f;
      else
        allFaded = false;
    }
  }
  BuildVertices();
  if (allFaded) Stop();
}

// The blend factors, world transform and stage-0 texture are read back and restored. Z writes,
// lighting and culling are set to TRUE, TRUE and counter-clockwise afterwards, not restored.
int CVPXRingEffect::Draw() {
  if (m_bFinished) return 1;
  D3DMATRIX t;
  VPXSetTranslateMatrix(t, m_position);
  DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
  EffectGetRenderState(D3DRENDERSTATE_SRCBLEND, &srcBlend);
  EffectGetRenderState(D3DRENDERSTATE_DESTBLEND, &destBlend);
  D3DMATRIX w0;
  EffectGetTransform(D3DTRANSFORMSTATE_WORLD, &w0);
  vpxeffect::SavedTexture savedTexture;
  EffectSetTexture(0, nullptr);
  vpxeffect::SetAdditiveStates();
  // The effect matrix is applied first, then the move to m_position, then the world transform
  // already on the device.
  D3DMATRIX world = Mul(Mul(m_matWorld, t), w0);
  EffectSetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  const HRESULT hr =
      EffectDrawPrimitive(D3DPT_TRIANGLESTRIP, VPXEFFECT_FVF, m_vertices, VPXEFFECT_STRIDE, VERTEX_COUNT, 62, 0);
  // Restored whether or not the draw worked.
  EffectSetTransform(D3DTRANSFORMSTATE_WORLD, &w0);
  EffectSetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  EffectSetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  EffectSetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend);
  EffectSetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend);
  EffectSetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  return hr == D3D_OK ? 1 : 0;
}

// --- Slow ring -------------------------------------------------------------------------------

CVPXSlowRingEffect::CVPXSlowRingEffect()
    : m_fStepChange(-0.1f), m_fStartGrowthStep(m_fGrowthStep), m_startPosition{0.0f, 0.0f, 0.0f}, m_fVelocityY(0.0f) {}

// Update drifts the position and changes the growth step, so both go back to the values the
// setters recorded.
void CVPXSlowRingEffect::Start() {
  m_fGrowthStep = m_fStartGrowthStep;
  m_position = m_startPosition;
  CVPXRingEffect::Start();
}

void CVPXSlowRingEffect::Stop() { CVPXRingEffect::Stop(); }

// With the defaults the step drops by 0.1 per update. The radius grows by 5, 4.9 and so on, peaks
// near 127.5 after 50 updates, then shrinks once the step turns negative.
void CVPXSlowRingEffect::Update() {
  if (m_bFinished) return;
  CVPXRingEffect::Update();
  m_position.y += m_fVelocityY;
  m_fGrowthStep += m_fStepChange;
}

void CVPXSlowRingEffect::SetPosition(float x, float y) {
  CVPXRingEffect::SetPosition(x, y);
  m_startPosition = m_position;
}

// This is also the step each Start restores.
void CVPXSlowRingEffect::SetGrowthStep(float step) {
  m_fGrowthStep = step;
  m_fStartGrowthStep = step;
}

void CVPXSlowRingEffect::SetVelocityY(float vy) { m_fVelocityY = vy; }
