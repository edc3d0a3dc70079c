// CClear: the stage-clear message screen. The stage's clear picture (its "CLEAR_FILE") drawn large
// and faint behind itself at its own size, with the lines of its message file ("MSG_FILE") under
// it. It shows for 3000 ms; after that a new press of any button ends it (state 3). The game flow
// never enters it.
#pragma once

#include <string>
#include <vector>

#include "direct3d.h"
#include "graphics/BigSprite.h"
#include "scenes/TitleTimer.h"
#include "win32.h"

class CClear {
 public:
  enum { STATE_IDLE = 0, STATE_SHOWING = 1, STATE_SHOWN = 2, STATE_FINISHED = 3 };
  static const DWORD kDuration = 3000;
  // The message lines the screen shows: from y 370 down, one every 21 pixels (the text sprite's
  // height), each centred on its y; the sixth still starts above the screen's bottom (480).
  enum { MAX_LINES = 6 };

  CClear();
  virtual ~CClear();
  CClear(const CClear&) = delete;
  CClear& operator=(const CClear&) = delete;

  // Takes the stage whose message is shown; state 0. 1.
  int SetStage(int id);
  // Loads the stage's clear picture and message lines. 0 (after a debug message) when the stage,
  // its picture or its message file is missing; what was made before the failure is released.
  int Setup(LPDIRECT3DDEVICE7 device);
  // Appends the non-blank lines of a text file, without their line ends, at most MAX_LINES of them
  // (the rest could not be seen; reported once). 0 when it cannot be opened.
  static int ReadLines(const char* path, std::vector<std::string>& lines);
  // The 3000 ms display starts.
  void Start();
  // After the display, a new press of any button ends the screen.
  void Control();
  // The picture and the lines inside the 3D scene (both passes). 1.
  int Draw(LPDIRECT3DDEVICE7 device);
  void Release();

  int GetState() const { return m_nState; }
  int GetStageId() const { return m_nStageId; }
  CBigSprite& GetPicture() { return m_picture; }
  size_t GetLineCount() const { return m_lines.size(); }
  CBigSprite* GetLine(size_t i) const { return i < m_lines.size() ? m_lines[i] : nullptr; }
  int GetPictureWidth() const { return m_nWidth; }
  int GetPictureHeight() const { return m_nHeight; }

 private:
  int m_nState = STATE_IDLE;
  int m_nStageId = -1;
  CBigSprite m_picture;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<CBigSprite*> m_lines;
  DWORD m_dwStart = 0;
  DWORD m_dwDuration = kDuration;
  CEdgeTrigger m_button;
};
