// CItem: an item that comes into play where a ball carrying it splits (or where the stage places
// it), falls onto the blocks, lies there for a while, blinks and disappears unless a player touches
// it first. Touching it gives the player its effect; some kinds then stay as icons in the player's
// cockpit. Each kind derives from CItem; CItem::Create makes the kind that an item template's
// NUMBER names.
//
// An item belongs to the ball, block or stage that made it; while it is in play it also sits in
// the item set and the items' render set, and it leaves both when it is removed or destroyed.
#pragma once

#include "core/renderset.h"
#include "core/timer.h"
#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Number.h"
#include "graphics/Sprite.h"
#include "win32.h"

class CPlayer;
class CStage;

class CItem : public CRenderSetMember<CItem> {
 public:
  // States.
  enum { STATE_LYING = 0, STATE_BLINKING = 1, STATE_FALLING = 2 };
  // Kinds (the template's NUMBER).
  enum {
    KIND_DOUBLE_WIRE = 0,
    KIND_WIRE_TYPE2 = 1,
    KIND_WIRE_TYPE3 = 2,
    KIND_SHIELD = 3,
    KIND_TIME_EXTEND = 4,
    KIND_TIME_STOP = 5,
    KIND_JUMP = 6,
    KIND_SPEED_UP = 7,
    KIND_BALL_BURST = 8,
    KIND_BURGER = 11,
  };
  enum {
    ICON_COUNT = 22,
    ICON_COLUMNS = 11,
    ICON_SIZE = 32,
    ICON_EXTEND = 12,       // the extend mark of the cockpit
    ICON_BURGER_FALLING = 11,
    ICON_BURGER_LYING = 13, // the burger once it has landed
  };
  static constexpr DWORD DEFAULT_VALID_TIME = 2000;
  static constexpr DWORD DEFAULT_GLIM_TIME = 1000;
  static constexpr DWORD DEFAULT_GLIM_BLANK = 50;
  static constexpr float DEFAULT_GRAVITY = 0.098f;
  static constexpr float DEFAULT_ICON_SCALE = 1.0f;
  static constexpr float DEFAULT_WALK_SPEED = 3.75f;

  CItem();
  // Leaves the item set, the render set and any player's item slot.
  ~CItem() override;

  // The 22 icons shared by all items. 1, or 0 when the picture does not load.
  static int LoadIcons(LPDIRECT3DDEVICE7 device);
  static void ReleaseIcons();
  // Draws icon 0 to 21 with the world matrix; another index draws nothing and returns 0.
  static int DrawIconAt(LPDIRECT3DDEVICE7 device, int icon, const D3DMATRIX* world, float alpha);
  static CSprite* GetIconSprite(int icon) { return (icon >= 0 && icon < ICON_COUNT) ? &s_icons[icon] : nullptr; }

  // The item of the kind that the template of the ID names (the burger gets its points), or null.
  static CItem* Create(int id);
  void SetID(int id) { m_nItemID = id; }
  int GetID() const { return m_nItemID; }
  // Reads the tuning values and the template. 1, or 0 when the ID has no template.
  int Setup(LPDIRECT3DDEVICE7 device);

  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override;
  // Comes into play at (x, y), falling.
  virtual void Start(float x, float y);
  // One fall step against the blocks (update pass).
  virtual void Fall();
  // Leaves play: out of the item set and the render set.
  virtual void Remove();
  // Draws the item's icon in its owner's cockpit.
  virtual int DrawIcon(LPDIRECT3DDEVICE7 device);
  // The item's effect on the player who touched it; every kind first removes the item.
  virtual void OnGet(CStage* stage, CPlayer* player);

  // Removed, lying, not frozen (the owning ball's reset).
  void Reset();
  void SetFreeze(int flag) { m_bFrozen = flag; }
  const D3DVECTOR& GetPosition() const { return m_vPosition; }
  // The double-wire and speed-up icons (0 and 7) stay until the stage ends.
  int IsPermanent() const { return m_nIcon == 0 || m_nIcon == 7; }
  // Pickup rectangle (screen coordinates).
  RECT GetRect() const;

  int GetState() const { return m_nState; }
  int IsRemoved() const { return m_bRemoved; }
  int IsFrozen() const { return m_bFrozen; }
  int IsLanded() const { return m_bLanded; }
  int IsShown() const { return m_bShown; }
  int GetIcon() const { return m_nIcon; }
  int GetIconBase() const { return m_nIconBase; }
  float GetFallSpeed() const { return m_fFallSpeed; }
  const D3DVECTOR& GetCockpitPosition() const { return m_vCockpitPosition; }
  float GetCockpitScale() const { return m_fCockpitScale; }
  DWORD GetValidTime() const { return m_dwValidTime; }
  DWORD GetBlinkTime() const { return m_dwBlinkTime; }
  DWORD GetBlinkInterval() const { return m_dwBlinkInterval; }
  float GetWalkSpeed() const { return m_fWalkSpeed; }
  // The player who holds the item in a cockpit slot, or null (set by the kinds that remember it).
  CPlayer* GetHolder() const { return m_pHolder; }
  // The holder let go of the item (it emptied the slot or is going away).
  void ForgetHolder(const CPlayer* player) {
    if (m_pHolder == player) m_pHolder = nullptr;
  }

 protected:
  DWORD Now() const { return GetTime(0); }
  // Draws the current icon (or the next one in the dark blink phase) at the world matrix.
  int DrawInField(LPDIRECT3DDEVICE7 device);
  // Puts the item in the player's item slot and remembers the player.
  void Hold(CPlayer* player, int slot);

  int m_nState = STATE_LYING;
  int m_bRemoved = 1;
  int m_nItemID = -1;
  int m_bFrozen = 0;
  D3DVECTOR m_vPosition = {0.0f, 0.0f, 0.0f};
  float m_fGravity = DEFAULT_GRAVITY;
  float m_fFallSpeed = 0.0f;
  float m_fFieldScale = 1.0f;
  DWORD m_dwValidTime = DEFAULT_VALID_TIME;
  DWORD m_dwBlinkTime = DEFAULT_GLIM_TIME;
  DWORD m_dwBlinkInterval = DEFAULT_GLIM_BLANK;
  DWORD m_dwLastToggle = 0;
  DWORD m_dwBlinkStart = 0;
  DWORD m_dwLyingStart = 0;
  int m_bShown = 1;
  D3DVECTOR m_vCockpitPosition = {110.0f, 0.0f, 0.0f};
  float m_fCockpitScale = DEFAULT_ICON_SCALE;
  int m_bLanded = 0;
  int m_nIcon = 0;
  int m_nIconBase = 0;
  float m_fWalkSpeed = DEFAULT_WALK_SPEED;
  CPlayer* m_pHolder = nullptr;
  int m_nHolderSlot = -1;

  static CSprite s_icons[ICON_COUNT];
};

// NUMBER 0: two wires at once. Stays in the cockpit, placed by player number.
class CItemDoubleWire : public CItem {
 public:
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
};

// NUMBER 1: the stick wire (type 2).
class CItemWireType2 : public CItem {
 public:
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
};

// NUMBER 2: the shot (type 3).
class CItemWireType3 : public CItem {
 public:
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
};

// NUMBER 3: a shield that takes one hit.
class CItemShield : public CItem {
 public:
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
};

// NUMBER 4: 20 more seconds on the stage clock.
class CItemTimeExtend : public CItem {
 public:
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
};

// NUMBER 5: balls, enemies and items stand still for 8000 ms; the players keep moving. The freeze
// ends from the cockpit icon's drawing, which blinks in the last 3000 ms.
class CItemTimeStop : public CItem {
 public:
  static constexpr DWORD DURATION = 8000;
  static constexpr DWORD BLINK_AFTER = 5000;
  static constexpr DWORD ICON_BLINK_INTERVAL = 100;

  ~CItemTimeStop() override;
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
  // 1 while the freeze holds.
  int IsRunning() const { return m_bRunning; }
  int IsIconHidden() const { return m_bIconHidden; }
  // Ends the freeze now (the time ran out, or the stage goes away).
  void EndFreeze();

 private:
  CStage* m_pStage = nullptr;
  int m_bRunning = 0;
  DWORD m_dwStart = 0;
  DWORD m_dwDuration = DURATION;
  int m_nIconState = 0;
  DWORD m_dwIconToggle = 0;
  DWORD m_dwIconInterval = ICON_BLINK_INTERVAL;
  int m_bIconHidden = 0;
};

// NUMBER 6: one more jump.
class CItemJump : public CItem {
 public:
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
};

// NUMBER 7: a faster walk. Stays in the cockpit, placed by player number.
class CItemSpeedUp : public CItem {
 public:
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
};

// NUMBER 8: every ball in play bursts.
class CItemBallBurst : public CItem {
 public:
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;
};

// NUMBER 11: points and one step toward an extra life. Once it lands it counts down "3, 2, 1"
// above itself until it is removed.
class CItemBurger : public CItem {
 public:
  explicit CItemBurger(int points);
  ~CItemBurger() override;

  void Start(float x, float y) override;
  void Fall() override;
  void Remove() override;
  int DrawIcon(LPDIRECT3DDEVICE7 device) override;
  void OnGet(CStage* stage, CPlayer* player) override;

  int GetPoints() const { return m_nPoints; }
  CNumber& GetPointsDisplay() { return m_pointsDisplay; }
  CNumber& GetCountdown() { return m_countdown; }
  // 1 while the countdown is shown.
  int IsCountdownShown() { return m_countdown.GetIndex() >= 0; }

 private:
  int m_nPoints;
  CNumber m_pointsDisplay;
  // The countdown stands where it is put (a pop-up whose rise is zero) until Remove ends it.
  CNumber m_countdown;
  int m_bCountdownLanded = 0;
  DWORD m_dwLandingTime = 0;
};
