// CPlayer: a player who walks on the blocks and fires wires; its cockpit below the field shows its
// lives and score.
//
// Stage play is not in the game yet: for now the class only takes its place in the render sets
// (its set is created and deleted with the others) and does nothing in a frame. LoadCockpit and
// ReleaseCockpit will load and free the cockpit images that both players share.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"

class CPlayer : public CRenderSetMember<CPlayer> {
 public:
  CPlayer() = default;
  ~CPlayer() override = default;

  // Will load the cockpit images that both players share (nothing yet). 1.
  static int LoadCockpit(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will free the shared cockpit images (nothing yet).
  static void ReleaseCockpit() {}

  // Will update the object in the update pass and draw it in the draw pass; does nothing yet.
  int Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* /*device*/) override { return 1; }
};
