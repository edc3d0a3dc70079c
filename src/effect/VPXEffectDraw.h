// Drawing helpers shared by the effects of the library (not part of its interface).
#pragma once

#include <cstdlib>

#include "effect/VPXEffect.h"

namespace vpxeffect {

// The runtime random number as a fraction 0..1 (15 bits, as the effects were tuned with).
inline float RandomFraction() { return static_cast<float>((std::rand() & 0x7FFF) / 32767.0); }

// A fraction 0..1 from a class's subtractive generator.
inline float SubtractiveFraction(CSubtractiveRandom& random) {
  return static_cast<float>(random.Next(32767) / 32767.0);
}

// 0xFF000000 | R << 16 | G << 8 | B with each channel = component x 255, truncated.
inline DWORD PackColor(float r, float g, float b) {
  return 0xFF000000u | (static_cast<DWORD>(r * 255.0f) & 0xFF) << 16 | (static_cast<DWORD>(g * 255.0f) & 0xFF) << 8 |
         (static_cast<DWORD>(b * 255.0f) & 0xFF);
}

// a x b, as a value.
inline D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  VPXMatrixMultiply(r, a, b);
  return r;
}

// Additive blending without lighting, Z writes or culling: the state every effect draws with.
inline void SetAdditiveStates() {
  EffectSetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  EffectSetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  EffectSetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  EffectSetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  EffectSetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  EffectSetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
}

// Keeps the texture bound to stage 0 while an effect binds its own, and puts it back. The device
// hands the texture out with a reference of ours, which is dropped again on restore.
class SavedTexture {
 public:
  SavedTexture() {
    if (CVPXEffect::m_lpDevice && CVPXEffect::m_lpDevice->GetTexture(0, &texture_) != D3D_OK) texture_ = nullptr;
  }
  ~SavedTexture() {
    if (CVPXEffect::m_lpDevice) CVPXEffect::m_lpDevice->SetTexture(0, texture_);
    if (texture_) texture_->Release();
  }
  SavedTexture(const SavedTexture&) = delete;
  SavedTexture& operator=(const SavedTexture&) = delete;

 private:
  LPDIRECTDRAWSURFACE7 texture_ = nullptr;
};

}  // namespace vpxeffect
