// CEnding: the ending screen after the last stage. It will show the ending picture and its text
// lines one after another, wait for a button and report state 5 when it is done.
//
// Until it is built this class holds only what the scene manager calls, and does nothing; it never
// reports itself finished.
#pragma once

#include "direct3d.h"
#include "directdraw.h"

class CEnding {
 public:
  enum { STATE_FINISHED = 5 };

  CEnding() = default;
  virtual ~CEnding() = default;

  // Will load the background, the four text lines and the caption. 1.
  int Load(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will release what Load made.
  void Release() {}
  // Will hide the pictures and restart the timed sequence; state 1.
  void Reset() { m_nState = 1; }
  // Will move to state 5 when a button is pressed at the end of the sequence.
  void Control() {}
  // Will run the control and timed sequence in the update pass and draw the pictures in the draw
  // pass. 1.
  int Frame(LPDIRECTDRAWSURFACE7 /*back*/) { return 1; }

  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }

 private:
  int m_nState = 0;
};
