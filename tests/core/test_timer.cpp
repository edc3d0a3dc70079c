/*
 * Tests the timer module against a fake millisecond clock installed with SetClockForTesting, so
 * real time moves only when a test changes g_realNow and game time moves only on
 * AdvanceFrameClock. Each of the TIMER_COUNT timers can be read on two clocks: CLOCK_REAL follows
 * the injected clock, while CLOCK_FRAME follows a counter that grows 16 or 17 per update pass.
 * SetUp installs the clock before ResetFrameClock and ResetAllTimers, so every timer starts at the
 * fake time 1000 with no pause, and TearDown removes the hook. The CTimeLimit tests pass explicit
 * timestamps and use no clock.
 */
#include "core/timer.h"

#include <gtest/gtest.h>

#include "platform_testing.h"

namespace {

// The only time FakeClock reports. Tests add to it to simulate real milliseconds passing.
DWORD g_realNow = 0;
DWORD FakeClock() { return g_realNow; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_realNow = 1000;
    SetClockForTesting(&FakeClock);
    ResetFrameClock();
    // The timer state is module-wide and outlives a test, so pause flags left by an earlier test
    // are cleared before the reset. The arguments are the value first and the index second.
    for (int i = 0; i < TIMER_COUNT; ++i) SetTimerPaused(0, i);
    ResetAllTimers();
  }
  void TearDown() override { SetClockForTesting(nullptr); }

  static void Passes(int n) {
    for (int i = 0; i < n; ++i) AdvanceFrameClock();
  }
  // Elapsed time of timer 0 on (real, frame).
  static std::pair<DWORD, DWORD> Both(int index = 0) {
    // The pair is ordered real first, frame second, so expectations read as {real, frame}.
    return {GetTimeOnClock(index, CLOCK_REAL), GetTimeOnClock(index, CLOCK_FRAME)};
  }
};

TEST_F(TimerTest, FrameClockCountsSixteenAndTwoThirdsPerPass) {
  struct Case { int passes; DWORD reading; };
  // The readings are cumulative: 3 passes read 49 and 60 passes read 999, not 50 and 1000. The
  // loop advances only the difference from the previous case, so the cases must stay in ascending
  // order.
  const Case cases[] = {{0, 0}, {1, 16}, {2, 33}, {3, 49}, {4, 66}, {60, 999}, {600, 9999}};
  int done = 0;
  for (const Case& c : cases) {
    Passes(c.passes - done);
    done = c.passes;
    EXPECT_EQ(c.reading, GetFrameClock()) << "after " << c.passes << " passes";
  }
}

TEST_F(TimerTest, FrameClockStaysMonotonicOverALongSession) {
  DWORD last = GetFrameClock();
  // 252,000 passes. Every step must be exactly 16 or 17, so the counter neither stalls nor jumps
  // over a long session.
  for (int i = 0; i < 60 * 60 * 70; ++i) {  // 70 minutes of update passes
    AdvanceFrameClock();
    const DWORD now = GetFrameClock();
    ASSERT_GE(now, last + 16) << "pass " << i;
    ASSERT_LE(now, last + 17) << "pass " << i;
    last = now;
  }
}

// 5000 ms of real time leave the frame clock and GetTime unchanged because GetTime is in frame
// mode, yet the real reading shows all 5000.
TEST_F(TimerTest, GameTimeStandsStillWithoutUpdatePasses) {
  Passes(3);
  const DWORD frame = GetFrameClock();
  const DWORD elapsed = GetTime(0);
  g_realNow += 5000;
  EXPECT_EQ(frame, GetFrameClock());
  EXPECT_EQ(elapsed, GetTime(0));
  EXPECT_EQ(5000u, GetTimeOnClock(0, CLOCK_REAL));
}

TEST_F(TimerTest, GetTimeReadsTheFrameClockByDefault) {
  EXPECT_EQ(static_cast<DWORD>(CLOCK_FRAME), GetClockMode());
  Passes(60);
  g_realNow += 123;
  EXPECT_EQ(999u, GetTime(0));
  EXPECT_EQ(123u, GetTimeOnClock(0, CLOCK_REAL));
}

// Before the pause: 250 ms and 6 passes give {250, 99}. While paused, 7000 ms and 30 passes change
// neither reading. After resuming, 10 ms and one pass move the frame clock from 599 (36 passes) to
// 616 (37), so timer 0 gains 10 and 17. Timer 1 was never paused and shows every span.
TEST_F(TimerTest, PauseFreezesBothClocksAndResumeContinues) {
  g_realNow += 250;
  Passes(6);  // frame clock 99
  PauseTimer(0);
  EXPECT_TRUE(IsTimerPaused(0));
  const std::pair<DWORD, DWORD> frozen(250, 99);
  EXPECT_EQ(frozen, Both());

  g_realNow += 7000;
  Passes(30);
  EXPECT_EQ(frozen, Both()) << "a paused timer stands still on both clocks";
  EXPECT_EQ(99u, GetTime(0));

  ResumeTimer(0);
  EXPECT_FALSE(IsTimerPaused(0));
  EXPECT_EQ(frozen, Both()) << "resume continues from the frozen value";
  g_realNow += 10;
  Passes(1);  // 36 passes: 599, 37 passes: 616
  EXPECT_EQ(std::make_pair(DWORD{260}, DWORD{99 + 17}), Both());
  // The other timers ran on.
  EXPECT_EQ(std::make_pair(DWORD{7260}, DWORD{616}), Both(1));
}

// The 100 ms between the first pause and the resume are never counted. The second PauseTimer does
// not restart the pause span, and the flag still reads 1. The final 105 is the 100 ms before the
// pause plus 5 after the resume.
TEST_F(TimerTest, PausingTwiceAndResumingARunningTimerChangeNothing) {
  g_realNow += 100;
  ResumeTimer(0);  // running: nothing
  EXPECT_FALSE(IsTimerPaused(0));
  EXPECT_EQ(100u, GetTimeOnClock(0, CLOCK_REAL));

  PauseTimer(0);
  g_realNow += 100;
  PauseTimer(0);  // already paused: the span of the first pause stays
  EXPECT_EQ(100u, GetTimeOnClock(0, CLOCK_REAL));
  EXPECT_EQ(1, GetTimerPaused(0));
  g_realNow += 100;
  ResumeTimer(0);
  g_realNow += 5;
  EXPECT_EQ(105u, GetTimeOnClock(0, CLOCK_REAL));
}

// StartTimer zeroes a paused timer but leaves it paused, so it reads {0, 0} until ResumeTimer. The
// frame reading then counts from the frame clock at the resume, which is 13 passes.
TEST_F(TimerTest, StartOnAPausedTimerReadsZeroUntilResumed) {
  g_realNow += 400;
  Passes(10);
  PauseTimer(0);
  StartTimer(0);
  EXPECT_TRUE(IsTimerPaused(0));
  g_realNow += 300;
  Passes(3);
  EXPECT_EQ(std::make_pair(DWORD{0}, DWORD{0}), Both());
  ResumeTimer(0);
  g_realNow += 20;
  Passes(1);
  EXPECT_EQ(20u, GetTimeOnClock(0, CLOCK_REAL));
  EXPECT_EQ(GetFrameClock() - 216u, GetTimeOnClock(0, CLOCK_FRAME));  // 13 passes read 216
}

// Elapsed real time is an unsigned difference: 0x10 - 0xFFFFFFF0 wraps to 0x20. The pause from
// 0x10 to 0x100 is excluded, so reading at 0x105 gives 0x20 + 5 = 0x25.
TEST_F(TimerTest, RealClockElapsedSurvivesAWrap) {
  g_realNow = 0xFFFFFFF0u;
  StartTimer(2);
  g_realNow = 0x10;
  EXPECT_EQ(0x20u, GetTimeOnClock(2, CLOCK_REAL));
  PauseTimer(2);
  g_realNow = 0x100;
  ResumeTimer(2);
  g_realNow = 0x105;
  EXPECT_EQ(0x25u, GetTimeOnClock(2, CLOCK_REAL));
}

// A mode switch carries the current elapsed value over instead of jumping. After 500 ms and 6
// passes, switching to real shows 99, not 500, and 10 ms later it shows 109. Switching back to
// frame keeps 109, and one pass of +17 gives 126. Mode 7 then behaves as the real clock.
TEST_F(TimerTest, SetClockModeCarriesElapsedTimeOver) {
  g_realNow += 500;
  Passes(6);  // frame 99
  SetClockMode(CLOCK_REAL);
  EXPECT_EQ(static_cast<DWORD>(CLOCK_REAL), GetClockMode());
  EXPECT_EQ(99u, GetTime(0)) << "the real clock now shows the frame clock's elapsed time";
  g_realNow += 10;
  EXPECT_EQ(109u, GetTime(0));

  SetClockMode(CLOCK_REAL);  // same mode: nothing
  EXPECT_EQ(109u, GetTime(0));

  SetClockMode(CLOCK_FRAME);
  EXPECT_EQ(109u, GetTime(0));
  Passes(1);  // 99 -> 116
  EXPECT_EQ(126u, GetTime(0));

  // Any other mode reads the real clock.
  SetClockMode(7);
  EXPECT_EQ(126u, GetTime(0));
  g_realNow += 4;
  EXPECT_EQ(130u, GetTime(0));
}

// Out-of-range timer indexes are ignored by every setter and read as false, 0 and 0. Clock
// selectors other than CLOCK_REAL and CLOCK_FRAME read 0, while timer 0 on CLOCK_REAL shows the 10
// ms since SetUp.
TEST_F(TimerTest, IndexesOutsideTheTenTimersAreIgnored) {
  for (int index : {-1, 10, 1000}) {
    StartTimer(index);
    PauseTimer(index);
    SetTimerPaused(1, index);
    EXPECT_FALSE(IsTimerPaused(index));
    EXPECT_EQ(0, GetTimerPaused(index));
    EXPECT_EQ(0u, GetTime(index));
  }
  g_realNow += 10;
  EXPECT_EQ(0u, GetTimeOnClock(0, 2)) << "no third clock";
  EXPECT_EQ(0u, GetTimeOnClock(0, -1));
  EXPECT_EQ(10u, GetTimeOnClock(0, CLOCK_REAL));
}

// Constructing a CTimer clears timer 4's pause and restarts every timer, so the 50 ms before it
// are dropped and each timer reads 3 after 3 more ms.
TEST_F(TimerTest, CTimerClearsPauseAndStartsEveryTimer) {
  PauseTimer(4);
  g_realNow += 50;
  { CTimer timer; }
  EXPECT_FALSE(IsTimerPaused(4));
  g_realNow += 3;
  for (int i = 0; i < TIMER_COUNT; ++i) EXPECT_EQ(3u, GetTimeOnClock(i, CLOCK_REAL)) << i;
}

// --- CTimeLimit ------------------------------------------------------------------------------

TEST(TimeLimitTest, ANeverStartedLimitStaysSilent) {
  // Without a Start, IsExpired stays false at any time, including 0xFFFFFFFF, with or without a
  // duration.
  CTimeLimit fresh;
  for (DWORD now : {0u, 1u, 5000u, 0xFFFFFFFFu}) EXPECT_FALSE(fresh.IsExpired(now)) << now;

  CTimeLimit configured;
  configured.SetDuration(10);
  for (DWORD now : {0u, 11u, 100000u}) EXPECT_FALSE(configured.IsExpired(now)) << now;
}

TEST(TimeLimitTest, ReportsExpiryExactlyOnceAfterStrictlyMoreThanTheDuration) {
  const DWORD t = 40000;
  CTimeLimit limit;
  limit.SetDuration(1000);
  limit.Start(t);
  struct Query { DWORD now; bool expired; };
  // Expiry needs now - start > 1000, so t+1000 is false and t+1001 is true. It is reported only
  // once: the repeat query at t+1001 and later times return false until the next Start.
  const Query queries[] = {{t, false},        {t + 999, false}, {t + 1000, false},
                           {t + 1001, true},  {t + 1001, false}, {t + 5000, false}};
  for (const Query& q : queries) EXPECT_EQ(q.expired, limit.IsExpired(q.now)) << q.now - t;

  limit.Start(t + 6000);  // a new start arms it again
  EXPECT_FALSE(limit.IsExpired(t + 7000));
  EXPECT_TRUE(limit.IsExpired(t + 7001));

  limit.Start(t);
  // Calling SetDuration after Start disarms the limit, so 2000 ms past the start still reads
  // false.
  limit.SetDuration(1000);  // a new duration silences it until the next start
  EXPECT_FALSE(limit.IsExpired(t + 2000));
}

// now - start is unsigned. 4999 - 5000 wraps to 0xFFFFFFFF, which exceeds 1000. Across the wrap,
// 0x100 - 0xFFFFFF00 is 0x200 (512) and 0x2E9 - 0xFFFFFF00 is 0x3E9 (1001), so the first query is
// not expired and the second is.
TEST(TimeLimitTest, DifferencesAreUnsigned) {
  CTimeLimit early;
  early.SetDuration(1000);
  early.Start(5000);
  EXPECT_TRUE(early.IsExpired(4999)) << "earlier than the start is a huge difference";

  CTimeLimit wrapped;
  wrapped.SetDuration(1000);
  wrapped.Start(0xFFFFFF00u);
  EXPECT_FALSE(wrapped.IsExpired(0x100u));  // 512 ms across the wrap
  EXPECT_TRUE(wrapped.IsExpired(0x2E9u));   // 1001 ms
}

}  // namespace
