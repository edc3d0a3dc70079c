// CBlock: one block of the field: players walk on it, balls bounce off it and wires may break it.
//
// Stage play is not in the game yet: for now the class only takes its place in the render sets
// (its set is created and deleted with the others) and does nothing in a frame.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"

class CBlock : public CRenderSetMember<CBlock> {
 public:
  CBlock() = default;
  ~CBlock() override = default;

  // Will update the object in the update pass and draw it in the draw pass; does nothing yet.
  int Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* /*device*/) override { return 1; }
};
