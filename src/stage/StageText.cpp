/*
 * Runs three kinds of stage display: banners that drop onto the screen, squash on landing, rest
 * for a hold time and stay shown; clear girls, one or both pictures flying in sideways to a target
 * x, with flights that param.txt can override; and stage texts, whose letters, one sprite each,
 * hop out spreading apart, stay for a display time and then fall or vanish. Each is prepared by
 * Load or Setup, armed by Start, advanced once an update by Update or Execute, and drawn by Draw
 * or Execute. Release frees the pictures or sprites and stops the display, and each destructor
 * calls it. Hold and display times are measured in ms of timer 0.
 */
#include "stage/StageText.h"

#include <cmath>
#include <string>

#include "core/debug.h"
#include "core/param.h"
#include "core/timer.h"
#include "effect/VPXEffect.h"
#include "graphics/BigSprite.h"
#include "graphics/Sprite.h"
#include "graphics/util_surface.h"
#include "pack/pelkfile.h"

namespace {

// The screen size, used to clip banner draws and to bound a girl's target x and start y.
const int kScreenWidth = 640;
const int kScreenHeight = 480;

// Loads a keyed picture into a plain surface and reads its size; null when it does not load.
LPDIRECTDRAWSURFACE7 LoadKeyedPicture(LPDIRECTDRAW7 dd, const char* fileName, int* width, int* height) {
  *width = 0;
  *height = 0;
  // With no device the surface stays null and the size 0 by 0; the draws skip a null surface.
  if (dd == nullptr) return nullptr;
  LPDIRECTDRAWSURFACE7 surface = CreateFromBitmap(dd, fileName, FALSE);
  if (surface == nullptr) {
    DebugPrint("%s の読み込みに失敗しました\n", fileName);
    return nullptr;
  }
  DWORD w = 0, h = 0;
  GetSurfaceSize(surface, &w, &h);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  // The green key is what lets the DDBLT_KEYSRC blits below leave green pixels out.
  SetGreenColorKey(surface);
  return surface;
}

// Takes the pointer by reference and nulls it, so a second call finds null and does nothing.
void ReleaseSurface(LPDIRECTDRAWSURFACE7& surface) {
  if (surface != nullptr) {
    surface->Release();
    surface = nullptr;
  }
}

// True when more than `length` ms of timer 0 have passed since `start`.
bool Elapsed(DWORD start, DWORD length) { return GetTime(0) - start > length; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drop banners

CStageBanner::CStageBanner(const char* fileName, float baseX, float baseY, float startSpeed, DWORD hold)
    : m_dwHold(hold), m_szFileName(fileName), m_fStartSpeed(startSpeed) {
  m_vBase = {baseX, baseY, 0.0f};
}

CStageBanner::~CStageBanner() { Release(); }

int CStageBanner::Load(LPDIRECTDRAW7 dd) {
  // Frees any earlier picture first, so loading again does not keep two.
  Release();
  m_lpSurface = LoadKeyedPicture(dd, m_szFileName, &m_nWidth, &m_nHeight);
  return m_lpSurface != nullptr ? 1 : 0;
}

void CStageBanner::Release() { ReleaseSurface(m_lpSurface); }

void CStageBanner::Reset() {
  // Draw takes y as the bottom edge, so -20 starts the picture above the screen. Its centre x is
  // half the width plus base x, which puts the left edge at base x when the scale is 1.
  m_vPos = {static_cast<float>(m_nWidth / 2) + m_vBase.x, -20.0f, 0.0f};
  m_vScale = {1.0f, 1.0f, 1.0f};
  m_nState = STATE_DROP;
  // Stays stopped, so Update and Draw do nothing, until Start.
  m_bStopped = true;
}

void CStageBanner::Start() {
  Reset();
  m_fSpeed = m_fStartSpeed;
  // With no acceleration the drop runs at the start speed, for example 20 pixels an update.
  m_fAccel = 0.0f;
  // The y scale first shrinks by 0.05 an update. Each update adds 2 * 0.07 * 0.07 = 0.0098 to the
  // squash, so the scale dips and then climbs back to 1.
  m_fSquash = -0.05f;
  m_fSpring = 0.07f;
  m_bStopped = false;
}

void CStageBanner::SetRestPose() {
  // The bottom edge rests at height + base y, so base y is the top at rest: a picture 100 high
  // with base y 149 spans rows 149 to 249.
  m_vPos = {static_cast<float>(m_nWidth / 2) + m_vBase.x, static_cast<float>(m_nHeight) + m_vBase.y, 0.0f};
  m_vScale = {1.0f, 1.0f, 1.0f};
}

void CStageBanner::Finish() {
  SetRestPose();
  m_nState = STATE_DONE;
}

void CStageBanner::Update() {
  if (m_bStopped) return;
  switch (m_nState) {
    case STATE_DROP:
      m_vPos.y += m_fSpeed;
      m_fSpeed += m_fAccel;
      // The landing y takes no part in the rest pose; SetRestPose snaps the picture into place
      // when the squash ends.
      if (m_vPos.y >= kLandY) m_nState = STATE_SQUASH;
      break;
    case STATE_SQUASH:
      m_vScale.y += m_fSquash;
      // The x scale is the inverse of the y scale, so the picture keeps its area: y 0.9 gives x
      // about 1.11.
      m_vScale.x = 1.0f / m_vScale.y;
      m_fSquash += 2.0f * m_fSpring * m_fSpring;
      if (m_vScale.y >= 1.0f) {
        SetRestPose();
        // The time of landing, from which the hold is counted.
        m_dwTime = GetTime(0);
        m_nState = STATE_REST;
      }
      break;
    case STATE_REST:
      // After the hold, for example 1000 ms for the stage start, the banner goes to STATE_DONE. It
      // is not stopped, so Draw keeps showing the rest pose.
      if (Elapsed(m_dwTime, m_dwHold)) Finish();
      break;
    default:
      break;
  }
}

int CStageBanner::Draw(LPDIRECTDRAWSURFACE7 back) {
  // 1 also means nothing was drawn; 0 comes only from a failed blit.
  if (m_bStopped || m_lpSurface == nullptr || back == nullptr) return 1;
  const float sw = static_cast<float>(m_nWidth) * m_vScale.x;
  const float sh = static_cast<float>(m_nHeight) * m_vScale.y;
  // Half the unscaled width times the x scale is taken from the truncated centre, so the picture
  // widens evenly about its centre.
  const int left = static_cast<int>(static_cast<float>(static_cast<int>(m_vPos.x)) -
                                    static_cast<float>(m_nWidth / 2) * m_vScale.x);
  // The top is the bottom less the scaled height, so the squash keeps the bottom edge fixed.
  const int top = static_cast<int>(static_cast<float>(static_cast<int>(m_vPos.y)) - sh);
  RECT dest = {left, top, left + static_cast<int>(sw), top + static_cast<int>(sh)};
  RECT source = {0, 0, m_nWidth, m_nHeight};
  // A rectangle wholly off screen or empty is skipped, and this also keeps the divisions below
  // from dividing by zero.
  if (dest.right <= 0 || dest.bottom <= 0 || dest.left >= kScreenWidth || dest.top >= kScreenHeight ||
      dest.right <= dest.left || dest.bottom <= dest.top) {
    return 1;
  }
  // Clipped, not shifted: the source is cut by the part of the stretched picture left outside.
  const float fx = static_cast<float>(m_nWidth) / static_cast<float>(dest.right - dest.left);
  const float fy = static_cast<float>(m_nHeight) / static_cast<float>(dest.bottom - dest.top);
  if (!ClipStretchedBltRects(&source, &dest, fx, 1.0f, fy, 1.0f, kScreenWidth, kScreenHeight)) return 1;
  if (FAILED(back->Blt(&dest, m_lpSurface, &source, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return 0;
  return 1;
}

// Arguments: picture file, base x, base y, start speed of the drop, and hold in ms.
CStageStart::CStageStart() : CStageBanner(".\\Stage\\StageStart.bmp", 340.0f, 149.0f, 20.0f, 1000) {}
CTimeUp::CTimeUp() : CStageBanner(".\\Stage\\StageTimeUp.bmp", 101.0f, 149.0f, 20.0f, 3500) {}
CGameOver::CGameOver() : CStageBanner(".\\Stage\\GameOver.bmp", 101.0f, 149.0f, 20.0f, 3500) {}
CStageClearLogo::CStageClearLogo() : CStageBanner(".\\Stage\\StageClear.bmp", 292.0f, 20.0f, 40.0f, 100) {}

// ---------------------------------------------------------------------------------------------
// Clear girls

namespace {

// Start x and y, speed and acceleration along x, and target x. In kFlights an all-zero entry
// belongs to a girl that the mode does not show.
struct Flight {
  float x, y, speed, accel, targetX;
};
// By mode, girl 1 then girl 2.
const Flight kFlights[3][2] = {
    {{640.0f, 34.0f, -90.0f, 6.0f, 42.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {640.0f, 64.0f, -90.0f, 6.0f, 60.0f}},
    {{640.0f, 34.0f, -50.0f, 1.9f, 2.0f}, {-640.0f, 64.0f, 90.0f, -4.6f, 168.0f}},
};

const char kParamFile[] = ".\\Data\\param.txt";
// A girl moves at most a screen's width an update, and her speed changes by at most as much.
const float kMaxFlightSpeed = 640.0f;
const float kMaxFlightAccel = 640.0f;
// A flight lands within 10 s of updates, or its values are not taken.
const int kMaxFlightUpdates = 600;

// One update of a flight: x moves by the speed, the speed by the acceleration; once she has turned
// back she settles on the target as she passes it. True when she has arrived.
bool StepFlight(float& x, float& speed, float accel, float targetX) {
  x += speed;
  speed += accel;
  // Arrival needs the speed to have the sign of the acceleration and x to be at or past the target
  // in the direction of motion. The default first girl (x 640, speed -90, accel 6) reaches x -80
  // by update 15, turns back, and at update 22 is at 46, so she snaps to 42. With 0 acceleration
  // she arrives as soon as she reaches the target.
  if (speed * accel >= 0.0f && (x - targetX) * speed >= 0.0f) {
    x = targetX;
    return true;
  }
  return false;
}

// Whether the flight, from its start, arrives within kMaxFlightUpdates updates (the updates of
// CStageClearGirl::Update, step for step).
bool Lands(const Flight& flight) {
  // Steps copies of the values, so the flight itself is not changed.
  float x = flight.x, speed = flight.speed;
  for (int i = 0; i < kMaxFlightUpdates; ++i) {
    if (StepFlight(x, speed, flight.accel, flight.targetX)) return true;
  }
  return false;
}

// The entry of a girl's value in a report: "CLEAR_GIRL_1P2P の 5 番目の値" (counted from 1).
std::string GirlEntry(const char* key, size_t index) {
  return std::string(key) + " の " + std::to_string(index + 1) + " 番目の値";
}

// Speed, acceleration, target x and start y of one flight from four values from `first` on. Each
// is kept in its range (speeds and accelerations of a screen's width an update at most; the target
// and the start on the screen), and a flight that would not land within 10 s keeps its defaults;
// both are reported once.
void ReadFlight(const std::vector<std::string>& values, size_t first, const char* key, Flight& flight) {
  // Works on a copy, so a flight that does not land keeps every default. Values out of range are
  // still reported one by one. The start x is never read and keeps its default.
  Flight read = flight;
  read.speed = BoundDataFloat(ParamTextToFloat(values[first]), -kMaxFlightSpeed, kMaxFlightSpeed, kParamFile,
                              GirlEntry(key, first));
  read.accel = BoundDataFloat(ParamTextToFloat(values[first + 1]), -kMaxFlightAccel, kMaxFlightAccel, kParamFile,
                              GirlEntry(key, first + 1));
  read.targetX = static_cast<float>(
      BoundDataInt(ParamTextToInt(values[first + 2]), 0, kScreenWidth - 1, kParamFile, GirlEntry(key, first + 2)));
  read.y = static_cast<float>(
      BoundDataInt(ParamTextToInt(values[first + 3]), 0, kScreenHeight - 1, kParamFile, GirlEntry(key, first + 3)));
  if (!Lands(read)) {
    DebugPrintOnce("%s の %s の %d 番目からの値では %d 回の更新のうちに着きません。既定値を使います\n", kParamFile, key,
                   static_cast<int>(first + 1), kMaxFlightUpdates);
    return;
  }
  flight = read;
}

}  // namespace

CStageClearGirl::~CStageClearGirl() { Release(); }

int CStageClearGirl::Load(LPDIRECTDRAW7 dd, int mode) {
  Release();
  m_nMode = mode;
  // Local copies of the defaults, so the file's values apply to this load only.
  Flight flights[3][2];
  for (int m = 0; m < 3; ++m)
    for (int g = 0; g < 2; ++g) flights[m][g] = kFlights[m][g];
  CPackFileHolder file;
  // When the file does not open, every flight keeps its defaults.
  if (pack_fopen(&file, kParamFile)) {
    // A key is taken only with all of its values; otherwise its defaults stay.
    std::vector<std::string> values;
    ReadParamValues(&file, "CLEAR_GIRL_1P", values);
    // Values past the first four, or eight for CLEAR_GIRL_1P2P, are ignored.
    if (values.size() >= 4) ReadFlight(values, 0, "CLEAR_GIRL_1P", flights[0][0]);
    values.clear();
    ReadParamValues(&file, "CLEAR_GIRL_2P", values);
    if (values.size() >= 4) ReadFlight(values, 0, "CLEAR_GIRL_2P", flights[1][1]);
    values.clear();
    ReadParamValues(&file, "CLEAR_GIRL_1P2P", values);
    if (values.size() >= 8) {
      ReadFlight(values, 0, "CLEAR_GIRL_1P2P", flights[2][0]);
      ReadFlight(values, 4, "CLEAR_GIRL_1P2P", flights[2][1]);
    }
  }
  static const char* const kPictures[2] = {".\\Stage\\StageClearGirl1.bmp", ".\\Stage\\StageClearGirl2.bmp"};
  // A mode outside 0-2 takes the MODE_BOTH row, but m_nMode keeps the raw value, so Shows is false
  // for both girls and IsArrived is true.
  const int row = (mode >= 0 && mode < 3) ? mode : MODE_BOTH;
  for (int g = 0; g < 2; ++g) {
    Girl& girl = m_Girls[g];
    // Both pictures load whatever the mode. One that fails stays null and Draw skips it; Load
    // still returns 1.
    girl.lpSurface = LoadKeyedPicture(dd, kPictures[g], &girl.nWidth, &girl.nHeight);
    const Flight& f = flights[row][g];
    girl.vStart = {f.x, f.y, 0.0f};
    girl.vPos = girl.vStart;
    girl.fStartSpeed = f.speed;
    girl.fSpeed = f.speed;
    girl.fAccel = f.accel;
    girl.fTargetX = f.targetX;
    girl.bArrived = false;
  }
  return 1;
}

void CStageClearGirl::Release() {
  for (Girl& girl : m_Girls) ReleaseSurface(girl.lpSurface);
  // Stops Update and Draw until Start.
  m_bStopped = true;
}

void CStageClearGirl::Reset() {
  for (Girl& girl : m_Girls) {
    girl.vPos = girl.vStart;
    girl.fSpeed = girl.fStartSpeed;
    girl.bArrived = false;
  }
}

void CStageClearGirl::Start() {
  Reset();
  m_bStopped = false;
}

bool CStageClearGirl::Shows(int girl) const {
  return m_nMode == MODE_BOTH || (girl == 0 && m_nMode == MODE_GIRL1) || (girl == 1 && m_nMode == MODE_GIRL2);
}

void CStageClearGirl::ArriveAll() {
  for (int g = 0; g < 2; ++g) {
    if (!Shows(g)) continue;
    // Snaps each shown girl to her target, ending her flight at once.
    m_Girls[g].vPos.x = m_Girls[g].fTargetX;
    m_Girls[g].bArrived = true;
  }
}

bool CStageClearGirl::IsArrived() const {
  switch (m_nMode) {
    case MODE_GIRL1:
      return m_Girls[0].bArrived;
    case MODE_GIRL2:
      return m_Girls[1].bArrived;
    case MODE_BOTH:
      return m_Girls[0].bArrived && m_Girls[1].bArrived;
    default:
      // An unknown mode counts as arrived.
      return true;
  }
}

void CStageClearGirl::Update() {
  if (m_bStopped) return;
  for (int g = 0; g < 2; ++g) {
    Girl& girl = m_Girls[g];
    if (!Shows(g) || girl.bArrived) continue;
    if (StepFlight(girl.vPos.x, girl.fSpeed, girl.fAccel, girl.fTargetX)) girl.bArrived = true;
  }
}

int CStageClearGirl::Draw(LPDIRECTDRAWSURFACE7 back) {
  if (m_bStopped || back == nullptr) return 1;
  int result = 1;
  // Girl 2 is drawn first, so girl 1 covers her where they overlap.
  for (int g = 1; g >= 0; --g) {
    const Girl& girl = m_Girls[g];
    if (!Shows(g) || girl.lpSurface == nullptr) continue;
    RECT source, dest;
    if (!GetClippedBltRects(static_cast<int>(girl.vPos.x), static_cast<int>(girl.vPos.y), girl.nWidth,
                            girl.nHeight, &source, &dest)) {
      continue;
    }
    // A failed blit makes the result 0, but the other girl is still drawn.
    if (FAILED(back->Blt(&dest, girl.lpSurface, &source, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) result = 0;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Stage texts

CStageText::~CStageText() { Release(); }

int CStageText::Setup(LPDIRECT3DDEVICE7 device, const char* text, int size, DWORD displayTime, int falls) {
  Release();
  // Null text gives no letters, so Start leaves the text stopped.
  m_strText = text != nullptr ? text : "";
  m_nSize = size;
  m_dwDisplayTime = displayTime;
  m_bFalls = falls;
  m_Letters.resize(m_strText.size());
  for (size_t i = 0; i < m_strText.size(); ++i) {
    const char letter[2] = {m_strText[i], 0};
    m_Letters[i].pSprite = CreateTextSprite(device, letter, 1, size, size + 2, size, 0xFFFFFF, 1);
    // A letter whose sprite fails stays null and is skipped when drawing.
    if (m_Letters[i].pSprite == nullptr) DebugPrint("%s の作成に失敗しました。\n", letter);
  }
  m_bStopped = true;
  return 1;
}

void CStageText::Start(float x, float y) {
  m_vStart = {x, y, 0.0f};
  m_fGrowth = 0.2f;
  const float n = static_cast<float>(m_Letters.size());
  for (size_t i = 0; i < m_Letters.size(); ++i) {
    Letter& letter = m_Letters[i];
    letter.vPos = m_vStart;
    letter.fScale = 1.0f;
    const float size = static_cast<float>(m_nSize);
    // Reduces to 30 * (i - n / 2 + 1) / n: for four letters the x speeds are -7.5, 0, 7.5 and 15,
    // so the letters spread apart. A size of 0 leaves them all in place and avoids dividing by
    // zero.
    letter.fVelX = size != 0.0f ? size * (static_cast<float>(i) - n / 2.0f + 1.0f) * 15.0f / (size * n / 2.0f)
                                : 0.0f;
    // y here counts up: y -= fVelY raises a letter by 10 in its first update, and fVelY then gains
    // 1.225 an update.
    letter.fVelY = -10.0f;
  }
  m_bStopped = m_Letters.empty();
  m_nState = STATE_HOP;
}

void CStageText::MoveLetters() {
  for (Letter& letter : m_Letters) {
    letter.vPos.x += letter.fVelX;
    letter.vPos.y -= letter.fVelY;
    letter.fScale += m_fGrowth;
    letter.fVelY += 9.8f * 0.125f;
  }
}

void CStageText::Execute(LPDIRECT3DDEVICE7 device) {
  if (m_bStopped || m_Letters.empty()) return;
  switch (m_nState) {
    case STATE_HOP:
      // Letters move only while g_isUpdatePhase is set, and are drawn below only while it is not.
      if (g_isUpdatePhase) MoveLetters();
      // Tested on the first letter only, since every letter moves alike in y. The hop ends after
      // 18 updates, when y is 7.4 below the start on the way down. The scale has then grown to
      // 4.6, and y is snapped back to the start.
      if (m_Letters[0].vPos.y < m_vStart.y && m_Letters[0].fVelY >= 0.0f) {
        for (Letter& letter : m_Letters) letter.vPos.y = m_vStart.y;
        m_nState = STATE_SHOW;
        m_dwShowTime = GetTime(0);
      }
      break;
    case STATE_SHOW:
      if (Elapsed(m_dwShowTime, m_dwDisplayTime)) {
        // The letters now shrink by 0.2 an update and hop again before they fall.
        m_fGrowth = -0.2f;
        for (Letter& letter : m_Letters) letter.fVelY = -10.0f;
        m_nState = STATE_FALL;
        // A text that does not fall simply disappears when its display time ends.
        if (!m_bFalls) {
          m_bStopped = true;
          return;
        }
      }
      break;
    case STATE_FALL:
      if (g_isUpdatePhase) MoveLetters();
      if (m_Letters[0].vPos.y < -480.0f) {
        m_bStopped = true;
        return;
      }
      break;
    default:
      break;
  }
  if (g_isUpdatePhase || device == nullptr) return;
  for (const Letter& letter : m_Letters) {
    if (letter.pSprite == nullptr) continue;
    D3DMATRIX scale, move, world;
    VPXSetScaleMatrix(scale, letter.fScale, letter.fScale, 1.0f);
    VPXSetTranslateMatrix(move, letter.vPos);
    // Scaling comes before the translation, so each letter grows about its own origin and then
    // moves to its place.
    D3DXMatrixMultiply(&world, &scale, &move);
    letter.pSprite->Draw(device, &world, 1.0f, TRUE);
  }
}

void CStageText::Release() {
  for (Letter& letter : m_Letters) {
    // The letters own their sprites, and the sprites are deleted here.
    delete letter.pSprite;
    letter.pSprite = nullptr;
  }
  m_Letters.clear();
  m_bStopped = true;
}
