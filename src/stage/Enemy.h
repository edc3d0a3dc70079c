// Enemies: figures that cross the play field, lose POWER when a ball, a player or a wire touches
// them and burst when it runs out. Three kinds, by the template's NUMBER: CLoopEnemy (0) flies in
// and turns ten loops, CHermit (1) creeps along the top and drops on a player, CWalkEnemy (2)
// walks the blocks and turns at walls.
//
// Nothing brings an enemy into a stage: the stage makes enemies only from enemy templates, the
// template set has no enemy table (its lookup answers none for every ID), and nothing starts an
// enemy. The classes are complete all the same.
#pragma once

#include <vector>

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CBall;
class CPlayer;
class CSprite;

class CEnemy : public CRenderSetMember<CEnemy> {
 public:
  enum { STATE_WAITING = 0, STATE_MOVING = 1, STATE_HIT_OLD = 2, STATE_HIT = 3, STATE_DYING = 4 };
  enum { TYPE_COUNT = 3, FRAME_COUNT = 6 };
  enum { BLINK_INTERVAL = 100, HIT_TIME = 3000, FRAME_INTERVAL = 100, DYING_TIME = 600 };

  CEnemy();
  ~CEnemy() override;

  // Loads nothing (the sprite tables stay empty). 1.
  static int LoadSprites(LPDIRECT3DDEVICE7 device);
  // Releases the shared sprites.
  static void ReleaseSprites();
  // The shared sprite of a type's frame / a burst frame; null outside the tables.
  static CSprite* GetSprite(int type, int frame);
  static CSprite* GetBurstSprite(int frame);

  // Template ID, out, blink interval 100 ms and hit time 3000 ms. 1.
  int Init(int templateID);
  // Reads NUMBER, TIME and POWER from the enemy template; 0 with a message when it is missing.
  int Setup(LPDIRECT3DDEVICE7 device);
  // Into play: waiting from now, frame 0, registered in the render set.
  void Begin();
  // A player or a wire touched it (and a ball, through OnHitBall): costs one POWER while moving.
  void Hit();
  void Die();
  void Finish();
  bool IsActive() const { return !m_bOut && m_nState != STATE_HIT && m_nState != STATE_DYING; }
  bool IsOut() const { return m_bOut; }
  int GetState() const { return m_nState; }
  void SetFreeze(bool freeze);
  void Release();

  int GetPower() const { return m_nPower; }
  int GetNumber() const { return m_nNumber; }
  int GetTemplateID() const { return m_nTemplateID; }
  int GetFrame() const { return m_nFrame; }
  bool IsHidden() const { return m_bHidden; }
  bool IsMirrored() const { return m_bMirrored; }
  bool IsFrozen() const { return m_bFrozen; }
  int GetStateAfterHit() const { return m_nStateAfterHit; }
  const D3DMATRIX& GetWorld() const { return m_matWorld; }
  // Sets what a template would give (for a template-less enemy).
  void SetParameters(int number, DWORD waitTime, int power);

  // Waiting, moving, hit blinking and bursting; draws in the draw pass.
  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override;
  // Re-reads POWER; when the template is there the enemy leaves play.
  virtual void Reset();
  // A ball touched it. Nothing in the base.
  virtual void OnHitBall(CBall* ball);
  // Moving from now.
  virtual void Start();
  // One movement step (update pass, not frozen).
  virtual void Move() {}
  // The rectangle that touches balls, players and wires (screen pixels); empty in the base.
  virtual void GetRect(RECT* rect);

 protected:
  // The world matrix from a field position (x right, y up).
  void PlaceAt(float x, float y);
  void Draw(IDirect3DDevice7* device);

  int m_nState;
  int m_nStateAfterHit;
  bool m_bOut;
  bool m_bFrozen;
  int m_nFrame;
  int m_nTemplateID;
  int m_nPower;
  int m_nNumber;
  DWORD m_dwBlinkTime, m_dwBlinkInterval;
  DWORD m_dwFrozenElapsed;
  DWORD m_dwWaitStart, m_dwWaitTime;
  DWORD m_dwHitStart, m_dwHitTime;
  DWORD m_dwFrameTime, m_dwFrameInterval;
  DWORD m_dwDyingStart, m_dwDyingTime;
  bool m_bHidden;
  D3DMATRIX m_matWorld;
  bool m_bMirrored;

  static CSprite s_Sprites[TYPE_COUNT][FRAME_COUNT];
  static CSprite s_BurstSprites[FRAME_COUNT];
};

// Flies in from the left, turns ten loops in the middle and flies back out.
class CLoopEnemy : public CEnemy {
 public:
  static constexpr float START_X = -40.0f, START_Y = -48.0f;
  CLoopEnemy();
  void Reset() override;
  void OnHitBall(CBall* ball) override;
  void Start() override;
  void Move() override;
  void GetRect(RECT* rect) override;
  float GetX() const { return m_fX; }
  float GetY() const { return m_fY; }
  int GetPhase() const { return m_nPhase; }
  float GetT() const { return m_fT; }

 private:
  float m_fX, m_fY;
  int m_nPhase;
  float m_fT;
};

// Creeps along the top until a player is below it, drops, waits on the floor and vanishes.
class CHermit : public CEnemy {
 public:
  static constexpr float START_X = -40.0f, START_Y = -48.0f;
  // players: the stage's list of players (not owned; may not be null).
  explicit CHermit(const std::vector<CPlayer*>* players);
  void Reset() override;
  void Start() override;
  void Move() override;
  void GetRect(RECT* rect) override;
  // Whether a player's body centre lies within [x - 20, x + 20).
  bool FindPlayerBelow() const;
  float GetX() const { return m_fX; }
  float GetY() const { return m_fY; }
  int GetPhase() const { return m_nPhase; }

 private:
  const std::vector<CPlayer*>* m_pPlayers;
  float m_fX, m_fY;
  float m_fVY;
  int m_nPhase;
  DWORD m_dwLandTime;
};

// Walks on the blocks, turns at walls and the field's right edge, and falls off ledges.
class CWalkEnemy : public CEnemy {
 public:
  static constexpr float START_X = -25.0f, START_Y = -48.0f;
  CWalkEnemy();
  void Reset() override;
  void OnHitBall(CBall* ball) override;
  void Start() override;
  void Move() override;
  void GetRect(RECT* rect) override;
  // Clips the step (x sign from the direction, y the fall speed) against the blocks: turns at the
  // field's last column or a solid block ahead, lands on a solid block below.
  void ClipMove(float* stepX, float* stepY);
  float GetX() const { return m_fX; }
  float GetY() const { return m_fY; }
  int GetDirection() const { return m_nDirection; }
  float GetVY() const { return m_fVY; }

 private:
  float m_fX, m_fY;
  float m_fVY;
  int m_nDirection;
};
