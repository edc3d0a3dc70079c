// CLogo: the splash logo of the opening screens. The picture drops in from above the screen,
// squashes on landing and springs back, holds for a moment, then requests its jingle.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CLogo {
 public:
  enum { STATE_DROP = 0, STATE_SQUASH = 1, STATE_HOLD = 2, STATE_FINISHED = 3 };

  CLogo();
  virtual ~CLogo();
  CLogo(const CLogo&) = delete;
  CLogo& operator=(const CLogo&) = delete;

  // Loads ".\Start\88lumens.bmp" with the pure-green colour key. 0 when it cannot be loaded.
  int Load(LPDIRECT3DDEVICE7 device);
  void Release();
  // Above the screen, unscaled, stopped.
  void Reset();
  // Reset and start the drop.
  void Start();
  // One step of the animation (update pass; nothing while stopped).
  void Update();
  // Blits the picture, stretched by its scale and clipped to the screen. 1, or 0 when the blit
  // failed.
  int Draw(LPDIRECTDRAWSURFACE7 back);
  // Resting pose, finished, and the jingle.
  void Finish();
  // Where the logo rests: its top-left corner at the base position, unscaled.
  void SetRestPose();

  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }
  int IsStopped() const { return m_bStopped; }

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  const D3DVECTOR& GetPosition() const { return m_vPos; }
  const D3DVECTOR& GetScale() const { return m_vScale; }
  float GetSpeed() const { return m_fSpeed; }
  LPDIRECTDRAWSURFACE7 GetSurface() const { return m_lpSurface; }

  // The jingle requested when the logo comes to rest.
  static const char* const kJingle;
  // The picture.
  static const char* const kPicture;

 private:
  int m_nState = STATE_DROP;
  LPDIRECTDRAWSURFACE7 m_lpSurface = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  D3DVECTOR m_vPos = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_vBasePos = {120.0f, 190.0f, 0.0f};
  D3DVECTOR m_vScale = {1.0f, 1.0f, 1.0f};
  float m_fSpeed = 0.0f;
  float m_fAccel = 0.0f;
  float m_fSquashStep = 0.0f;
  float m_fSquashSpring = 0.0f;
  int m_bStopped = 1;
  DWORD m_dwHold = 100;
  DWORD m_dwHoldStart = 0;
};
