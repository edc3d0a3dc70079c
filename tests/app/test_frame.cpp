// The main loop and the frame function on the real start-up, headless: pacing, the frame-rate
// count, the Tab pause, an inactive window, the F toggle, the quit state, and how the process
// ends (Esc, a failed draw pass, a failed start-up).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "app_fixture.h"
#include "app_test_util.h"
#include "runtime_folder.h"

namespace {

// The single-instance guard keeps its files in a private folder of this process's own.
[[maybe_unused]] ::testing::Environment* const g_runtime =
    ::testing::AddGlobalTestEnvironment(new vztest::PrivateRuntimeFolder);

size_t GuardFiles() {
  const std::string& folder = vztest::PrivateRuntimeFolder::Path();
  return vztest::EntriesEndingIn(folder, ".lock").size() + vztest::EntriesEndingIn(folder, ".sock").size();
}

using apptest::AppTest;
using apptest::PressKey;
using apptest::S;

// Sleeps recorded between frame i - 1 and frame i.
std::vector<DWORD> SleepsBefore(size_t i) {
  const auto& s = S();
  return std::vector<DWORD>(s.sleeps.begin() + s.shown[i - 1].sleepsBefore,
                            s.sleeps.begin() + s.shown[i].sleepsBefore);
}

class FrameLoopTest : public AppTest {};

// The work of each tick (added to the clock while the tick runs) and what the loop must sleep
// before the next tick: 16.6 minus the elapsed whole milliseconds, truncated; none from 17 ms on.
TEST_F(FrameLoopTest, PacingSleepsSixteenPointSixMinusTheElapsedTimeAndNeverMakesUpASlowTick) {
  struct Case {
    DWORD work;
    std::vector<DWORD> sleepAfter;
  };
  const std::vector<Case> cases = {
      {0, {16}}, {5, {11}}, {10, {6}}, {16, {0}}, {17, {}}, {40, {}}, {100, {}}, {3, {13}},
  };
  Start();
  S().workOfTick = [&cases](size_t i) { return i < cases.size() ? cases[i].work : 0; };
  EscapeAt(cases.size() + 1);
  MSG msg = {};
  ASSERT_EQ(Run(&msg), 1);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 0u);
  ASSERT_GE(S().shown.size(), cases.size() + 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("work " + std::to_string(cases[i].work) + " ms");
    EXPECT_EQ(SleepsBefore(i + 1), cases[i].sleepAfter);
    // Exactly one update pass per tick, however long the tick before took.
    const DWORD frameStep = S().shown[i + 1].frameClock - S().shown[i].frameClock;
    EXPECT_TRUE(frameStep == 16 || frameStep == 17) << frameStep;
    // The next tick starts right after the work (and the sleep), not later and not twice.
    DWORD slept = 0;
    for (DWORD d : cases[i].sleepAfter) slept += d;
    EXPECT_EQ(S().shown[i + 1].realClock - S().shown[i].realClock, cases[i].work + slept);
  }
}

// Timer 0 counts milliseconds in 32 bits, so after 49.7 days of play its reading wraps around to
// 0. The tick that sees the wrap must still sleep its 16 ms and not four billion.
TEST_F(FrameLoopTest, PacingSurvivesTheRealClockWrappingAround) {
  Start();
  // Every tick works 5 ms and sleeps 11; the fifth tick's work runs across the wrap.
  const DWORD start = 0xFFFFFFADu;
  S().clock += start;
  g_dwLastFpsTime = GetTimeOnClock(0, CLOCK_REAL);
  g_dLastFrameTime = static_cast<double>(GetTimeOnClock(0, CLOCK_REAL));
  ASSERT_EQ(GetTimeOnClock(0, CLOCK_REAL), start);
  S().workOfTick = [](size_t) { return DWORD{5}; };
  EscapeAt(12);
  ASSERT_EQ(Run(), 1);
  ASSERT_EQ(S().shown.size(), 12u);
  EXPECT_LT(GetTimeOnClock(0, CLOCK_REAL), 0x1000u);  // it did wrap
  for (size_t i = 1; i < S().shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(SleepsBefore(i), std::vector<DWORD>{11});
  }
  // The frame-rate count goes on across the wrap.
  EXPECT_EQ(g_nFps, 0);
  EXPECT_EQ(g_nFrameCount, 12);
}

// At 16 ms a tick, 63 ticks fall into the first second; the tick that closes it is counted in
// neither second, so the next second holds 62.
TEST_F(FrameLoopTest, FrameRateCountsTicksPerSecondOfTheRealClock) {
  Start();
  std::vector<int> shownValue;
  S().onShown = [&shownValue](size_t) { shownValue.push_back(g_fpsDisplay.GetValue()); };
  EscapeAt(130);
  ASSERT_EQ(Run(), 1);
  ASSERT_GE(shownValue.size(), 128u);
  EXPECT_EQ(shownValue[62], 0);
  EXPECT_EQ(shownValue[63], 63);
  EXPECT_EQ(shownValue[125], 63);
  EXPECT_EQ(shownValue[126], 62);
}

TEST_F(FrameLoopTest, TabPauseRunsOnlyDrawPassesWithTheClocksStandingStill) {
  Start();
  std::vector<int> fps;
  std::vector<DWORD> timer0;
  S().onShown = [&](size_t) {
    fps.push_back(g_fpsDisplay.GetValue());
    timer0.push_back(GetTimeOnClock(0, CLOCK_REAL));
  };
  At(70, [] { PressKey(VK_TAB); });
  At(200, [] { PressKey(VK_TAB); });
  EscapeAt(205);
  ASSERT_EQ(Run(), 1);
  const auto& shown = S().shown;
  ASSERT_GE(shown.size(), 204u);
  EXPECT_EQ(fps[69], 63);
  for (size_t i = 70; i < 200; ++i) {
    SCOPED_TRACE(i);
    // Still redrawn every tick, after a 16 ms sleep (timer 0 stands still, so no time elapsed).
    EXPECT_EQ(SleepsBefore(i), std::vector<DWORD>{16});
    EXPECT_EQ(shown[i].frameClock, shown[69].frameClock);
    EXPECT_EQ(timer0[i], timer0[70]);
    // Without the pause the count would close its second at tick 126.
    EXPECT_EQ(fps[i], 63);
  }
  // Tab again: update passes and the real clock run on from where they stood.
  EXPECT_GT(shown[200].frameClock, shown[199].frameClock);
  EXPECT_LE(shown[200].frameClock - shown[199].frameClock, 17u);
  EXPECT_GT(timer0[201], timer0[200]);
  EXPECT_LE(timer0[201] - timer0[69], 3u * 17u);
}

TEST_F(FrameLoopTest, AnInactiveWindowRunsNoTickAndSeesNoTimePass) {
  Start();
  const long inactivePumps = 3000;
  long deactivatedAt = -1;
  bool reactivated = false;
  int activeWhileAway = -1;
  At(5, [&deactivatedAt] {
    PostMessageA(g_hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
    deactivatedAt = S().pumps;
    S().clockPerPump = 2;  // real time goes by while the loop polls
  });
  S().onPump = [&] {
    if (deactivatedAt < 0 || reactivated || S().pumps - deactivatedAt < inactivePumps) return;
    activeWhileAway = g_isActive;
    reactivated = true;
    S().clockPerPump = 0;
    PostMessageA(g_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
  };
  EscapeAt(10);
  ASSERT_EQ(Run(), 1);
  ASSERT_TRUE(reactivated);
  EXPECT_EQ(activeWhileAway, 0);
  const auto& shown = S().shown;
  ASSERT_GE(shown.size(), 7u);
  // Nothing was shown while away: the frame after it came only once the clock had moved on...
  EXPECT_GE(shown[5].realClock - shown[4].realClock, static_cast<DWORD>(2 * inactivePumps));
  // ...yet the loop saw no elapsed time (timer 0 was paused) and the game moved one frame.
  EXPECT_EQ(SleepsBefore(5), std::vector<DWORD>{16});
  EXPECT_LE(shown[5].frameClock - shown[4].frameClock, 17u);
}

TEST_F(FrameLoopTest, FShowsTheFrameRateInTheNextDrawPassAndFAgainHidesIt) {
  apptest::WriteFpsPictures();
  Start();
  std::vector<bool> red;
  S().onShown = [&red](size_t) { red.push_back(apptest::BackPixelIsRed(10, 466)); };
  At(3, [] { PressKey('F'); });
  At(6, [] { PressKey('F'); });
  EscapeAt(9);
  ASSERT_EQ(Run(), 1);
  ASSERT_GE(red.size(), 9u);
  EXPECT_EQ(red, (std::vector<bool>{false, false, false, true, true, true, false, false, false}));
}

TEST_F(FrameLoopTest, InTheQuitStateBothPassesReturnAtOnce) {
  Start();
  g_sceneManager.ChangeState(CSceneManager::STATE_QUIT, g_lpD3DDevice);
  const DWORD frameClock = GetFrameClock();
  g_isUpdatePhase = 1;
  EXPECT_EQ(RenderFrame(), 1);
  EXPECT_EQ(GetFrameClock(), frameClock);  // no frame-clock step
  g_isUpdatePhase = 0;
  EXPECT_EQ(RenderFrame(), 1);
  EXPECT_TRUE(S().shown.empty());  // nothing copied to the window
}

// The title menu's quit entry: the window is closed (releasing everything) and the scene manager
// enters its quit state; the loop then ends on the quit message without another frame.
TEST_F(FrameLoopTest, TheQuitEntryEndsTheLoopOnTheQuitMessage) {
  Start();
  At(3, [] {
    SendMessageA(g_hWnd, WM_CLOSE, 0, 0);
    g_sceneManager.ChangeState(CSceneManager::STATE_QUIT, nullptr);
  });
  MSG msg = {};
  ASSERT_EQ(Run(&msg), 1);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(S().shown.size(), 3u);
  EXPECT_TRUE(S().boxes.empty() || S().boxes.back().text.find("Fail to") == std::string::npos);
  EXPECT_TRUE(IsReleased());
  EXPECT_EQ(g_lpD3DDevice, nullptr);
}

TEST_F(FrameLoopTest, PlayerRecordsStartAtZeroThreeZeroAndKeepWhatPlayersStore) {
  Start();
  ASSERT_EQ(g_playerRecords.size(), 2u);
  for (int player : {0, 1}) {
    EXPECT_EQ(g_playerRecords[player].nExtendCount, 0);
    EXPECT_EQ(g_playerRecords[player].nLives, 3);
    EXPECT_EQ(g_playerRecords[player].nScore, 0);
  }
  At(2, [] { g_playerRecords[1] = PlayerRecord{2, 5, 12340}; });
  EscapeAt(20);
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(g_playerRecords[1].nExtendCount, 2);
  EXPECT_EQ(g_playerRecords[1].nLives, 5);
  EXPECT_EQ(g_playerRecords[1].nScore, 12340);
  EXPECT_EQ(g_playerRecords[0].nLives, 3);
}

// WinMain's whole course, from the single-instance check to the deletion of the singletons.
class ProcessExitTest : public AppTest {};

TEST_F(ProcessExitTest, EscEndsTheProgramWithTheQuitCodeZero) {
  size_t filesWhileRunning = 0;
  At(2, [&filesWhileRunning] { filesWhileRunning = GuardFiles(); });
  EscapeAt(5);
  EXPECT_EQ(RunApplication(GetModuleHandleA(nullptr), SW_SHOWDEFAULT), 0);
  // The guard's lock file and socket were there while the game ran, and went with it.
  EXPECT_EQ(filesWhileRunning, 2u);
  EXPECT_EQ(GuardFiles(), 0u);
  EXPECT_EQ(S().shown.size(), 5u);
  EXPECT_TRUE(IsReleased());
  EXPECT_EQ(g_lpDD, nullptr);
  // Only the missing sound device may have spoken up, once.
  ASSERT_LE(S().boxes.size(), 1u);
  if (!S().boxes.empty()) {
    EXPECT_EQ(S().boxes[0].text, "DirectSoundの初期化に失敗しました");
  }
}

TEST_F(ProcessExitTest, AFailedCopyToTheWindowShowsFailToRenderingAndEndsNonZero) {
  // A source rectangle outside the render target makes the copy to the window fail.
  At(3, [] { g_rcBltSrc = RECT{0, 0, 2000, 2000}; });
  const int code = RunApplication(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
  EXPECT_EQ(code, APP_EXIT_RENDER_FAILED);
  EXPECT_NE(code, 0);
  EXPECT_EQ(S().shown.size(), 3u);
  ASSERT_FALSE(S().boxes.empty());
  const apptest::Box& box = S().boxes.back();
  EXPECT_EQ(box.text, "Fail to Rendering");
  EXPECT_EQ(box.caption, "Vossbar");
  EXPECT_TRUE(box.devicesAlive);  // shown before anything is released
  EXPECT_TRUE(IsReleased());
  EXPECT_EQ(g_lpD3DDevice, nullptr);
  EXPECT_STREQ(g_errorText, "Fail to Rendering");
}

TEST_F(ProcessExitTest, AFailedStartUpShowsItsMessageAndEndsNonZero) {
  // The window class is taken already: RegisterClassA fails.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kWindowClassName;
  ASSERT_NE(RegisterClassA(&wc), 0);
  const int code = RunApplication(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
  EXPECT_EQ(code, APP_EXIT_STARTUP_FAILED);
  ASSERT_EQ(S().boxes.size(), 1u);
  EXPECT_EQ(S().boxes[0].text, "Fail to RegisterClass");
  EXPECT_EQ(S().boxes[0].caption, "Vossbar");
  EXPECT_EQ(FindWindowA(kWindowClassName, kWindowTitle), nullptr);
  EXPECT_TRUE(S().shown.empty());
  EXPECT_TRUE(IsReleased());
}

}  // namespace
