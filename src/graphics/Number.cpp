/*
 * Draws integer values as sprite digits through Direct3D world transforms; the ten digit sprites
 * and the separator are shared statics cut by LoadDigits from one bitmap strip of square cells,
 * and every Draw method indexes them by character. CNumber keeps a value and its zero-padded text
 * in step, and Execute lets it rise as a popup that unregisters itself after 20 units.
 * CCountNumber walks its value toward a target in timed steps, and CPopNumber squashes each digit
 * that Add changed and lets UpdatePop spring it back. CPlacedPopNumber and CScoreNumber lay out a
 * minutes:seconds time at three anchors. CValueText and CFPSDisplay build text and blit it with
 * DirectDraw.
 */
#include "graphics/Number.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/debug.h"
#include "core/timer.h"
#include "core/vpxmath.h"  // the shared identity, translation and scale matrices
#include "d3dx.h"
#include "graphics/util_surface.h"

CSprite CNumber::s_digits[CNumber::DIGIT_COUNT];
CSprite CNumber::s_separator;
// Cell width used by CellX and PopMatrix until LoadDigits sets it from its cell argument.
int CNumber::s_cellSize = 28;

namespace {

// a = a x b (row vectors: a applies first).
void Then(D3DMATRIX& a, const D3DMATRIX& b) {
  // The product goes through r so that a is not overwritten while the multiply still reads it.
  D3DMATRIX r;
  D3DXMatrixMultiply(&r, &a, &b);
  a = r;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CNumber::CNumber(int value) : m_value(value), m_text(Format(1, value)) {}

// The width counts the sign: count 3 gives "007" for 7 and "-05" for -5, and a longer value is
// never cut.
std::string CNumber::Format(int count, int v) {
  // At most 15 places and an int's 11 characters: the buffer always holds the text.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*d", count, v);
  return buffer;
}

// Centres n cells on x = 0: with n 3 and a cell of 28, cells 0, 1 and 2 land at -28, 0 and 28.
float CNumber::CellX(int i, int n) {
  const float c = static_cast<float>(s_cellSize);
  return (static_cast<float>(i) - static_cast<float>(n) / 2.0f) * c + c / 2.0f;
}

// Cells 0 to 9 of the strip are the digits and cell 10 is the separator; on a failed load it
// returns 0 and keeps the old cell size.
int CNumber::LoadDigits(LPDIRECT3DDEVICE7 device, const char* fileName, int cell) {
  LPDIRECTDRAWSURFACE7 surface = LoadBitmapSurface(device, fileName, FALSE);
  if (!surface) return 0;
  s_cellSize = cell;
  for (int i = 0; i < DIGIT_COUNT; ++i) {
    RECT r = {cell * i, 0, cell * (i + 1), cell};
    if (!s_digits[i].CreateFromSurface(device, surface, &r) && i < 9)
      DebugPrint("%d のスプライトの作成に失敗しました。\n", i);
  }
  RECT r = {cell * 10, 0, cell * 11, cell};
  s_separator.CreateFromSurface(device, surface, &r);
  // The loaded surface is released here, after every cell has gone to its sprite.
  surface->Release();
  return 1;
}

void CNumber::ReleaseDigits() {
  for (CSprite& s : s_digits) s.Release();
  s_separator.Release();
}

// Pads to m_digits, so the text keeps its width as the value changes.
void CNumber::Set(int v) {
  m_value = v;
  m_text = Format(m_digits, v);
}

void CNumber::Add(int d) {
  // A sum beyond an int stays at its end rather than wrap to the other sign.
  const long long sum = static_cast<long long>(m_value) + d;
  Set(static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, sum))));
}

void CNumber::SetDigits(int n) {
  if (n > MAX_DIGITS) {
    // A count above MAX_DIGITS is reported and clamped, then the current value is formatted again.
    DebugPrint("桁数は最大で %d です。\n", MAX_DIGITS);
    m_digits = MAX_DIGITS;
  } else if (n < 1) {
    // "%0*d" reads a negative count as left-justified padding: at least one place.
    m_digits = 1;
  } else {
    m_digits = n;
  }
  m_text = Format(m_digits, m_value);
}

// Resetting the distance restarts the 20-unit rise that Execute counts.
void CNumber::StartPopup(float x, float y) {
  m_popupPosition.x = x;
  m_popupPosition.y = y;
  m_popupPosition.z = 0.0f;
  m_popupDistance = 0.0f;
  Register();
}

int CNumber::Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) {
  (void)target;
  // Movement happens only in the update phase, so a popup with a speed of 2 unregisters after 10
  // updates.
  if (g_isUpdatePhase) {
    m_popupPosition.y += m_popupSpeed;
    m_popupDistance += m_popupSpeed;
    if (m_popupDistance >= 20.0f) Unregister();
  }
  // Values above 10000 match no branch and keep the scale they already had.
  if (m_value <= 100)
    m_popupScale = 0.6f;
  else if (m_value <= 500)
    m_popupScale = 0.63f;
  else if (m_value <= 1000)
    m_popupScale = 0.66f;
  else if (m_value <= 10000)
    m_popupScale = 0.7f;

  D3DMATRIX saved, world, t;
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  // With row vectors the world applies the scale first, then the popup position, then whatever
  // world was already set.
  VPXSetScaleMatrix(world, m_popupScale, m_popupScale, 1.0f);
  VPXSetTranslateMatrix(t, m_popupPosition);
  Then(world, t);
  Then(world, saved);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  if (!g_isUpdatePhase) Draw(device);
  // The saved world is put back, so callers see the device as they left it.
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  return 1;
}

int CNumber::Draw(IDirect3DDevice7* device) {
  D3DMATRIX saved, world;
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  VPXSetTranslateMatrix(world, m_offset);
  Then(world, saved);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  // Non-digit characters such as a minus sign draw nothing but still take a cell, because n counts
  // every character.
  const int n = static_cast<int>(m_text.size());
  for (int i = 0; i < n; ++i) {
    const char ch = m_text[static_cast<size_t>(i)];
    if (!IsDigit(ch)) continue;
    D3DMATRIX m, t;
    // Glyph scale acts on the sprite alone; the number scale comes after the cell move, so it
    // spreads the spacing too.
    VPXSetScaleMatrix(m, m_glyphScale, m_glyphScale, 1.0f);
    VPXSetTranslateMatrix(t, CellX(i, n), 0.0f, 0.0f);
    Then(m, t);
    VPXSetScaleMatrix(t, m_numberScale, m_numberScale, 1.0f);
    Then(m, t);
    s_digits[ch - '0'].Draw(device, &m, 1.0f, 1);
  }
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  return 1;
}

// ---------------------------------------------------------------------------------------------

void CCountNumber::StartCount(int step, int target) {
  // A zero step would never pass the target, so counting could never stop.
  if (step == 0) return;
  // Kept so that Cancel can undo the whole count.
  m_startValue = m_value;
  m_step = step;
  m_target = target;
  m_lastStepTime = GetTime(0);
  m_counting = 1;
}

void CCountNumber::Update() {
  if (!m_counting) return;
  const DWORD now = GetTime(0);
  // Unsigned subtraction keeps the elapsed time right across a timer wrap; no step is taken until
  // more than m_interval has passed.
  if (now - m_lastStepTime <= static_cast<DWORD>(m_interval)) return;
  int d = m_step;
  // The last step is cut to land on the target: at 90 with step 20 and target 100, d becomes 10
  // and counting ends.
  if (m_step > 0 && m_value + d > m_target) {
    d = m_target - m_value;
    m_counting = 0;
  } else if (m_step < 0 && m_value + d < m_target) {
    d = m_target - m_value;
    m_counting = 0;
  }
  Add(d);
  m_lastStepTime = now;
}

void CCountNumber::Cancel() {
  Set(m_startValue);
  m_counting = 0;
}

// ---------------------------------------------------------------------------------------------

CPopNumber::CPopNumber(int value) : CNumber(value), m_previousText(m_text) {}

// The old text is kept first so that changed places can be found, e.g. "099" to "100" flags all
// three places; only the first POP_STATES characters are checked, and a place beyond the old text
// counts as changed.
void CPopNumber::Add(int d) {
  m_previousText = m_text;
  CNumber::Add(d);
  if (!m_popping) return;
  const size_t n = m_text.size() < static_cast<size_t>(POP_STATES) ? m_text.size() : static_cast<size_t>(POP_STATES);
  for (size_t i = 0; i < n; ++i) {
    if (i >= m_previousText.size() || m_text[i] != m_previousText[i]) m_pops[i].changed = 1;
  }
}

// Set and SetDigits flag no places, so only Add starts a pop.
void CPopNumber::Set(int v) { CNumber::Set(v); }

void CPopNumber::SetDigits(int n) { CNumber::SetDigits(n); }

// A flagged place restarts with a negative speed and a positive acceleration, so its height dips
// and then grows back past 1, where it settles; width is 1 / height.
void CPopNumber::UpdatePop() {
  const size_t n = m_text.size() < static_cast<size_t>(POP_STATES) ? m_text.size() : static_cast<size_t>(POP_STATES);
  for (size_t i = 0; i < n; ++i) {
    PopState& p = m_pops[i];
    if (!p.changed) continue;
    p.speed = m_startPopSpeed;
    p.acceleration = m_startPopAcceleration;
    p.scale.x = p.scale.y = p.scale.z = 1.0f;
    p.settled = 0;
  }
  for (size_t i = 0; i < n; ++i) {
    PopState& p = m_pops[i];
    if (p.settled) continue;
    // With factor 0.2 the height runs 0.8, 0.7, 0.7, 0.8 and on up to 1, the lowest point being 1
    // - 1.5 x factor.
    p.scale.y += p.speed;
    p.scale.x = 1.0f / p.scale.y;
    p.speed += p.acceleration;
    if (p.scale.y > 1.0f) {
      p.scale.x = p.scale.y = 1.0f;
      p.settled = 1;
    }
  }
  // Flags are cleared for every state, including those beyond the text, so each change pops once.
  for (PopState& p : m_pops) p.changed = 0;
}

void CPopNumber::SetPopFactor(float factor) {
  // Written this way it also turns away NaN, which fails every comparison.
  if (!(factor > 0.0f)) return;
  // Deeper than half would squash the digit flat (scale 1 - 1.5 x factor reaches 0 at 2/3).
  if (factor > 0.5f) factor = 0.5f;
  m_startPopSpeed = -factor;
  m_startPopAcceleration = factor / 2.0f;
}

void CPopNumber::PopMatrix(int i, D3DMATRIX* out) const {
  // Moving up by half, scaling and moving back leaves y = -half fixed, so that edge of the digit
  // stays put; the halving is integer, so 27 gives 13.
  const float half = static_cast<float>(s_cellSize / 2);
  // Places beyond POP_STATES share the last state.
  const PopState& p = m_pops[i < POP_STATES ? i : POP_STATES - 1];
  D3DMATRIX t;
  VPXSetTranslateMatrix(*out, 0.0f, half, 0.0f);
  VPXSetScaleMatrix(t, p.scale.x, p.scale.y, p.scale.z);
  Then(*out, t);
  VPXSetTranslateMatrix(t, 0.0f, -half, 0.0f);
  Then(*out, t);
  VPXSetScaleMatrix(t, m_glyphScale, m_glyphScale, 1.0f);
  Then(*out, t);
}

int CPopNumber::Draw(IDirect3DDevice7* device) {
  D3DMATRIX saved, world;
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  VPXSetTranslateMatrix(world, m_offset);
  Then(world, saved);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  const int n = static_cast<int>(m_text.size());
  float alpha = m_leadingZeroAlpha;
  for (int i = 0; i < n; ++i) {
    const char ch = m_text[static_cast<size_t>(i)];
    // Leading zeros take m_leadingZeroAlpha until the first non-zero digit: "0042" draws alphas a,
    // a, 1, 1, and the last place is always opaque, so "000" still shows one solid 0.
    if ((IsDigit(ch) && ch != '0') || i == n - 1) alpha = 1.0f;
    if (!IsDigit(ch)) continue;
    D3DMATRIX m, t;
    PopMatrix(i, &m);
    VPXSetTranslateMatrix(t, CellX(i, n), 0.0f, 0.0f);
    Then(m, t);
    VPXSetScaleMatrix(t, m_numberScale, m_numberScale, 1.0f);
    Then(m, t);
    s_digits[ch - '0'].Draw(device, &m, alpha, 1);
  }
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  return 1;
}

// ---------------------------------------------------------------------------------------------

void CPlacedPopNumber::SetPositions(const D3DVECTOR& minutes, const D3DVECTOR& separator,
                                    const D3DVECTOR& seconds) {
  m_minutesAnchor = minutes;
  m_separatorAnchor = separator;
  m_secondsAnchor = seconds;
}

void CPlacedPopNumber::DrawTime(IDirect3DDevice7* device, int seconds) {
  D3DMATRIX saved, world, m, t;
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  VPXSetTranslateMatrix(world, m_offset);
  Then(world, saved);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);

  // 125 seconds gives "2" and "05"; only the first character of the minutes is drawn, and a minus
  // sign there skips the minutes and the separator.
  const std::string minutesText = Format(1, seconds / 60);
  const std::string secondsText = Format(2, seconds % 60);
  const char first = minutesText[0];
  if (IsDigit(first)) {
    VPXSetScaleMatrix(m, m_glyphScale, m_glyphScale, 1.0f);
    VPXSetTranslateMatrix(t, m_minutesAnchor);
    Then(m, t);
    VPXSetScaleMatrix(t, m_numberScale, m_numberScale, 1.0f);
    Then(m, t);
    s_digits[first - '0'].Draw(device, &m, 1.0f, 1);

    VPXSetScaleMatrix(m, m_glyphScale, m_glyphScale, 1.0f);
    VPXSetTranslateMatrix(t, m_separatorAnchor);
    Then(m, t);
    VPXSetScaleMatrix(t, m_numberScale, m_numberScale, 1.0f);
    Then(m, t);
    s_separator.Draw(device, &m, 1.0f, 1);
  }
  const int n = static_cast<int>(secondsText.size());
  for (int i = 0; i < n; ++i) {
    const char ch = secondsText[static_cast<size_t>(i)];
    if (!IsDigit(ch)) continue;
    PopMatrix(i, &m);
    VPXSetTranslateMatrix(t, CellX(i, n), 0.0f, 0.0f);
    Then(m, t);
    VPXSetScaleMatrix(t, m_numberScale, m_numberScale, 1.0f);
    Then(m, t);
    // The seconds anchor comes after the number scale, so it is not scaled, while the minutes and
    // separator anchors are.
    VPXSetTranslateMatrix(t, m_secondsAnchor);
    Then(m, t);
    s_digits[ch - '0'].Draw(device, &m, 1.0f, 1);
  }
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
}

int CPlacedPopNumber::Draw(IDirect3DDevice7* device) {
  DrawTime(device, m_value);
  return 1;
}

// Both are updated so the pop places follow every change that reaches m_count.
void CScoreNumber::Add(int d) {
  m_count.Add(d);
  CPopNumber::Add(d);
}

void CScoreNumber::Set(int v) {
  m_count.Set(v);
  CPopNumber::Set(v);
}

int CScoreNumber::Draw(IDirect3DDevice7* device) {
  // Shows m_count's value rather than m_value.
  DrawTime(device, m_count.GetValue());
  return 1;
}

// ---------------------------------------------------------------------------------------------

void CValueText::SetValue(int v) {
  m_value = v;
  char buffer[32];
  int digits = GetDigits();
  if (digits > CNumber::MAX_DIGITS) digits = CNumber::MAX_DIGITS;
  std::snprintf(buffer, sizeof buffer, "%0*d", digits, v);
  m_text = buffer;
}

CFPSDisplay::~CFPSDisplay() { Release(); }

// Pointers are nulled after release, so a second call releases nothing again.
void CFPSDisplay::Release() {
  if (m_label) {
    m_label->Release();
    m_label = nullptr;
  }
  if (m_glyphs) {
    m_glyphs->Release();
    m_glyphs = nullptr;
  }
}

int CFPSDisplay::Load(LPDIRECT3DDEVICE7 device) {
  if (m_glyphs) {
    m_glyphs->Release();
    m_glyphs = nullptr;
  }
  // The glyphs load before the label; if the label fails, 0 is returned with the glyphs still
  // held.
  m_glyphs = LoadBitmapSurface(device, ".\\Stage\\FPSNumbers.bmp", FALSE);
  if (!m_glyphs) return 0;
  SetGreenColorKey(m_glyphs);
  if (m_label) {
    m_label->Release();
    m_label = nullptr;
  }
  m_label = LoadBitmapSurface(device, ".\\Stage\\FPS.bmp", FALSE);
  if (!m_label) return 0;
  SetGreenColorKey(m_label);
  return 1;
}

int CFPSDisplay::Draw(IDirectDrawSurface7* target) {
  // The 24 by 14 label is drawn at the position, and the 8-wide glyphs follow it.
  if (!target || !m_label) return 0;
  int x = static_cast<int>(m_position.x);
  const int y = static_cast<int>(m_position.y);
  RECT src = {0, 0, 24, 14};
  RECT dst = {x, y, x + 24, y + 14};
  if (target->Blt(&dst, m_label, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr) != DD_OK) return 0;
  x += 24;
  if (!m_glyphs) return 1;
  for (size_t i = 0; i < m_text.size(); ++i) {
    // The strip starts at '1': '1' takes cell 0 and '9' cell 8, and '0', at -1, wraps to cell 9.
    int g = m_text[i] - '1';
    if (g < 0) g += 10;
    const int xi = x + 8 * static_cast<int>(i);
    RECT gs = {8 * g, 0, 8 * (g + 1), 14};
    RECT gd = {xi, y, xi + 8, y + 14};
    target->Blt(&gd, m_glyphs, &gs, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
  }
  return 1;
}
