// CTitleLogo: the title logo. It drops in from the top of the screen, squashes on landing, bounces
// up into its place, holds there for half a second and then plays the title call.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CTitleLogo {
 public:
  enum { STATE_DROP = 0, STATE_BOUNCE = 1, STATE_SQUASH = 2, STATE_HOLD = 3, STATE_FINISHED = 4 };

  CTitleLogo();
  virtual ~CTitleLogo();
  CTitleLogo(const CTitleLogo&) = delete;
  CTitleLogo& operator=(const CTitleLogo&) = delete;

  // Loads ".\Title\TitleLogo.bmp" with the pure-green colour key. 0 when it cannot be loaded.
  int Load(LPDIRECT3DDEVICE7 device);
  void Release();
  // At the top of the screen, unscaled, stopped.
  void Reset();
  // Reset and start the drop.
  void Start();
  // Where the logo rests: its top-left corner at the base position, unscaled.
  void SetRestPose();
  // Resting pose, finished, and the title call.
  void Finish();
  // One step of the animation (update pass; nothing while stopped or finished).
  void Update();
  // Blits the picture, stretched by its scale and clipped to the screen. 1, or 0 when the blit
  // failed.
  int Draw(LPDIRECTDRAWSURFACE7 back);

  int GetState() const { return m_nState; }
  int IsStopped() const { return m_bStopped; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  const D3DVECTOR& GetPosition() const { return m_vPos; }
  const D3DVECTOR& GetScale() const { return m_vScale; }
  float GetSpeed() const { return m_fSpeed; }
  LPDIRECTDRAWSURFACE7 GetSurface() const { return m_lpSurface; }
  // The bottom edge of the picture at rest.
  float GetRestY() const { return static_cast<float>(m_nHeight) + m_vBasePos.y; }

  static const char* const kPicture;
  static const char* const kCall;

 private:
  int m_nState = STATE_DROP;
  LPDIRECTDRAWSURFACE7 m_lpSurface = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  D3DVECTOR m_vPos = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_vBasePos = {10.0f, 15.0f, 0.0f};
  D3DVECTOR m_vScale = {1.0f, 1.0f, 1.0f};
  float m_fSpeed = 0.0f;
  float m_fAccel = 0.0f;
  float m_fSquashStep = 0.0f;
  float m_fSquashSpring = 0.0f;
  int m_bStopped = 1;
  DWORD m_dwHold = 500;
  DWORD m_dwHoldStart = 0;
};
