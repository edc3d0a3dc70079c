// CPlayer: one of the two player characters (player number 0 or 1). It walks left and right on the
// blocks under gravity, fires wires straight up, is knocked away by a ball unless a shield
// protects it, blinks while it is invulnerable after a shield hit, warps through gates with its two
// ground wipers, and holds the player's lives, score and extend count in number displays, keeping
// them in the per-player record between stages.
//
// Field coordinates: x to the right, y up with 0 at the top edge (a point's screen row is -y). The
// position is the centre of a 48 x 64 body.
//
// The cockpit part of the class (Cockpit.cpp): the body frames of both players cut from one sheet
// per player, the four panels blitted into the strip below the field, and the status (lives,
// score, extend icons, held items) drawn in the 3D pass.
#pragma once

#include "core/renderset.h"
#include "core/timer.h"
#include "direct3d.h"
#include "directdraw.h"
#include "effect/VPXEffect.h"
#include "graphics/Number.h"
#include "graphics/Sprite.h"
#include "stage/GroundWiper.h"
#include "stage/RingEffect.h"
#include "win32.h"

class CBall;
class CGate;
class CItem;
class CWire;

class CPlayer : public CRenderSetMember<CPlayer> {
 public:
  // States.
  enum {
    STATE_NORMAL = 0,
    STATE_KNOCKED = 1,      // knocked away by a ball
    STATE_KNOCKED_DOWN = 2, // knocked down at time-up
    STATE_CLIMB = 3,        // ladder climb (no ladder is ever used)
    STATE_CLEAR = 4,
    STATE_GATE = 5,         // warping through a gate
  };
  enum {
    PLAYER_COUNT = 2,
    WIRE_SLOTS = 10,
    ITEM_SLOTS = 3,
    BODY_WIDTH = 48,
    BODY_HEIGHT = 64,
    WALK_FRAMES = 4,
    NO_FIRE_TIME = 10000,  // ms without firing after an enemy touched the player
  };
  // Defaults of the tuning values (".\Data\param.txt").
  static constexpr DWORD DEFAULT_REV_GLIM = 5000;
  static constexpr DWORD DEFAULT_GLIM_BLANK = 100;
  static constexpr float DEFAULT_SPEED = 4.0f;
  static constexpr int DEFAULT_VALID = 1;
  static constexpr DWORD DEFAULT_WIRE_DELAY = 120;  // the file's own value
  static constexpr float DEFAULT_NEXT_FRAME_DIST = 32.0f;
  static constexpr float DEFAULT_GRAVITY = 1.225f;
  static constexpr DWORD DEFAULT_GATE_INVALID_TIME = 1000;
  // Lowest the player may fly before it takes no more part.
  static constexpr float OUT_Y = -2044.0f;
  // Knock-back: rises 10 pixels per update first, under a lighter pull.
  static constexpr float KNOCK_SPEED_Y = -10.0f;
  static constexpr float KNOCK_ACCELERATION = 9.8f * 0.0625f / 2.0f * 1.5f;

  CPlayer();
  ~CPlayer() override;

  // --- set-up -------------------------------------------------------------------------------
  // Clears the wire slots and sets up the number displays and the ring effect. 1.
  int Init(int playerNumber);
  // Reads the tuning values, the lives from the record, sets up the ground wipers, the ten wires,
  // the ring effect and the launch rings. 1.
  int Setup(LPDIRECT3DDEVICE7 device);
  // Starts at the start position.
  void Start();
  // Starts at (x, y): takes lives, extend count and score from the record and joins the render set.
  void StartAt(float x, float y);
  // Back to a fresh start after a lost life (the stage calls Start next).
  void ResetForRetry();
  void SetStartPosition(float x, float y, float z = 0.0f) {
    m_vStartPosition.x = x;
    m_vStartPosition.y = y;
    m_vStartPosition.z = z;
  }
  const D3DVECTOR& GetStartPosition() const { return m_vStartPosition; }
  // Moves the start position by whole cells to the nearest place where the body (48 x 64) lies
  // wholly inside the rectangle (screen pixels). true when it moved.
  bool KeepStartInside(const RECT& field);

  // --- per frame ----------------------------------------------------------------------------
  // Reads the player's buttons (update pass).
  void Control();
  // Acts on one button mask (what Control reads from the input); the mask is kept for the gate
  // test.
  void ControlButtons(int buttons);
  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override;

  // --- collision pass -----------------------------------------------------------------------
  // Not out and not knocked, knocked down or warping.
  int IsHittable() const;
  // The ball tree against the player and the player's wires against the balls. 1 when the player
  // was knocked.
  int TestBall(CBall* ball);
  // The body rectangle intersects the rectangle.
  int Overlaps(const RECT* rect) const;
  // Ends the first wire out whose segment meets the rectangle. 1 on a hit.
  int WireHitsRect(const RECT* rect);
  // 1 when the player stands in the gate with the up button held and may warp.
  int TestGate(CGate* gate);

  // --- what others do to the player ---------------------------------------------------------
  // Enemy contact: no firing for 10000 ms.
  void StopFire();
  // Time-up: knocked down unless already knocked by a ball. 1 when this call knocked the player.
  int KnockDown();
  // Warps through the gate to the cell it names.
  void EnterGate(CGate* gate);
  // The time stop holds (1) or frees (0) the player and its wires.
  void SetFreeze(int flag);
  // n < 1: shield off; otherwise shield up with n.
  void SetShield(int n);
  int GetShield() const { return m_nShield; }
  void KnockBack(int direction);
  void StartBlink();

  // --- score and lives ----------------------------------------------------------------------
  void AddScore(int points);
  int GetScore() const { return m_scoreDisplay.GetValue(); }
  void SetScore(int score) { m_scoreDisplay.Set(score); }
  int GetLives() const { return m_livesDisplay.GetValue(); }
  void AddLife() { m_livesDisplay.Add(1); }
  void LoseLife() { m_livesDisplay.Add(-1); }
  // One burger toward the next extra life; the tenth gives a life.
  void CountExtend();
  int GetExtendCount() const { return m_nExtendCount; }
  // Lives >= 1, except that a player who is out in state 0 (not yet started) counts as having none.
  int HasLives() const;

  // --- wires and items ----------------------------------------------------------------------
  void SetWireType(int type);
  int GetWireType() const { return m_nWireType; }
  int GetWireCount() const { return m_nWireCount; }
  CWire* GetWire(int slot) const { return (slot >= 0 && slot < WIRE_SLOTS) ? m_pWires[slot] : nullptr; }
  void SetItemSlot(int slot, CItem* item);
  CItem* GetItemSlot(int slot) const { return (slot >= 0 && slot < ITEM_SLOTS) ? m_pItems[slot] : nullptr; }
  // Forgets the item wherever it sits in the item slots (the item is going away).
  void ForgetItem(const CItem* item);
  void SetSpeed(float speed) { m_fWalkSpeed = speed; }
  float GetWalkSpeed() const { return m_fWalkSpeed; }
  float GetSpeed() const { return m_fSpeed; }

  // --- accessors ----------------------------------------------------------------------------
  int GetState() const { return m_nState; }
  void SetState(int state);
  int GetPlayerNumber() const { return m_nPlayerNumber; }
  int IsOut() const { return m_bOut; }
  int GetJumpCount() const { return m_jumpCountDisplay.GetValue(); }
  void AddJump() { m_jumpCountDisplay.Add(1); }
  void SpendJump() { m_jumpCountDisplay.Add(-1); }
  const D3DVECTOR& GetPosition() const { return m_vPosition; }
  void SetPosition(float x, float y) {
    m_vPosition.x = x;
    m_vPosition.y = y;
  }
  float GetVX() const { return m_fVX; }
  float GetVY() const { return m_fVY; }
  int IsOnGround() const { return m_bOnGround; }
  int IsFacingRight() const { return m_bFacingRight; }
  int IsBlinking() const { return m_bBlinking; }
  int IsHidden() const { return m_bHidden; }
  int IsFrozen() const { return m_bFrozen; }
  int IsFireAllowed() const { return m_bFireAllowed; }
  int IsLaunched() const { return m_bLaunched; }
  int IsMoving() const { return m_bMoving; }
  int IsValid() const { return m_bValid; }
  int GetFrame() const { return m_nFrame; }
  int GetFrameCount() const { return m_nFrameCount; }
  CSprite* GetFrameSet() const { return m_pFrameSet; }
  float GetWalkDistance() const { return m_fWalkDistance; }
  float GetFrameDistance() const { return m_fFrameDistance; }
  DWORD GetWireDelay() const { return m_dwWireDelay; }
  DWORD GetInvulnerableTime() const { return m_dwInvulnerableTime; }
  DWORD GetBlinkInterval() const { return m_dwBlinkInterval; }
  CGate* GetGate() const { return m_pGate; }
  CGroundWiper& GetWiper(int i) { return m_wipers[i & 1]; }
  CRingEffect& GetRingEffect() { return m_ringEffect; }
  CVPXRingEffect& GetLaunchRing() { return m_launchRing; }
  CVPXSlowRingEffect& GetLaunchSlowRing() { return m_launchSlowRing; }
  CPopNumber& GetLivesDisplay() { return m_livesDisplay; }
  CPopNumber& GetScoreDisplay() { return m_scoreDisplay; }

  // Rectangles in screen coordinates (sy = -y), truncated to integers.
  RECT GetRect() const;
  RECT GetHitRect() const;
  RECT GetNarrowRect() const;

  // --- movement (public for the stage and the tests) -----------------------------------------
  void WalkLeft();
  void WalkRight();
  void LaunchWire();
  void Move();
  void Fly();
  // Clips a vertical step against the blocks; lands on the first solid block in its way.
  void ClipMoveY(D3DVECTOR* step);
  // Keeps a horizontal step from taking the narrow rectangle past the field's walls, wherever the
  // player stands: it stops at a wall, and a player already beyond one goes no further out.
  void KeepStepInField(float* stepX) const;
  void Land();
  void Animate();

  // Ladder climbing; no ladder block is ever placed, so nothing calls these.
  int CanClimb(float dy);
  void ClimbUp();
  void ClimbDown();
  // A jump; never called in play (the jump item only counts).
  void OnJump();

  // --- cockpit (Cockpit.cpp) ----------------------------------------------------------------
  // Loads both players' body frames and the four cockpit panels. 1, or 0 when a sheet cannot be
  // mirrored.
  static int LoadCockpit(LPDIRECT3DDEVICE7 device);
  // Frees every frame sprite and the four panels.
  static void ReleaseCockpit();
  // Blits the player's panels into the cockpit strip. 1, or 0 when a blit failed.
  int DrawCockpit(LPDIRECTDRAWSURFACE7 target);
  // Lives, extend icons, score and held items in the 3D pass.
  int DrawStatus(LPDIRECT3DDEVICE7 device);
  // Makes count sprites from consecutive cells of a row of the surface. 1.
  static int CutSprites(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 surface, int firstColumn, int row,
                        int count, int cellWidth, int cellHeight, CSprite* destination);

  // Frame sets, by player number.
  static CSprite* GetStandLeftFrames(int player) { return &s_standLeft[player & 1]; }
  static CSprite* GetStandRightFrames(int player) { return &s_standRight[player & 1]; }
  static CSprite* GetWalkRightFrames(int player) { return s_walkRight[player & 1]; }
  static CSprite* GetWalkLeftFrames(int player) { return s_walkLeft[player & 1]; }
  static CSprite* GetKnockLeftFrames(int player) { return &s_knockLeft[player & 1]; }
  static CSprite* GetKnockRightFrames(int player) { return &s_knockRight[player & 1]; }
  static CSprite* GetClearFrames(int player) { return &s_clear[player & 1]; }
  static LPDIRECTDRAWSURFACE7 GetNamePanel(int player) { return s_lpNamePanel[player & 1]; }
  static LPDIRECTDRAWSURFACE7 GetPointPanel() { return s_lpPointPanel; }
  static LPDIRECTDRAWSURFACE7 GetWaitPanel() { return s_lpWaitPanel; }

 private:
  void StandFrame();
  void ReadParameters();
  DWORD Now() const { return GetTime(0); }

  int m_nState = STATE_NORMAL;
  int m_nPlayerNumber = 0;
  int m_bFireAllowed = 1;
  int m_bBlinking = 0;
  CPopNumber m_jumpCountDisplay;
  int m_nShield = 0;
  CRingEffect m_ringEffect;
  CPopNumber m_livesDisplay;
  CPopNumber m_scoreDisplay;
  int m_nExtendCount = 0;
  CItem* m_pItems[ITEM_SLOTS] = {};
  CWire* m_pWires[WIRE_SLOTS] = {};
  int m_nWireType = 2;
  int m_nWireCount = 1;
  CVPXRingEffect m_launchRing;
  CVPXSlowRingEffect m_launchSlowRing;
  CGroundWiper m_wipers[2];
  CGate* m_pGate = nullptr;
  D3DVECTOR m_vPosition = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_vStartPosition = {0.0f, 0.0f, 0.0f};
  float m_fWalkSpeed = DEFAULT_SPEED;
  float m_fVY = 0.0f;
  float m_fVX = 0.0f;
  float m_fSpeed = DEFAULT_SPEED;
  float m_fAcceleration = 0.0f;
  float m_fGravity = DEFAULT_GRAVITY;
  int m_nFrame = 0;
  int m_nFrameCount = 0;
  CSprite* m_pFrameSet = nullptr;
  int m_bOnGround = 0;
  int m_bOut = 1;
  int m_bFrozen = 0;
  int m_bMoving = 0;
  int m_bFireReleased = 0;
  int m_bHidden = 0;
  int m_bFacingRight = 1;
  int m_bValid = DEFAULT_VALID;
  DWORD m_dwNoFireTime = NO_FIRE_TIME;
  DWORD m_dwNoFireStart = 0;
  DWORD m_dwBlinkInterval = DEFAULT_GLIM_BLANK;
  DWORD m_dwBlinkToggleTime = 0;
  DWORD m_dwInvulnerableTime = DEFAULT_REV_GLIM;
  DWORD m_dwInvulnerableStart = 0;
  float m_fWalkDistance = 0.0f;
  float m_fFrameDistance = DEFAULT_NEXT_FRAME_DIST;
  DWORD m_dwWireDelay = DEFAULT_WIRE_DELAY;
  DWORD m_dwLastLaunch = 0;
  int m_bLaunched = 0;
  CTimeLimit m_gateLock;
  // The buttons of the last update (the gate test reads the up button from them).
  int m_nButtons = 0;

  // Body frames of both players (by player number) and the cockpit panels.
  static CSprite s_standLeft[PLAYER_COUNT];
  static CSprite s_standRight[PLAYER_COUNT];
  static CSprite s_walkRight[PLAYER_COUNT][WALK_FRAMES];
  static CSprite s_walkLeft[PLAYER_COUNT][WALK_FRAMES];
  static CSprite s_knockLeft[PLAYER_COUNT];
  static CSprite s_knockRight[PLAYER_COUNT];
  static CSprite s_clear[PLAYER_COUNT];
  static CSprite s_climb[PLAYER_COUNT][2];
  static CSprite s_spare[PLAYER_COUNT][2];
  static LPDIRECTDRAWSURFACE7 s_lpNamePanel[PLAYER_COUNT];
  static LPDIRECTDRAWSURFACE7 s_lpPointPanel;
  static LPDIRECTDRAWSURFACE7 s_lpWaitPanel;
};
