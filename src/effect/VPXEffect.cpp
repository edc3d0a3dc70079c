// The effect library: base, registry and device wrappers (its vector and matrix toolkit is in
// core/vpxmath.cpp). The effects themselves live in VPXSprayEffect.cpp, VPXBombEffect.cpp and
// VPXRingEffect.cpp.
#include "effect/VPXEffect.h"

#include <cstring>

#include "core/debug.h"
#include "xfile/d3dtextr.h"

// This device is shared by all effects and set by DrawAllEffects and DrawEffect; every wrapper
// answers E_FAIL while it is null.
LPDIRECT3DDEVICE7 CVPXEffect::m_lpDevice = nullptr;

namespace {

// This is a fixed registry in which a null entry is a free slot.
CVPXEffect* g_effects[VPXEFFECT_MAX] = {};

// Drawing without a device is a programming error of the caller: say so once per call and fail.
bool DeviceReady(const char* where) {
  if (CVPXEffect::m_lpDevice) return true;
  DebugPrint("Assertion failed: m_lpDevice at %s()\n", where);
  return false;
}

}  // namespace

// --- Subtractive random generator ------------------------------------------------------------

CSubtractiveRandom::CSubtractiveRandom() : m_j(0), m_k(31) { std::memset(m_table, 0, sizeof m_table); }

// Position 54 takes the seed. Since 21 and 55 share no factor, (i + 1) * 21 % 55 - 1 hits each of
// 0 to 53 exactly once: i = 0 gives 20, i = 1 gives 41.
void CSubtractiveRandom::Seed(DWORD seed) {
  DWORD s = seed;
  m_table[54] = s;
  DWORD m = 1;
  for (int i = 0; i < 54; ++i) {
    const int p = ((i + 1) * 21) % 55 - 1;
    m_table[p] = m;
    m = s - m;
    s = m_table[p];
  }
  // Four passes subtract the entry 31 places ahead, mixing the table before any value is drawn.
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < 55; ++i) m_table[i] -= m_table[(i + 31) % 55];
  m_j = 0;
  m_k = 31;
}

// The two indices stay 31 apart and the subtraction wraps modulo 2^32. The result lies in [0, n);
// n = 0 answers 0 but still advances the state.
DWORD CSubtractiveRandom::Next(DWORD n) {
  m_j = (m_j + 1) % 55;
  m_k = (m_k + 1) % 55;
  m_table[m_j] -= m_table[m_k];
  return n ? m_table[m_j] % n : 0;
}

// --- Effect base -----------------------------------------------------------------------------

CVPXEffect::CVPXEffect() : m_bFinished(1) { VPXSetIdentityMatrix(m_matWorld); }

// Unregistering on destruction keeps the registry from pointing at a destroyed effect.
CVPXEffect::~CVPXEffect() { UnregisterEffect(this); }

void CVPXEffect::SetWorldMatrix(const D3DMATRIX& m) { m_matWorld = m; }

HRESULT CVPXEffect::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) { return EffectSetRenderState(state, value); }
HRESULT CVPXEffect::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) { return EffectGetRenderState(state, value); }
HRESULT CVPXEffect::SetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m) { return EffectSetTransform(type, m); }
HRESULT CVPXEffect::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m) { return EffectGetTransform(type, m); }
HRESULT CVPXEffect::SetTexture(DWORD stage, const char* fileName) { return EffectSetTexture(stage, fileName); }
HRESULT CVPXEffect::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD stride, DWORD vertexCount,
                                  DWORD primitiveCount, DWORD flags) {
  return EffectDrawPrimitive(type, fvf, vertices, stride, vertexCount, primitiveCount, flags);
}

CVPXEffectManager::~CVPXEffectManager() = default;

// --- Device wrappers -------------------------------------------------------------------------

HRESULT EffectSetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (!DeviceReady("EffectSetRenderState")) return E_FAIL;
  return CVPXEffect::m_lpDevice->SetRenderState(state, value);
}

HRESULT EffectGetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!DeviceReady("EffectGetRenderState")) return E_FAIL;
  return CVPXEffect::m_lpDevice->GetRenderState(state, value);
}

HRESULT EffectSetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m) {
  if (!DeviceReady("EffectSetTransform")) return E_FAIL;
  return CVPXEffect::m_lpDevice->SetTransform(type, m);
}

HRESULT EffectGetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m) {
  if (!DeviceReady("EffectGetTransform")) return E_FAIL;
  return CVPXEffect::m_lpDevice->GetTransform(type, m);
}

HRESULT EffectSetTexture(DWORD stage, const char* fileName) {
  if (!DeviceReady("EffectSetTexture")) return E_FAIL;
  // A null or empty name unbinds the stage.
  if (!fileName || !fileName[0]) return CVPXEffect::m_lpDevice->SetTexture(stage, nullptr);
  // Effect pictures load on first use and then stay in the cache.
  LPDIRECTDRAWSURFACE7 surface = TextrGetSurface(fileName);
  if (!surface) {
    // The texture is created only when it is not yet known, and it is restored onto the device
    // either way before the second lookup.
    if (!TextrFind(fileName)) TextrCreateFromFile(fileName, 0, 0);
    TextrRestore(fileName, CVPXEffect::m_lpDevice);
    surface = TextrGetSurface(fileName);
  }
  // If loading failed, surface is still null here, and the stage is unbound.
  return CVPXEffect::m_lpDevice->SetTexture(stage, surface);
}

HRESULT EffectDrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD /*stride*/, DWORD vertexCount,
                            DWORD /*primitiveCount*/, DWORD flags) {
  if (!DeviceReady("EffectDrawPrimitive")) return E_FAIL;
  // The stride and primitive count are ignored, because the device call takes only the vertex
  // count.
  return CVPXEffect::m_lpDevice->DrawPrimitive(type, fvf, vertices, vertexCount, flags);
}

// --- Registry --------------------------------------------------------------------------------

void RegisterEffect(CVPXEffect* effect) {
  if (!effect) return;
  // A second registration of the same effect is ignored, and when every slot is taken the effect
  // is not registered.
  for (CVPXEffect* e : g_effects)
    if (e == effect) return;
  for (CVPXEffect*& e : g_effects) {
    if (!e) {
      e = effect;
      return;
    }
  }
}

void UnregisterEffect(CVPXEffect* effect) {
  if (!effect) return;
  // Only the first matching slot is cleared, which is enough because registration admits no
  // duplicates.
  for (CVPXEffect*& e : g_effects) {
    if (e == effect) {
      e = nullptr;
      return;
    }
  }
}

void ClearEffects() {
  // The registry only forgets the pointers; the effects are neither stopped nor destroyed.
  for (CVPXEffect*& e : g_effects) e = nullptr;
}

// Effects are updated in slot order.
void UpdateAllEffects() {
  for (CVPXEffect* e : g_effects)
    if (e) e->Update();
}

int DrawAllEffects(LPDIRECT3DDEVICE7 device) {
  // The device is stored before any drawing, so the wrappers used inside Draw find it.
  CVPXEffect::m_lpDevice = device;
  int all = 1;
  // A failed effect does not stop the others from drawing; the answer is 0 if any one failed.
  for (CVPXEffect* e : g_effects)
    if (e && !e->Draw()) all = 0;
  return all;
}

// An effect that is not registered can still be drawn through this function.
int DrawEffect(LPDIRECT3DDEVICE7 device, CVPXEffect* effect) {
  if (!effect) return 0;
  CVPXEffect::m_lpDevice = device;
  return effect->Draw();
}

CVPXEffect* GetRegisteredEffect(int slot) {
  // A slot outside the registry answers null.
  if (slot < 0 || slot >= VPXEFFECT_MAX) return nullptr;
  return g_effects[slot];
}
