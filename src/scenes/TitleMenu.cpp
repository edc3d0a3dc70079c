/*
 * Runs the player-select box of the title screen: a framed window through which a strip of four
 * bar labels rolls as a wrapping drum, with player icons at its sides and blinking arrows. Load
 * builds the surfaces and reads the icon frame time, and Start seeds the timers and press
 * detectors and begins choosing. Each frame, Control turns presses from either pad into cursor
 * moves or a decision, Update advances the icons, drum and arrows, and Draw blits them. The
 * selection, the scroll and the distance left are shared by the cursor moves, the roll and the
 * drawing, and the scroll is kept within one turn of four bar heights.
 */
#include "scenes/TitleMenu.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Input.h"
#include "core/debug.h"
#include "core/param.h"
#include "core/timer.h"
#include "graphics/RenderStateBlock.h"
#include "graphics/util_surface.h"
#include "pack/pelkfile.h"
#include "sound/sound.h"

namespace {

const char* const kFrameWhite = ".\\Title\\TitleBarWhite.bmp";
const char* const kFrame = ".\\Title\\TitleBar.bmp";
const char* const kBars[CTitleMenu::BAR_COUNT] = {".\\Title\\TitleBar1.bmp", ".\\Title\\TitleBar2.bmp",
                                                   ".\\Title\\TitleBar3.bmp", ".\\Title\\TitleBar4.bmp"};
const char* const kArrow = ".\\Title\\TitleArrow.bmp";
const char* const kIcons[CTitleMenu::ICON_COUNT] = {".\\Stage\\Girl1P.bmp", ".\\Stage\\Girl2P.bmp"};
const char* const kParamFile = ".\\Data\\param.txt";
const char* const kIconFrameKey = "TITLE_CHAR_FRAME";
const char* const kMoveSound = ".\\sound\\Pi.wav";
const char* const kDecideSound = ".\\sound\\Pirori.wav";
const char* const kVoice1P = ".\\sound\\1pGameStart.wav";
const char* const kVoice2P = ".\\sound\\2pGameStart.wav";

const DWORD kDefaultIconInterval = 100;
const int kMaxIconInterval = 24 * 60 * 60 * 1000 - 1;
// The part of each bar picture that goes onto the drum.
const RECT kBarLabel = {63, 12, 335, 71};
// Source rectangles of the icon frames (frame 3 repeats frame 1) and of the decided pose.
const RECT kIconFrames[CTitleMenu::ICON_FRAMES] = {{0, 0, 48, 64}, {48, 0, 96, 64}, {96, 0, 144, 64}, {48, 0, 96, 64}};
const RECT kIconPose = {96, 64, 144, 128};
// The rows at the top and bottom of the window the drum leaves free.
const LONG kDrumMargin = 5;

// Releases a surface and nulls the caller's pointer. Release can then run again, as every Load
// does first, without a second Release call on a freed surface.
void ReleaseSurface(LPDIRECTDRAWSURFACE7& surface) {
  if (surface) surface->Release();
  surface = nullptr;
}

// Copies a rectangle of the source into a new keyed plain surface of its size, mirrored when fx
// flags are given. Null when the source is missing or the copy failed.
LPDIRECTDRAWSURFACE7 CopyPart(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 source, const RECT& rc, DWORD mirror) {
  if (!source) return nullptr;
  LPDIRECTDRAWSURFACE7 part = CreatePlaneSurfaceFromDevice(
      device, static_cast<DWORD>(rc.right - rc.left), static_cast<DWORD>(rc.bottom - rc.top), 1);
  if (!part) return nullptr;
  RECT src = rc;
  HRESULT hr;
  if (mirror) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwDDFX = mirror;
    hr = part->Blt(nullptr, source, &src, DDBLT_WAIT | DDBLT_DDFX, &fx);
  } else {
    hr = part->Blt(nullptr, source, &src, DDBLT_WAIT, nullptr);
  }
  if (FAILED(hr)) {
    part->Release();
    return nullptr;
  }
  SetGreenColorKey(part);
  return part;
}

// The size of a surface as ints.
void SizeOf(LPDIRECTDRAWSURFACE7 surface, int* w, int* h) {
  DWORD dw = 0, dh = 0;
  // A null surface yields 0 × 0. A missing frame picture therefore leaves the bar size at 0, and
  // then the drum is neither built nor drawn.
  if (surface) GetSurfaceSize(surface, &dw, &dh);
  *w = static_cast<int>(dw);
  *h = static_cast<int>(dh);
}

// a mod m into [0, m).
float PositiveMod(float a, float m) {
  // A non-positive or NaN modulus, as with a zero bar height, gives 0. For example, a = -30 and m
  // = 320 gives an fmod of -30, which is lifted to 290.
  if (!(m > 0.0f)) return 0.0f;
  float r = std::fmod(a, m);
  if (r < 0.0f) r += m;
  // A tiny negative a, say -0.00001 with m = 320, rounds to exactly 320 when m is added, so it is
  // folded back to 0.
  if (r >= m) r = 0.0f;
  return r;
}

}  // namespace

CTitleMenu::CTitleMenu() {
  for (Icon& icon : m_icons) {
    for (LPDIRECTDRAWSURFACE7& f : icon.lpFrame) f = nullptr;
    icon.lpPose = nullptr;
    icon.nFrame = 1;
    icon.nWidth = 48;
    icon.nHeight = 64;
  }
}

CTitleMenu::~CTitleMenu() {
  Release();
  m_bStopped = 1;
}

// Worked: " 150 " skips the leading blank, parses 150, skips the trailing blank and reaches the
// end, so 150 goes on to the range check. "12ms" stops at 'm' and gets the default with a warning.
DWORD CTitleMenu::IconIntervalFromText(const char* text) {
  if (!text) return kDefaultIconInterval;
  const char* p = text + CountLeadingWhiteSpace(text);
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(p, &end, 10);
  const bool number = end != p && errno == 0;
  if (number) {
    while (*end && IsWhiteSpaceByte(static_cast<unsigned char>(*end))) ++end;
  }
  if (!number || *end != '\0' || value < INT_MIN || value > INT_MAX) {
    DebugPrintOnce("warning : %s の値が不正です (%s)。%u を使います\n", kIconFrameKey, text,
                   static_cast<unsigned>(kDefaultIconInterval));
    return kDefaultIconInterval;
  }
  // A frame time of at least 1 ms (0 would never step the icons) and under a day; any other keeps
  // the default.
  return static_cast<DWORD>(CheckDataInt(static_cast<int>(value), 1, kMaxIconInterval,
                                         static_cast<int>(kDefaultIconInterval), kParamFile, kIconFrameKey));
}

void CTitleMenu::LoadGirlIcon(LPDIRECT3DDEVICE7 device, int i, const char* path) {
  Icon& icon = m_icons[i];
  // The sheet is only a source and is freed below. When it fails to load, all five icon surfaces
  // stay null and DrawIcons skips the icon.
  LPDIRECTDRAWSURFACE7 sheet = LoadBitmapSurface(device, path, 1);
  if (!sheet) return;
  // Player 1's girl faces the other way.
  const DWORD mirror = i == 0 ? DDBLTFX_MIRRORLEFTRIGHT : 0;
  for (int f = 0; f < ICON_FRAMES; ++f) icon.lpFrame[f] = CopyPart(device, sheet, kIconFrames[f], mirror);
  icon.lpPose = CopyPart(device, sheet, kIconPose, mirror);
  sheet->Release();
}

int CTitleMenu::Load(LPDIRECT3DDEVICE7 device) {
  Release();
  // The default stands when the parameter file cannot be opened. A file without the key passes
  // null, which also gives the default, without a warning.
  m_dwIconInterval = kDefaultIconInterval;
  CPackFileHolder param;
  if (pack_fopen(&param, kParamFile)) {
    std::vector<std::string> values;
    ReadParamValues(&param, kIconFrameKey, values);
    m_dwIconInterval = IconIntervalFromText(values.empty() ? nullptr : values[0].c_str());
    pack_fclose(&param);
  }

  m_lpFrameWhite = LoadBitmapSurface(device, kFrameWhite, 1);
  if (m_lpFrameWhite) SetGreenColorKey(m_lpFrameWhite);
  m_lpFrame = LoadBitmapSurface(device, kFrame, 1);
  if (m_lpFrame) SetGreenColorKey(m_lpFrame);
  // The frame picture's size is the bar size. It sets the drum's width, its height of four bars,
  // the bar offsets and every window rectangle in Draw.
  SizeOf(m_lpFrame, &m_nBarWidth, &m_nBarHeight);

  // The drum: the four bar labels one under the other on green.
  if (m_nBarWidth > 0 && m_nBarHeight > 0) {
    m_lpStack = CreatePlaneSurfaceFromDevice(device, static_cast<DWORD>(m_nBarWidth),
                                             static_cast<DWORD>(m_nBarHeight * BAR_COUNT), 1);
  }
  if (m_lpStack) {
    FillSurfaceWithGreen(m_lpStack);
    for (int i = 0; i < BAR_COUNT; ++i) {
      LPDIRECTDRAWSURFACE7 bar = LoadBitmapSurface(device, kBars[i], 1);
      if (!bar) continue;
      RECT src = kBarLabel;
      // Bar i's label keeps its place within its own band of one bar height: rows 12+i·H to
      // 71+i·H, where H is the bar height.
      RECT dst = {kBarLabel.left, kBarLabel.top + i * m_nBarHeight, kBarLabel.right,
                  kBarLabel.bottom + i * m_nBarHeight};
      if (FAILED(m_lpStack->Blt(&dst, bar, &src, DDBLT_WAIT, nullptr)))
        DebugPrint("%s の読み込みに失敗しました\n", kBars[i]);
      bar->Release();
    }
    SetGreenColorKey(m_lpStack);
  }
  for (int i = 0; i < BAR_COUNT; ++i) m_fBarOffset[i] = static_cast<float>(i * m_nBarHeight);

  int result = 1;
  m_lpArrow = LoadBitmapSurface(device, kArrow, 1);
  SizeOf(m_lpArrow, &m_nArrowWidth, &m_nArrowHeight);
  if (m_lpArrow) {
    m_lpArrowMirror = CopyPart(device, m_lpArrow, RECT{0, 0, m_nArrowWidth, m_nArrowHeight}, DDBLTFX_MIRRORUPDOWN);
    if (!m_lpArrowMirror) result = 0;
    SetGreenColorKey(m_lpArrow);
  }
  for (int i = 0; i < ICON_COUNT; ++i) LoadGirlIcon(device, i, kIcons[i]);
  return result;
}

void CTitleMenu::Release() {
  ReleaseSurface(m_lpFrame);
  ReleaseSurface(m_lpFrameWhite);
  ReleaseSurface(m_lpStack);
  ReleaseSurface(m_lpArrow);
  ReleaseSurface(m_lpArrowMirror);
  for (Icon& icon : m_icons) {
    for (LPDIRECTDRAWSURFACE7& f : icon.lpFrame) ReleaseSurface(f);
    ReleaseSurface(icon.lpPose);
  }
}

bool CTitleMenu::IsUp() {
  // Either pad drives the menu: the buttons of players 0 and 1 are ORed before the test.
  return ((CInput::GetButtons(0) | CInput::GetButtons(1)) & CInput::BUTTON_UP) != 0;
}
bool CTitleMenu::IsDown() {
  return ((CInput::GetButtons(0) | CInput::GetButtons(1)) & CInput::BUTTON_DOWN) != 0;
}
bool CTitleMenu::IsFire() {
  return ((CInput::GetButtons(0) | CInput::GetButtons(1)) & CInput::BUTTON_FIRE) != 0;
}

void CTitleMenu::Reset() {
  // Seeding with what is held now means that a button still down from the previous screen gives no
  // press until it is let go and pressed again.
  m_up.Init(IsUp() ? 1 : 0);
  m_down.Init(IsDown() ? 1 : 0);
  m_fire.Init(IsFire() ? 1 : 0);
  m_nSelection = SELECT_1P;
  SetState(STATE_RESET);
  m_bStopped = 1;
}

void CTitleMenu::Start() {
  const DWORD now = GetTime(0);
  for (Icon& icon : m_icons) {
    // SetInterval leaves the timer stopped, so it must come before Start, or the icons would never
    // animate.
    icon.timer.SetInterval(m_dwIconInterval);
    icon.timer.Start(now);
    icon.nFrame = 1;
  }
  m_fScroll = 0.0f;
  m_fSpeed = 20.0f;
  // With velocity 20 and no distance left, the first UpdateDrum overshoots and is pulled back to
  // bar 0's offset, so the drum rests on 1P.
  m_fVelocity = m_fSpeed;
  m_fDecel = 0.0f;
  m_fDistanceLeft = 0.0f;
  m_dwArrowTime = now;
  m_dwArrowPeriod = 200;
  m_bArrow = 1;
  // Reset sets the state to RESET and stops the menu, and the next two lines undo both. The move
  // from RESET to CHOOSING therefore always starts a white flash.
  Reset();
  SetState(STATE_CHOOSING);
  m_bStopped = 0;
}

void CTitleMenu::SetState(int state) {
  if (state != m_nState) {
    m_bFlash = 1;
    m_dwFlashStart = GetTime(0);
    m_dwFlashLength = 40;
  }
  m_nState = state;
}

void CTitleMenu::Control() {
  // Fire is still read after the decision. Each new press snaps the drum to the selection again
  // and replays the sounds, while the selection itself stays.
  if (m_nState != STATE_DECIDED) {
    if (m_up.Update(IsUp() ? 1 : 0)) {
      PlaySE(nullptr, kMoveSound);
      CursorUp();
    }
    if (m_down.Update(IsDown() ? 1 : 0)) {
      PlaySE(nullptr, kMoveSound);
      CursorDown();
    }
  }
  if (m_fire.Update(IsFire() ? 1 : 0)) {
    // The chosen bar shows at once, even while the drum still rolls.
    m_fScroll = m_fBarOffset[m_nSelection];
    m_fDistanceLeft = 0.0f;
    SetState(STATE_DECIDED);
    PlaySE(nullptr, kDecideSound);
    switch (m_nSelection) {
      case SELECT_1P:
        PlaySE(nullptr, kVoice1P);
        break;
      case SELECT_2P:
        PlaySE(nullptr, kVoice2P);
        break;
      case SELECT_BOTH:
        PlaySE(nullptr, kVoice1P);
        PlaySE(nullptr, kVoice2P);
        break;
      default:
        break;
    }
  }
}

// The distance to the chosen bar is measured round the drum in the direction of travel, from
// wherever the drum stands now (it may still be rolling toward another bar).
void CTitleMenu::CursorUp() {
  // Worked, with bar height 80 (a turn of 320): from 1P at scroll 0, up selects quit at 240 and
  // sets the distance to (0 − 240) mod 320 = 80. Velocity −20 then rolls the scroll 0 → 300 → 280
  // → 260 → 240.
  m_fVelocity = -m_fSpeed;
  m_nSelection = m_nSelection > 0 ? m_nSelection - 1 : BAR_COUNT - 1;
  m_fDistanceLeft = PositiveMod(m_fScroll - m_fBarOffset[m_nSelection], static_cast<float>(BAR_COUNT * m_nBarHeight));
}

void CTitleMenu::CursorDown() {
  m_fVelocity = m_fSpeed;
  m_nSelection = m_nSelection < BAR_COUNT - 1 ? m_nSelection + 1 : 0;
  // Worked, with a turn of 320: from quit at 240, down selects 1P and sets the distance to (0 −
  // 240) mod 320 = 80. The scroll rolls 260, 280, 300, then 320, which folds to 0.
  m_fDistanceLeft = PositiveMod(m_fBarOffset[m_nSelection] - m_fScroll, static_cast<float>(BAR_COUNT * m_nBarHeight));
}

void CTitleMenu::Update() {
  if (m_bStopped) return;
  UpdateIcons();
  UpdateDrum();
  UpdateArrows();
}

void CTitleMenu::UpdateDrum() {
  const float turn = static_cast<float>(BAR_COUNT * m_nBarHeight);
  m_fScroll += m_fVelocity;
  m_fDistanceLeft -= std::fabs(m_fVelocity);
  if (m_fDistanceLeft < 0.0f) {
    // Past the chosen bar (or resting on it): hold it there.
    m_fScroll = m_fBarOffset[m_nSelection];
    m_fDistanceLeft = 0.0f;
  }
  // Start sets m_fDecel to 0, so the velocity keeps its full speed. The drum stops on a bar only
  // because the clamp above puts it back every step.
  if (m_fVelocity > 0.0f) {
    m_fVelocity = std::max(0.0f, m_fVelocity - m_fDecel);
  } else if (m_fVelocity < 0.0f) {
    m_fVelocity = std::min(0.0f, m_fVelocity + m_fDecel);
  }
  // Round the drum, keeping the part of the step beyond the wrap so that the roll stays in step
  // with the distance left.
  m_fScroll = PositiveMod(m_fScroll, turn);
  if (m_fScroll + 1.0f >= turn) m_fScroll = 0.0f;
}

void CTitleMenu::UpdateIcons() {
  const DWORD now = GetTime(0);
  for (Icon& icon : m_icons) {
    if (icon.timer.Step(now)) {
      ++icon.nFrame;
      // Frames run 0, 1, 2, 3 and start over. Frame 3 uses frame 1's cell, so the figure rocks
      // 0-1-2-1. A pose value of −1 also moves on to 0 here, and the loop below puts a decided
      // icon back to −1.
      if (icon.nFrame >= ICON_FRAMES || icon.nFrame < 0) icon.nFrame = 0;
    }
  }
  for (int i = 0; i < ICON_COUNT; ++i) {
    const bool takesPart = m_nSelection == i || m_nSelection == SELECT_BOTH;
    if (!takesPart) {
      m_icons[i].nFrame = 1;
    } else if (m_nState == STATE_DECIDED) {
      m_icons[i].nFrame = -1;
    }
  }
}

void CTitleMenu::UpdateArrows() {
  const DWORD now = GetTime(0);
  if (now - m_dwArrowTime > m_dwArrowPeriod) {
    m_bArrow = !m_bArrow;
    m_dwArrowTime = now;
  }
}

int CTitleMenu::DrawIcons(LPDIRECTDRAWSURFACE7 back, LONG x, LONG y) {
  static const LONG kIconX[ICON_COUNT] = {8, 345};
  for (int i = 0; i < ICON_COUNT; ++i) {
    const Icon& icon = m_icons[i];
    LPDIRECTDRAWSURFACE7 picture =
        icon.nFrame < 0 ? icon.lpPose : icon.lpFrame[icon.nFrame < ICON_FRAMES ? icon.nFrame : 0];
    if (!picture) continue;
    RECT src = {0, 0, icon.nWidth, icon.nHeight};
    RECT dst = {x + kIconX[i], y + 8, x + kIconX[i] + icon.nWidth, y + 8 + icon.nHeight};
    if (FAILED(back->Blt(&dst, picture, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return 0;
  }
  return 1;
}

void CTitleMenu::DrawDrum(LPDIRECTDRAWSURFACE7 back, LONG x, LONG y) {
  // The window shows one bar height less the margin rows at top and bottom, so the bar height must
  // be more than 10 rows.
  if (!m_lpStack || m_nBarHeight <= 2 * kDrumMargin) return;
  const LONG turn = BAR_COUNT * m_nBarHeight;
  LONG scroll = static_cast<LONG>(m_fScroll);
  if (scroll < 0 || scroll >= turn) scroll = 0;
  // The rows of the window, counted on an endless drum from the scroll on; the part past the end
  // of the stack comes from its start.
  const LONG first = scroll + kDrumMargin;
  const LONG last = scroll + m_nBarHeight - kDrumMargin;
  struct Piece {
    LONG from, to;
  } const pieces[2] = {{first, std::min(last, turn)}, {std::max(first, turn), last}};
  for (const Piece& p : pieces) {
    // A piece that lies wholly on the other side of the wrap is empty: only the other is drawn.
    if (p.to <= p.from) continue;
    const LONG wrap = p.from >= turn ? turn : 0;
    RECT src = {0, p.from - wrap, m_nBarWidth, p.to - wrap};
    RECT dst = {x, y + (p.from - scroll), x + m_nBarWidth, y + (p.to - scroll)};
    if (FAILED(back->Blt(&dst, m_lpStack, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return;
  }
}

int CTitleMenu::Draw(LPDIRECTDRAWSURFACE7 back) {
  if (m_bStopped || !back) return 1;
  const LONG x = static_cast<LONG>(m_vPos.x);
  const LONG y = static_cast<LONG>(m_vPos.y);
  // The flash is timed here in Draw. It ends on the first Draw more than m_dwFlashLength ms after
  // it began, and until then only the white frame is drawn.
  if (m_bFlash) {
    if (m_lpFrameWhite) {
      RECT src = {0, 0, m_nBarWidth, m_nBarHeight};
      RECT dst = {x, y, x + m_nBarWidth, y + m_nBarHeight};
      back->Blt(&dst, m_lpFrameWhite, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
    }
    if (GetTime(0) - m_dwFlashStart > m_dwFlashLength) m_bFlash = 0;
    return 1;
  }
  if (m_lpFrame) {
    RECT src = {0, 0, m_nBarWidth, m_nBarHeight};
    RECT dst = {x, y, x + m_nBarWidth, y + m_nBarHeight};
    back->Blt(&dst, m_lpFrame, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
  }
  DrawIcons(back, x, y);
  DrawDrum(back, x, y);
  // Arrows show only while choosing, blinking with m_bArrow. The upper one sits 10 rows above the
  // window and the mirrored one 73 rows below its top, both 182 to the right.
  if ((m_nState == STATE_CHOOSING || m_nState == STATE_RESET) && m_bArrow) {
    const LONG ax = x + 182;
    if (m_lpArrow) {
      RECT src = {0, 0, m_nArrowWidth, m_nArrowHeight};
      RECT dst = {ax, y - 10, ax + m_nArrowWidth, y - 10 + m_nArrowHeight};
      if (FAILED(back->Blt(&dst, m_lpArrow, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return 1;
    }
    if (m_lpArrowMirror) {
      RECT src = {0, 0, m_nArrowWidth, m_nArrowHeight};
      RECT dst = {ax, y + 73, ax + m_nArrowWidth, y + 73 + m_nArrowHeight};
      back->Blt(&dst, m_lpArrowMirror, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
    }
  }
  return 1;
}
