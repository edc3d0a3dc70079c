// CGroundWiper: the picture effect of a gate warp. At the gate of departure the player's picture
// wipes away upward; at the gate of arrival it grows up out of the ground. A glowing bar rides
// along the wipe edge, blinking red and yellow, and a glow picture pulses on the ground. Each
// player owns two (one for each end of the warp), loads them, starts them when it enters a gate,
// steps them in its move step and draws them in its draw pass.
#pragma once

#include "core/timer.h"
#include "direct3d.h"
#include "directdraw.h"
#include "stage/FrameTimer.h"
#include "win32.h"

// A speed that changes by a constant acceleration between two bounds. At a bound the speed is
// held there; with that bound's bounce flag the acceleration turns round instead of the mover
// finishing.
struct CSpeedMover {
  float m_fSpeed = 0.0f;
  float m_fStartSpeed = 0.0f;
  float m_fAcceleration = 0.0f;
  float m_fLower = 0.0f;
  float m_fUpper = 0.0f;
  bool m_bDone = true;
  bool m_bClamp = true;
  bool m_bBounceLower = false;
  bool m_bBounceUpper = false;

  void Start(float speed, float acceleration, float lower, float upper) {
    m_fSpeed = m_fStartSpeed = speed;
    m_fAcceleration = acceleration;
    m_fLower = lower;
    m_fUpper = upper;
    m_bDone = false;
  }
  // One step; returns whether the mover is done.
  bool Step();
};

class CGroundWiper {
 public:
  enum { STATE_RUNNING = 0, STATE_HELD = 1, STATE_IDLE = 2 };
  enum { BAR_VERTICES = 32 };
  static constexpr float START_SPEED = 7.0f;
  static constexpr float BAR_RADIUS = 7.0f;
  static constexpr DWORD LIFE_TIME = 3000;
  static constexpr DWORD BLINK_TIME = 100;

  CGroundWiper();
  virtual ~CGroundWiper();

  CGroundWiper(const CGroundWiper&) = delete;
  CGroundWiper& operator=(const CGroundWiper&) = delete;

  // Makes a texture of each player surface (with the green colour key) and the glow texture, and
  // builds the bar. 0 when a texture cannot be made (nothing is kept then), else 1.
  int Load(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 surface1, LPDIRECTDRAWSURFACE7 surface2, int width,
           int height);
  void Release();
  // Ground position of the effect (the player sets it before each start).
  void SetPosition(const D3DVECTOR& position) { m_vPos = position; }
  // direction -1 wipes away (departure), 1 grows in (arrival); texture picks one of the two
  // player textures.
  void Start(int direction, int texture);
  // Update pass, while the player moves. Nothing when idle.
  void Update();
  void Stop() { m_nState = STATE_IDLE; }
  // Holds the effect at the end of its glow: it keeps drawing and blinking but neither the glow
  // nor the wipe moves on.
  void Hold();
  // Picture, bar and glow. Nothing when idle; 0 when a draw fails.
  int Draw(LPDIRECT3DDEVICE7 device);

  int GetState() const { return m_nState; }
  bool IsIdle() const { return m_nState == STATE_IDLE; }
  int GetDirection() const { return m_nDirection; }
  float GetValue() const { return m_fValue; }
  float GetPhase() const { return m_fPhase; }
  float GetSpeed() const { return m_Rise.m_fSpeed; }
  const D3DVECTOR& GetPosition() const { return m_vPos; }
  const D3DLVERTEX* GetPicture() const { return m_Picture; }
  const D3DLVERTEX* GetGlow() const { return m_Glow; }
  const D3DLVERTEX* GetBar() const { return m_Bar; }
  int GetBlinkFrame() const { return m_Blink.GetFrame(); }
  // The wipe edge, the travelled distance clamped to 0..height.
  float GetEdge() const;

 private:
  void BuildBar();
  void BuildPicture();
  void BuildGlow();
  void SetBarColor(D3DCOLOR color);

  int m_nState;
  int m_nDirection;
  int m_nTexture;
  D3DLVERTEX m_Bar[BAR_VERTICES];
  CFrameTimer m_Blink;
  LPDIRECTDRAWSURFACE7 m_lpTextures[2];
  int m_nWidth, m_nHeight;
  D3DLVERTEX m_Picture[4];
  float m_fTexWidth, m_fTexHeight;
  LPDIRECTDRAWSURFACE7 m_lpGlow;
  D3DLVERTEX m_Glow[4];
  float m_fGlowWidth, m_fGlowHeight;
  float m_fPhase;
  float m_fValue;
  CSpeedMover m_Rise;
  CTimeLimit m_Life;
  D3DVECTOR m_vPos;
};
