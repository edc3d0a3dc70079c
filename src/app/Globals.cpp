// The process globals the game reads (declared in globals.h); the frame's scene manager is in
// MainLoop.cpp.
#include "app/globals.h"

#include "graphics/Number.h"

HINSTANCE g_hInstance = nullptr;
HWND g_hWnd = nullptr;

int g_isActive = 1;
int g_isPaused = 0;
int g_showFps = 0;
const char* g_errorText = nullptr;

int g_nFrameCount = 0;
int g_nFps = 0;
DWORD g_dwLastFpsTime = 0;
double g_dLastFrameTime = 0.0;

std::map<int, PlayerRecord> g_playerRecords;
CFPSDisplay g_fpsDisplay;

LPDIRECTDRAW7 g_lpDD = nullptr;
LPDIRECTDRAWSURFACE7 g_lpPrimary = nullptr;
LPDIRECTDRAWSURFACE7 g_lpBack = nullptr;
LPDIRECT3D7 g_lpD3D = nullptr;
LPDIRECT3DDEVICE7 g_lpD3DDevice = nullptr;
LPDIRECTDRAWCLIPPER g_lpClipper = nullptr;
LPDIRECTDRAWSURFACE7 g_lpDummySurface = nullptr;

RECT g_rcBltDest = {0, 0, 640, 480};
RECT g_rcBltSrc = {0, 0, 640, 480};
