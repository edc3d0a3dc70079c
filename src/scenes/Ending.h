// CEnding: the screen after the last stage. A full-screen background with the title music, four
// lines of ending text appearing one after another every 3000 ms, then a closing caption; once
// everything is shown any button ends it and it reports state 5.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CEnding {
 public:
  enum {
    STATE_WAIT = 0,       // waiting, then the next state
    STATE_START = 1,      // background and music
    STATE_NEXT_LINE = 2,  // the next text line
    STATE_CAPTION = 3,    // the closing caption
    STATE_BUTTON = 4,     // waiting for a button
    STATE_FINISHED = 5,
  };
  enum { LINE_COUNT = 4, LINE_WIDTH = 525, LINE_HEIGHT = 48 };
  // Time between two steps of the sequence.
  static const DWORD kStep = 3000;

  CEnding();
  virtual ~CEnding();
  CEnding(const CEnding&) = delete;
  CEnding& operator=(const CEnding&) = delete;

  // Loads the background, the four text lines and the caption (a missing picture is left out).
  // 1.
  int Load(LPDIRECT3DDEVICE7 device);
  void Release();
  // Nothing shown; the sequence starts over (state 1).
  void Reset();
  // Update pass: the button and the timed sequence; draw pass: the pictures. 1.
  int Frame(LPDIRECTDRAWSURFACE7 back);
  // In state 4, any button ends the ending.
  void Control();
  // The timed sequence (update pass).
  void Update();
  // Draws what has been shown so far onto the back surface.
  void Draw(LPDIRECTDRAWSURFACE7 back);
  // Does nothing. 1.
  int Draw3D(LPDIRECT3DDEVICE7 device);

  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }
  int GetNextState() const { return m_nNextState; }
  int IsBackgroundShown() const { return m_bBackShown; }
  int GetLastLine() const { return m_nLastLine; }
  int IsCaptionShown() const { return m_bCaptionShown; }
  LPDIRECTDRAWSURFACE7 GetBackground() const { return m_lpBack; }
  LPDIRECTDRAWSURFACE7 GetLine(int i) const { return i >= 0 && i < LINE_COUNT ? m_lpLines[i] : nullptr; }
  LPDIRECTDRAWSURFACE7 GetCaption() const { return m_lpCaption; }

  static const char* const kMusic;

 private:
  // Waits the given time from now, then enters the next state.
  void Wait(DWORD wait, int next);

  int m_nState = STATE_WAIT;
  int m_nNextState = STATE_WAIT;
  LPDIRECTDRAWSURFACE7 m_lpBack = nullptr;
  int m_bBackShown = 0;
  LPDIRECTDRAWSURFACE7 m_lpLines[LINE_COUNT] = {nullptr, nullptr, nullptr, nullptr};
  int m_nLastLine = -1;
  LPDIRECTDRAWSURFACE7 m_lpCaption = nullptr;
  int m_bCaptionShown = 0;
  DWORD m_dwWaitStart = 0;
  DWORD m_dwWait = 0;
};
