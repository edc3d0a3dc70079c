// CRingEffect: the player's shield rings.
#include "stage/RingEffect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "effect/VPXEffect.h"

namespace {
// Angle between two vertex pairs: 62 steps around the circle (with 3.14 for pi).
const float kPairAngle = 0.10129032f;
// Brightness change per Shimmer call; between the 0.2 and 0.3 limits that Jitter sets, a pair
// crosses the whole range in about ten calls.
const float kShimmerStep = 0.01f;

BYTE ToByte(float value) {
  if (value <= 0.0f) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<BYTE>(value);
}
}  // namespace

// The default ring is 25 wide at radius 100 and white.
CRingEffect::CRingEffect() : CRingEffect(25.0f, 100.0f, 1.0f, 1.0f, 1.0f) {}

// The rings start off, so Draw does nothing until Jitter clears m_bOff; the vertex and shimmer
// arrays stay zero until then.
CRingEffect::CRingEffect(float width, float radius, float r, float g, float b)
    : m_vCentre{0.0f, 0.0f, 0.0f},
      m_fWidth(width),
      m_fRadius(radius),
      m_fColor{r, g, b},
      m_fMin(0.0f),
      m_fMax(0.0f),
      m_bOff(1) {
  std::memset(m_Vertices, 0, sizeof m_Vertices);
  std::memset(m_Shimmer, 0, sizeof m_Shimmer);
}

CRingEffect::~CRingEffect() { m_Texture.Release(); }

// Uses no device and always reports success.
int CRingEffect::Setup(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

void CRingEffect::BuildVertices() {
  const D3DCOLOR grey = RGBA_MAKE(127, 127, 127, 255);
  const D3DCOLOR black = RGBA_MAKE(0, 0, 0, 255);
  for (int ring = 0; ring < RING_COUNT; ring++) {
    // Ring 0 reaches outward and ring 1 inward from the shared inner radius: with radius 100 and
    // width 25 the rims lie at 125 and 75.
    const float side = ring == 0 ? 1.0f : -1.0f;
    const float outer = m_fRadius + side * m_fWidth;
    float u = 1.0f;
    int n = 0;
    // i = 0, 2, ..., 60 gives 31 pairs (62 vertices); the closing pair added below brings the
    // strip to RING_VERTICES, 64.
    for (int i = 0; i <= 60; i += 2) {
      const float a = static_cast<float>(i) * kPairAngle;
      const float c = std::cos(a), s = std::sin(a);
      D3DLVERTEX& inner = m_Vertices[ring][n++];
      // Grey and black hold only until the first Shimmer call overwrites both colours of every
      // vertex.
      inner = D3DLVERTEX{m_fRadius * c, m_fRadius * s, 0.0f, 0, grey, grey, u, 0.0f};
      D3DLVERTEX& rim = m_Vertices[ring][n++];
      rim = D3DLVERTEX{outer * c, outer * s, 0.0f, 0, black, black, u, 1.0f};
      // The texture u coordinate alternates 1, 0, 1, ... from pair to pair.
      u = u > 0.5f ? 0.0f : 1.0f;
    }
    // The last pair closes the strip on the first.
    m_Vertices[ring][n] = m_Vertices[ring][0];
    m_Vertices[ring][n + 1] = m_Vertices[ring][1];
  }
}

void CRingEffect::Jitter() {
  m_fMin = 0.2f;
  m_fMax = 0.3f;
  // Reseeds rand from the clock on every call.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  for (int ring = 0; ring < RING_COUNT; ring++) {
    for (int j = 0; j < PAIRS; j++) {
      const bool odd = (j % 2) != 0;
      // random lies in 0 to 0.1, so even pairs start between 0.2 and 0.3 falling and odd pairs
      // between 0.1 and 0.2 rising; an odd pair drawn at 0.15 steps to 0.16 and is then lifted to
      // m_fMin.
      const float random = static_cast<float>(std::rand() % 32768) / 32767.0f / 10.0f;
      m_Shimmer[ring][j].fBrightness = (odd ? 0.2f : 0.3f) - 0.1f + random;
      m_Shimmer[ring][j].fDirection = odd ? 1.0f : -1.0f;
    }
  }
  // Rebuilt here, so a width or radius set earlier takes effect on switching on.
  BuildVertices();
  m_bOff = 0;
}

void CRingEffect::Shimmer() {
  for (int ring = 0; ring < RING_COUNT; ring++) {
    for (int j = 0; j < PAIRS; j++) {
      SHIMMER& s = m_Shimmer[ring][j];
      const float b = s.fBrightness;
      // Brightness 0.3 on a white ring gives 76 in each channel.
      const D3DCOLOR colour = RGBA_MAKE(ToByte(b * m_fColor[0] * 255.0f), ToByte(b * m_fColor[1] * 255.0f),
                                        ToByte(b * m_fColor[2] * 255.0f), 255);
      for (int k = 0; k < 2; k++) {
        // j * 2 + k runs 0 to 63, so pair 31 colours the closing pair of the strip.
        m_Vertices[ring][j * 2 + k].color = colour;
        m_Vertices[ring][j * 2 + k].specular = colour;
      }
      s.fBrightness += s.fDirection * kShimmerStep;
      if (s.fBrightness >= m_fMax) {
        s.fBrightness = m_fMax;
        s.fDirection = -1.0f;
      } else if (s.fBrightness < m_fMin) {
        s.fBrightness = m_fMin;
        s.fDirection = 1.0f;
      }
    }
  }
}

int CRingEffect::Draw(LPDIRECT3DDEVICE7 device) {
  // A switched-off ring or a missing device still counts as success.
  if (m_bOff || !device) return 1;
  // The update pass only shimmers and the draw pass only draws, so the brightness moves one step
  // for each pair of passes.
  if (g_isUpdatePhase) Shimmer();

  D3DMATRIX saved, translate, world;
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  VPXSetTranslateMatrix(translate, m_vCentre);
  // The translation is applied before the saved world, placing the rings at m_vCentre inside
  // whatever world transform the caller set.
  VPXMatrixMultiply(world, translate, saved);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  device->SetTexture(0, m_Texture.GetTexture());

  DWORD savedSource = D3DBLEND_ONE, savedDest = D3DBLEND_ZERO;
  device->GetRenderState(D3DRENDERSTATE_SRCBLEND, &savedSource);
  device->GetRenderState(D3DRENDERSTATE_DESTBLEND, &savedDest);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // Source colour with destination one adds the ring's colour onto what is already drawn.
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCCOLOR);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);

  int result = 1;
  if (!g_isUpdatePhase) {
    for (int ring = 0; ring < RING_COUNT && result; ring++) {
      if (FAILED(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, m_Vertices[ring], RING_VERTICES, 0)))
        result = 0;
    }
  }

  // Blend modes return to their saved values; lighting, z-writes and culling are set to TRUE, TRUE
  // and counter-clockwise rather than to saved values.
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, savedSource);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, savedDest);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  return result;
}
