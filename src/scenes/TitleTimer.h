// Interval counting and press detection of the title screens.
//
// CIntervalTimer counts whole intervals of a clock reading handed to it; CBlinkTimer turns the
// intervals into a frame number that cycles through a few frames; CEdgeTrigger reports the moment
// a button goes down.
#pragma once

#include "win32.h"

class CIntervalTimer {
 public:
  CIntervalTimer() = default;
  virtual ~CIntervalTimer() = default;

  // The interval in ms; stopped, no ticks counted. An interval of 0 never ticks.
  void SetInterval(DWORD ms);
  // Counts from now.
  void Start(DWORD now);
  // True when at least one whole interval has passed since the last tick (or the start); the
  // part of an interval left over carries on to the next tick. False while stopped.
  bool Step(DWORD now);
  void Stop() { m_bStopped = 1; }

  DWORD GetInterval() const { return m_dwInterval; }
  int GetTickCount() const { return m_nTickCount; }
  int IsStopped() const { return m_bStopped; }

 protected:
  DWORD m_dwInterval = 0;
  DWORD m_dwLastTime = 0;
  int m_bStopped = 1;
  int m_nTickCount = 0;
  DWORD m_dwRemainder = 0;
};

class CBlinkTimer : public CIntervalTimer {
 public:
  CBlinkTimer() = default;

  // The interval and the number of frames to cycle through (at least 1 is used).
  void SetIntervalFrames(DWORD ms, int count);
  // Starts counting from now at the given frame.
  void StartAt(DWORD now, int frame);
  // On each tick the next frame, wrapping to 0 after the last. True on a tick.
  bool Step(DWORD now);
  int GetFrame() const { return m_nFrame; }
  int GetFrameCount() const { return m_nFrameCount; }

 private:
  int m_nFrameCount = 1;
  int m_nFrame = 0;
};

class CEdgeTrigger {
 public:
  CEdgeTrigger() = default;
  virtual ~CEdgeTrigger() = default;

  // Seeds the last value: a button already held gives no press until it is let go.
  void Init(DWORD value);
  // True on the call in which the value became non-zero (or changed to another non-zero value).
  bool Update(DWORD value);
  int IsEdge() const { return m_bEdge; }

 private:
  DWORD m_dwLast = 0;
  int m_bEdge = 0;
};
