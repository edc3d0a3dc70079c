/*
 * Runs the ending as a timed state machine. Reset sets the start state; in each update pass
 * Control takes a button only in the button state, and Update moves the sequence on through Wait,
 * which stores a delay and the state to enter after it. In the draw pass, Draw blits only what the
 * shown flags and m_nLastLine allow so far. Load cuts the lines picture into one surface per line,
 * and Release frees every surface.
 */
#include "scenes/Ending.h"

#include "app/Input.h"
#include "app/globals.h"
#include "core/timer.h"
#include "graphics/util_surface.h"
#include "sound/BgmWave.h"

const char* const CEnding::kMusic = ".\\sound\\VobTitleBGM.wav";

namespace {

const char* const kBackPicture = ".\\Ending\\EndingBg.bmp";
const char* const kLinesPicture = ".\\Ending\\EndingText1.bmp";
const char* const kCaptionPicture = ".\\Ending\\EndingText2.bmp";
const LONG kLineX = 57;
const LONG kLineY = 256;
const RECT kCaptionRect = {0, 0, 240, 24};
const LONG kCaptionX = 342;
const LONG kCaptionY = 444;

// Nulling the pointer lets Release run again (the destructor after an explicit call) without
// releasing a surface twice.
void ReleaseSurface(LPDIRECTDRAWSURFACE7& surface) {
  if (surface) surface->Release();
  surface = nullptr;
}

// A failed load returns null, which Draw then skips.
LPDIRECTDRAWSURFACE7 LoadKeyed(LPDIRECT3DDEVICE7 device, const char* path) {
  LPDIRECTDRAWSURFACE7 surface = LoadBitmapSurface(device, path, 1);
  if (surface) SetGreenColorKey(surface);
  return surface;
}

}  // namespace

CEnding::CEnding() {}

CEnding::~CEnding() { Release(); }

int CEnding::Load(LPDIRECT3DDEVICE7 device) {
  // Frees an earlier Load's surfaces so a second Load does not leak them.
  Release();
  m_lpBack = LoadKeyed(device, kBackPicture);
  LPDIRECTDRAWSURFACE7 lines = LoadBitmapSurface(device, kLinesPicture, 1);
  if (lines) {
    for (int i = 0; i < LINE_COUNT; ++i) {
      LPDIRECTDRAWSURFACE7 line = CreatePlaneSurfaceFromDevice(device, LINE_WIDTH, LINE_HEIGHT, 1);
      if (!line) continue;
      RECT src = {0, LINE_HEIGHT * i, LINE_WIDTH, LINE_HEIGHT * i + LINE_HEIGHT};
      // A strip the picture does not hold stays out rather than showing an empty surface.
      if (FAILED(line->Blt(nullptr, lines, &src, DDBLT_WAIT, nullptr))) {
        line->Release();
        continue;
      }
      SetGreenColorKey(line);
      m_lpLines[i] = line;
    }
    lines->Release();
  }
  m_lpCaption = LoadKeyed(device, kCaptionPicture);
  // Always 1, because each missing picture only leaves its slot null.
  return 1;
}

void CEnding::Release() {
  ReleaseSurface(m_lpBack);
  for (LPDIRECTDRAWSURFACE7& line : m_lpLines) ReleaseSurface(line);
  ReleaseSurface(m_lpCaption);
}

// Surfaces are kept; the next Update shows the background and starts the music.
void CEnding::Reset() {
  m_bBackShown = 0;
  m_bCaptionShown = 0;
  m_nLastLine = -1;
  m_nState = STATE_START;
}

void CEnding::Wait(DWORD wait, int next) {
  m_nState = STATE_WAIT;
  m_nNextState = next;
  m_dwWait = wait;
  m_dwWaitStart = GetTime(0);
}

int CEnding::Frame(LPDIRECTDRAWSURFACE7 back) {
  if (g_isUpdatePhase) {
    Control();
    Update();
  } else {
    Draw(back);
  }
  return 1;
}

void CEnding::Control() {
  if (m_nState == STATE_BUTTON && CInput::IsAnyButton()) m_nState = STATE_FINISHED;
}

void CEnding::Update() {
  switch (m_nState) {
    case STATE_WAIT:
      // The wait ends only once the time is strictly past it, so Wait(0, ...) still needs the
      // timer to move.
      if (GetTime(0) - m_dwWaitStart > m_dwWait) m_nState = m_nNextState;
      break;
    case STATE_START: {
      m_bBackShown = 1;
      CBgmWave* music = CBgmWave::GetInstance();
      if (music->Load(kMusic, 0)) music->Play(1);
      Wait(kStep, STATE_NEXT_LINE);
      break;
    }
    case STATE_NEXT_LINE:
      // m_nLastLine goes -1, 0, 1, 2, 3 at 3000 ms steps; the step that takes it to 4 goes
      // straight to the caption, and the button is taken 3000 ms after that.
      ++m_nLastLine;
      if (m_nLastLine >= LINE_COUNT)
        Wait(0, STATE_CAPTION);
      else
        Wait(kStep, STATE_NEXT_LINE);
      break;
    case STATE_CAPTION:
      m_bCaptionShown = 1;
      Wait(kStep, STATE_BUTTON);
      break;
    default:
      break;
  }
}

void CEnding::Draw(LPDIRECTDRAWSURFACE7 back) {
  if (!back) return;
  if (m_bBackShown && m_lpBack) back->Blt(nullptr, m_lpBack, nullptr, DDBLT_WAIT, nullptr);
  // The j < LINE_COUNT bound matters because m_nLastLine ends at 4.
  for (int j = 0; j < LINE_COUNT && j <= m_nLastLine; ++j) {
    if (!m_lpLines[j]) continue;
    RECT src = {0, 0, LINE_WIDTH, LINE_HEIGHT};
    RECT dst = {kLineX, kLineY + LINE_HEIGHT * j, kLineX + LINE_WIDTH, kLineY + LINE_HEIGHT * j + LINE_HEIGHT};
    back->Blt(&dst, m_lpLines[j], &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
  }
  if (m_bCaptionShown && m_lpCaption) {
    RECT src = kCaptionRect;
    // The destination is as large as the source rectangle, so the caption is not stretched: x 342
    // to 582, y 444 to 468.
    RECT dst = {kCaptionX, kCaptionY, kCaptionX + (kCaptionRect.right - kCaptionRect.left),
                kCaptionY + (kCaptionRect.bottom - kCaptionRect.top)};
    back->Blt(&dst, m_lpCaption, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
  }
}

int CEnding::Draw3D(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
