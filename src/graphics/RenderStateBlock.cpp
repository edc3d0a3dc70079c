/*
 * Records three Direct3D state blocks for a device and keeps their handles in a class-wide array,
 * so drawing code can switch render modes with one Apply. Create must run before Apply or Capture,
 * and it calls Delete first so that recording again does not leave the old blocks alive.
 * FillSurfaceWithGreen fills a surface with the green bit mask of its own pixel format.
 */
#include "graphics/RenderStateBlock.h"

#include <cstring>

DWORD CRenderStateBlock::s_handles[CRenderStateBlock::BLOCK_COUNT] = {0, 0, 0};

namespace {

// Apply and Capture ignore out-of-range indices, and GetHandle returns 0 for them.
bool ValidIndex(int index) { return index >= 0 && index < CRenderStateBlock::BLOCK_COUNT; }

}  // namespace

int CRenderStateBlock::Create(IDirect3DDevice7* device) {
  // Deleting first makes Create repeatable, for example after the device is set up again.
  Delete(device);

  // Block 0: records nothing; captured right away.
  device->BeginStateBlock();
  device->EndStateBlock(&s_handles[0]);
  // Capture stores the device's current values for the states the block records; block 0 records
  // none.
  Capture(device, 0);

  // Block 1: colour-keyed, lit, opaque.
  device->BeginStateBlock();
  device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
  device->EndStateBlock(&s_handles[1]);

  // Block 2: additive, unlit, no depth writes.
  device->BeginStateBlock();
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  device->EndStateBlock(&s_handles[2]);
  return 1;
}

void CRenderStateBlock::Delete(IDirect3DDevice7* device) {
  for (DWORD& handle : s_handles) {
    // A zero handle or a null device skips the API call, but the handle is cleared either way.
    if (handle && device) device->DeleteStateBlock(handle);
    handle = 0;
  }
}

void CRenderStateBlock::Apply(IDirect3DDevice7* device, int index) {
  if (!ValidIndex(index)) return;
  device->ApplyStateBlock(s_handles[index]);
}

void CRenderStateBlock::Capture(IDirect3DDevice7* device, int index) {
  if (!ValidIndex(index)) return;
  device->CaptureStateBlock(s_handles[index]);
}

DWORD CRenderStateBlock::GetHandle(int index) { return ValidIndex(index) ? s_handles[index] : 0; }

int FillSurfaceWithGreen(IDirectDrawSurface7* surface) {
  if (!surface) return 0;
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_PIXELFORMAT;
  // Locked only to learn the pixel format. Without it the green mask is unknown.
  if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0;
  surface->Unlock(nullptr);

  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  // The green bit mask is itself the pixel value of full green with no red or blue, for example
  // 0x07E0 in a 5-6-5 format.
  fx.dwFillColor = desc.ddpfPixelFormat.dwGBitMask;
  if (surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx) != DD_OK) return 0;
  return 1;
}
