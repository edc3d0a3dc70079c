// The spine of the process: WinMain's body, the message loop with its 60 Hz pacing and frame-rate
// count, and the frame function that runs every tick once as an update pass and once as a draw
// pass.
#include <cstdint>

#include "app/App.h"
#include "app/SingleInstance.h"
#include "core/CharTemplateSet.h"
#include "core/Compare.h"
#include "core/debug.h"
#include "core/debugprim.h"
#include "core/memorycheck.h"
#include "core/renderset.h"
#include "core/timer.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/Number.h"
#include "scenes/SceneManager.h"
#include "sound/PCMManager.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Enemy.h"
#include "stage/FrameEffect.h"
#include "stage/Item.h"
#include "stage/ItemSet.h"
#include "stage/Player.h"
#include "stage/StageAssets.h"
#include "stage/Wire.h"

CSceneManager g_sceneManager;

namespace {

// One tick every 16.666... ms; the sleep is measured from 16.6 ms (two different constants: a tick
// that finds 16 ms elapsed sleeps 0 ms and one that finds 17 ms does not sleep at all).
const double kFrameThreshold = 16.666666666666668;
const double kSleepBase = 16.6;

LoopSleepFunction g_loopSleep = nullptr;

void LoopSleep(DWORD milliseconds) {
  if (g_loopSleep) {
    g_loopSleep(milliseconds);
  } else {
    Sleep(milliseconds);
  }
}

// Timer 0 on the real clock: whole milliseconds that stand still while timer 0 is paused.
DWORD RealTime() { return GetTimeOnClock(0, CLOCK_REAL); }

}  // namespace

void SetLoopSleepForTesting(LoopSleepFunction sleep) { g_loopSleep = sleep; }

int RenderFrame() {
  if (g_sceneManager.GetState() == CSceneManager::STATE_QUIT) return 1;
  // Nothing to draw with once the devices are released (the window's destruction ran ReleaseAll
  // and the quit message is on its way) or before start-up made them.
  if (!g_lpD3DDevice || !g_lpBack) return 1;

  if (g_isUpdatePhase) {
    AdvanceFrameClock();
    CDebugPrim::GetInstance()->ClearAll();
  } else {
    if (g_lpDummySurface) {
      RECT one = {0, 0, 1, 1};
      RECT source = one;
      g_lpBack->Blt(&one, g_lpDummySurface, &source, DDBLT_WAIT, nullptr);
    }
    const HRESULT hr =
        g_lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
    if (FAILED(hr)) return 0;
  }

  g_sceneManager.Frame(g_lpBack, g_lpD3DDevice);
  // The scene manager enters its quit state right after closing the window, whose destruction
  // has released the devices: nothing may touch them any more.
  if (g_sceneManager.GetState() == CSceneManager::STATE_QUIT) return 1;

  if (g_showFps) g_fpsDisplay.Draw(g_lpBack);
  CPCMManager::GetInstance()->Execute();

  if (!g_isUpdatePhase && g_lpPrimary && g_lpBack) {
    // A window that lies wholly off the screen shows nothing: there is nothing to copy.
    if (g_rcBltDest.right <= g_rcBltDest.left || g_rcBltDest.bottom <= g_rcBltDest.top) return 1;
    const HRESULT hr = g_lpPrimary->Blt(&g_rcBltDest, g_lpBack, &g_rcBltSrc, DDBLT_WAIT, nullptr);
    if (FAILED(hr)) return 0;
  }
  return 1;
}

int RunMainLoop(MSG* msg) {
  for (;;) {
    if (PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg->message == WM_QUIT) return 1;
      TranslateMessage(msg);
      DispatchMessageA(msg);
      continue;
    }
    // Inactive (another window has the focus, or minimised): no tick runs. The loop waits for the
    // next message instead of spinning, so a game in the background leaves the processor alone.
    if (!g_isActive) {
      WaitMessage();
      continue;
    }

    // Frame-rate count on the real clock; the tick that closes a second is counted in neither.
    const DWORD now = RealTime();
    if (!g_isPaused && !IsTimerPaused(0)) {
      if (static_cast<int32_t>(now - g_dwLastFpsTime) < 1000) {
        ++g_nFrameCount;
      } else {
        g_dwLastFpsTime = now;
        g_nFps = g_nFrameCount;
        g_nFrameCount = 0;
      }
    }

    // Pacing. The elapsed time is taken as the unsigned 32-bit difference of the two readings, so
    // a clock that wraps around still gives the small elapsed time and never a huge sleep.
    const DWORD t = RealTime();
    const double elapsed =
        static_cast<double>(static_cast<DWORD>(t - static_cast<DWORD>(g_dLastFrameTime)));
    if (elapsed < kFrameThreshold) LoopSleep(static_cast<DWORD>(kSleepBase - elapsed));
    g_dLastFrameTime = static_cast<double>(RealTime());

    g_fpsDisplay.SetValue(g_nFps);

    if (!g_isPaused) {
      g_isUpdatePhase = 1;
      RenderFrame();
    }
    g_isUpdatePhase = 0;
    if (!RenderFrame()) {
      g_errorText = "Fail to Rendering";
      ReleaseAll();
      return 0;
    }
  }
}

void DestroySingletons() {
  DestroyStageSingletons();
  CGraphicsDevice::DestroyInstance();
  CCompare::DestroyInstance();
  CDebugPrim::DestroyInstance();
  CPCMManager::DestroyInstance();
}

int RunApplication(HINSTANCE hInstance, int nCmdShow) {
  // Held until this function returns: a second copy started meanwhile raises this one's window.
  CSingleInstance instance(hInstance);
  if (!instance.CheckAlreadyRunning("")) return 0;

  EnableDebugOutput(0);
  CMemoryCheck before;
  CMemoryCheck after;
  before.Checkpoint();
  ResetAllTimers();

  if (!InitApplication(hInstance, nCmdShow)) {
    ReleaseAll();
    DestroySingletons();
    after.Checkpoint();
    return APP_EXIT_STARTUP_FAILED;
  }

  g_dwLastFpsTime = RealTime();
  g_dLastFrameTime = static_cast<double>(RealTime());

  MSG msg = {};
  const int quit = RunMainLoop(&msg);

  DestroySingletons();
  after.Checkpoint();
  if (!quit) return APP_EXIT_RENDER_FAILED;
  return static_cast<int>(msg.wParam);
}
