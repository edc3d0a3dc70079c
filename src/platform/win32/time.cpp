// winmm/kernel32 time: a monotonic millisecond clock cut to 32 bits, replaceable by tests.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform_testing.h"
#include "win32.h"

namespace {

// Replacement clock installed by SetClockForTesting; while it is null, timeGetTime reads the
// steady clock. Being atomic, a test can swap it while other threads are reading the time.
std::atomic<PlatformClock> g_clock{nullptr};
std::atomic<PlatformSleep> g_sleep{nullptr};

DWORD RealClock() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps only the low 32 bits of the millisecond count, so the value wraps after 2^32
  // ms, about 49.7 days. Callers should compare differences, not absolute values.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

void SetClockForTesting(PlatformClock clock) { g_clock.store(clock); }

void SetSleepForTesting(PlatformSleep sleep) { g_sleep.store(sleep); }

DWORD timeGetTime() {
  PlatformClock clock = g_clock.load();
  return clock ? clock() : RealClock();
}

DWORD GetTickCount() { return timeGetTime(); }

void Sleep(DWORD dwMilliseconds) {
  // An installed test sleep takes every request, Sleep(0) included, so neither the yield nor the
  // real wait happens.
  if (PlatformSleep sleep = g_sleep.load()) {
    sleep(dwMilliseconds);
    return;
  }
  if (dwMilliseconds == 0) {
    std::this_thread::yield();  // Sleep(0) gives up the rest of the time slice
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

// Period requests only check their argument: zero is refused, and any other value is accepted
// without changing the clock.
MMRESULT timeBeginPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc) {
  if (!ptc || cbtc < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  ptc->wPeriodMin = 1;
  ptc->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}
