// Start-up and release of the process: the timer period, the window, the graphics device and the
// main module's references to it, sound, record templates, the block grid, the scene manager, the
// per-player records and the shared images; and ReleaseAll, which takes all of it down again.

#include "app/App.h"
#include "app/Input.h"
#include "core/CharTemplateSet.h"
#include "core/debug.h"
#include "core/timer.h"
#include "d3dx.h"
#include "effect/DebrisParticle.h"
#include "gdi.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/Number.h"
#include "graphics/RenderStateBlock.h"
#include "graphics/diblib.h"
#include "graphics/util_surface.h"
#include "scenes/SceneManager.h"
#include "sound/BgmWave.h"
#include "sound/PCMManager.h"
#include "sound/sound.h"
#include "stage/BlockSet.h"
#include "stage/Enemy.h"
#include "stage/FrameEffect.h"
#include "stage/Item.h"
#include "stage/Player.h"
#include "stage/StageAssets.h"
#include "stage/Wire.h"
#include "xfile/d3dtextr.h"
#include "xfile/d3dutil.h"

const char kWindowClassName[] = "Vossbar";
const char kWindowTitle[] = "Veroraz2006";

namespace {

const int kScreenWidth = 640;
const int kScreenHeight = 480;
// The window class's icon: icon resource 105 of the module.
const int kIconResource = 105;
// The class background: the stock white brush (the frame covers the client area every tick).
const int kWhiteBrush = 0;

// The multimedia timer period raised at start-up (0: none), so that ReleaseAll lowers exactly
// what was raised, once.
UINT g_timerPeriod = 0;

// ReleaseAll's progress: it runs once per start-up, and a call that arrives while it runs (a
// message box it shows may dispatch the window's WM_DESTROY) returns at once.
enum ReleaseState { RELEASE_NOT_RUN, RELEASE_RUNNING, RELEASE_DONE };
ReleaseState g_releaseState = RELEASE_NOT_RUN;

template <class T>
void ReleaseAndClear(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

}  // namespace

bool IsReleased() { return g_releaseState == RELEASE_DONE; }

int InitDirectDraw(HINSTANCE /*hInstance*/, HWND hWnd) {
  CGraphicsDevice* device = CGraphicsDevice::GetInstance();
  if (!device->Screen(hWnd, kScreenWidth, kScreenHeight, 16, FALSE)) return 0;
  g_lpDD = device->GetDirectDraw();
  if (!g_lpDD || FAILED(g_lpDD->CreateClipper(0, &g_lpClipper, nullptr)) || !g_lpClipper) {
    g_lpClipper = nullptr;
    g_errorText = "Fail to CreateClipper";
    return 0;
  }
  g_lpPrimary = device->GetPrimarySurface();
  g_lpClipper->SetHWnd(0, hWnd);
  if (g_lpPrimary) g_lpPrimary->SetClipper(g_lpClipper);
  return 1;
}

int InitDirect3D(HWND /*hWnd*/) {
  CGraphicsDevice* graphics = CGraphicsDevice::GetInstance();
  g_lpD3D = graphics->GetDirect3D();
  g_lpBack = graphics->GetBackSurface();
  g_lpD3DDevice = graphics->GetDevice();
  if (!g_lpD3DDevice || !g_lpBack) return 0;
  LPDIRECT3DDEVICE7 device = g_lpD3DDevice;

  D3DVIEWPORT7 viewport = {0, 0, kScreenWidth, kScreenHeight, 0.0f, 1.0f};
  if (FAILED(device->SetViewport(&viewport))) {
    g_errorText = "Fail to SetViewport";
    return 0;
  }

  D3DMATRIX matrix;
  D3DXMatrixIdentity(&matrix);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &matrix);
  D3DXMatrixOrtho(&matrix, static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight),
                  1.0f, 1000.0f);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &matrix);

  D3DLIGHT7 light = {};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.dcvSpecular = {1.0f, 1.0f, 1.0f, 0.0f};
  light.dcvAmbient = {1.0f, 1.0f, 1.0f, 0.0f};
  light.dvDirection = {0.0f, 0.0f, 1.0f};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);

  device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
  if (FAILED(device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE))) return 0;
  if (FAILED(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW))) return 0;
  if (FAILED(device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE))) return 0;
  if (FAILED(device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE))) return 0;
  if (FAILED(device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP))) return 0;

  // Seen from (320, -240, -240) towards (320, -240, 0): the point (x, -y) of the plane z = 0 lands
  // on pixel (x, y) of the target.
  const D3DVECTOR eye = {320.0f, -240.0f, -240.0f};
  const D3DVECTOR at = {320.0f, -240.0f, 0.0f};
  const D3DVECTOR up = {0.0f, 1.0f, 0.0f};
  SetViewMatrix(matrix, eye, at, up);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &matrix);

  CRenderStateBlock::Create(device);
  return 1;
}

int InitApplication(HINSTANCE hInstance, int /*nCmdShow*/) {
  g_releaseState = RELEASE_NOT_RUN;

  TIMECAPS caps;
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
    UINT period = caps.wPeriodMin > 1 ? caps.wPeriodMin : 1;
    if (period > caps.wPeriodMax) period = caps.wPeriodMax;
    if (timeBeginPeriod(period) == TIMERR_NOERROR) g_timerPeriod = period;
  }

  g_hInstance = hInstance;

  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(kIconResource));
  wc.hCursor = nullptr;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(kWhiteBrush));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kWindowClassName;
  if (!RegisterClassA(&wc)) {
    g_errorText = "Fail to RegisterClass";
    return 0;
  }

  RECT outer = {0, 0, kScreenWidth, kScreenHeight};
  AdjustWindowRect(&outer, kWindowStyle, FALSE);
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - kScreenWidth / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - kScreenHeight / 2;
  HWND hWnd = CreateWindowExA(0, kWindowClassName, kWindowTitle, kWindowStyle, x, y,
                              outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                              hInstance, nullptr);
  if (!hWnd) {
    g_errorText = "Fail to CreateWindow";
    return 0;
  }
  g_hWnd = hWnd;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  ShowWindow(hWnd, SW_SHOWNORMAL);
  UpdateWindow(hWnd);

  SetDibBitDepth(16);

  if (!InitDirectDraw(hInstance, hWnd)) return 0;
  if (!InitDirect3D(hWnd)) return 0;

  CInput::InitJoystick();

  // Without a sound device the game plays on silently. The music player cannot start without
  // one either, so its own box is shown only when the device itself was there.
  const bool soundReady = InitDirectSound(hWnd) == 1;
  if (!soundReady) MessageBoxA(hWnd, "DirectSoundの初期化に失敗しました", kWindowClassName, MB_OK);
  if (!CBgmWave::GetInstance()->Create(g_lpDS, g_lpDSBPrimary) && soundReady) {
    MessageBoxA(hWnd, "BGMの初期化に失敗しました", kWindowClassName, MB_OK);
  }
  CPCMManager::GetInstance()->SetupMain(g_lpDS);

  CCharTemplateSet::GetInstance()->LoadAll();

  CBlockSet::GetInstance()->ClearGrid();
  CBlockSet::GetInstance()->Init(g_lpD3DDevice);

  g_sceneManager.Init(g_lpD3DDevice);
  g_sceneManager.Load(g_lpD3DDevice);

  g_playerRecords[0] = PlayerRecord{0, 3, 0};
  g_playerRecords[1] = PlayerRecord{0, 3, 0};

  LoadStageImages(g_lpD3DDevice);
  g_fpsDisplay.Load(g_lpD3DDevice);
  g_fpsDisplay.SetPosition(D3DVECTOR{5.0f, 461.0f, 0.0f});

  RECT client;
  GetClientRect(hWnd, &client);
  POINT origin = {0, 0};
  ClientToScreen(hWnd, &origin);
  g_rcBltDest = {client.left + origin.x, client.top + origin.y, client.right + origin.x,
                 client.bottom + origin.y};

  g_lpDummySurface = CreatePlaneSurface(g_lpDD, 1, 1, FALSE);
  if (!g_lpDummySurface) {
    DebugPrint("ダミーサーフェスの作成に失敗しました。\n");
    return 0;
  }
  return 1;
}

void ReleaseAll() {
  if (g_releaseState != RELEASE_NOT_RUN) return;
  g_releaseState = RELEASE_RUNNING;

  if (g_errorText) MessageBoxA(nullptr, g_errorText, kWindowClassName, MB_OK);

  TextrInvalidateAll();
  CRenderStateBlock::Delete(g_lpD3DDevice);

  g_sceneManager.Release();

  ReleaseStageImages();
  g_fpsDisplay.Release();

  ClipCursor(nullptr);

  CPCMManager::GetInstance()->ReleaseAll();
  CBgmWave::DestroyInstance();
  CPCMManager::GetInstance()->ClearQueues();
  FreeDirectSound();

  if (g_lpD3DDevice) g_lpD3DDevice->SetTexture(0, nullptr);

  ReleaseAndClear(g_lpD3DDevice);
  ReleaseAndClear(g_lpD3D);
  ReleaseAndClear(g_lpDummySurface);
  ReleaseAndClear(g_lpClipper);
  ReleaseAndClear(g_lpBack);
  ReleaseAndClear(g_lpPrimary);
  ReleaseAndClear(g_lpDD);

  if (g_timerPeriod) {
    timeEndPeriod(g_timerPeriod);
    g_timerPeriod = 0;
  }

  g_releaseState = RELEASE_DONE;
}
