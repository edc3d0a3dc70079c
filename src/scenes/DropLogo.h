// CDropLogo: what the splash logo and the title logo share. The picture, keyed on pure green, drops
// in from the top of the screen, squashes on landing with a spring that brings its height back to
// 1, and rests with its top-left corner at the base position. Each logo adds its own steps around
// the squash, its hold and what it plays at the end.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CDropLogo {
 public:
  CDropLogo(const char* picture, float baseX, float baseY, float startY, float startSpeed, DWORD hold);
  virtual ~CDropLogo();
  CDropLogo(const CDropLogo&) = delete;
  CDropLogo& operator=(const CDropLogo&) = delete;

  // Loads the picture with the pure-green colour key. 0 when it cannot be loaded.
  int Load(LPDIRECT3DDEVICE7 device);
  void Release();
  // At the start row, unscaled, dropping (state 0) but stopped.
  void Reset();
  // Reset and start the drop.
  void Start();
  // Where the logo rests: its top-left corner at the base position, unscaled.
  void SetRestPose();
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

 protected:
  // One step of the drop. 1 once the bottom edge has reached the landing row.
  int StepDrop();
  // One step of the squash. 1 once the height has sprung back past 1 (the scale is then 1 again).
  int StepSquash();
  // Comes to rest and starts the hold in the given state.
  void BeginHold(int holdState);
  // 1 once the hold has lasted longer than its time.
  int HoldIsOver() const;

  int m_nState = 0;
  LPDIRECTDRAWSURFACE7 m_lpSurface = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  D3DVECTOR m_vPos = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_vBasePos;
  D3DVECTOR m_vScale = {1.0f, 1.0f, 1.0f};
  float m_fSpeed = 0.0f;
  float m_fAccel = 0.0f;
  float m_fSquashStep = 0.0f;
  float m_fSquashSpring = 0.0f;
  int m_bStopped = 1;
  DWORD m_dwHold;
  DWORD m_dwHoldStart = 0;

 private:
  const char* m_szPicture;
  float m_fStartY;
  float m_fStartSpeed;
};
