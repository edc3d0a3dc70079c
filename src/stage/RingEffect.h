// CRingEffect: the shield around a player, two glowing ring strips centred on the player whose
// brightness shimmers. Drawn untextured with additive blending; the player switches it on with
// the shield and off when a ball uses the shield up.
#pragma once

#include "direct3d.h"
#include "graphics/Sprite.h"

class CRingEffect {
 public:
  enum { RING_COUNT = 2, RING_VERTICES = 64, PAIRS = 32 };

  CRingEffect();
  CRingEffect(float width, float radius, float r, float g, float b);
  virtual ~CRingEffect();

  CRingEffect(const CRingEffect&) = delete;
  CRingEffect& operator=(const CRingEffect&) = delete;

  void SetWidth(float width) { m_fWidth = width; }
  void SetRadius(float radius) { m_fRadius = radius; }
  void SetColor(float r, float g, float b) {
    m_fColor[0] = r;
    m_fColor[1] = g;
    m_fColor[2] = b;
  }
  void SetCentre(float x, float y) { m_vCentre = {x, y, 0.0f}; }

  // 1.
  int Setup(LPDIRECT3DDEVICE7 device);
  // Switches the rings on with a fresh shimmer.
  void Jitter();
  void Off() { m_bOff = 1; }
  // Shimmers in the update pass and draws in the draw pass while on. 0 when a draw fails.
  int Draw(LPDIRECT3DDEVICE7 device);
  void BuildVertices();
  // One shimmer step: colours from the brightness, then the brightness moves.
  void Shimmer();

  int IsOff() const { return m_bOff; }
  float GetWidth() const { return m_fWidth; }
  float GetRadius() const { return m_fRadius; }
  const D3DVECTOR& GetCentre() const { return m_vCentre; }
  const D3DLVERTEX* GetVertices(int ring) const { return m_Vertices[ring]; }
  float GetBrightness(int ring, int pair) const { return m_Shimmer[ring][pair].fBrightness; }
  float GetDirection(int ring, int pair) const { return m_Shimmer[ring][pair].fDirection; }

 private:
  struct SHIMMER {
    float fBrightness;
    float fDirection;
  };

  D3DLVERTEX m_Vertices[RING_COUNT][RING_VERTICES];
  D3DVECTOR m_vCentre;
  float m_fWidth;
  float m_fRadius;
  float m_fColor[3];
  float m_fMin;
  float m_fMax;
  SHIMMER m_Shimmer[RING_COUNT][PAIRS];
  CSprite m_Texture;
  int m_bOff;
};
