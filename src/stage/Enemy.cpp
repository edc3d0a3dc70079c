// Enemies (see Enemy.h).
#include "stage/Enemy.h"

#include <cmath>
#include <cstring>

#include "core/CharTemplateSet.h"
#include "core/ElasticRecord.h"
#include "core/debug.h"
#include "core/timer.h"
#include "effect/VPXEffect.h"
#include "graphics/Sprite.h"
#include "stage/Ball.h"
#include "stage/BlockSet.h"
#include "stage/Block.h"
#include "stage/Player.h"

// The sprites are shared by every enemy. They are picked by the record's NUMBER and the frame, and
// Draw skips any sprite without a texture.
CSprite CEnemy::s_Sprites[CEnemy::TYPE_COUNT][CEnemy::FRAME_COUNT];
CSprite CEnemy::s_BurstSprites[CEnemy::FRAME_COUNT];

namespace {

// Elapsed-time test of the game: strictly more than the length has passed since the start.
bool HasPassed(DWORD now, DWORD start, DWORD length) { return now - start > length; }

// The 64 x 64 rectangle centred on a field position, in screen pixels.
void CentredRect(float x, float y, RECT* rect) {
  if (!rect) return;
  const float sy = -y;
  rect->left = static_cast<LONG>(x - 32.0f);
  rect->top = static_cast<LONG>(sy - 32.0f);
  rect->right = static_cast<LONG>(x + 32.0f);
  rect->bottom = static_cast<LONG>(sy + 32.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEnemy
// ---------------------------------------------------------------------------------------------

CEnemy::CEnemy()
    : m_nState(STATE_WAITING),
      m_nStateAfterHit(STATE_MOVING),
      m_bOut(true),
      m_bFrozen(false),
      m_nFrame(-1),
      m_nTemplateID(-1),
      m_nPower(0),
      m_nNumber(0),
      m_dwBlinkTime(0),
      m_dwBlinkInterval(BLINK_INTERVAL),
      m_dwFrozenElapsed(0),
      m_dwWaitStart(0),
      m_dwWaitTime(0),
      m_dwHitStart(0),
      m_dwHitTime(HIT_TIME),
      m_dwFrameTime(0),
      m_dwFrameInterval(FRAME_INTERVAL),
      m_dwDyingStart(0),
      m_dwDyingTime(DYING_TIME),
      m_bHidden(false),
      m_bMirrored(false) {
  // The enemy is built out (m_bOut true) with frame -1, so Execute and Draw do nothing until
  // Begin.
  VPXSetIdentityMatrix(m_matWorld);
}

CEnemy::~CEnemy() { Release(); }

int CEnemy::LoadSprites(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

void CEnemy::ReleaseSprites() {
  for (auto& type : s_Sprites) {
    for (CSprite& sprite : type) sprite.Release();
  }
  for (CSprite& sprite : s_BurstSprites) sprite.Release();
}

CSprite* CEnemy::GetSprite(int type, int frame) {
  // Out-of-range type or frame gives null, and Draw treats null as nothing to draw.
  if (type < 0 || type >= TYPE_COUNT || frame < 0 || frame >= FRAME_COUNT) return nullptr;
  return &s_Sprites[type][frame];
}

CSprite* CEnemy::GetBurstSprite(int frame) {
  if (frame < 0 || frame >= FRAME_COUNT) return nullptr;
  return &s_BurstSprites[frame];
}

// Only the template ID and the timing defaults are stored here; the record itself is read in
// Setup.
int CEnemy::Init(int templateID) {
  m_nTemplateID = templateID;
  m_bOut = true;
  m_dwBlinkInterval = BLINK_INTERVAL;
  m_dwHitTime = HIT_TIME;
  return 1;
}

int CEnemy::Setup(LPDIRECT3DDEVICE7 /*device*/) {
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetEnemyTemplate(m_nTemplateID);
  if (!record) {
    DebugPrint("CEnemy::Setup() : ＩＤがセットされていません\n");
    return 0;
  }
  m_nNumber = record->GetInt("NUMBER");
  // TIME is read as seconds: TIME 5 gives 5000 ms of waiting after Begin before the enemy starts
  // moving.
  m_dwWaitTime = static_cast<DWORD>(record->GetInt("TIME")) * 1000;
  m_nPower = record->GetInt("POWER");
  return 1;
}

void CEnemy::SetParameters(int number, DWORD waitTime, int power) {
  m_nNumber = number;
  m_dwWaitTime = waitTime;
  m_nPower = power;
}

void CEnemy::Begin() {
  // The wait and the frame clock both start now, and the enemy is no longer out. With a wait of 0,
  // it starts on the first update after the clock has moved on by at least 1 ms.
  const DWORD now = GetTime(0);
  m_bFrozen = false;
  m_bOut = false;
  m_nFrame = 0;
  m_nState = STATE_WAITING;
  m_dwWaitStart = now;
  m_dwFrameInterval = FRAME_INTERVAL;
  m_dwFrameTime = now;
  m_bHidden = false;
  Register();
}

void CEnemy::Start() { m_nState = STATE_MOVING; }

void CEnemy::Reset() {
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetEnemyTemplate(m_nTemplateID);
  // With no record, nothing changes: the enemy keeps its power and stays in.
  if (!record) return;
  m_nPower = record->GetInt("POWER");
  m_bOut = true;
  Unregister();
}

void CEnemy::Hit() {
  // Only a moving enemy can be hit. Power 3 drops to 2 and the enemy moves again after blinking;
  // power 1 drops to 0 and it dies after blinking.
  if (m_nState != STATE_MOVING) return;
  m_nPower -= 1;
  m_nStateAfterHit = m_nPower > 0 ? STATE_MOVING : STATE_DYING;
  m_dwHitStart = m_dwBlinkTime = GetTime(0);
  m_bHidden = false;
  m_nState = STATE_HIT;
}

void CEnemy::Die() {
  m_nState = STATE_DYING;
  m_dwDyingStart = GetTime(0);
  m_dwDyingTime = DYING_TIME;
  m_bHidden = false;
}

void CEnemy::Finish() {
  m_bOut = true;
  Unregister();
}

void CEnemy::SetFreeze(bool freeze) {
  // Freezing during the wait stores the elapsed time, and thawing moves the start back by that
  // amount. Example: a wait started at 1000 and frozen at 3000 stores 2000; thawed at 9000, the
  // start becomes 7000, so the 2000 ms already waited still count.
  if (m_nState == STATE_WAITING && freeze != m_bFrozen) {
    const DWORD now = GetTime(0);
    if (freeze)
      m_dwFrozenElapsed = now - m_dwWaitStart;
    else
      m_dwWaitStart = now - m_dwFrozenElapsed;
  }
  m_bFrozen = freeze;
}

void CEnemy::Release() {
  m_bOut = true;
  Unregister();
}

void CEnemy::OnHitBall(CBall* /*ball*/) {}

void CEnemy::GetRect(RECT* rect) {
  if (rect) std::memset(rect, 0, sizeof *rect);
}

void CEnemy::PlaceAt(float x, float y) { VPXSetTranslateMatrix(m_matWorld, x, y, 0.0f); }

int CEnemy::Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* device) {
  if (m_bOut) return 1;
  const DWORD now = GetTime(0);
  // Waits, timers and movement step in the update pass only; the draw pass draws what they left.
  const bool update = g_isUpdatePhase != 0;
  switch (m_nState) {
    case STATE_WAITING:
      // A waiting enemy returns here without drawing, so it is invisible until it starts. On the
      // update that starts it, control goes on to the frame step.
      if (update && !m_bFrozen && HasPassed(now, m_dwWaitStart, m_dwWaitTime)) {
        Start();
        break;
      }
      return 1;
    case STATE_MOVING:
      if (update && !m_bFrozen) Move();
      break;
    case STATE_HIT_OLD:
    case STATE_HIT:
      if (update) {
        // When the hit time is over, blinking ends with the picture shown, and the enemy goes
        // either to the burst (Die) or back to moving.
        if (HasPassed(now, m_dwHitStart, m_dwHitTime)) {
          m_bHidden = false;
          if (m_nStateAfterHit == STATE_DYING)
            Die();
          else
            m_nState = m_nStateAfterHit;
        } else if (HasPassed(now, m_dwBlinkTime, m_dwBlinkInterval)) {
          m_bHidden = !m_bHidden;
          m_dwBlinkTime = now;
        }
      }
      // In the draw pass, a hidden blink phase skips drawing.
      if (m_bHidden) return 1;
      break;
    case STATE_DYING:
      if (update && HasPassed(now, m_dwDyingStart, m_dwDyingTime)) {
        Finish();
        return 1;
      }
      break;
    default:
      break;
  }
  if (m_bOut) return 1;  // the movement may have ended it
  if (update) {
    if (HasPassed(now, m_dwFrameTime, m_dwFrameInterval)) {
      // The frames cycle 0, 1, …, FRAME_COUNT - 1 and back to 0, one step per frame interval, in
      // update passes only.
      m_nFrame = (m_nFrame + 1) % FRAME_COUNT;
      m_dwFrameTime = now;
    }
  } else {
    Draw(device);
  }
  return 1;
}

void CEnemy::Draw(IDirect3DDevice7* device) {
  if (!device || m_nFrame < 0 || m_nFrame >= FRAME_COUNT) return;
  // A dying enemy draws the shared burst frames instead of its own type's frames.
  CSprite* sprite = m_nState == STATE_DYING ? GetBurstSprite(m_nFrame) : GetSprite(m_nNumber, m_nFrame);
  // A picture that was never made is skipped.
  if (!sprite || !sprite->GetTexture()) return;
  D3DMATRIX mirror, world;
  VPXSetIdentityMatrix(mirror);
  // Negating the x axis flips the sprite to face left.
  if (m_bMirrored) mirror._11 = -1.0f;
  VPXMatrixMultiply(world, mirror, m_matWorld);
  // The flipped quad has the opposite winding, so culling is turned off while it is drawn and set
  // back to CCW afterwards.
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  sprite->Draw(device, &world, 1.0f, TRUE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
}

// ---------------------------------------------------------------------------------------------
// CLoopEnemy
// ---------------------------------------------------------------------------------------------

CLoopEnemy::CLoopEnemy() : m_fX(START_X), m_fY(START_Y), m_nPhase(0), m_fT(0.0f) { PlaceAt(m_fX, m_fY); }

void CLoopEnemy::Reset() {
  CEnemy::Reset();
  m_fX = START_X;
  m_fY = START_Y;
  PlaceAt(m_fX, m_fY);
}

void CLoopEnemy::Start() {
  m_fX = START_X;
  m_fY = START_Y;
  m_nPhase = 0;
  m_fT = 0.0f;
  m_bMirrored = false;
  PlaceAt(m_fX, m_fY);
  CEnemy::Start();
}

void CLoopEnemy::OnHitBall(CBall* ball) {
  Hit();
  if (ball) ball->Hit();
}

void CLoopEnemy::Move() {
  switch (m_nPhase) {
    case 0:
      m_fX += 2.0f;
      // Phase 0 moves right 2 pixels per update until x reaches 320.
      if (m_fX >= 320.0f) m_nPhase = 1;
      break;
    case 1: {
      // Ten loops: 2t runs through ten turns of the circle.
      m_fT += 0.01f;
      // 31.4 is close to 10π, so 2t covers about ten full turns. At 0.01 per update, that takes
      // about 3140 updates.
      if (m_fT >= 31.400002f) {
        m_fT = 0.0f;
        m_nPhase = 2;
        break;
      }
      const float dx = std::cos(2.0f * m_fT) * 4.0f;
      m_fX += dx;
      m_fY -= std::sin(2.0f * m_fT) * 3.0f;
      // The sprite faces the way the loop carries it: it is mirrored whenever this update's x step
      // is zero or leftward.
      m_bMirrored = dx <= 0.0f;
      break;
    }
    default:
      m_bMirrored = true;
      m_fX -= 2.0f;
      // Phase 2 moves left and ends the enemy once its centre has passed x = -40.
      if (m_fX < -40.0f) Finish();
      break;
  }
  PlaceAt(m_fX, m_fY);
}

void CLoopEnemy::GetRect(RECT* rect) { CentredRect(m_fX, m_fY, rect); }

// ---------------------------------------------------------------------------------------------
// CHermit
// ---------------------------------------------------------------------------------------------

CHermit::CHermit(const std::vector<CPlayer*>* players)
    : m_pPlayers(players), m_fX(START_X), m_fY(START_Y), m_fVY(0.0f), m_nPhase(0), m_dwLandTime(0) {
  if (!m_pPlayers || m_pPlayers->empty()) DebugPrint("Hermit : プレイヤが空です。\n");
  PlaceAt(m_fX, m_fY);
}

void CHermit::Reset() {
  CEnemy::Reset();
  m_fX = START_X;
  m_fY = START_Y;
  PlaceAt(m_fX, m_fY);
}

void CHermit::Start() {
  m_fX = START_X;
  m_fY = START_Y;
  m_fVY = 0.0f;
  m_nPhase = 0;
  m_bMirrored = false;
  PlaceAt(m_fX, m_fY);
  CEnemy::Start();
}

bool CHermit::FindPlayerBelow() const {
  if (!m_pPlayers) return false;
  for (const CPlayer* player : *m_pPlayers) {
    if (!player) continue;
    const float x = player->GetPosition().x;
    // Only the horizontal position is tested, against the 40-pixel span [x - 20, x + 20) around
    // the hermit.
    if (x >= m_fX - 20.0f && x < m_fX + 20.0f) return true;
  }
  return false;
}

void CHermit::Move() {
  switch (m_nPhase) {
    case 0:
      m_fX += 0.5f;
      if (FindPlayerBelow()) m_nPhase = 1;
      break;
    case 1:
      // The fall speeds up by 0.49 each update.
      m_fVY += 9.8f * 0.05f;
      // |next y| / 16 is the screen row the centre would reach; row 24 or more means the centre
      // would reach the bottom of the 384-pixel field.
      if (std::fabs(m_fY - m_fVY) / 16.0f >= 24.0f) {
        // On the floor: it sits there a while and then vanishes.
        m_fY = -368.0f;
        m_fVY = 0.0f;
        m_nPhase = 2;
        m_dwLandTime = GetTime(0);
      } else {
        m_fY -= m_fVY;
      }
      break;
    default:
      // After landing, the hermit waits 3000 ms and then bursts.
      if (HasPassed(GetTime(0), m_dwLandTime, 3000)) Die();
      break;
  }
  PlaceAt(m_fX, m_fY);
  // The hermit also ends when it drifts to x = 704 or more, or falls below -480.
  if (m_fX >= 704.0f || m_fY < -480.0f) Finish();
}

void CHermit::GetRect(RECT* rect) { CentredRect(m_fX, m_fY, rect); }

// ---------------------------------------------------------------------------------------------
// CWalkEnemy
// ---------------------------------------------------------------------------------------------

CWalkEnemy::CWalkEnemy() : m_fX(START_X), m_fY(START_Y), m_fVY(0.0f), m_nDirection(1) { PlaceAt(m_fX, m_fY); }

void CWalkEnemy::Reset() {
  CEnemy::Reset();
  m_fX = START_X;
  m_fY = START_Y;
  m_nDirection = 1;
  PlaceAt(m_fX, m_fY);
}

void CWalkEnemy::Start() {
  m_fX = START_X;
  m_fY = START_Y;
  m_fVY = 0.0f;
  m_nDirection = 1;
  m_bMirrored = false;
  PlaceAt(m_fX, m_fY);
  CEnemy::Start();
}

void CWalkEnemy::OnHitBall(CBall* ball) {
  Hit();
  if (ball) ball->Hit();
}

void CWalkEnemy::ClipMove(float* stepX, float* stepY) {
  const CBlockSet* grid = CBlockSet::GetInstance();
  RECT r;
  GetRect(&r);
  if (stepX && *stepX != 0.0f) {
    // The leading edge plus the step is tested. Example: right = 620 and a step of 0.25 give
    // 620.25 / 16, which is column 38.
    const float edge = static_cast<float>(*stepX > 0.0f ? r.right : r.left) + *stepX;
    const int column = static_cast<int>(std::floor(edge / 16.0f));
    // Column 39 (the last) and beyond always turn the walker, even without a wall there.
    bool turn = column >= CBlockSet::GRID_WIDTH - 1;
    for (int row = r.top / 16; !turn && row <= (r.bottom - 1) / 16; ++row) {
      const CBlock* block = grid->GetBlockAt(column, row);
      turn = block && block->IsSolid();
    }
    if (turn) {
      m_nDirection = -m_nDirection;
      *stepX = 0.0f;
    }
  }
  if (stepY && *stepY > 0.0f) {
    // Every row the bottom edge passes is looked at: a fall faster than a cell per update must
    // not go through a floor.
    const int firstRow = static_cast<int>(std::floor(static_cast<float>(r.bottom) / 16.0f));
    const int lastRow = static_cast<int>(std::floor((static_cast<float>(r.bottom) + *stepY) / 16.0f));
    const int first = static_cast<int>(std::floor(static_cast<float>(r.left) / 16.0f));
    const int last = static_cast<int>(std::floor(static_cast<float>(r.right - 1) / 16.0f));
    for (int row = firstRow; row <= lastRow && *stepY > 0.0f; ++row) {
      for (int column = first; column <= last; ++column) {
        const CBlock* block = grid->GetBlockAt(column, row);
        if (!block || !block->IsSolid()) continue;
        RECT b;
        block->GetRect(&b);
        // Stands with its centre 32 above the block's top.
        m_fY = -static_cast<float>(b.top - 32);
        // Example: a block top of 320 gives m_fY = -288, so the 64-pixel rectangle spans screen y
        // 256 to 320 and stands on the block.
        m_fVY = 0.0f;
        *stepY = 0.0f;
        break;
      }
    }
  }
}

void CWalkEnemy::Move() {
  float stepX = static_cast<float>(m_nDirection) * 0.25f;
  float stepY = m_fVY;
  // The clipped steps are not applied directly. ClipMove's effect comes through m_nDirection
  // (flipped on a wall, so this update already moves back) and through m_fVY and m_fY (zeroed and
  // snapped on landing).
  ClipMove(&stepX, &stepY);
  m_fX += static_cast<float>(m_nDirection) * 0.25f;
  m_fY -= m_fVY;
  m_bMirrored = m_nDirection < 0;
  // Gravity of 0.98 is added after the move, so it first acts on the next update's fall.
  m_fVY += 9.8f * 0.1f;
  PlaceAt(m_fX, m_fY);
  if (m_fY < -480.0f) Finish();
}

void CWalkEnemy::GetRect(RECT* rect) { CentredRect(m_fX, m_fY, rect); }
