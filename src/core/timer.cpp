#include "core/timer.h"

namespace {

const int kClockCount = 2;

DWORD s_dwStart[TIMER_COUNT][kClockCount];
DWORD s_dwPausedSpan[TIMER_COUNT][kClockCount];
int s_nPaused[TIMER_COUNT];

DWORD s_dwFrameMs = 0;
float s_fFrameFraction = 0.0f;
DWORD s_dwClockMode = CLOCK_FRAME;

bool IsValidTimer(int index) { return index >= 0 && index < TIMER_COUNT; }

// Both clocks read once, so the two readings of one operation belong together.
void ReadClocks(DWORD readings[kClockCount]) {
  readings[CLOCK_REAL] = GetRealClock();
  readings[CLOCK_FRAME] = GetFrameClock();
}

}  // namespace

DWORD GetRealClock() { return timeGetTime(); }

DWORD GetFrameClock() {
  // The fraction stays far below 2^32 (it stops growing near 2^24), so the cast is safe.
  return s_dwFrameMs + static_cast<DWORD>(s_fFrameFraction);
}

void AdvanceFrameClock() {
  s_dwFrameMs += 16;
  s_fFrameFraction = s_fFrameFraction + 0.666f;
}

void ResetFrameClock() {
  s_dwFrameMs = 0;
  s_fFrameFraction = 0.0f;
  s_dwClockMode = CLOCK_FRAME;
}

void StartTimer(int index) {
  if (!IsValidTimer(index)) return;
  DWORD now[kClockCount];
  ReadClocks(now);
  for (int c = 0; c < kClockCount; ++c) {
    s_dwStart[index][c] = now[c];
    s_dwPausedSpan[index][c] = 0;
  }
}

void ResetAllTimers() {
  for (int i = 0; i < TIMER_COUNT; ++i) StartTimer(i);
}

void SetTimerPaused(int flag, int index) {
  if (!IsValidTimer(index)) return;
  s_nPaused[index] = flag;
}

int GetTimerPaused(int index) {
  if (!IsValidTimer(index)) return 0;
  return s_nPaused[index];
}

bool IsTimerPaused(int index) { return GetTimerPaused(index) == 1; }

void PauseTimer(int index) {
  if (!IsValidTimer(index) || GetTimerPaused(index) != 0) return;
  DWORD now[kClockCount];
  ReadClocks(now);
  for (int c = 0; c < kClockCount; ++c) s_dwPausedSpan[index][c] = now[c] - s_dwStart[index][c];
  SetTimerPaused(1, index);
}

void ResumeTimer(int index) {
  if (!IsValidTimer(index) || GetTimerPaused(index) != 1) return;
  DWORD now[kClockCount];
  ReadClocks(now);
  // Move the start so that the timer continues from the value frozen at the pause.
  for (int c = 0; c < kClockCount; ++c)
    s_dwStart[index][c] += (now[c] - s_dwStart[index][c]) - s_dwPausedSpan[index][c];
  SetTimerPaused(0, index);
}

DWORD GetTimeOnClock(int index, int clock) {
  if (!IsValidTimer(index) || clock < 0 || clock >= kClockCount) return 0;
  DWORD now[kClockCount];
  ReadClocks(now);
  if (GetTimerPaused(index) == 0) return now[clock] - s_dwStart[index][clock];
  return s_dwPausedSpan[index][clock];
}

DWORD GetTime(int index) {
  // Any mode other than the frame clock is the real clock, as SetClockMode treats it.
  const int clock = GetClockMode() == CLOCK_FRAME ? CLOCK_FRAME : CLOCK_REAL;
  return GetTimeOnClock(index, clock);
}

DWORD GetClockMode() { return s_dwClockMode; }

void SetClockMode(DWORD mode) {
  if (mode == s_dwClockMode) return;
  DWORD now[kClockCount];
  ReadClocks(now);
  // Carry every timer's elapsed time over to the clock that GetTime will read from now on.
  for (int i = 0; i < TIMER_COUNT; ++i) {
    if (mode == CLOCK_FRAME)
      s_dwStart[i][CLOCK_FRAME] = now[CLOCK_FRAME] - (now[CLOCK_REAL] - s_dwStart[i][CLOCK_REAL]);
    else
      s_dwStart[i][CLOCK_REAL] = now[CLOCK_REAL] - (now[CLOCK_FRAME] - s_dwStart[i][CLOCK_FRAME]);
  }
  s_dwClockMode = mode;
}

CTimer::CTimer() {
  for (int i = 0; i < TIMER_COUNT; ++i) {
    SetTimerPaused(0, i);
    StartTimer(i);
  }
}

CTimer::~CTimer() {}

void CTimeLimit::SetDuration(DWORD duration) {
  m_dwDuration = duration;
  m_bDone = 1;
}

void CTimeLimit::Start(DWORD now) {
  m_dwStart = now;
  m_bDone = 0;
}

bool CTimeLimit::IsExpired(DWORD now) {
  if (m_bDone) return false;
  if (now - m_dwStart <= m_dwDuration) return false;
  m_bDone = 1;
  return true;
}
