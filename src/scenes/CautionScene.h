// CCautionScene: the first screens of the program. A full-screen caution picture fades in from
// white, stays at least 5000 ms and then until a button is pressed, and fades out to white; then
// the splash logo drops in on white, waits, and the screen fades to white. The scene reports
// state 8 when it is done. After the ending only the logo part runs.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Fade.h"
#include "scenes/Logo.h"
#include "win32.h"

class CCautionScene {
 public:
  enum {
    STATE_LOGO = 0,          // logo animation
    STATE_LOGO_HOLD = 1,     // logo held
    STATE_LOGO_FADE = 2,     // logo fading to white
    STATE_CAUTION_IN = 3,    // caution fading in from white
    STATE_CAUTION_OUT = 4,   // caution fading to white
    STATE_CAUTION = 5,       // caution shown, waiting for a button
    STATE_WAIT = 7,          // waiting, then the next state
    STATE_FINISHED = 8,
  };
  // Fade speed of every fade of the scene.
  static constexpr float kFadeSpeed = 0.06f;
  // Least time the caution picture stays before a button moves on.
  static const DWORD kCautionWait = 5000;
  // Wait on white before the logo after the ending, and the hold of the logo at rest.
  static const DWORD kLogoWait = 1000;
  static const DWORD kLogoHold = 1000;

  CCautionScene();
  virtual ~CCautionScene();
  CCautionScene(const CCautionScene&) = delete;
  CCautionScene& operator=(const CCautionScene&) = delete;

  // Loads the logo, the caution picture and a white 640 x 480 surface. 0 when the caution picture
  // or the white surface cannot be made (the scene then draws without it).
  int Load(LPDIRECT3DDEVICE7 device);
  void Release();
  // The whole sequence: caution picture fading in from white, then the logo.
  void StartWithCaution();
  // The logo alone, after a 1000 ms wait on white.
  void Start();
  // The control step: input is read in Execute, so it does nothing.
  void Control() {}
  // The update step (update pass).
  void Execute();
  // 2D draw onto the back surface (draw pass). 1, or 0 when the logo's blit failed.
  int Draw(LPDIRECTDRAWSURFACE7 back);
  // The scene's fade, inside the 3D scene (draw pass). 1, or 0 when the fade draw failed.
  int DrawFade(LPDIRECT3DDEVICE7 device);

  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }
  int GetNextState() const { return m_nNextState; }
  DWORD GetWait() const { return m_dwWait; }
  const CFade& GetFade() const { return m_fade; }
  CLogo& GetLogo() { return m_logo; }

  static const char* const kPicture;

 private:
  // Waits the given time from now, then enters the next state.
  void Wait(int next, DWORD wait);
  void Enter(int state);
  void StartFade(int mode);

  int m_nState = STATE_FINISHED;
  int m_nNextState = STATE_LOGO;
  CFade m_fade;
  CLogo m_logo;
  LPDIRECTDRAWSURFACE7 m_lpCaution = nullptr;
  LPDIRECTDRAWSURFACE7 m_lpWhite = nullptr;
  DWORD m_dwWait = 0;
  DWORD m_dwWaitStart = 0;
  DWORD m_dwLogoHold = kLogoHold;
  DWORD m_dwLogoHoldStart = 0;
};
