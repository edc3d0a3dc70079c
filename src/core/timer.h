// Timers and the frame clock.
//
// Ten pausable timers, each measured on two clocks at once: the real clock (system milliseconds)
// and the frame clock, which advances by a fixed step once per update pass. Game code reads the
// frame clock through GetTime, so game time stands still while no update pass runs and never
// jumps after a slow frame. All times are unsigned 32-bit milliseconds with wrap-around.
#pragma once

#include "win32.h"

enum {
  TIMER_COUNT = 10,  // timers 0 to 9
  CLOCK_REAL = 0,    // timeGetTime
  CLOCK_FRAME = 1,   // advanced by AdvanceFrameClock
};

// The two clocks.
DWORD GetRealClock();
DWORD GetFrameClock();
// One update pass: 16 ms plus 0.666 ms into the (never folded) fraction.
void AdvanceFrameClock();

// The timers. An index outside 0..9 is ignored (reads answer 0).
void StartTimer(int index);
void ResetAllTimers();
void PauseTimer(int index);
void ResumeTimer(int index);
bool IsTimerPaused(int index);
void SetTimerPaused(int flag, int index);
int GetTimerPaused(int index);
DWORD GetTimeOnClock(int index, int clock);
DWORD GetTime(int index);

// The clock GetTime reads: 1 frame clock (the default), anything else the real clock.
DWORD GetClockMode();
void SetClockMode(DWORD mode);

// Puts the frame clock back to 0 ms with fraction 0 and the clock mode to 1, as at process start.
// The game never calls it; tests replay the clock from its start with it.
void ResetFrameClock();

// Starts the ten timers on construction. The game uses the free functions above instead.
class CTimer {
 public:
  CTimer();
  virtual ~CTimer();
};

// A duration that reports its expiry exactly once. Time stamps are GetTime(0) readings.
// A limit that was never started stays silent: done starts set.
struct CTimeLimit {
  DWORD m_dwDuration = 0;
  DWORD m_dwStart = 0;
  BOOL m_bDone = 1;

  void SetDuration(DWORD duration);
  void Start(DWORD now);
  bool IsExpired(DWORD now);
};
