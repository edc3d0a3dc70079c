// CBall: a ball that bounces under gravity in the field and splits when a wire hits it.
//
// Stage play is not in the game yet: for now the class only takes its place in the render sets
// (its set is created and deleted with the others) and does nothing in a frame.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"

class CBall : public CRenderSetMember<CBall> {
 public:
  CBall() = default;
  ~CBall() override = default;

  // Will update the object in the update pass and draw it in the draw pass; does nothing yet.
  int Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* /*device*/) override { return 1; }
};
