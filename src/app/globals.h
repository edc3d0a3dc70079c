// The process-wide state of the application frame that the game below it reads and writes: the
// window, the pass flags of the main loop, the frame-rate count and display, the per-player
// records that outlive scenes and stages, and the main module's DirectDraw and Direct3D
// references. These live in vz_app_state, below the stage and the scenes, so that both can use
// them without depending on the frame that runs them. The frame's own objects and functions
// (the scene manager, start-up, release, the frame function, the window procedure) are in App.h.
//
// g_isUpdatePhase (1 in the update pass, 0 in the draw pass) lives with the drawing classes, in
// graphics/Sprite.h, because every drawable reads it and the drawing library stands without the
// application.
#pragma once

#include <map>

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Sprite.h"
#include "win32.h"

class CFPSDisplay;

// The module instance and the main window ("Vossbar"); null until start-up made them and after the
// window is gone.
extern HINSTANCE g_hInstance;
extern HWND g_hWnd;

// 1 while the window is active and not minimised: no tick runs while 0.
extern int g_isActive;
// Tab pause: ticks run only the draw pass, and the frame rate is not counted.
extern int g_isPaused;
// F toggle: the frame-rate number is drawn while set.
extern int g_showFps;
// Fixed English text of the last fatal failure ("Fail to Rendering", ...), or null. ReleaseAll
// shows it in a message box.
extern const char* g_errorText;

// Frame-rate count: ticks counted in the current second, ticks of the last whole second, and the
// real-clock reading (timer 0, ms) at which the current second began.
extern int g_nFrameCount;
extern int g_nFps;
extern DWORD g_dwLastFpsTime;
// Real-clock reading (timer 0, ms) taken just before the previous tick's passes.
extern double g_dLastFrameTime;

// What a player carries from stage to stage and from scene to scene.
struct PlayerRecord {
  int nExtendCount;  // burgers toward the next extra life
  int nLives;
  int nScore;
};

// Keys 0 and 1: one record per player. Start-up and every game start set both to (0, 3, 0).
extern std::map<int, PlayerRecord> g_playerRecords;

// The frame-rate display drawn at (5, 461) while g_showFps is set.
extern CFPSDisplay g_fpsDisplay;

// The main module's references to the graphics device's objects (each one a reference of its own,
// released by ReleaseAll), the clipper on the window, and the 1 x 1 surface that starts a draw
// pass.
extern LPDIRECTDRAW7 g_lpDD;
extern LPDIRECTDRAWSURFACE7 g_lpPrimary;
extern LPDIRECTDRAWSURFACE7 g_lpBack;
extern LPDIRECT3D7 g_lpD3D;
extern LPDIRECT3DDEVICE7 g_lpD3DDevice;
extern LPDIRECTDRAWCLIPPER g_lpClipper;
extern LPDIRECTDRAWSURFACE7 g_lpDummySurface;

// Where the finished frame goes on the primary surface (the window's client area on the screen)
// and the part of the 640 x 480 render target that is copied there; both of the same size.
extern RECT g_rcBltDest;
extern RECT g_rcBltSrc;
