/*
 * Runs the after-clear show as a state machine stepped once per update pass: intro, slide, timed
 * waits on timer 0, then the count. SetMode and SetSeconds must come before Setup, because Setup
 * loads the girls by mode and shows the seconds. SetPlayer1 and SetPlayer2 must come after it,
 * since its Release forgets the players. The lives-into-points count runs apart from these states,
 * through StartLifeCount and LifeCountStep.
 */
#include "stage/StageClearTimeBonus.h"

#include <cmath>

#include "app/globals.h"
#include "core/debug.h"
#include "core/timer.h"
#include "graphics/util_surface.h"
#include "sound/sound.h"
#include "stage/Player.h"

namespace {

const char kPictureFile[] = ".\\Stage\\StageClearTimeBonus.bmp";
// The stage clock's places: minutes, separator, seconds.
const D3DVECTOR kMinutesAnchor = {511.0f, -48.0f, 0.0f};
const D3DVECTOR kSeparatorAnchor = {536.0f, -48.0f, 0.0f};
const D3DVECTOR kSecondsAnchor = {574.0f, -48.0f, 0.0f};
// Points for each life left on the last stage, and for each second left.
const int kLifePoints = 10000;
const int kSecondPoints = 100;

// Out-of-range seconds are pulled to the nearest bound, e.g. -5 becomes 0.
int ClampSeconds(int seconds) {
  return seconds < 0 ? 0 : (seconds > CPlacedPopNumber::MAX_SECONDS ? CPlacedPopNumber::MAX_SECONDS : seconds);
}

// The subtraction is unsigned, so it holds across a timer wrap. The test is strict: a wait of 0
// ends once timer 0 has moved 1 ms past start.
bool Elapsed(DWORD start, DWORD length) { return GetTime(0) - start > length; }

D3DVECTOR Plus(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

void CBonusMover::Set(const D3DVECTOR& start, const D3DVECTOR& target, float angle, float speed, float accel,
                      float distance) {
  vPos = start;
  vTarget = target;
  fAngle = angle;
  fSpeed = speed;
  fAccel = accel;
  fRemain = distance;
}

// A mover whose remaining distance is used up snaps to its target and then reports no more motion.
// Example: the picture moves at 50 over 536. After 10 steps 36 remain; the 11th step leaves -14,
// so x snaps from 294 to 280.
bool CBonusMover::Step() {
  if (fRemain <= 0.0f) return false;
  vPos.x += std::cos(fAngle) * fSpeed;
  vPos.y += std::sin(fAngle) * fSpeed;
  fRemain -= fSpeed;
  fSpeed += fAccel;
  if (fRemain <= 0.0f) vPos = vTarget;
  return true;
}

CStageClearTimeBonus::CStageClearTimeBonus() { ResetMovers(); }

void CStageClearTimeBonus::SetSeconds(int seconds) { m_nSeconds = ClampSeconds(seconds); }

int CStageClearTimeBonus::PointsFor(int seconds) { return ClampSeconds(seconds) * kSecondPoints; }

CStageClearTimeBonus::~CStageClearTimeBonus() { Release(); }

int CStageClearTimeBonus::Setup(LPDIRECTDRAW7 dd) {
  // Frees what an earlier Setup loaded and clears both players.
  Release();
  int result = 1;
  m_Girls.Load(dd, m_nMode);
  if (!m_Logo.Load(dd)) result = 0;
  if (dd != nullptr) m_lpPicture = CreateFromBitmap(dd, kPictureFile, FALSE);
  if (m_lpPicture == nullptr) {
    DebugPrint("%s の読み込みに失敗しました\n", kPictureFile);
    m_nPictureWidth = m_nPictureHeight = 0;
    result = 0;
  } else {
    DWORD w = 0, h = 0;
    GetSurfaceSize(m_lpPicture, &w, &h);
    m_nPictureWidth = static_cast<int>(w);
    m_nPictureHeight = static_cast<int>(h);
    SetGreenColorKey(m_lpPicture);
  }
  // Only the girls of the mode count: in mode both, either one missing gives 0.
  for (int g = 0; g < 2; ++g) {
    if (m_Girls.GetMode() == g || m_Girls.GetMode() == CStageClearGirl::MODE_BOTH) {
      if (m_Girls.GetGirl(g).lpSurface == nullptr) result = 0;
    }
  }
  // Cancels any count still running from the last clear before showing the new seconds.
  m_Seconds.GetCount().Cancel();
  m_Seconds.Set(m_nSeconds);
  m_Seconds.SetOffset({0.0f, 0.0f, 0.0f});
  m_Seconds.SetPositions(kMinutesAnchor, kSeparatorAnchor, kSecondsAnchor);
  m_Points.Cancel();
  m_Points.SetDigits(5);
  m_Points.Set(0);
  m_Points.SetOffset({0.0f, 0.0f, 0.0f});
  return result;
}

void CStageClearTimeBonus::Release() {
  m_Girls.Release();
  m_Logo.Release();
  if (m_lpPicture != nullptr) {
    m_lpPicture->Release();
    m_lpPicture = nullptr;
  }
  m_pPlayer1 = nullptr;
  m_pPlayer2 = nullptr;
}

void CStageClearTimeBonus::ResetMovers() {
  // The picture comes to rest at x 280, far enough left that its number row takes in the
  // minutes digit where the seconds come to rest (about x 306); the slide keeps its length.
  m_PictureMove.Set({-256.0f, 230.0f, 0.0f}, {280.0f, 230.0f, 0.0f}, 0.0f, 50.0f, 0.0f, 536.0f);
  m_PointsMove.Set({0.0f, 311.0f, 0.0f}, {526.0f, 311.0f, 0.0f}, 0.0f, 80.0f, 0.0f, 526.0f);
  const float dx = -205.0f, dy = -263.0f;
  // The angle points straight at the target and the distance is its length, about 333.5. Starting
  // at 15 and slowing by 0.1 a step, the seconds need 25 steps, the longest of the three slides.
  m_SecondsMove.Set({0.0f, 0.0f, 0.0f}, {dx, dy, 0.0f}, std::atan2(dy, dx), 15.0f, -0.1f,
                    std::sqrt(dx * dx + dy * dy));
}

void CStageClearTimeBonus::Reset() {
  m_Girls.Reset();
  m_Logo.Reset();
  ResetMovers();
  m_nState = STATE_INTRO;
}

void CStageClearTimeBonus::Start() {
  // Calls after the intro are ignored.
  if (m_nState != STATE_INTRO) return;
  m_Girls.Start();
  m_Logo.Start();
}

void CStageClearTimeBonus::Skip() {
  m_Girls.ArriveAll();
  m_Logo.Finish();
}

void CStageClearTimeBonus::PlaceSeconds() {
  // Minutes, separator and seconds keep their order while they slide.
  const D3DVECTOR& offset = m_SecondsMove.vPos;
  m_Seconds.SetPositions(Plus(kMinutesAnchor, offset), Plus(kSeparatorAnchor, offset),
                         Plus(kSecondsAnchor, offset));
}

void CStageClearTimeBonus::Update() {
  switch (m_nState) {
    case STATE_INTRO:
      m_Girls.Update();
      m_Logo.Update();
      if (m_Girls.IsArrived() && m_Logo.GetState() == CStageBanner::STATE_DONE) {
        // Restarts the slides from their start places, whatever they held during the intro.
        ResetMovers();
        m_nState = STATE_SLIDE;
      }
      break;
    case STATE_WAIT:
      if (Elapsed(m_dwTime, m_dwWait)) {
        // Only the wait before the count starts it. The seconds run down by 1 to 0 while the
        // points run up by 100 to PointsFor, e.g. 37 seconds gives 0 to 3700.
        if (m_nNextState == STATE_COUNT) {
          m_Seconds.GetCount().StartCount(-1, 0);
          m_Points.StartCount(kSecondPoints, PointsFor(m_nSeconds));
        }
        m_nState = m_nNextState;
      }
      break;
    case STATE_SLIDE: {
      bool moved = m_PictureMove.Step();
      // Step is called before the ||, so every mover steps each frame. With the operands swapped,
      // short-circuiting would freeze the later movers.
      moved = m_PointsMove.Step() || moved;
      moved = m_SecondsMove.Step() || moved;
      // The points' y is negated, so 311 ends at -311, the same row the seconds reach (-48 - 263).
      m_Points.SetOffset({m_PointsMove.vPos.x, -m_PointsMove.vPos.y, m_PointsMove.vPos.z});
      PlaceSeconds();
      if (!moved) {
        m_dwTime = GetTime(0);
        m_nNextState = STATE_COUNT;
        m_dwWait = m_dwShortWait;
        m_nState = STATE_WAIT;
      }
      break;
    }
    case STATE_COUNT:
      m_Seconds.GetCount().Update();
      m_Points.Update();
      // Played on every update of the count, not once.
      PlaySE(g_hWnd, ".\\sound\\ClearBonus1.wav");
      // Only the seconds' count ends this state; the points are not checked.
      if (!m_Seconds.GetCount().IsCounting()) {
        m_dwTime = GetTime(0);
        m_nNextState = STATE_DONE;
        m_dwWait = m_dwNoWait;
        m_nState = STATE_WAIT;
      }
      break;
    default:
      break;
  }
}

int CStageClearTimeBonus::Draw2D(LPDIRECTDRAWSURFACE7 back) {
  if (back == nullptr) return 0;
  // Each picture is drawn whatever became of the one before.
  int result = 1;
  if (!m_Girls.Draw(back)) result = 0;
  if (!m_Logo.Draw(back)) result = 0;
  // A picture that failed to load is skipped without failing the draw.
  if (m_lpPicture != nullptr) {
    RECT source, dest;
    if (GetClippedBltRects(static_cast<int>(m_PictureMove.vPos.x), static_cast<int>(m_PictureMove.vPos.y),
                           m_nPictureWidth, m_nPictureHeight, &source, &dest)) {
      if (FAILED(back->Blt(&dest, m_lpPicture, &source, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) result = 0;
    }
  }
  return result;
}

int CStageClearTimeBonus::DrawNumbers(LPDIRECT3DDEVICE7 device) {
  if (device == nullptr) return 0;
  // The points appear only once the slide has begun placing them.
  if (m_nState != STATE_INTRO) m_Points.Draw(device);
  m_Seconds.Draw(device);
  return 1;
}

void CStageClearTimeBonus::StartLifeCount() {
  m_dwLifeTime = GetTime(0);
  m_bLifeDone = false;
}

// Every 500 ms, each player with lives left takes 10000 points per life. A player who is out is
// skipped, unless knocked or knocked down. The count ends on the first step where nobody counts.
// Example: with 2 lives and 0 lives, the steps at 500 and 1000 ms count and the one at 1500 ms
// ends it.
void CStageClearTimeBonus::LifeCountStep() {
  if (m_bLifeDone) return;
  if (!Elapsed(m_dwLifeTime, m_dwLifeInterval)) return;
  m_bLifeDone = true;
  bool counted = false;
  for (CPlayer* player : {m_pPlayer1, m_pPlayer2}) {
    if (player == nullptr || player->GetLives() <= 0) continue;
    const int state = player->GetState();
    if (player->IsOut() && state != CPlayer::STATE_KNOCKED && state != CPlayer::STATE_KNOCKED_DOWN) continue;
    player->LoseLife();
    player->AddScore(kLifePoints);
    m_bLifeDone = false;
    counted = true;
  }
  if (counted) PlaySE(g_hWnd, ".\\sound\\ClearBonus2.wav");
  // The next step is timed from this one, counted or not.
  m_dwLifeTime = GetTime(0);
}
