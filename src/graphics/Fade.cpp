/*
 * Runs a full-view fade quad. Init fills its four vertices once, and Start takes alpha, step
 * direction and colour from the stored mode. Draw uses the global g_isUpdatePhase flag: in the
 * update pass it only advances the alpha, and in the draw pass it renders the quad. The colour
 * comes only from the lit material (no texture is bound). Each render pass saves the device's
 * material and six texture-stage states, sets its own, and restores them afterwards before handing
 * the device to CRenderStateBlock::Apply.
 */
#include "graphics/Fade.h"

#include <cstring>

#include "graphics/RenderStateBlock.h"
#include "graphics/Sprite.h"

int CFade::Init() {
  // The corners go round the 640 × 480 rectangle, with y running to -480, so a four-vertex
  // triangle fan covers it.
  static const float kCorners[4][2] = {{0.0f, 0.0f}, {640.0f, 0.0f}, {640.0f, -480.0f}, {0.0f, -480.0f}};
  for (int i = 0; i < 4; ++i) {
    D3DVERTEX& v = m_vertices[i];
    std::memset(&v, 0, sizeof v);
    v.x = kCorners[i][0];
    v.y = kCorners[i][1];
    v.z = 0.0f;
    v.nx = 0.0f;
    v.ny = 0.0f;
    v.nz = -1.0f;
    v.tu = 0.0f;
    v.tv = 0.0f;
  }
  return 1;
}

// The default speed of 0.01 means a fade to a colour takes 100 steps from 0 to 1.
void CFade::Start() {
  switch (m_mode) {
    case MODE_TO_WHITE:
      m_alpha = 0.0f;
      m_step = m_speed;
      m_r = m_g = m_b = 1.0f;
      break;
    case MODE_FROM_WHITE:
      m_alpha = 1.0f;
      m_step = -m_speed;
      m_r = m_g = m_b = 1.0f;
      break;
    case MODE_TO_BLACK:
      m_alpha = 0.0f;
      m_step = m_speed;
      m_r = m_g = m_b = 0.0f;
      break;
    case MODE_FROM_BLACK:
      m_alpha = 1.0f;
      m_step = -m_speed;
      m_r = m_g = m_b = 0.0f;
      break;
    default:
      // No such fade: it stays finished, since a fade that never ends would hold up the scene
      // that waits for it.
      m_finished = 1;
      return;
  }
  m_finished = 0;
}

void CFade::Update() {
  if (m_finished) return;
  m_alpha += m_step;
  // For a fade from a colour at speed 0.01, alpha after n steps is 1 − 0.01n. It drops below 0.1
  // at about step 91 and is then snapped to 0.
  if (m_step >= 0.0f) {
    if (m_alpha >= 1.0f) {
      m_alpha = 1.0f;
      m_finished = 1;
    }
  } else if (m_alpha < 0.1f) {
    // A fade from a colour ends at 0.1: the last few percent are not worth drawing.
    m_alpha = 0.0f;
    m_finished = 1;
  }
}

int CFade::Draw(IDirect3DDevice7* device) {
  // The alpha moves once per update pass, however many draw passes happen in between.
  if (g_isUpdatePhase) Update();

  D3DMATERIAL7 material;
  std::memset(&material, 0, sizeof material);
  material.diffuse.r = m_r;
  material.diffuse.g = m_g;
  material.diffuse.b = m_b;
  material.diffuse.a = m_alpha;
  material.ambient.r = m_r;
  material.ambient.g = m_g;
  material.ambient.b = m_b;
  // Opacity comes only from the diffuse alpha; the ambient alpha stays 0.
  material.ambient.a = 0.0f;
  D3DMATERIAL7 saved;
  std::memset(&saved, 0, sizeof saved);
  device->GetMaterial(&saved);
  device->SetMaterial(&material);

  device->SetTexture(0, nullptr);

  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);

  static const D3DTEXTURESTAGESTATETYPE kStates[6] = {D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                      D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
  static const DWORD kValues[6] = {D3DTOP_SELECTARG2,       D3DTA_CURRENT, D3DTA_TEXTURE,
                                   D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_CURRENT};
  DWORD savedStates[6] = {};
  // Every stage state is read before any is changed, so the original values can be put back after
  // drawing.
  for (int i = 0; i < 6; ++i) device->GetTextureStageState(0, kStates[i], &savedStates[i]);
  for (int i = 0; i < 6; ++i) device->SetTextureStageState(0, kStates[i], kValues[i]);

  if (!g_isUpdatePhase) {
    if (device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, m_vertices, 4, 0) !=
        D3D_OK)
      return 0;
  }

  for (int i = 0; i < 6; ++i) device->SetTextureStageState(0, kStates[i], savedStates[i]);
  // Z writes are switched back on with a fixed TRUE, not a saved value.
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  device->SetMaterial(&saved);
  CRenderStateBlock::Apply(device, 0);
  return 1;
}
