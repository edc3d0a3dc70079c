// CTitleGirl: the two girls of the title screen. Each slides in from her side, slows down, turns
// back and settles in her place; fire during the intro snaps both into place at once.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CTitleGirl {
 public:
  enum { GIRL_COUNT = 2 };
  struct Girl {
    D3DVECTOR vStart;
    D3DVECTOR vPos;  // top-left corner on the screen
    float fSpeed;
    float fStartSpeed;
    float fAccel;
    float fTravel;
    float fTravelLeft;  // negative once the slide is over
    LPDIRECTDRAWSURFACE7 lpSurface;
    int nWidth;
    int nHeight;
  };

  CTitleGirl();
  virtual ~CTitleGirl();
  CTitleGirl(const CTitleGirl&) = delete;
  CTitleGirl& operator=(const CTitleGirl&) = delete;

  // Loads both pictures (a missing one leaves that girl out) and sets up the slides. 1.
  int Load(LPDIRECT3DDEVICE7 device);
  // Releases both pictures; stopped.
  void Release();
  // Both girls back to the start of their slide.
  void Reset();
  // Reset and start the slides.
  void Start();
  // Both girls at their resting places, the slides over.
  void Snap();
  // One step of the slides (update pass; nothing while stopped).
  void Update();
  // Girl 2 then girl 1, clipped and colour-keyed. 1, or 0 when a blit failed.
  int Draw(LPDIRECTDRAWSURFACE7 back);
  int IsStopped() const { return m_bStopped; }
  const Girl& GetGirl(int i) const { return m_girls[i]; }

  // Resting x of each girl after her slide.
  static const float kRestX[GIRL_COUNT];
  static const char* const kPicture[GIRL_COUNT];

 private:
  Girl m_girls[GIRL_COUNT];
  int m_bStopped = 1;
};
