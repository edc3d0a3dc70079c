/*
 * Loads the pictures every stage shares once, releases them at the end, and destroys the stage's
 * singletons. ReleaseStageImages releases the block grid's tiles, which LoadStageImages does not
 * load. DestroyStageSingletons tears down the block grid, item set, render sets and character
 * templates.
 */
#include "stage/StageAssets.h"

#include "core/CharTemplateSet.h"
#include "core/renderset.h"
#include "effect/DebrisParticle.h"
#include "graphics/Number.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Enemy.h"
#include "stage/FrameEffect.h"
#include "stage/Item.h"
#include "stage/ItemSet.h"
#include "stage/Player.h"
#include "stage/Wire.h"

int LoadStageImages(LPDIRECT3DDEVICE7 device) {
  CWire::LoadAll(device);
  CItem::LoadIcons(device);
  CPlayer::LoadCockpit(device);
  // Only this load decides the result; the other loaders return nothing here.
  const int digits = CNumber::LoadDigits(device, ".\\Stage\\CockpitScore.bmp", 28);
  CEnemy::LoadSprites(device);
  LoadDebrisSprite();
  CFrameEffect::LoadImages(device);
  // Any non-zero digit count is success, whatever became of the other pictures.
  return digits ? 1 : 0;
}

void ReleaseStageImages() {
  CWire::ReleaseAll();
  CItem::ReleaseIcons();
  CBlockSet::ReleaseTiles();
  CPlayer::ReleaseCockpit();
  CNumber::ReleaseDigits();
  CEnemy::ReleaseSprites();
  ReleaseDebrisSprite();
  CFrameEffect::ReleaseImages();
}

void DestroyStageSingletons() {
  CBlockSet::DestroyInstance();
  CItemSet::DestroyInstance();
  CRenderSet<CFrameEffect>::DestroyInstance();
  CRenderSet<CNumber>::DestroyInstance();
  CRenderSet<CPlayer>::DestroyInstance();
  CRenderSet<CEnemy>::DestroyInstance();
  CRenderSet<CItem>::DestroyInstance();
  CRenderSet<CBlock>::DestroyInstance();
  CRenderSet<CWire>::DestroyInstance();
  CRenderSet<CBall>::DestroyInstance();
  CCharTemplateSet::DestroyInstance();
}
