/*
 * Runs one player through the stage. Init and Setup read the tuning and build the wires, the gate
 * wipers and the launch rings. Each update, ControlButtons turns the buttons into walking and
 * launching, and Execute moves, knocks back, animates and blinks the player, then draws on the
 * draw pass. The collision pass calls TestBall, WireHitsRect, TestGate and Overlaps. Score, lives
 * and the extend count live on across lives in the player's g_playerRecords entry: that entry is
 * written when the player is knocked and read back by StartAt and ResetForRetry. Item slots point
 * at items that other objects own, and ForgetItem and ForgetHolder keep both sides of each link
 * matching.
 */
#include "stage/Player.h"

#include <cassert>
#include <cmath>

#include "app/Input.h"
#include "app/globals.h"
#include "core/debug.h"
#include "core/param.h"
#include "core/util.h"
#include "pack/pelkfile.h"
#include "sound/sound.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Gate.h"
#include "stage/Item.h"
#include "stage/StageLocate.h"
#include "stage/Wire.h"
#include "stage/WireType.h"

namespace {

const char kParamFile[] = ".\\Data\\param.txt";
const char kLaunchSound[] = ".\\sound\\WireLaunch.wav";
const char kExtendSound[] = ".\\sound\\Extend1up.wav";
// Indexed by player number.
const char* const kClearSounds[CPlayer::PLAYER_COUNT] = {".\\sound\\1pStageClear.wav", ".\\sound\\2pStageClear.wav"};

// What the data may set: a walk of at most a cell an update (so no wall is walked through), a
// fall gravity of at most a cell an update, and a walk frame at most the field's width.
const float kMaxSpeed = 16.0f;
const float kMaxGravity = 16.0f;
const float kMinFrameDistance = 0.5f;
const float kMaxFrameDistance = 640.0f;
// Rows a step may cross: the whole grid.
const int kGridRows = 24;

// The launch rings lie tilted back, so they open like a flat halo at the head.
const float kLaunchRingTilt = 1.0466667f;

// The index must be 0 or 1. Init masks the player number to make sure of this.
PlayerRecord& RecordOf(int player) { return g_playerRecords[player]; }

}  // namespace

CPlayer::CPlayer() {
  // This lock time holds until the param file sets another.
  m_gateLock.SetDuration(DEFAULT_GATE_INVALID_TIME);
}

// The wires belong to the player and are deleted. The items belong to others and are only told to
// forget this player.
CPlayer::~CPlayer() {
  for (CWire*& wire : m_pWires) {
    delete wire;
    wire = nullptr;
  }
  for (CItem*& item : m_pItems) {
    if (item) item->ForgetHolder(this);
    item = nullptr;
  }
  Unregister();
}

// ---------------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------------

int CPlayer::Init(int playerNumber) {
  // Any number becomes 0 or 1, which every per-player table here expects.
  m_nPlayerNumber = playerNumber & 1;
  // The old wires go here, and Setup creates new ones.
  for (CWire*& wire : m_pWires) {
    delete wire;
    wire = nullptr;
  }
  m_scoreDisplay.SetDigits(6);
  m_scoreDisplay.Set(RecordOf(m_nPlayerNumber).nScore);
  m_scoreDisplay.SetNumberScale(1.0f);
  m_scoreDisplay.SetPopFactor(0.3f);
  m_livesDisplay.SetDigits(2);
  m_livesDisplay.SetNumberScale(1.0f);
  m_livesDisplay.SetPopFactor(0.3f);
  m_nShield = 0;
  m_ringEffect.SetColor(1.0f, 0.5f, 0.0f);
  m_ringEffect.SetWidth(40.0f);
  m_ringEffect.SetRadius(25.0f);
  m_jumpCountDisplay.Set(1);
  m_jumpCountDisplay.SetDigits(1);
  m_jumpCountDisplay.SetNumberScale(1.0f);
  m_jumpCountDisplay.SetPopFactor(0.25f);
  m_jumpCountDisplay.SetOffset(D3DVECTOR{110.0f, -10.0f, 0.0f});
  return 1;
}

void CPlayer::ReadParameters() {
  CPackFileHolder file;
  // If the file does not open, every value keeps its default.
  if (!pack_fopen(&file, kParamFile)) return;
  ReadParamTime(&file, "PLAYER_REV_GLIM", m_dwInvulnerableTime);
  ReadParamTime(&file, "PLAYER_GLIM_BLANK", m_dwBlinkInterval);
  // The first value sets both the base speed and the current walk speed. ResetForRetry later
  // copies the base back, which undoes a speed-up.
  if (ReadParamFloatIn(&file, "PLAYER_SPEED", 0.0f, kMaxSpeed, m_fSpeed)) m_fWalkSpeed = m_fSpeed;
  // TestBall checks for balls hitting the body only when this value is 1.
  ReadParamInt(&file, "PLAYER_VALID", 0, m_bValid);
  ReadParamTime(&file, "WIRE_DELAY", m_dwWireDelay);
  float distance = m_fFrameDistance;
  // The value is read raw and then checked within 0.5 to 640, with the current value passed as the
  // fallback.
  if (ReadParamFloat(&file, "PLAYER_NEXT_FRAME_DIST", 0, distance)) {
    // A walk frame needs some distance, or the walk would never leave its step.
    m_fFrameDistance = CheckDataFloat(distance, kMinFrameDistance, kMaxFrameDistance, m_fFrameDistance,
                                      file.GetName().c_str(), "PLAYER_NEXT_FRAME_DIST");
  }
  ReadParamFloatIn(&file, "PLAYER_GRAVITY", 0.0f, kMaxGravity, m_fGravity);
  DWORD gateLock = 0;
  // The lock changes only when the key is read.
  if (ReadParamTime(&file, "GATE_INVALID_TIME", gateLock)) m_gateLock.SetDuration(gateLock);
  pack_fclose(&file);
}

int CPlayer::Setup(LPDIRECT3DDEVICE7 device) {
  // The parameters must be read first. The wipers use the stand textures of this player number.
  ReadParameters();
  m_livesDisplay.Set(RecordOf(m_nPlayerNumber).nLives);
  for (CGroundWiper& wiper : m_wipers) {
    wiper.Release();
    wiper.Load(device, s_standLeft[m_nPlayerNumber].GetTexture(), s_standRight[m_nPlayerNumber].GetTexture(),
               BODY_WIDTH, BODY_HEIGHT);
  }
  // Every slot gets a new wire of the current type. SetWireType then sets how many of them can be
  // launched.
  for (CWire*& wire : m_pWires) {
    delete wire;
    wire = new CWire();
    wire->Init(m_nWireType, m_nPlayerNumber);
    wire->Setup(device);
  }
  SetWireType(m_nWireType);
  m_ringEffect.Setup(device);

  D3DMATRIX tilt;
  VPXSetRotateXMatrix(tilt, kLaunchRingTilt);
  m_launchRing.SetColors(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  // Two rings share the tilt: a narrow one that grows by 2 and a wide one that grows by 6 and
  // drifts by -0.5 in y.
  m_launchRing.SetGrowthStep(2.0f);
  m_launchRing.SetFadeStep(-0.1f);
  m_launchRing.SetWidth(10.0f);
  m_launchRing.SetWorldMatrix(tilt);
  RegisterEffect(&m_launchRing);
  m_launchSlowRing.SetColors(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  m_launchSlowRing.SetVelocityY(-0.5f);
  m_launchSlowRing.SetGrowthStep(6.0f);
  m_launchSlowRing.SetFadeStep(-0.1f);
  m_launchSlowRing.SetWidth(30.0f);
  m_launchSlowRing.SetWorldMatrix(tilt);
  RegisterEffect(&m_launchSlowRing);
  return 1;
}

void CPlayer::Start() { StartAt(m_vStartPosition.x, m_vStartPosition.y); }

bool CPlayer::KeepStartInside(const RECT& field) {
  // The start position is in world y, which grows upward. It is turned into screen rows for the
  // field test and turned back afterwards.
  const float x = m_vStartPosition.x, sy = -m_vStartPosition.y;
  const float halfWidth = BODY_WIDTH / 2.0f, halfHeight = BODY_HEIGHT / 2.0f;
  const float dx = ShiftSpanInto(x - halfWidth, x + halfWidth, static_cast<float>(field.left),
                                 static_cast<float>(field.right), 16.0f);
  const float dy = ShiftSpanInto(sy - halfHeight, sy + halfHeight, static_cast<float>(field.top),
                                 static_cast<float>(field.bottom), 16.0f);
  // Returns true only when the start position was moved.
  if (dx == 0.0f && dy == 0.0f) return false;
  m_vStartPosition.x = x + dx;
  m_vStartPosition.y = -(sy + dy);
  return true;
}

void CPlayer::StartAt(float x, float y) {
  m_vPosition.x = x;
  m_vPosition.y = y;
  m_vPosition.z = 0.0f;
  m_fVX = m_fVY = 0.0f;
  m_bOnGround = 0;
  m_bBlinking = 0;
  m_bHidden = 0;
  m_bOut = 0;
  // The displays and the extend count come back from the record, which SetState wrote when the
  // player was last knocked.
  const PlayerRecord& record = RecordOf(m_nPlayerNumber);
  m_livesDisplay.Set(record.nLives);
  m_nExtendCount = record.nExtendCount;
  m_scoreDisplay.Set(record.nScore);
  // Player 0 starts facing right and player 1 facing left.
  m_bFacingRight = m_nPlayerNumber == 0 ? 1 : 0;
  SetState(STATE_NORMAL);
  m_fWalkDistance = 0.0f;
  m_bLaunched = 0;
  m_gateLock.SetDuration(m_gateLock.m_dwDuration);
  m_pGate = nullptr;
  Register();
}

void CPlayer::ResetForRetry() {
  // A retry goes back to wire type 2 and stops every wire. It also clears the shield and all item
  // slots, and each item in a slot is told to forget this player.
  SetWireType(2);
  for (CWire* wire : m_pWires)
    if (wire) wire->End();
  m_bFireAllowed = 1;
  m_jumpCountDisplay.Set(0);
  SetShield(0);
  for (int slot = 0; slot < ITEM_SLOTS; ++slot) SetItemSlot(slot, nullptr);
  const PlayerRecord& record = RecordOf(m_nPlayerNumber);
  m_livesDisplay.Set(record.nLives);
  m_nExtendCount = record.nExtendCount;
  m_scoreDisplay.Set(record.nScore);
  for (CGroundWiper& wiper : m_wipers) wiper.Stop();
  m_pGate = nullptr;
  m_bFacingRight = 1;
  m_fWalkDistance = 0.0f;
  m_bLaunched = 0;
  m_fWalkSpeed = m_fSpeed;
  SetState(STATE_NORMAL);
}

// ---------------------------------------------------------------------------------------------
// Buttons, walking and firing
// ---------------------------------------------------------------------------------------------

void CPlayer::Control() { ControlButtons(CInput::GetButtons(m_nPlayerNumber)); }

void CPlayer::ControlButtons(int buttons) {
  // Kept in every state, so the gate test never sees the buttons of an earlier update.
  m_nButtons = buttons;
  // Knocked, down, cleared, warping, out of play or held by the time stop: no control.
  if (m_nState == STATE_KNOCKED || m_nState == STATE_KNOCKED_DOWN || m_nState == STATE_CLEAR ||
      m_nState == STATE_GATE || m_bOut || m_bFrozen)
    return;
  // The speed is reset on every controllable update, so the player walks only while a direction is
  // held. With both held, WalkRight runs last and wins.
  m_fVX = 0.0f;
  m_bMoving = 0;
  SetState(STATE_NORMAL);
  // Just after a launch the player stands: no walking and no firing until the wire delay passed.
  if (m_bLaunched) return;
  if (buttons & CInput::BUTTON_LEFT) WalkLeft();
  if (buttons & CInput::BUTTON_RIGHT) WalkRight();
  // Fire acts on a press: it must be released between launches, and holding it launches only once.
  if (!(buttons & CInput::BUTTON_FIRE)) {
    m_bFireReleased = 1;
  } else if (m_bFireReleased) {
    m_bFireReleased = 0;
    LaunchWire();
  }
}

void CPlayer::WalkLeft() {
  m_fVX = -m_fWalkSpeed;
  // Animate spends this distance, so frames advance with the ground covered and not with time.
  m_fWalkDistance += std::fabs(m_fWalkSpeed);
  // The walk frames are chosen only when standing normally or in the air.
  if (m_nState == STATE_NORMAL || !m_bOnGround) {
    m_pFrameSet = s_walkLeft[m_nPlayerNumber];
    m_nFrameCount = WALK_FRAMES;
  }
  m_bMoving = 1;
  m_bFacingRight = 0;
}

void CPlayer::WalkRight() {
  m_fVX = m_fWalkSpeed;
  m_fWalkDistance += std::fabs(m_fWalkSpeed);
  if (m_nState == STATE_NORMAL || !m_bOnGround) {
    m_pFrameSet = s_walkRight[m_nPlayerNumber];
    m_nFrameCount = WALK_FRAMES;
  }
  m_bMoving = 1;
  m_bFacingRight = 1;
}

void CPlayer::LaunchWire() {
  // Needs the ground and no StopFire lock.
  if (!m_bFireAllowed || !m_bOnGround) return;
  if (m_nState == STATE_KNOCKED || m_nState == STATE_KNOCKED_DOWN || m_nState == STATE_GATE) return;
  SetState(STATE_NORMAL);
  // Only the first WireCountForType slots, capped at WIRE_SLOTS, may launch. The first idle one
  // among them is used, and if none is idle nothing happens.
  const int count = m_nWireCount < WIRE_SLOTS ? m_nWireCount : WIRE_SLOTS;
  CWire* wire = nullptr;
  for (int i = 0; i < count; ++i) {
    if (m_pWires[i] && m_pWires[i]->IsIdle()) {
      wire = m_pWires[i];
      break;
    }
  }
  if (!wire) return;
  // The wire starts 32 below the centre, at the feet, since world y grows upward. The rings start
  // 32 above it.
  wire->Launch(m_vPosition.x - 1.0f, m_vPosition.y - 32.0f);
  m_launchRing.SetPosition(m_vPosition.x, m_vPosition.y + 32.0f);
  m_launchRing.Start();
  m_launchSlowRing.SetPosition(m_vPosition.x, m_vPosition.y + 32.0f);
  m_launchSlowRing.Start();
  // Until WIRE_DELAY has passed (checked in Execute), ControlButtons allows neither walking nor
  // firing.
  m_bLaunched = 1;
  m_dwLastLaunch = Now();
  PlaySE(nullptr, kLaunchSound);
}

// ---------------------------------------------------------------------------------------------
// Movement
// ---------------------------------------------------------------------------------------------

void CPlayer::Move() {
  if (m_nState == STATE_GATE) {
    for (CGroundWiper& wiper : m_wipers) wiper.Update();
    // The warp ends only when both wipers are idle. The player then stands on the ground again,
    // and the gate lock starts.
    if (m_wipers[0].IsIdle() && m_wipers[1].IsIdle()) {
      SetState(STATE_NORMAL);
      Land();
      m_gateLock.Start(Now());
    }
  } else {
    // A positive step.y means downward: position.y is reduced by it.
    D3DVECTOR step = {m_fVX, m_fVY, 0.0f};
    // Gravity is reapplied every update. Land sets it to 0 on contact, so the fall speed stops
    // growing while the player stands.
    m_fAcceleration = m_fGravity;
    ClipMoveY(&step);
    ClampMoveX(this, &step.x);
    KeepStepInField(&step.x);
    m_vPosition.x += step.x;
    m_vPosition.y -= step.y;
    m_fVY += m_fAcceleration;
  }
  m_gateLock.IsExpired(Now());
}

void CPlayer::KeepStepInField(float* stepX) const {
  if (!stepX) return;
  const RECT r = GetNarrowRect();
  // Each limit is the distance from the narrow rectangle to a play edge. With an edge 4 pixels to
  // the left, a step of -6 becomes -4 and a step of -3.75 stays as it is.
  const float left = static_cast<float>(CStageLocate::PLAY_LEFT - r.left);
  const float right = static_cast<float>(CStageLocate::PLAY_RIGHT - r.right);
  // When the player is already past the edge, the limit becomes 0: no further step outward, though
  // a step inward is still allowed.
  if (*stepX < 0.0f) *stepX = std::fmax(*stepX, std::fmin(left, 0.0f));
  if (*stepX > 0.0f) *stepX = std::fmin(*stepX, std::fmax(right, 0.0f));
}

void CPlayer::ClipMoveY(D3DVECTOR* step) {
  // A zero step counts as standing, with no block test.
  if (step->y == 0.0f) {
    m_bOnGround = 1;
    return;
  }
  RECT r = GetNarrowRect();
  const LONG dy = static_cast<LONG>(step->y);
  r.top += dy;
  r.bottom += dy;
  // The rows the step crosses, never more than the grid has.
  const int n = static_cast<int>(std::fmin(std::fabs(step->y) / 16.0f, static_cast<float>(kGridRows))) + 1;
  const bool falling = step->y > 0.0f;
  // The scan starts at the leading edge and goes upward row by row.
  const int startRow = static_cast<int>((falling ? r.bottom : r.top) / 16);
  CBlockSet* grid = CBlockSet::GetInstance();
  // The narrow rectangle is 18 wide, so this usually covers one or two columns.
  for (int column = static_cast<int>(r.left / 16); column <= static_cast<int>((r.right - 1) / 16); ++column) {
    for (int k = 0; k < n; ++k) {
      const int row = startRow - k;
      CBlock* block = grid->GetBlockAt(column, row);
      if (!block || !block->IsSolid()) continue;
      RECT b;
      block->GetRect(&b);
      CBlock* above = grid->GetBlockAt(column, row - 1);
      CBlock* below = grid->GetBlockAt(column, row + 1);
      if (falling && !(above && above->IsSolid())) {
        // Snaps only onto an exposed top, with the centre 32 above it. A block top of 320 gives y
        // = -288, so the feet are at row 320.
        m_vPosition.y = -static_cast<float>((b.top / 16) * 16 - 32);
      } else if (!falling && !(below && below->IsSolid())) {
        // When rising, the head stops under an exposed bottom, with the centre 32 below it.
        m_vPosition.y = -static_cast<float>((b.bottom / 16) * 16 + 32);
      }
      // Any solid block stops the step. Inside a solid stack the player is stopped without being
      // snapped.
      step->y = 0.0f;
      Land();
      return;
    }
  }
  // No solid block was found, so the player is in the air.
  m_bOnGround = 0;
}

void CPlayer::Land() {
  m_fVY = 0.0f;
  m_fAcceleration = 0.0f;
  m_bOnGround = 1;
}

void CPlayer::Fly() {
  // Knocked-back motion uses no block tests. Below OUT_Y the player leaves play, and Execute then
  // skips it.
  m_pFrameSet = m_bFacingRight ? &s_knockRight[m_nPlayerNumber] : &s_knockLeft[m_nPlayerNumber];
  m_nFrameCount = 1;
  m_bMoving = 1;
  m_vPosition.x += m_fVX;
  m_vPosition.y -= m_fVY;
  m_fVY += m_fAcceleration;
  if (m_vPosition.y < OUT_Y) m_bOut = 1;
}

void CPlayer::KnockBack(int direction) {
  // Direction 1 moves toward +x and faces right. Any other value moves left.
  m_fVX = direction == 1 ? 1.0f : -1.0f;
  m_fVY = KNOCK_SPEED_Y;
  m_fAcceleration = KNOCK_ACCELERATION;
  m_bFacingRight = direction == 1 ? 1 : 0;
  SetState(STATE_KNOCKED);
}

int CPlayer::KnockDown() {
  // A player already knocked (or down, or not in play) is not knocked again: it must not lose a
  // second life to the clock.
  if (m_bOut || m_nState == STATE_KNOCKED || m_nState == STATE_KNOCKED_DOWN) return 0;
  // KnockBack sets the knocked state first, and the state is then turned into knocked-down.
  KnockBack(0);
  SetState(STATE_KNOCKED_DOWN);
  return 1;
}

void CPlayer::Animate() {
  // The !(> 0) test also catches a NaN value.
  if (!(m_fFrameDistance > 0.0f)) m_fFrameDistance = DEFAULT_NEXT_FRAME_DIST;
  // Advances at most one frame per update. With a frame distance of 8 and a speed of 3.75, the
  // third update reaches 11.25, moves to the next frame and keeps 3.25.
  if (m_fWalkDistance >= m_fFrameDistance) {
    ++m_nFrame;
    if (m_nFrame >= m_nFrameCount) m_nFrame = 0;
    m_fWalkDistance -= m_fFrameDistance;
  }
  // Keeps the index valid after a change of frame set, for example from 8 walk frames to 1 stand
  // frame.
  if (m_nFrame < 0 || m_nFrame >= m_nFrameCount) m_nFrame = 0;
}

void CPlayer::StandFrame() {
  m_pFrameSet = m_bFacingRight ? &s_standRight[m_nPlayerNumber] : &s_standLeft[m_nPlayerNumber];
  m_nFrameCount = 1;
}

// ---------------------------------------------------------------------------------------------
// Per frame
// ---------------------------------------------------------------------------------------------

int CPlayer::Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* device) {
  if (!g_isUpdatePhase) {
    // The status is drawn before the out-of-play check, so score and lives stay on screen.
    DrawStatus(device);
  } else {
    m_livesDisplay.UpdatePop();
    m_scoreDisplay.UpdatePop();
  }
  if (m_bOut) return 1;

  const DWORD now = Now();
  if (g_isUpdatePhase && !m_bFrozen) {
    if (m_nState == STATE_NORMAL || m_nState == STATE_CLIMB || m_nState == STATE_GATE)
      Move();
    else if (m_nState == STATE_KNOCKED || m_nState == STATE_KNOCKED_DOWN)
      Fly();
  }
  // The fire lock and the launch pause end on both passes.
  if (!m_bFireAllowed && now - m_dwNoFireStart > m_dwNoFireTime) m_bFireAllowed = 1;
  if (m_bLaunched && now - m_dwLastLaunch > m_dwWireDelay) m_bLaunched = 0;
  if (!m_pFrameSet) StandFrame();
  if (g_isUpdatePhase) {
    Animate();
    if (m_bBlinking) {
      if (now - m_dwBlinkToggleTime > m_dwBlinkInterval) {
        m_bHidden = !m_bHidden;
        m_dwBlinkToggleTime = now;
      }
      // Blinking ends after PLAYER_REV_GLIM, and the player is then shown.
      if (now - m_dwInvulnerableStart > m_dwInvulnerableTime) {
        m_bHidden = 0;
        m_bBlinking = 0;
      }
    } else {
      m_bHidden = 0;
    }
  }
  // In the dark phase of the blink, the body is not drawn.
  if (!m_bHidden && !g_isUpdatePhase && device) {
    D3DMATRIX world;
    VPXSetTranslateMatrix(world, m_vPosition);
    if (m_nState == STATE_GATE) {
      m_wipers[0].Draw(device);
      m_wipers[1].Draw(device);
    } else if (m_pFrameSet && m_nFrame >= 0 && m_nFrame < m_nFrameCount) {
      m_pFrameSet[m_nFrame].Draw(device, &world, 1.0f, TRUE);
    }
  }
  // The shield ring follows the centre. SetShield turns it on or off.
  m_ringEffect.SetCentre(m_vPosition.x, m_vPosition.y);
  if (device) m_ringEffect.Draw(device);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Collision pass
// ---------------------------------------------------------------------------------------------

int CPlayer::IsHittable() const {
  // Knocked, knocked-down, warping and out-of-play players cannot be hit.
  return !m_bOut && m_nState != STATE_KNOCKED && m_nState != STATE_KNOCKED_DOWN && m_nState != STATE_GATE;
}

RECT CPlayer::GetRect() const {
  const float sy = -m_vPosition.y;
  RECT r;
  // The body is 48 by 64 around the centre. Items and Overlaps test against it.
  r.left = static_cast<LONG>(m_vPosition.x - 24.0f);
  r.top = static_cast<LONG>(sy - 32.0f);
  r.right = static_cast<LONG>(m_vPosition.x + 24.0f);
  r.bottom = static_cast<LONG>(sy + 32.0f);
  return r;
}

RECT CPlayer::GetHitRect() const {
  const float sy = -m_vPosition.y;
  RECT r;
  // The hit area is the lower half of the body and 24 wide.
  r.left = static_cast<LONG>(m_vPosition.x - 12.0f);
  r.top = static_cast<LONG>(sy);
  r.right = static_cast<LONG>(m_vPosition.x + 12.0f);
  r.bottom = static_cast<LONG>(sy + 32.0f);
  return r;
}

RECT CPlayer::GetNarrowRect() const {
  const RECT body = GetRect();
  // At x = 100.3 the body spans 76 to 124 and the centre is 100, so the narrow rectangle is 91 to
  // 109. Blocks, field edges and gates test against it.
  const LONG centre = (body.left + body.right) / 2;
  RECT r;
  r.left = centre - 9;
  r.top = body.top;
  r.right = centre + 9;
  r.bottom = body.bottom;
  return r;
}

int CPlayer::Overlaps(const RECT* rect) const {
  if (!rect) return 0;
  const RECT body = GetRect();
  return RectsOverlap(&body, rect) ? 1 : 0;
}

int CPlayer::TestBall(CBall* ball) {
  if (!ball || m_nState == STATE_KNOCKED || m_nState == STATE_KNOCKED_DOWN || m_nState == STATE_GATE) return 0;
  // Only when PLAYER_VALID is 1, the player stands or climbs, and no blink is running.
  if (m_bValid == 1 && (m_nState == STATE_NORMAL || m_nState == STATE_CLIMB) && !m_bBlinking) {
    const RECT h = GetHitRect();
    const float l = static_cast<float>(h.left), t = static_cast<float>(h.top);
    const float r = static_cast<float>(h.right), b = static_cast<float>(h.bottom);
    if (ball->TouchesRect(l, t, r, b)) {
      CBall* touching = ball->HitRect(l, t, r, b);
      if (m_nShield < 1) {
        // The player is pushed away from the ball: a ball at or left of the player gives direction
        // 1, which is to the right.
        const int direction = (touching && touching->GetPosition().x <= m_vPosition.x) ? 1 : 0;
        KnockBack(direction);
        LoseLife();
        if (touching) touching->Hold();
        return 1;
      }
      // The shield takes the hit in place of a life. The blink that follows keeps the next tests
      // from hitting until it ends.
      SetShield(0);
      if (touching) touching->Hit();
      StartBlink();
    }
  }
  // Each active wire that a ball touches splits it at the wire's tip, with the tip's y turned into
  // screen rows, and the split's points are added to the score.
  if (m_nState == STATE_NORMAL) {
    for (CWire* wire : m_pWires) {
      if (!wire || wire->IsIdle()) continue;
      CBall* hit = ball->FindWireHit(wire);
      if (!hit) continue;
      D3DVECTOR base, tip;
      wire->GetSegment(&base, &tip);
      AddScore(hit->Split(tip.x, -tip.y, 0.0f));
    }
  }
  return 0;
}

int CPlayer::WireHitsRect(const RECT* rect) {
  if (!rect) return 0;
  for (CWire* wire : m_pWires) {
    if (!wire || wire->IsIdle()) continue;
    D3DVECTOR base, tip;
    wire->GetSegment(&base, &tip);
    const POINT a = {static_cast<LONG>(base.x), static_cast<LONG>(base.y)};
    const POINT b = {static_cast<LONG>(tip.x), static_cast<LONG>(tip.y)};
    // Ends only the first wire found crossing the rectangle.
    if (SegmentIntersectsRect(&a, &b, rect)) {
      wire->End();
      return 1;
    }
  }
  return 0;
}

int CPlayer::TestGate(CGate* gate) {
  if (m_nState != STATE_NORMAL || !gate) return 0;
  // The gate just arrived at is closed to this player until the lock has run out.
  if (gate == m_pGate && !m_gateLock.m_bDone) return 0;
  // Needs UP held in this update, as ControlButtons stored it.
  if (!(m_nButtons & CInput::BUTTON_UP)) return 0;
  RECT g;
  gate->GetRect(&g);
  const RECT narrow = GetNarrowRect();
  return RectsOverlap(&narrow, &g) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// What others do to the player
// ---------------------------------------------------------------------------------------------

void CPlayer::StopFire() {
  m_bFireAllowed = 0;
  // Execute allows firing again once NO_FIRE_TIME has passed.
  m_dwNoFireTime = NO_FIRE_TIME;
  m_dwNoFireStart = Now();
}

void CPlayer::EnterGate(CGate* gate) {
  if (m_nState != STATE_NORMAL || !gate) return;
  // The wipers stand on the ground under the player: their picture covers the body from the feet
  // (32 below the centre) up.
  m_wipers[0].SetPosition(D3DVECTOR{m_vPosition.x, m_vPosition.y - 32.0f, 0.0f});
  m_wipers[0].Start(-1, m_bFacingRight);
  int column = 0, row = 0;
  gate->GetCell(&column, &row);
  // For a gate at cell (10, 5), x = 9 * 16 + 24 = 168 and y = -4 * 16 = -64. The first wiper plays
  // at the old place and the second at the new one.
  m_vPosition.x = static_cast<float>((column - 1) * 16 + 24);
  m_vPosition.y = -static_cast<float>((row - 1) * 16);
  m_wipers[1].SetPosition(D3DVECTOR{m_vPosition.x, m_vPosition.y - 32.0f, 0.0f});
  m_wipers[1].Start(1, m_bFacingRight);
  m_pGate = gate;
  SetState(STATE_GATE);
}

void CPlayer::SetFreeze(int flag) {
  // Wires that are in flight freeze along with the player.
  m_bFrozen = flag;
  for (CWire* wire : m_pWires)
    if (wire) wire->SetFreeze(flag);
}

void CPlayer::SetShield(int n) {
  if (n < 1)
    m_ringEffect.Off();
  else
    m_ringEffect.Jitter();
  m_nShield = n;
}

void CPlayer::StartBlink() {
  // The toggle timer and the invulnerability timer both start now.
  m_dwBlinkToggleTime = m_dwInvulnerableStart = Now();
  m_bBlinking = 1;
}

// ---------------------------------------------------------------------------------------------
// Score, lives and items
// ---------------------------------------------------------------------------------------------

void CPlayer::AddScore(int points) { m_scoreDisplay.Add(points); }

void CPlayer::CountExtend() {
  ++m_nExtendCount;
  // Every tenth call gives a life and starts the count again at 0. CItemBurger::OnGet checks for 9
  // before calling this.
  if (m_nExtendCount >= 10) {
    AddLife();
    m_nExtendCount = 0;
    PlaySE(nullptr, kExtendSound);
  }
}

int CPlayer::HasLives() const {
  // A player out of play while in the normal state has no lives left to count.
  if (m_bOut && m_nState == STATE_NORMAL) return 0;
  return GetLives() >= 1 ? 1 : 0;
}

void CPlayer::SetWireType(int type) {
  m_nWireType = type;
  m_nWireCount = WireCountForType(type);
  for (CWire* wire : m_pWires)
    if (wire) wire->ChangeType(type);
}

void CPlayer::SetItemSlot(int slot, CItem* item) {
  // A slot outside 0 to ITEM_SLOTS - 1 is ignored.
  if (slot < 0 || slot >= ITEM_SLOTS) return;
  CItem* old = m_pItems[slot];
  m_pItems[slot] = item;
  // The replaced item forgets this player only when no other slot still holds it.
  if (old && old != item) {
    bool held = false;
    for (CItem* other : m_pItems) held = held || other == old;
    if (!held) old->ForgetHolder(this);
  }
}

// Called from the item's destructor and from Hold, so no slot keeps a pointer to an item that has
// gone or moved.
void CPlayer::ForgetItem(const CItem* item) {
  for (CItem*& slot : m_pItems)
    if (slot == item) slot = nullptr;
}

void CPlayer::SetState(int state) {
  switch (state) {
    // Setting a state also sets its picture and its side effects. A knock saves the score, the
    // extend count and the lives minus one, which StartAt shows on the next life.
    case STATE_NORMAL:
      StandFrame();
      break;
    case STATE_KNOCKED:
    case STATE_KNOCKED_DOWN: {
      PlayerRecord& record = RecordOf(m_nPlayerNumber);
      record.nExtendCount = m_nExtendCount;
      record.nLives = GetLives() - 1;
      record.nScore = GetScore();
      break;
    }
    case STATE_CLIMB:
      assert(!"CPlayer::SetState(3)");
      break;
    case STATE_CLEAR:
      PlaySE(nullptr, kClearSounds[m_nPlayerNumber]);
      m_pFrameSet = &s_clear[m_nPlayerNumber];
      m_nFrameCount = 1;
      break;
    default:
      break;
  }
  m_nState = state;
}

// ---------------------------------------------------------------------------------------------
// Ladders and jumps (never reached in play)
// ---------------------------------------------------------------------------------------------

int CPlayer::CanClimb(float dy) {
  // Moves the narrow rectangle by -dy rows and looks for a ladder cell. It returns 1 when the
  // rectangle lies within 16 pixels of that ladder on both sides.
  RECT r = GetNarrowRect();
  const LONG move = static_cast<LONG>(-dy);
  r.top += move;
  r.bottom += move;
  CBlockSet* grid = CBlockSet::GetInstance();
  for (LONG row = r.top / 16; row <= r.bottom / 16; ++row) {
    for (LONG column = r.left / 16; column <= (r.right - 1) / 16; ++column) {
      CBlock* block = grid->GetBlockAt(static_cast<int>(column), static_cast<int>(row));
      if (!block || !block->IsLadder()) continue;
      RECT b;
      block->GetRect(&b);
      if (r.left >= b.left - 16 && r.right <= b.right + 16) return 1;
    }
  }
  return 0;
}

void CPlayer::ClimbUp() {
  if (!CanClimb(0.5f)) return;
  m_vPosition.y += 0.5f;
  m_nState = STATE_CLIMB;
}

void CPlayer::ClimbDown() {
  if (!CanClimb(-0.5f)) return;
  m_vPosition.y -= 0.5f;
  m_nState = STATE_CLIMB;
}

void CPlayer::OnJump() {
  assert(0 && "OnJump()を実行しようとしました");
  // A jump needs the ground and at least one jump, and gives a vertical speed of -15.
  if (m_bOnGround && GetJumpCount() >= 1) {
    SetState(STATE_NORMAL);
    m_fVY = -15.0f;
  }
}
