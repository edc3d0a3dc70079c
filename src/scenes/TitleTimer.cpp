/*
 * Implements the title-screen timing helpers. Clock readings are passed in rather than read here,
 * so callers choose the time base. A blink frame advances only on a tick of the base Step, and an
 * edge is judged against the previous call's value.
 */
#include "scenes/TitleTimer.h"

void CIntervalTimer::SetInterval(DWORD ms) {
  m_dwInterval = ms;
  m_bStopped = 1;
  m_nTickCount = 0;
  m_dwRemainder = 0;
}

void CIntervalTimer::Start(DWORD now) {
  m_dwLastTime = now;
  m_bStopped = 0;
  m_nTickCount = 0;
  m_dwRemainder = 0;
}

bool CIntervalTimer::Step(DWORD now) {
  // Without an interval there is nothing to count (and nothing to divide by).
  if (m_bStopped || m_dwInterval == 0) return false;
  // Worked: with interval 100, remainder 30 and 250 ms since the last tick, elapsed is 280, the
  // tick count rises by 2 and a remainder of 80 is kept. Exactly one interval does not tick.
  const DWORD elapsed = now - m_dwLastTime + m_dwRemainder;
  if (elapsed <= m_dwInterval) return false;
  m_nTickCount += static_cast<int>(elapsed / m_dwInterval);
  m_dwRemainder = elapsed % m_dwInterval;
  m_dwLastTime = now;
  return true;
}

void CBlinkTimer::SetIntervalFrames(DWORD ms, int count) {
  SetInterval(ms);
  m_nFrameCount = count;
}

void CBlinkTimer::StartAt(DWORD now, int frame) {
  Start(now);
  m_nFrame = frame;
}

bool CBlinkTimer::Step(DWORD now) {
  if (!CIntervalTimer::Step(now)) return false;
  // A frame count below 1 shows frame 0 for ever.
  m_nFrame = m_nFrameCount > 0 ? (m_nFrame + 1) % m_nFrameCount : 0;
  return true;
}

void CEdgeTrigger::Init(DWORD value) {
  m_dwLast = value;
  m_bEdge = 0;
}

bool CEdgeTrigger::Update(DWORD value) {
  m_bEdge = (value != m_dwLast && value != 0) ? 1 : 0;
  m_dwLast = value;
  return m_bEdge != 0;
}
