// CStageClearTimeBonus: the show after a stage clear. The clear girls fly in and the stage-clear
// logo drops; then the time-bonus picture slides in, the seconds left move from the stage clock's
// place to the middle of the screen, and the seconds count down while the bonus points count up by
// 100 a second. On the last stage the players' remaining lives then turn into 10000 points each.
// The stage drives it and credits the points itself.
//
// States: 0 intro (girls and logo) -> 2 slides -> 1 wait 200 ms -> 3 count -> 1 wait 0 ms -> 4 done.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Number.h"
#include "stage/StageText.h"

class CPlayer;

// A straight slide toward a target: speed changes every step and the slide ends on the target.
struct CBonusMover {
  D3DVECTOR vPos = {0.0f, 0.0f, 0.0f};
  float fAngle = 0.0f;
  float fSpeed = 0.0f;
  float fAccel = 0.0f;
  D3DVECTOR vTarget = {0.0f, 0.0f, 0.0f};
  float fRemain = 0.0f;

  void Set(const D3DVECTOR& start, const D3DVECTOR& target, float angle, float speed, float accel,
           float distance);
  // One step; true when the mover moved.
  bool Step();
};

class CStageClearTimeBonus {
 public:
  enum { STATE_INTRO = 0, STATE_WAIT = 1, STATE_SLIDE = 2, STATE_COUNT = 3, STATE_DONE = 4 };

  CStageClearTimeBonus();
  virtual ~CStageClearTimeBonus();
  CStageClearTimeBonus(const CStageClearTimeBonus&) = delete;
  CStageClearTimeBonus& operator=(const CStageClearTimeBonus&) = delete;

  // Loads the girls of the mode, the logo and the bonus picture, and sets up both numbers. 0 when
  // one of the three pictures does not load (the show still runs without it).
  int Setup(LPDIRECTDRAW7 dd);
  // Releases the girls, the logo and the picture; forgets both players.
  void Release();
  // Girls and logo reset, movers at their starts, state 0.
  void Reset();
  // In state 0: starts the girls and the logo.
  void Start();
  // One step of the show (update pass).
  void Update();
  // The girls, the logo and the bonus picture (draw pass, after the scene). 0 when a blit fails;
  // the other pictures are still drawn.
  int Draw2D(LPDIRECTDRAWSURFACE7 back);
  // The seconds, and the points once the intro is over (inside a scene).
  int DrawNumbers(LPDIRECT3DDEVICE7 device);

  // The seconds left at the clear, kept between 0 and the longest time the clock shows.
  void SetSeconds(int seconds);
  void SetMode(int mode) { m_nMode = mode; }
  void SetPlayer1(CPlayer* player) { m_pPlayer1 = player; }
  void SetPlayer2(CPlayer* player) { m_pPlayer2 = player; }
  int GetState() const { return m_nState; }

  // The bonus of the seconds left: 100 points a second, the seconds kept between 0 and the longest
  // time the clock shows (so at most 59900, which the five-digit points display shows whole).
  static int PointsFor(int seconds);

  // Last stage: lives into points, one life per player every 500 ms.
  void StartLifeCount();
  void LifeCountStep();
  bool IsLifeCountDone() const { return m_bLifeDone; }

  // Girls at their targets and the logo at rest at once (nothing in the game calls it).
  void Skip();

  int GetSeconds() const { return m_nSeconds; }
  int GetMode() const { return m_nMode; }
  CScoreNumber& GetSecondsNumber() { return m_Seconds; }
  CCountNumber& GetPointsNumber() { return m_Points; }
  const CBonusMover& GetPictureMove() const { return m_PictureMove; }
  const CBonusMover& GetPointsMove() const { return m_PointsMove; }
  const CBonusMover& GetSecondsMove() const { return m_SecondsMove; }
  CStageClearGirl& GetGirls() { return m_Girls; }
  CStageClearLogo& GetLogo() { return m_Logo; }
  LPDIRECTDRAWSURFACE7 GetPicture() const { return m_lpPicture; }

 private:
  // Reset's movers.
  void ResetMovers();
  // The seconds display's three anchors plus the seconds offset.
  void PlaceSeconds();

  int m_nState = STATE_INTRO;
  int m_nNextState = STATE_INTRO;
  CStageClearGirl m_Girls;
  CStageClearLogo m_Logo;
  LPDIRECTDRAWSURFACE7 m_lpPicture = nullptr;
  int m_nPictureWidth = 0;
  int m_nPictureHeight = 0;
  CBonusMover m_PictureMove;
  CScoreNumber m_Seconds;
  CBonusMover m_SecondsMove;
  CCountNumber m_Points;
  CBonusMover m_PointsMove;
  int m_nSeconds = 0;
  int m_nMode = 0;
  DWORD m_dwTime = 0;
  DWORD m_dwWait = 0;
  DWORD m_dwShortWait = 200;
  DWORD m_dwNoWait = 0;
  DWORD m_dwLifeTime = 0;
  DWORD m_dwLifeInterval = 500;
  CPlayer* m_pPlayer1 = nullptr;
  CPlayer* m_pPlayer2 = nullptr;
  bool m_bLifeDone = true;
};
