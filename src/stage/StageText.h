// The pictures the stage shows over the play field.
//
// The drop banners (ready, time up, game over and the stage-clear logo) share one animation: the
// picture drops in from above, squashes on landing and springs back, rests, and holds; each class
// only gives its picture, resting place, start speed and hold time. The clear girls fly in from
// the side during the clear bonus. All of these are 2D: they blit onto the back surface after the
// 3D scene. CStageText is a caption whose letters hop in one by one; it draws as sprites inside
// the scene.
#pragma once

#include <string>
#include <vector>

#include "d3dx.h"
#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CBigSprite;

// The shared drop animation.
class CStageBanner {
 public:
  enum { STATE_DROP = 0, STATE_SQUASH = 1, STATE_REST = 2, STATE_DONE = 3 };
  // The bottom edge at which a drop turns into the squash.
  static constexpr float kLandY = 300.0f;

  CStageBanner(const char* fileName, float baseX, float baseY, float startSpeed, DWORD hold);
  virtual ~CStageBanner();
  CStageBanner(const CStageBanner&) = delete;
  CStageBanner& operator=(const CStageBanner&) = delete;

  // Releases any old picture, loads the picture with the pure-green colour key and reads its
  // size. 0 when the load fails (the banner then animates without a picture).
  int Load(LPDIRECTDRAW7 dd);
  void Release();
  // Back above the screen, unscaled, state 0, stopped.
  void Reset();
  // Reset, then drops from the start speed.
  void Start();
  // The resting pose, state 3.
  void Finish();
  // One step of the animation (update pass); nothing while stopped.
  void Update();
  // Blits the picture, stretched by its scale and clipped to the screen (draw pass); nothing while
  // stopped or without a picture. 0 when the blit fails.
  int Draw(LPDIRECTDRAWSURFACE7 back);

  int GetState() const { return m_nState; }
  bool IsStopped() const { return m_bStopped; }
  LPDIRECTDRAWSURFACE7 GetSurface() const { return m_lpSurface; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  const D3DVECTOR& GetPos() const { return m_vPos; }
  const D3DVECTOR& GetScale() const { return m_vScale; }
  const char* GetFileName() const { return m_szFileName; }

 protected:
  // The resting pose without the state change.
  void SetRestPose();

  int m_nState = STATE_DONE;
  LPDIRECTDRAWSURFACE7 m_lpSurface = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  D3DVECTOR m_vPos = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_vBase = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_vScale = {1.0f, 1.0f, 1.0f};
  float m_fSpeed = 0.0f;
  float m_fAccel = 0.0f;
  float m_fSquash = -0.05f;
  float m_fSpring = 0.07f;
  bool m_bStopped = true;
  DWORD m_dwHold = 0;
  DWORD m_dwTime = 0;

  const char* m_szFileName;
  float m_fStartSpeed;
};

// "Are you ready?" before play.
class CStageStart : public CStageBanner {
 public:
  CStageStart();
};

// The clock ran out.
class CTimeUp : public CStageBanner {
 public:
  CTimeUp();
};

// Nobody has a life left.
class CGameOver : public CStageBanner {
 public:
  CGameOver();
};

// The stage-clear logo of the clear bonus.
class CStageClearLogo : public CStageBanner {
 public:
  CStageClearLogo();
};

// The clear girls: girl 1 for the first player, girl 2 for the second; they fly in from the side,
// overshoot and settle on their target x.
class CStageClearGirl {
 public:
  enum { MODE_GIRL1 = 0, MODE_GIRL2 = 1, MODE_BOTH = 2 };

  struct Girl {
    bool bArrived = false;
    D3DVECTOR vStart = {0.0f, 0.0f, 0.0f};
    D3DVECTOR vPos = {0.0f, 0.0f, 0.0f};
    float fSpeed = 0.0f;
    float fStartSpeed = 0.0f;
    float fAccel = 0.0f;
    float fTargetX = 0.0f;
    LPDIRECTDRAWSURFACE7 lpSurface = nullptr;
    int nWidth = 0;
    int nHeight = 0;
  };

  CStageClearGirl() = default;
  virtual ~CStageClearGirl();
  CStageClearGirl(const CStageClearGirl&) = delete;
  CStageClearGirl& operator=(const CStageClearGirl&) = delete;

  // Releases, stores the mode, takes the flights of the mode (the parameter file may replace
  // them) and loads both pictures. 1. A flight's values from the file are kept in their ranges
  // (speed and acceleration -640 to 640 an update, target x 0-639, start y 0-479), and a flight that
  // would not land within 600 updates keeps its defaults; either is reported once.
  int Load(LPDIRECTDRAW7 dd, int mode);
  // Releases both pictures; stopped.
  void Release();
  // Every girl back to her start position and speed, not arrived.
  void Reset();
  // Reset, not stopped.
  void Start();
  // Every girl of the mode at her target at once (the skip; nothing in the game calls it).
  void ArriveAll();
  // Mode 0: girl 1 arrived; mode 1: girl 2; mode 2: both; any other mode: true.
  bool IsArrived() const;
  void Update();
  // Girl 2 first, then girl 1, each shown in the mode; clipped to the screen. 0 when a blit fails
  // (the other girl is still drawn).
  int Draw(LPDIRECTDRAWSURFACE7 back);
  bool IsStopped() const { return m_bStopped; }
  int GetMode() const { return m_nMode; }
  const Girl& GetGirl(int i) const { return m_Girls[i]; }

 private:
  bool Shows(int girl) const;

  Girl m_Girls[2];
  int m_nMode = MODE_GIRL1;
  bool m_bStopped = true;
};

// A caption whose letters hop in one by one, show for a while and fall away.
class CStageText {
 public:
  enum { STATE_HOP = 0, STATE_SHOW = 1, STATE_FALL = 2 };

  struct Letter {
    D3DVECTOR vPos = {0.0f, 0.0f, 0.0f};
    float fScale = 1.0f;
    float fVelX = 0.0f;
    float fVelY = 0.0f;
    CBigSprite* pSprite = nullptr;
  };

  CStageText() = default;
  virtual ~CStageText();
  CStageText(const CStageText&) = delete;
  CStageText& operator=(const CStageText&) = delete;

  // Makes one text sprite per letter. 1 (a letter without sprite is reported and skipped).
  int Setup(LPDIRECT3DDEVICE7 device, const char* text, int size, DWORD displayTime, int falls);
  // The letters leave (x, y) and hop in.
  void Start(float x, float y);
  // Moves the letters in the update pass and draws them in the draw pass; nothing while stopped.
  void Execute(LPDIRECT3DDEVICE7 device);
  void Release();

  int GetState() const { return m_nState; }
  bool IsStopped() const { return m_bStopped; }
  const std::string& GetText() const { return m_strText; }
  const std::vector<Letter>& GetLetters() const { return m_Letters; }

 private:
  void MoveLetters();

  int m_nState = STATE_HOP;
  std::string m_strText;
  std::vector<Letter> m_Letters;
  bool m_bStopped = true;
  D3DVECTOR m_vStart = {0.0f, 0.0f, 0.0f};
  float m_fGrowth = 0.2f;
  int m_nSize = 0;
  DWORD m_dwDisplayTime = 3000;
  DWORD m_dwShowTime = 0;
  int m_bFalls = 1;
};
