// CRenderStateBlock: the three Direct3D state blocks that switch the device between its drawing
// modes with one call. Block 0 records nothing (applied after the fade), block 1 is for
// colour-keyed, lit, opaque quads and block 2 for additive, unlit quads that do not write depth.
// All operations are static; the handles are class-wide.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CRenderStateBlock {
 public:
  enum { BLOCK_COUNT = 3 };

  virtual ~CRenderStateBlock() = default;

  // Deletes the old blocks, then records blocks 0, 1 and 2. Returns 1.
  static int Create(IDirect3DDevice7* device);
  // Deletes every live block and clears the handles.
  static void Delete(IDirect3DDevice7* device);
  static void Apply(IDirect3DDevice7* device, int index);
  static void Capture(IDirect3DDevice7* device, int index);
  // The handle of a block (0: none).
  static DWORD GetHandle(int index);

 private:
  static DWORD s_handles[BLOCK_COUNT];
};

// Fills the whole surface with its pure green (the format's green mask). 1 on success, 0 when
// the fill fails.
int FillSurfaceWithGreen(IDirectDrawSurface7* surface);
