// CTitleBallMenu: the rolling caption line at the bottom of the title screen. Eight items, each a
// ball with a caption strip; one at a time rolls in from the right, spinning and hopping, stops
// with its caption beside it, holds for a second and rolls out to the left; then the next.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Sprite.h"
#include "win32.h"

class CTitleBallMenu {
 public:
  enum { ITEM_COUNT = 8 };
  enum { ITEM_IDLE = 0, ITEM_ROLL_IN = 1, ITEM_HOLD = 2, ITEM_ROLL_OUT = 3 };
  enum { CAPTION_WIDTH = 415, CAPTION_HEIGHT = 42 };
  struct Item {
    int nState;
    D3DVECTOR vPos;  // top-left corner of the ball on the screen
    float fHop;
    float fHopVelocity;
    float fVelocity;
    float fAngle;
    CSprite sprite;
    LPDIRECTDRAWSURFACE7 lpCaption;
    int nCaptionWidth;
    int nCaptionHeight;
  };

  CTitleBallMenu();
  virtual ~CTitleBallMenu();
  CTitleBallMenu(const CTitleBallMenu&) = delete;
  CTitleBallMenu& operator=(const CTitleBallMenu&) = delete;

  // Loads the ball and the eight caption strips (a missing picture leaves its part out); reset.
  // 1.
  int Load(LPDIRECT3DDEVICE7 device);
  void Release();
  // Every item idle at the rest position; stopped.
  void Reset();
  // Item 0 rolls in from x 720.
  void Start();
  // Item i rolls in from the right edge.
  void Launch(int i);
  // The current item's step (update pass; nothing while stopped).
  void Update();
  // The current ball inside the 3D scene. 1, 0 when there is no current item.
  int Draw3D(LPDIRECT3DDEVICE7 device);
  // The current caption onto the back surface. 1, 0 when there is no current item or the blit
  // failed.
  int Draw2D(LPDIRECTDRAWSURFACE7 back);
  int IsStopped() const { return m_bStopped; }
  int GetCurrent() const { return m_nCurrent; }
  const Item& GetItem(int i) const { return m_items[i]; }

  // How much of each caption strip's right end is left out.
  static const int kTrim[ITEM_COUNT];

 private:
  Item m_items[ITEM_COUNT];
  int m_nCurrent = 0;
  float m_fStartVelocity = -20.0f;
  float m_fScale = 0.3f;
  D3DVECTOR m_vRestPos = {0.0f, 0.0f, 0.0f};
  int m_bStopped = 1;
  DWORD m_dwHold = 1000;
  DWORD m_dwHoldStart = 0;
};
