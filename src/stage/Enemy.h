// CEnemy: an enemy that crosses the field and knocks players down.
//
// Stage play is not in the game yet: for now the class only takes its place in the render sets
// (its set is created and deleted with the others) and does nothing in a frame. LoadSprites and
// ReleaseSprites will load and free the sprites that all enemies share.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"

class CEnemy : public CRenderSetMember<CEnemy> {
 public:
  CEnemy() = default;
  ~CEnemy() override = default;

  // Will load the sprites that all enemies share (nothing yet). 1.
  static int LoadSprites(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will free the shared enemy sprites (nothing yet).
  static void ReleaseSprites() {}

  // Will update the object in the update pass and draw it in the draw pass; does nothing yet.
  int Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* /*device*/) override { return 1; }
};
