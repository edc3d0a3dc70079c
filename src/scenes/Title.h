// CTitle: the title screen. It will show the tiled background, the title logo dropping in, the two
// girls sliding in, the blinking corner picture, the ball menu and the four-bar player menu, start
// the title music when the intro ends, and report state 4 half a second after a bar is decided.
//
// Until the title screen is built this class holds only what the scene manager calls, and does
// nothing: it stays in its intro state and never reports a decided menu, so the program waits on
// an empty title screen until Esc.
#pragma once

#include "direct3d.h"
#include "directdraw.h"

class CTitle {
 public:
  enum {
    STATE_INTRO = 0,       // logo and girls coming in
    STATE_MENU_START = 1,  // intro over: the menu starts
    STATE_MENU = 2,        // the menu takes input
    STATE_DECIDING = 3,    // a bar was decided: half a second
    STATE_DECIDED = 4,     // the scene manager reads the selection
  };

  CTitle() = default;
  virtual ~CTitle() = default;

  // Will load the background, blink picture, logo, girls and both menus. 1.
  int Setup(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will release everything Setup loaded.
  void Release() {}
  // Will put the logo, girls and menus back to their start, stopped, in state 0.
  void Reset() { m_nState = STATE_INTRO; }
  // Will reset and start the intro (logo drop, girls sliding in, blink timer).
  void Begin() { m_nState = STATE_INTRO; }
  // Will read fire to skip the intro and run the menu's input.
  void Control() {}
  // Will step the logo, girls, menus and blink timer, and note a decided bar.
  void Frame() {}
  // Will blit the background, blink picture, logo, girls and menu onto the back surface.
  int Draw2D(LPDIRECTDRAWSURFACE7 /*back*/) { return 1; }
  // Will draw the ball menu inside the 3D scene.
  int Draw3D(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }
  // Will be the menu's decided bar: 0 one player, 1 second player, 2 both players, 3 quit.
  int GetSelection() const { return m_nSelection; }
  // Stands in for the menu's choice while the menu is not built (test use only).
  void SetSelection(int selection) { m_nSelection = selection; }

 private:
  int m_nState = STATE_INTRO;
  int m_nSelection = 0;
};
