// CFrameEffect: an effect drawn around the edge of the field.
//
// Stage play is not in the game yet: for now the class only takes its place in the render sets
// (its set is created and deleted with the others) and does nothing in a frame. LoadImages and
// ReleaseImages will load and free the images that all frame effects share.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"

class CFrameEffect : public CRenderSetMember<CFrameEffect> {
 public:
  CFrameEffect() = default;
  ~CFrameEffect() override = default;

  // Will load the images that all frame effects share (nothing yet). 1.
  static int LoadImages(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will free the shared frame-effect images (nothing yet).
  static void ReleaseImages() {}

  // Will update the object in the update pass and draw it in the draw pass; does nothing yet.
  int Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* /*device*/) override { return 1; }
};
