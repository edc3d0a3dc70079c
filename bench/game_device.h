// The game's drawing device for the stage benchmarks: the headless SDL device on the dummy
// drivers, opened from the game folder with the field's viewport, orthographic camera and light,
// as start-up sets them.
#pragma once

#include <cstdlib>
#include <unistd.h>

#include "d3dx.h"
#include "graphics/GraphicsDevice.h"

namespace vzbench {

// Changes into the game folder and opens the device; false when either fails.
inline bool OpenGameDevice(LPDIRECT3DDEVICE7* device, LPDIRECTDRAWSURFACE7* back) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (chdir(VZ_GAME_DIR) != 0) return false;
  CGraphicsDevice* graphics = CGraphicsDevice::GetInstance();
  if (!graphics->Screen(nullptr, 640, 480, 16, FALSE)) return false;
  *device = graphics->GetDevice();
  *back = graphics->GetBackSurface();
  D3DVIEWPORT7 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
  (*device)->SetViewport(&viewport);
  D3DMATRIX m;
  D3DXMatrixIdentity(&m);
  (*device)->SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
  D3DXMatrixOrtho(&m, 640.0f, 480.0f, 1.0f, 1000.0f);
  (*device)->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
  D3DXMatrixIdentity(&m);
  m._41 = -320.0f;
  m._42 = 240.0f;
  m._43 = 240.0f;
  (*device)->SetTransform(D3DTRANSFORMSTATE_VIEW, &m);
  D3DLIGHT7 light = {};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.dvDirection = {0.0f, 0.0f, 1.0f};
  (*device)->SetLight(0, &light);
  (*device)->LightEnable(0, TRUE);
  return true;
}

}  // namespace vzbench
