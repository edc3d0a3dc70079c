// CStaffRoll: a second menu screen. Four text lines (the title's four choices written out), a ball
// cursor beside the highlighted line, the staff ticker ".\Stage\Staff.bmp" scrolling sideways along
// the bottom edge and two stage balls bouncing behind. Nothing in the game flow constructs it.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/BigSprite.h"
#include "graphics/Sprite.h"
#include "win32.h"

class CBall;

// One line of text of the staff roll: hidden, normal, highlighted (drawn half as large again) or
// highlighted and blinking.
class CTextLine {
 public:
  enum { STATE_HIDDEN = 0, STATE_NORMAL = 1, STATE_HIGHLIGHT = 2, STATE_BLINK = 3 };

  CTextLine();
  ~CTextLine();
  CTextLine(const CTextLine&) = delete;
  CTextLine& operator=(const CTextLine&) = delete;

  // Makes the text sprite (white, with its shadow). 0 when it cannot be made.
  int Load(LPDIRECT3DDEVICE7 device, const char* text);
  void Release();
  // Entering the blink starts it from now.
  void SetState(int state);
  void SetPosition(float x, float y);
  // Draws the line at its place (inside the 3D scene; the blink steps in any pass). 1.
  int Draw(LPDIRECT3DDEVICE7 device);

  int GetState() const { return m_nState; }
  const D3DVECTOR& GetPosition() const { return m_vPos; }
  CBigSprite* GetSprite() const { return m_pSprite; }
  int IsBlinkOff() const { return m_bBlinkOff; }

 private:
  int m_nState = STATE_NORMAL;
  CBigSprite* m_pSprite = nullptr;
  D3DVECTOR m_vPos = {0.0f, 0.0f, 0.0f};
  DWORD m_dwBlinkTime = 0;
  DWORD m_dwBlinkPeriod = 100;
  int m_bBlinkOff = 0;
};

class CStaffRoll {
 public:
  enum { STATE_CURSOR = 0, STATE_WAIT = 1, STATE_DECIDED = 2 };
  enum { LINE_COUNT = 4, BALL_COUNT = 2 };
  // The balls of the stage kind that bounce behind the lines, and where they start.
  static const int kBallId[BALL_COUNT];
  static const float kBallStart[BALL_COUNT][2];
  // The four lines: the title's choices written out.
  static const char* const kLines[LINE_COUNT];
  static const char* const kTicker;

  CStaffRoll();
  virtual ~CStaffRoll();
  CStaffRoll(const CStaffRoll&) = delete;
  CStaffRoll& operator=(const CStaffRoll&) = delete;

  // The lines' places; the balls are deleted.
  void Init();
  // The cursor, the four lines, the two balls and the ticker; then Reset. 0 when the ball sheet
  // cannot be loaded.
  int Load(LPDIRECT3DDEVICE7 device);
  // The balls out of play, the ticker at its start, state 1.
  void Reset();
  // The balls into play.
  void StartBalls();
  // 1: 3000 ms wait with nothing highlighted; 0: the cursor on the first line and the balls
  // started; 2: 5000 ms wait with the chosen line blinking.
  void SetState(int state);
  // Ticker, balls, cursor and lines (both passes; the 3D draws inside the scene). 1.
  int Execute(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device);
  // The ticker along the bottom edge (draw pass). 1.
  int Draw2D(LPDIRECTDRAWSURFACE7 back);
  void Release();
  // The control step: the screen reads no input.
  void Control() {}
  // Does nothing. 1.
  int Draw(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device) { return 1; }

  int GetState() const { return m_nState; }
  int GetSelection() const { return m_nSelection; }
  int GetTickerOffset() const { return m_nTickerOffset; }
  int GetTickerWidth() const { return m_nTickerWidth; }
  CBall* GetBall(int i) const { return i >= 0 && i < BALL_COUNT ? m_pBalls[i] : nullptr; }
  CTextLine& GetLine(int i) { return m_lines[i]; }
  CSprite& GetCursor() { return m_cursor; }

 private:
  void DeleteBalls();

  int m_nState = STATE_WAIT;
  CTextLine m_lines[LINE_COUNT];
  CSprite m_cursor;
  int m_nSelection = -1;
  CBall* m_pBalls[BALL_COUNT] = {nullptr, nullptr};
  LPDIRECTDRAWSURFACE7 m_lpTicker = nullptr;
  int m_nTickerWidth = 0;
  int m_nTickerHeight = 0;
  int m_nTickerOffset = 0;
  DWORD m_dwWait = 3000;
  DWORD m_dwWaitStart = 0;
  DWORD m_dwWait2 = 0;
  DWORD m_dwWait2Start = 0;
};
