// CWire: a wire that a player fires straight up; it splits the balls it touches.
//
// Stage play is not in the game yet: for now the class only takes its place in the render sets
// (its set is created and deleted with the others) and does nothing in a frame. LoadAll and
// ReleaseAll will load and free the wire images that all wires share.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"

class CWire : public CRenderSetMember<CWire> {
 public:
  CWire() = default;
  ~CWire() override = default;

  // Will load the images that all wires share (nothing yet). 1.
  static int LoadAll(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will free the shared wire images (nothing yet).
  static void ReleaseAll() {}

  // Will update the object in the update pass and draw it in the draw pass; does nothing yet.
  int Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* /*device*/) override { return 1; }
};
