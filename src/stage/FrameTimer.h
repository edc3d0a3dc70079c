// CFrameTimer: a frame counter for short picture animations. Each time the interval runs out the
// frame moves on by one, wrapping at the frame count. Time stamps are GetTime(0) readings.
#pragma once

#include "core/timer.h"
#include "win32.h"

struct CFrameTimer {
  CTimeLimit m_Limit;
  int m_nFrames = 1;
  int m_nFrame = 0;

  // Interval, frame count (1 or more) and frame 0, started now.
  void Start(DWORD interval, int frames, DWORD now) {
    m_Limit.SetDuration(interval);
    m_Limit.Start(now);
    m_nFrames = frames > 0 ? frames : 1;
    m_nFrame = 0;
  }
  // Moves to the next frame when the interval has run out (and restarts it); 1 when it moved.
  int Step(DWORD now) {
    if (!m_Limit.IsExpired(now)) return 0;
    m_nFrame = (m_nFrame + 1) % m_nFrames;
    m_Limit.Start(now);
    return 1;
  }
  int GetFrame() const { return m_nFrame; }
};
