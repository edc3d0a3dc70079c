// What every stage shares for the whole run: the pictures loaded once at start-up and released
// at the end, and the stage's singletons (the block grid, the item set, the render sets of the
// stage's objects and the character templates).
#pragma once

#include "direct3d.h"

// Wire images, item icons, the cockpit, the score digits, the enemies' sprites, the debris sprite
// and the frame effects' images. 1, or 0 when the score digits could not be loaded (the others
// report their own faults and the game goes on without them).
int LoadStageImages(LPDIRECT3DDEVICE7 device);
// Releases what LoadStageImages loaded, and the block grid's tiles.
void ReleaseStageImages();
// Destroys the block grid, the item set, the render sets of the stage's objects and the character
// templates.
void DestroyStageSingletons();
