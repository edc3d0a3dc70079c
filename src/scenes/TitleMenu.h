// CTitleMenu: the player-select menu of the title screen. Four bars (1P, 2P, both players, quit)
// sit on a drum that rolls to the chosen bar inside a framed window, with a blinking arrow above
// and below and a girl icon for each player that animates while her player takes part in the
// choice. Up and down of either player move the choice on the press; fire decides it.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "scenes/TitleTimer.h"
#include "win32.h"

class CTitleMenu {
 public:
  enum { STATE_CHOOSING = 0, STATE_RESET = 1, STATE_DECIDED = 2 };
  enum { SELECT_1P = 0, SELECT_2P = 1, SELECT_BOTH = 2, SELECT_QUIT = 3, BAR_COUNT = 4 };
  enum { ICON_COUNT = 2, ICON_FRAMES = 4 };
  // An icon: its frame timer, its four animation frames and its decided pose.
  struct Icon {
    CIntervalTimer timer;
    LPDIRECTDRAWSURFACE7 lpFrame[ICON_FRAMES];
    int nFrame;  // 0-3 animates, -1 shows the pose
    LPDIRECTDRAWSURFACE7 lpPose;
    int nWidth;
    int nHeight;
  };

  CTitleMenu();
  virtual ~CTitleMenu();
  CTitleMenu(const CTitleMenu&) = delete;
  CTitleMenu& operator=(const CTitleMenu&) = delete;

  // Reads the icons' frame time and builds the frame, the drum of bars, the arrows and the icons.
  // A missing picture leaves its piece out. 0 when the mirrored arrow cannot be made, else 1.
  int Load(LPDIRECT3DDEVICE7 device);
  void Release();
  void SetPosition(const D3DVECTOR& pos) { m_vPos = pos; }
  // Seeds the press detectors with the buttons held now; 1P; reset and stopped.
  void Reset();
  // Starts the icons, the drum on 1P and the arrows; choosing.
  void Start();
  // Up, down and fire (update pass).
  void Control();
  // Icons, drum and arrows (update pass; nothing while stopped).
  void Update();
  // The menu onto the back surface (draw pass). 1.
  int Draw(LPDIRECTDRAWSURFACE7 back);
  // A changed state flashes the window white for 40 ms.
  void SetState(int state);
  void CursorUp();
  void CursorDown();
  void UpdateIcons();
  void UpdateDrum();
  void UpdateArrows();

  int GetState() const { return m_nState; }
  int GetSelection() const { return m_nSelection; }
  int IsStopped() const { return m_bStopped; }
  float GetScroll() const { return m_fScroll; }
  float GetVelocity() const { return m_fVelocity; }
  float GetDistanceLeft() const { return m_fDistanceLeft; }
  float GetBarOffset(int i) const { return m_fBarOffset[i]; }
  int GetBarWidth() const { return m_nBarWidth; }
  int GetBarHeight() const { return m_nBarHeight; }
  int IsFlashing() const { return m_bFlash; }
  int IsArrowShown() const { return m_bArrow; }
  DWORD GetIconInterval() const { return m_dwIconInterval; }
  const Icon& GetIcon(int i) const { return m_icons[i]; }
  LPDIRECTDRAWSURFACE7 GetStack() const { return m_lpStack; }
  const D3DVECTOR& GetPosition() const { return m_vPos; }
  // Sets the drum directly (tests of the roll).
  void SetDrumForTesting(int selection, float scroll) {
    m_nSelection = selection;
    m_fScroll = scroll;
  }

  // True when player 0 or player 1 holds up, down or fire.
  static bool IsUp();
  static bool IsDown();
  static bool IsFire();
  // The icon interval from a "TITLE_CHAR_FRAME" value: the value when it is a whole number of at
  // least 1 ms and under a day, else the default 100 (reported once).
  static DWORD IconIntervalFromText(const char* text);

 private:
  void DrawDrum(LPDIRECTDRAWSURFACE7 back, LONG x, LONG y);
  int DrawIcons(LPDIRECTDRAWSURFACE7 back, LONG x, LONG y);
  void LoadGirlIcon(LPDIRECT3DDEVICE7 device, int i, const char* path);

  int m_nState = STATE_RESET;
  int m_nSelection = SELECT_1P;
  float m_fScroll = 0.0f;
  float m_fVelocity = 0.0f;
  float m_fSpeed = 20.0f;
  float m_fDecel = 0.0f;
  float m_fDistanceLeft = 0.0f;
  float m_fBarOffset[BAR_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
  D3DVECTOR m_vPos = {0.0f, 0.0f, 0.0f};
  int m_bStopped = 1;
  int m_bFlash = 0;
  int m_bArrow = 0;
  Icon m_icons[ICON_COUNT];
  LPDIRECTDRAWSURFACE7 m_lpFrameWhite = nullptr;
  LPDIRECTDRAWSURFACE7 m_lpArrow = nullptr;
  LPDIRECTDRAWSURFACE7 m_lpArrowMirror = nullptr;
  int m_nArrowWidth = 0;
  int m_nArrowHeight = 0;
  LPDIRECTDRAWSURFACE7 m_lpFrame = nullptr;
  int m_nBarWidth = 0;
  int m_nBarHeight = 0;
  LPDIRECTDRAWSURFACE7 m_lpStack = nullptr;
  CEdgeTrigger m_up;
  CEdgeTrigger m_down;
  CEdgeTrigger m_fire;
  DWORD m_dwFlashStart = 0;
  DWORD m_dwFlashLength = 40;
  DWORD m_dwArrowTime = 0;
  DWORD m_dwArrowPeriod = 200;
  DWORD m_dwIconInterval = 100;
};
