// CFrameEffect: a short three-frame sprite animation at a point. The stage walks its render set in
// every pass, after the players; nothing in the game starts one, so the set stays empty.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CSprite;

class CFrameEffect : public CRenderSetMember<CFrameEffect> {
 public:
  enum { FRAME_COUNT = 3, FRAME_TIME = 50 };

  CFrameEffect();
  ~CFrameEffect() override = default;

  // Loads nothing (the three frames stay empty). 1.
  static int LoadImages(LPDIRECT3DDEVICE7 device);
  // Releases the three frame sprites.
  static void ReleaseImages();
  // The shared sprite of a frame; null outside 0-2.
  static CSprite* GetImage(int frame);

  // At (x, y, 0), frame 0, from now, registered in the render set.
  void Start(float x, float y);
  // Steps the frame every 50 ms and leaves the render set after the third; draws the frame's
  // sprite at alpha 0.8 in the draw pass. 1.
  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override;

  int GetFrame() const { return m_nFrame; }
  const D3DVECTOR& GetPosition() const { return m_vPos; }

 private:
  D3DVECTOR m_vPos;
  int m_nFrame;
  DWORD m_dwFrameTime;
  DWORD m_dwLastStep;
};
