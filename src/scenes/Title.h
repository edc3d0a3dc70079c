// CTitle: the title screen. A tiled background, the title logo dropping in, the two girls sliding
// in, a blinking badge in the top-right corner, the rolling ball captions and the four-bar player
// menu. Fire on either player skips the intro; the title music starts when the intro ends; half a
// second after a bar is decided the title reports state 4 and the scene manager reads the
// selection.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/PlaneSurface.h"
#include "scenes/TitleBallMenu.h"
#include "scenes/TitleGirl.h"
#include "scenes/TitleLogo.h"
#include "scenes/TitleMenu.h"
#include "scenes/TitleTimer.h"
#include "win32.h"

class CTitle {
 public:
  enum {
    STATE_INTRO = 0,       // logo and girls coming in
    STATE_MENU_START = 1,  // intro over: the menu starts
    STATE_MENU = 2,        // the menu takes input
    STATE_DECIDING = 3,    // a bar was decided: half a second
    STATE_DECIDED = 4,     // the scene manager reads the selection
  };
  // Where the badge is drawn.
  static const int kBadgeX = 425;
  static const int kBadgeY = 0;

  CTitle();
  virtual ~CTitle();
  CTitle(const CTitle&) = delete;
  CTitle& operator=(const CTitle&) = delete;

  // Loads the background, the badge, the logo, the girls and both menus. A missing piece is left
  // out and the others still load; 0 when any piece failed.
  int Setup(LPDIRECT3DDEVICE7 device);
  void Release();
  // Everything back to its start, stopped, in state 0.
  void Reset();
  // Reset and start the intro.
  void Begin();
  // Fire skips the intro; then the menu's input (update pass).
  void Control();
  // Steps the logo, girls, menus and badge, and notes a decided bar (update pass).
  void Frame();
  // Background, girls, logo, menu, caption and badge onto the back surface (draw pass).
  int Draw2D(LPDIRECTDRAWSURFACE7 back);
  // The rolling ball inside the 3D scene.
  int Draw3D(LPDIRECT3DDEVICE7 device);
  // Logo and girls at rest at once, with the title call.
  void SkipIntro();
  // The end of the intro: badge, ball captions and the title music.
  void Start();

  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }
  int IsStopped() const { return m_bStopped; }
  // The decided bar: 0 one player, 1 second player, 2 both players, 3 quit.
  int GetSelection() const { return m_menu.GetSelection(); }
  int IsFireHeld() const { return m_bFireHeld; }

  CTitleLogo& GetLogo() { return m_logo; }
  CTitleGirl& GetGirls() { return m_girls; }
  CTitleBallMenu& GetBallMenu() { return m_ballMenu; }
  CTitleMenu& GetMenu() { return m_menu; }
  const CBlinkTimer& GetBlinkTimer() const { return m_blink; }
  LPDIRECTDRAWSURFACE7 GetBackground() const { return m_lpBack; }
  const CPlaneSurface& GetBadge() const { return m_badge; }

  static const char* const kMusic;

 private:
  int BuildBackground(LPDIRECT3DDEVICE7 device);

  int m_nState = STATE_INTRO;
  LPDIRECTDRAWSURFACE7 m_lpBack = nullptr;
  CPlaneSurface m_badge;
  CTitleLogo m_logo;
  CTitleGirl m_girls;
  CTitleBallMenu m_ballMenu;
  CTitleMenu m_menu;
  int m_bStopped = 1;
  int m_bFireHeld = 0;
  DWORD m_dwDecisionTime = 0;
  DWORD m_dwDecisionWait = 500;
  CBlinkTimer m_blink;
};
