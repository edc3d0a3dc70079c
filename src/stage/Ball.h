// CBall: a ball that bounces under gravity in the field and splits when a wire hits it.
//
// A ball carries, built at set-up, the whole tree of balls it splits into. It moves under gravity,
// bounces off solid blocks and the 640 x 480 box and spins; a wire, a shield or an enemy splits
// it: it leaves play with an explosion, a score pop-up and a sound, its children start from its
// centre and the item it carries starts to fall. Field coordinates: x to the right, y upward
// with 0 at the top window edge (the screen row of a point is -y).
#pragma once

#include <string>
#include <vector>

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"
#include "effect/VPXEffect.h"
#include "graphics/Number.h"
#include "graphics/Sprite.h"

class CBlock;
class CItem;
class CWire;

class CBall : public CRenderSetMember<CBall> {
 public:
  enum { STATE_MOVING = 0, STATE_HELD = 1, STATE_BURST = 2 };
  // Deepest split tree that set-up builds (a top-level ball is depth 0).
  enum { MAX_TREE_DEPTH = 8 };
  // Cells of ball.bmp: three per row of 160 x 160.
  enum { CELL_SIZE = 160, CELLS_PER_ROW = 3 };

  CBall();
  ~CBall() override;

  CBall(const CBall&) = delete;
  CBall& operator=(const CBall&) = delete;

  // Sets the ID and the start position (truncated to whole pixels; y is a screen row), no item,
  // state 0. 1.
  int Init(int id, float x, float y);
  // Reads the parameters and the template and builds the split tree. 1, or 0 on failure (a ball
  // whose set-up failed is never started).
  int Setup(LPDIRECT3DDEVICE7 device);
  // Moves the start position by whole pixels to the nearest place where the ball lies wholly
  // inside the rectangle (screen pixels), clear of its edges above and below by the pixel that the
  // bounce test looks ahead, so that it falls and bounces from wherever it starts. Needs the size
  // (after Setup). true when it moved.
  bool KeepStartInside(const RECT& field);
  // A ball in play that stands beyond an edge of the rectangle (screen pixels) by more than its
  // bounce test rounds to comes back to that edge, clear of it by the pixel the test looks ahead,
  // heading inwards. true when it moved. The blocks around the field bounce a ball before it gets
  // there; only one that a layout put inside a wall of blocks can be thrown across them.
  bool KeepInside(const RECT& field);
  // Puts a top-level ball into play at its start position, level and falling.
  void Start();
  // Puts a ball into play with its centre at field (x, y) along its launch angle; z is ignored.
  void StartAt(float x, float y, float z);

  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override;

  // Splits the ball at its own centre.
  void Hit();
  // Splits the ball; x is where a carried item starts. The ball's points (0 when it was not in
  // play).
  int Split(float x, float y, float z);
  // Stands still for 10 ms (the ball knocked a player down).
  void Hold();
  // Splits the ball after the delay, and each level of children 500 ms after the one above.
  // Balls without children are left alone.
  void Burst(DWORD delay);
  // Stops or frees the movement of the whole tree (time stop).
  void SetFreeze(int flag);
  // Takes the whole tree out of play for a retry. 1.
  int Reset();
  // Deletes the children and the carried item and leaves the render set.
  void Release();

  // Tree queries; a split ball stands for its children.
  int CountActive();
  CBall* FindWireHit(CWire* wire);
  // The first ball in play that touches the rectangle (screen coordinates), or null.
  CBall* HitRect(float left, float top, float right, float bottom);
  int TouchesRect(float left, float top, float right, float bottom);

  float GetScale() const { return m_fScale; }
  void SetScale(float scale) { m_fScale = scale; }
  static float GetBaseSize() { return 80.0f; }
  // Block collision radius: 0.8 of the size.
  float GetRadius() const { return GetBaseSize() * m_fScale * 0.8f; }
  D3DVECTOR GetPosition() const { return m_vPosition; }
  int HasChildren() const { return m_Children.empty() ? 0 : 1; }

  // One movement step: blocks, the field box, gravity and spin.
  void MoveAndCollide();
  // Appends the grid's blocks under the rectangle of the ball around the probe centre (for a
  // ball not in play, the blocks of each child).
  void CollectBlocks(const D3DVECTOR& centre, std::vector<CBlock*>& blocks);
  // One block's contact with the step: reflects the step and sets the flag of each axis hit.
  void BounceOnBlock(CBlock* block, D3DVECTOR& step, int& horizontal, int& vertical);
  // Upward speed after a floor-row bounce for this size (0 for a size without its own).
  float GetFloorBounceSpeed() const;

  // Read access for the stage, the players and tests.
  int IsInPlay() const { return m_nIndex >= 0 ? 1 : 0; }
  int GetID() const { return m_nID; }
  int GetState() const { return m_nState; }
  int IsFrozen() const { return m_bFrozen; }
  int IsSetup() const { return m_bSetup; }
  int GetItemID() const { return m_nItemID; }
  CItem* GetItem() const { return m_pItem; }
  int GetPoint() const { return m_PointDisplay.GetValue(); }
  int GetStartX() const { return m_nStartX; }
  int GetStartY() const { return m_nStartY; }
  float GetAngle() const { return m_fAngle; }
  float GetVelocityX() const { return m_fVelocityX; }
  float GetVelocityY() const { return m_fVelocityY; }
  float GetGravity() const { return m_fGravity; }
  float GetInitSpeed() const { return m_fInitSpeed; }
  float GetRotation() const { return m_fRotation; }
  float GetRotationSpeed() const { return m_fRotationSpeed; }
  float GetBoundLimit() const { return m_fBoundLimit; }
  const float* GetFloorLimits() const { return m_fLimit; }
  const std::string& GetWaveName() const { return m_strWave; }
  const std::vector<CBall*>& GetChildren() const { return m_Children; }
  CNumber& GetPointDisplay() { return m_PointDisplay; }
  CVPXBombEffect& GetBombEffect() { return m_BombEffect; }
  CSprite& GetSprite() { return m_Sprite; }
  // Test hooks: place the ball and give it a velocity without the launch rules.
  void SetPosition(float x, float y) { m_vPosition = {x, y, 0.0f}; }
  void SetVelocity(float vx, float vy) {
    m_fVelocityX = vx;
    m_fVelocityY = vy;
  }

 protected:
  // Set-up of one node of the tree; path holds the IDs from the root down to this ball's parent.
  int SetupNode(LPDIRECT3DDEVICE7 device, std::vector<int>& path);
  void ReadParams();
  int MakeSprite(LPDIRECT3DDEVICE7 device, int number);
  void SetupBombEffect(LPDIRECT3DDEVICE7 device);

  int m_nState;
  int m_bFrozen;
  CVPXBombEffect m_BombEffect;
  int m_nID;
  int m_nStartX;
  int m_nStartY;
  float m_fScale;
  float m_fAngle;
  CSprite m_Sprite;
  std::string m_strWave;
  int m_nItemID;
  CItem* m_pItem;
  CNumber m_PointDisplay;
  std::vector<CBall*> m_Children;
  D3DVECTOR m_vPosition;
  D3DVECTOR m_vLaunch;
  float m_fVelocityY;
  float m_fInitSpeed;
  float m_fGravity;
  float m_fRotation;
  float m_fRotationSpeed;
  float m_fRotateFactor;
  float m_fLimit[4];
  float m_fBoundLimit;
  DWORD m_dwHoldTime;
  DWORD m_dwHoldStart;
  DWORD m_dwBurstDelay;
  DWORD m_dwBurstStart;
  float m_fVelocityX;
  int m_bSetup;
};
