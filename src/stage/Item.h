// CItem: an item that falls from a ball or a block and takes effect when a player picks it up.
//
// Stage play is not in the game yet: for now the class only takes its place in the render sets
// (its set is created and deleted with the others) and does nothing in a frame. LoadIcons and
// ReleaseIcons will load and free the item icons that all items share.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"

class CItem : public CRenderSetMember<CItem> {
 public:
  CItem() = default;
  ~CItem() override = default;

  // Will load the icons that all items share (nothing yet). 1.
  static int LoadIcons(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will free the shared item icons (nothing yet).
  static void ReleaseIcons() {}

  // Will update the object in the update pass and draw it in the draw pass; does nothing yet.
  int Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* /*device*/) override { return 1; }
};
