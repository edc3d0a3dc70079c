// A headless application for the tests of the frame: the real start-up on the in-memory window
// table (no SDL), the real main loop and frame function, with
//  - a fake clock behind timeGetTime that only the test moves,
//  - the loop's sleep replaced by one that records its amount and moves the fake clock,
//  - the primary surface's presentation counted (one per draw pass that reached the window),
//  - an event host that runs scripted actions (post a key, deactivate, sabotage a rectangle)
//    when the loop looks for messages, keyed on the number of frames shown so far,
//  - message boxes recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/globals.h"
#include "core/timer.h"
#include "graphics/Number.h"
#include "platform_host.h"
#include "platform_testing.h"
#include "scenes/SceneManager.h"
#include "user32.h"

namespace apptest {

struct Box {
  std::string text;
  std::string caption;
  bool devicesAlive;  // g_lpD3DDevice was still set while the box was up
};

// One draw pass that reached the window.
struct Shown {
  DWORD realClock;   // fake clock when it was shown
  DWORD frameClock;  // frame clock after the tick's update pass
  int sleepsBefore;  // sleeps recorded before this tick
};

struct State {
  DWORD clock = 100000;
  std::vector<DWORD> sleeps;
  std::vector<Shown> shown;
  std::vector<Box> boxes;
  // Added to the fake clock each time a frame is shown: the work of that tick.
  std::function<DWORD(size_t shownIndex)> workOfTick;
  // Called when a frame is shown, after it was recorded.
  std::function<void(size_t shownIndex)> onShown;
  // Called on every pump of the message queue, after the clock moved.
  std::function<void()> onPump;
  // Called from the message box, while it is "up".
  std::function<void()> onBox;
  struct Step {
    size_t afterShown;  // runs once at least this many frames were shown
    std::function<void()> action;
    bool done;
  };
  std::vector<Step> steps;
  // Pumps of the message queue; the loop is ended with WM_QUIT past this many, so that a fault
  // cannot hang the test.
  long pumps = 0;
  long pumpLimit = 200000;
  // Added to the fake clock on every pump (real time passing while the loop polls).
  DWORD clockPerPump = 0;
};

inline State& S() {
  static State state;
  return state;
}

inline DWORD FakeClock() { return S().clock; }

inline void FakeSleep(DWORD ms) {
  S().sleeps.push_back(ms);
  S().clock += ms;
}

inline void CountPresent(HWND, const raster::Surface&, const RECT*) {
  State& s = S();
  s.shown.push_back({s.clock, GetFrameClock(), static_cast<int>(s.sleeps.size())});
  const size_t index = s.shown.size() - 1;
  if (s.workOfTick) s.clock += s.workOfTick(index);
  if (s.onShown) s.onShown(index);
}

inline int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  S().boxes.push_back({text ? text : "", caption ? caption : "", g_lpD3DDevice != nullptr});
  if (S().onBox) S().onBox();
  return IDOK;
}

inline void QuietSink(const char*) {}

class ScriptedHost : public EventHost {
 public:
  void PumpEvents() override {
    State& s = S();
    ++s.pumps;
    s.clock += s.clockPerPump;
    if (s.onPump) s.onPump();
    for (State::Step& step : s.steps) {
      if (!step.done && s.shown.size() >= step.afterShown) {
        step.done = true;
        step.action();
      }
    }
    if (s.pumps == s.pumpLimit) PostQuitMessage(99);
  }
};

// Posts a key press to the game's window as the keyboard would (WM_KEYDOWN; TranslateMessage
// adds WM_CHAR for keys that type).
inline void PressKey(int vk) { PostMessageA(g_hWnd, WM_KEYDOWN, static_cast<WPARAM>(vk), 1); }

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    S() = State();
    SetClockForTesting(FakeClock);
    SetLoopSleepForTesting(FakeSleep);
    SetMessageBoxHandler(RecordBox);
    SetMessageBoxSinkForTesting(QuietSink);
    SetDebugSinkForTesting(QuietSink);
    previousPresent_ = SetPresentHandler(CountPresent);
    SetEventHost(&host_);
    ResetAllTimers();
    ResetFrameClock();
    g_isActive = 1;
    g_isPaused = 0;
    g_showFps = 0;
    g_errorText = nullptr;
    g_nFrameCount = 0;
    g_nFps = 0;
    g_playerRecords.clear();
  }

  void TearDown() override {
    // The callbacks hold references into the finished test body.
    S().workOfTick = nullptr;
    S().onShown = nullptr;
    S().onPump = nullptr;
    S().onBox = nullptr;
    S().steps.clear();
    if (g_hWnd && IsWindow(g_hWnd)) DestroyWindow(g_hWnd);
    ReleaseAll();
    DestroySingletons();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClassA(kWindowClassName, GetModuleHandleA(nullptr));
    g_hWnd = nullptr;
    SetEventHost(nullptr);
    SetPresentHandler(previousPresent_);
    SetMessageBoxHandler(nullptr);
    SetMessageBoxSinkForTesting(nullptr);
    SetDebugSinkForTesting(nullptr);
    SetLoopSleepForTesting(nullptr);
    SetClockForTesting(nullptr);
  }

  // The real start-up, then the loop's clocks as WinMain sets them.
  void Start() {
    ASSERT_EQ(InitApplication(GetModuleHandleA(nullptr), SW_SHOWNORMAL), 1);
    g_dwLastFpsTime = GetTimeOnClock(0, CLOCK_REAL);
    g_dLastFrameTime = static_cast<double>(GetTimeOnClock(0, CLOCK_REAL));
  }

  // Runs the real loop; answers its result (1: left on WM_QUIT, 0: a draw pass failed).
  int Run(MSG* msg = nullptr) {
    MSG local = {};
    return RunMainLoop(msg ? msg : &local);
  }

  void At(size_t afterShown, std::function<void()> action) {
    S().steps.push_back({afterShown, std::move(action), false});
  }
  // Ends the loop the way the player does: Esc.
  void EscapeAt(size_t afterShown) {
    At(afterShown, [] { PressKey(VK_ESCAPE); });
  }

  ScriptedHost host_;
  PresentHandler previousPresent_ = nullptr;
};

}  // namespace apptest
