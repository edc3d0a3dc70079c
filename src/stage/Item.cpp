/*
 * Runs each item from its appearance to its removal. A shared sheet of 22 icons is loaded once,
 * and Create builds the kind that a template's NUMBER names. Setup reads the timings and the icon.
 * Start puts the item in the item set and the render set, where each update pass lets it fall onto
 * solid blocks, lie for a while, blink and leave, and each draw pass draws it. When a player
 * touches it, the kind's OnGet first calls Remove, which takes it out of both sets, and then
 * applies its effect. Some kinds then place themselves in one of the player's item slots and draw
 * a cockpit icon, and the burger keeps a countdown of its own.
 */
#include "stage/Item.h"

#include <cassert>
#include <cmath>

#include "core/CharTemplateSet.h"
#include "core/ElasticRecord.h"
#include "core/debug.h"
#include "core/param.h"
#include "effect/VPXEffect.h"
#include "graphics/Sprite.h"
#include "graphics/util_surface.h"
#include "pack/pelkfile.h"
#include "sound/sound.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/ItemSet.h"
#include "stage/Player.h"
#include "stage/Stage.h"

// Shared by every item: LoadIcons fills the sprites from the sheet and ReleaseIcons empties them.
// Index 0 to ICON_COUNT - 1 is the icon number used everywhere below.
CSprite CItem::s_icons[CItem::ICON_COUNT];

namespace {

// The param file is opened through the pack loader, and the sounds go to PlaySE.
const char kIconBitmap[] = ".\\Stage\\item.bmp";
const char kParamFile[] = ".\\Data\\param.txt";
const char kDoubleWireSound[] = ".\\sound\\GetDoubleWire.wav";
const char kSpeedUpSound[] = ".\\sound\\GetSpeedUp.wav";
const char kBurgerSound[] = ".\\sound\\GetVobBurger.wav";

// What the data may set: a fall gravity under a pixel an update, a falling item never faster than a
// cell an update (so it lands on every ledge), an icon at most four times its size, a walk of at
// most a cell an update, a burger's points within the six-digit score.
const float kMaxGravity = 1.0f;
const float kMaxFallSpeed = 16.0f;
const float kMaxIconScale = 4.0f;
const float kMaxWalkSpeed = 16.0f;
const int kMaxPoints = 999999;
// The kind passed to GetBoundedInt with each item template value that it reads.
const int kItemKind = CCharTemplateSet::KIND_ITEM;

// a = a x b (row vectors: a applies first).
void Then(D3DMATRIX& a, const D3DMATRIX& b) {
  // The product is written to a separate matrix and then copied back, so the multiply never writes
  // into a while it is still reading a.
  D3DMATRIX r;
  VPXMatrixMultiply(r, a, b);
  a = r;
}

// Scale(s, s, 1) x Translation(p).
D3DMATRIX ScaledAt(float scale, const D3DVECTOR& position) {
  D3DMATRIX m, t;
  // Scaling comes first, so the icon grows about its own centre before it is moved. For example,
  // scale 2 at (100, -50) takes a vertex (16, 0) to (32, 0) and then to (132, -50).
  VPXSetScaleMatrix(m, scale, scale, 1.0f);
  VPXSetTranslateMatrix(t, position);
  Then(m, t);
  return m;
}

// Icons by player number of the kinds that move with the player.
struct PlayerIcon {
  int icon;
  D3DVECTOR position;
};
// The index is the player number. For the double wire, player 0 gets icon 2 at (188, -16) and
// player 1 gets icon 3 at (248, -64).
const PlayerIcon kDoubleWireIcons[2] = {{2, {188.0f, -16.0f, 0.0f}}, {3, {248.0f, -64.0f, 0.0f}}};
const PlayerIcon kSpeedUpIcons[2] = {{18, {156.0f, -16.0f, 0.0f}}, {19, {216.0f, -64.0f, 0.0f}}};

// Draws the icon of the holder's player number, or the item's own icon at the origin without one.
int DrawPlayerIcon(LPDIRECT3DDEVICE7 device, const CPlayer* holder, const PlayerIcon table[2], int ownIcon,
                   float scale) {
  // An item that no player holds ignores the table and the scale, and draws its own icon at the
  // identity matrix.
  if (!holder) {
    D3DMATRIX m;
    VPXSetIdentityMatrix(m);
    return CItem::DrawIconAt(device, ownIcon, &m, 1.0f);
  }
  // The & 1 keeps the index at 0 or 1 whatever number the player returns.
  const PlayerIcon& p = table[holder->GetPlayerNumber() & 1];
  const D3DMATRIX m = ScaledAt(scale, p.position);
  return CItem::DrawIconAt(device, p.icon, &m, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Icons
// ---------------------------------------------------------------------------------------------

int CItem::LoadIcons(LPDIRECT3DDEVICE7 device) {
  // Both failure paths report the bitmap's path and return 0, leaving s_icons as they were.
  LPDIRECTDRAWSURFACE7 bitmap = LoadBitmapSurface(device, kIconBitmap, TRUE);
  if (!bitmap) {
    DebugPrint("%s の読み込みに失敗しました\n", kIconBitmap);
    return 0;
  }
  LPDIRECTDRAWSURFACE7 sheet = ComposeItemIconSurface(device, bitmap, ICON_SIZE, ICON_SIZE);
  if (!sheet) {
    // The composer keeps the source when it fails.
    bitmap->Release();
    DebugPrint("%s の読み込みに失敗しました\n", kIconBitmap);
    return 0;
  }
  // The sheet has 11 columns of 32-pixel cells. For example, icon 13 is at x = (13 % 11) * 32 = 64
  // and y = (13 / 11) * 32 = 32, which gives the rectangle (64, 32, 96, 64).
  for (int i = 0; i < ICON_COUNT; ++i) {
    const int x = (i % ICON_COLUMNS) * ICON_SIZE;
    const int y = (i / ICON_COLUMNS) * ICON_SIZE;
    RECT r = {x, y, x + ICON_SIZE, y + ICON_SIZE};
    s_icons[i].CreateFromSurface(device, sheet, &r);
  }
  // The sheet is released here only after all 22 sprites have been cut from it.
  sheet->Release();
  return 1;
}

void CItem::ReleaseIcons() {
  for (CSprite& s : s_icons) s.Release();
}

int CItem::DrawIconAt(LPDIRECT3DDEVICE7 device, int icon, const D3DMATRIX* world, float alpha) {
  // The range check also covers the field blink's m_nIcon + 1. Setup caps the base at 20, so the
  // base plus one never goes past 21.
  if (icon < 0 || icon >= ICON_COUNT) return 0;
  return s_icons[icon].Draw(device, world, alpha, TRUE);
}

// ---------------------------------------------------------------------------------------------
// Creation and set-up
// ---------------------------------------------------------------------------------------------

CItem::CItem() = default;

CItem::~CItem() {
  // GetExisting is used here, not GetInstance, so an item destroyed after the set has been deleted
  // does not create a new set.
  if (CItemSet* set = CItemSet::GetExisting()) set->Remove(this);
  // Clears every slot of the holder that still points at this item, so the player never keeps a
  // pointer to a deleted item.
  if (m_pHolder) m_pHolder->ForgetItem(this);
  m_pHolder = nullptr;
}

// Returns a new item that the caller owns, with its ID set so that Setup can find the template.
// Setup must run before Start.
CItem* CItem::Create(int id) {
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetItemTemplate(id);
  if (!record) {
    DebugPrint("アイテムＩＤ %04d は見つかりません。\n", id);
    return nullptr;
  }
  const int number = record->GetInt("NUMBER");
  CItem* item = nullptr;
  // NUMBER 9, 10 and any value outside the listed kinds fall to the default case and give null.
  switch (number) {
    case KIND_DOUBLE_WIRE: item = new CItemDoubleWire(); break;
    case KIND_WIRE_TYPE2: item = new CItemWireType2(); break;
    case KIND_WIRE_TYPE3: item = new CItemWireType3(); break;
    case KIND_SHIELD: item = new CItemShield(); break;
    case KIND_TIME_EXTEND: item = new CItemTimeExtend(); break;
    case KIND_TIME_STOP: item = new CItemTimeStop(); break;
    case KIND_JUMP: item = new CItemJump(); break;
    case KIND_SPEED_UP: item = new CItemSpeedUp(); break;
    case KIND_BALL_BURST: item = new CItemBallBurst(); break;
    case KIND_BURGER:
      // The burger's points are read from PARAM within 0 to 999999.
      item = new CItemBurger(CCharTemplateSet::GetBoundedInt(kItemKind, record, "PARAM", 0, kMaxPoints));
      break;
    default:
      DebugPrint("アイテム番号 %d はみつかりません。\n", number);
      return nullptr;
  }
  item->SetID(id);
  return item;
}

int CItem::Setup(LPDIRECT3DDEVICE7 /*device*/) {
  CPackFileHolder file;
  // If the file does not open, every value keeps its header default.
  if (pack_fopen(&file, kParamFile)) {
    ReadParamTime(&file, "ITEM_VALID_TIME", m_dwValidTime);
    ReadParamTime(&file, "ITEM_GLIM_TIME", m_dwBlinkTime);
    ReadParamTime(&file, "ITEM_GLIM_BLANK", m_dwBlinkInterval);
    ReadParamFloatIn(&file, "ITEM_GRAVITY", 0.0f, kMaxGravity, m_fGravity);
    ReadParamFloatIn(&file, "ITEM_ICON_SCALE", 0.0f, kMaxIconScale, m_fCockpitScale);
    // The first value is the players' own walk speed; the second, when there is one, the speed-up's.
    std::vector<std::string> speeds;
    ReadParamValues(&file, "PLAYER_SPEED", speeds);
    // With fewer than two PLAYER_SPEED values, m_fWalkSpeed stays at 3.75. The speed-up gives this
    // value to the player.
    if (speeds.size() >= 2) GetParamFloatIn(speeds, "PLAYER_SPEED", 1, 0.0f, kMaxWalkSpeed, m_fWalkSpeed);
    pack_fclose(&file);
  }
  // Needs the ID that Create set. A default-built item has ID -1.
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetItemTemplate(m_nItemID);
  if (!record) {
    DebugPrint("CItem::Setup() : ＩＤがセットされていません\n");
    return 0;
  }
  // The icon and the one after it (the blink's other picture) are on the sheet.
  m_nIconBase = CCharTemplateSet::GetBoundedInt(kItemKind, record, "NUMBER", 0, ICON_COUNT - 2);
  m_nIcon = m_nIconBase;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Play
// ---------------------------------------------------------------------------------------------

void CItem::Start(float x, float y) {
  // Resets every value that a play changes, so an item that was removed or Reset can be started
  // again. The set's Add ignores an item that is already there.
  m_vPosition.x = x;
  m_vPosition.y = y;
  m_vPosition.z = 0.0f;
  m_fFallSpeed = 0.0f;
  m_fFieldScale = 1.0f;
  m_bRemoved = 0;
  m_nState = STATE_FALLING;
  m_nIcon = m_nIconBase;
  m_bShown = 1;
  CItemSet::GetInstance()->Add(this);
  m_bLanded = 0;
  Register();
}

void CItem::Fall() {
  // World y grows upward, so a fall step is negative.
  D3DVECTOR step = {0.0f, -m_fFallSpeed, 0.0f};
  // The thin column under the item's centre, moved by the step (screen rows grow downward).
  const float sy = -m_vPosition.y;
  const float half = 8.0f * m_fFieldScale;
  RECT r;
  // Covers only half a pixel across, so it usually stays within one 16-pixel column. At x = 31.8
  // it spans 31 to 32 and so tests columns 1 and 2.
  r.left = static_cast<LONG>(m_vPosition.x + 0.1f);
  r.right = static_cast<LONG>(m_vPosition.x + 0.5f);
  // The row range is pushed down by the fall speed. For example, with y = -100, scale 1 and speed
  // 4, the range is 96 to 112, which is rows 6 and 7.
  r.top = static_cast<LONG>(sy - half - step.y);
  r.bottom = static_cast<LONG>(sy + half - step.y);
  CBlockSet* grid = CBlockSet::GetInstance();
  CBlock* hit = nullptr;
  // The scan stops at the first solid block, taking columns left to right and rows top to bottom.
  for (LONG column = r.left / 16; column <= r.right / 16 && !hit; ++column) {
    for (LONG row = r.top / 16; row <= r.bottom / 16; ++row) {
      CBlock* block = grid->GetBlockAt(static_cast<int>(column), static_cast<int>(row));
      if (block && block->IsSolid()) {
        hit = block;
        break;
      }
    }
  }
  if (hit) {
    RECT b;
    hit->GetRect(&b);
    // Sets the world y to half the rectangle's height minus the block's top. With height 16 and
    // block top 112, y = -104, so the centre is at screen row 104 and the bottom at 112, resting
    // on the block.
    m_vPosition.y = static_cast<float>(r.bottom - r.top) / 2.0f - static_cast<float>(b.top);
    m_fFallSpeed = 0.0f;
    step.y = 0.0f;
    m_bLanded = 1;
    // Only the first landing turns falling into lying and starts the valid-time clock.
    if (m_nState == STATE_FALLING) {
      m_dwLyingStart = Now();
      m_nState = STATE_LYING;
      m_bShown = 1;
      // Swaps the burger's falling picture, 11, for its landed one, 13.
      if (m_nIcon == ICON_BURGER_FALLING) m_nIcon = ICON_BURGER_LYING;
    } else if (m_nState == STATE_BLINKING) {
      m_dwLyingStart = Now();
    }
  }
  m_vPosition.y += step.y;
  // The speed is capped at 16, one cell. With the default gravity of 0.098 the cap is reached
  // after about 164 updates.
  m_fFallSpeed = std::fmin(m_fFallSpeed + m_fGravity, kMaxFallSpeed);
}

void CItem::Remove() {
  // The flag is set first, so Execute and ItemSet::Update skip the item from now on. The set's
  // Remove copes with being called from inside its own walk, which happens when OnGet calls
  // Remove.
  m_bRemoved = 1;
  if (CItemSet* set = CItemSet::GetExisting()) set->Remove(this);
  Unregister();
}

void CItem::Reset() {
  Remove();
  // Reset leaves the item out of play until Start, in the lying state and unfrozen.
  m_nState = STATE_LYING;
  m_bFrozen = 0;
}

RECT CItem::GetRect() const {
  // The half side is h = 8 at scale 1. The rectangle is 2 pixels narrower than it is high. At
  // (100, -50) it is (93, 42, 107, 58).
  const float h = 16.0f * m_fFieldScale / 2.0f;
  const float sy = -m_vPosition.y;
  RECT r;
  r.left = static_cast<LONG>(m_vPosition.x - h + 1.0f);
  r.top = static_cast<LONG>(sy - h);
  r.right = static_cast<LONG>(m_vPosition.x + h - 1.0f);
  r.bottom = static_cast<LONG>(sy + h);
  return r;
}

int CItem::Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* device) {
  // A removed item neither updates nor draws.
  if (m_bRemoved) return 1;
  if (g_isUpdatePhase && !m_bFrozen) Fall();
  // Lying and blinking run on the update pass's clock (also while frozen: the freeze only holds the
  // item in place); the draw pass only draws.
  if (g_isUpdatePhase) {
    const DWORD now = Now();
    switch (m_nState) {
      case STATE_BLINKING:
        // The unsigned DWORD subtraction stays correct across a timer wrap. A permanent item never
        // leaves the blinking state.
        if (!IsPermanent() && now - m_dwBlinkStart > m_dwBlinkTime) {
          Remove();
          return 1;
        }
        // With the defaults, the item toggles every 50 ms for 1000 ms.
        if (now - m_dwLastToggle > m_dwBlinkInterval) {
          m_bShown = !m_bShown;
          m_dwLastToggle = now;
        }
        break;
      case STATE_LYING:
      case STATE_FALLING:
        // A falling item that is not permanent waits for Fall to make it lie. A permanent item
        // goes straight to blinking, even while it falls.
        if (m_nState == STATE_FALLING && !IsPermanent()) break;
        // With the default 2000 ms: an item lying from 5000 starts blinking at the first update
        // after 7000, say 7001, and is removed after 8001.
        if (IsPermanent() || now - m_dwLyingStart > m_dwValidTime) {
          m_nState = STATE_BLINKING;
          m_dwBlinkStart = m_dwLastToggle = now;
          m_bShown = 1;
        }
        break;
      default:
        assert(!"CItem::Execute : bad state");
        break;
    }
  }
  // A frozen item is still drawn.
  if (!g_isUpdatePhase) DrawInField(device);
  return 1;
}

int CItem::DrawInField(LPDIRECT3DDEVICE7 device) {
  const D3DMATRIX world = ScaledAt(m_fFieldScale, m_vPosition);
  // In the dark phase of the blink the next icon is drawn, which is the other picture of the pair.
  return DrawIconAt(device, m_bShown ? m_nIcon : m_nIcon + 1, &world, 1.0f);
}

int CItem::DrawIcon(LPDIRECT3DDEVICE7 device) {
  // Draws at the cockpit position (110, 0, 0 unless a kind moves it) and at the scale read from
  // ITEM_ICON_SCALE.
  const D3DMATRIX world = ScaledAt(m_fCockpitScale, m_vCockpitPosition);
  return DrawIconAt(device, m_nIcon, &world, 1.0f);
}

// The base kind only leaves play and has no effect.
void CItem::OnGet(CStage* /*stage*/, CPlayer* /*player*/) { Remove(); }

// A null player is ignored. When the item moves to another player, the previous holder first
// clears its slots for it. SetItemSlot also releases the item that was in that slot before.
void CItem::Hold(CPlayer* player, int slot) {
  if (!player) return;
  if (m_pHolder && m_pHolder != player) m_pHolder->ForgetItem(this);
  m_pHolder = player;
  player->SetItemSlot(slot, this);
}

// ---------------------------------------------------------------------------------------------
// Kinds
// ---------------------------------------------------------------------------------------------

int CItemDoubleWire::DrawIcon(LPDIRECT3DDEVICE7 device) {
  return DrawPlayerIcon(device, m_pHolder, kDoubleWireIcons, m_nIcon, m_fCockpitScale);
}

void CItemDoubleWire::OnGet(CStage* /*stage*/, CPlayer* player) {
  // Remove takes the item off the field first. The object itself stays alive, because its owner
  // deletes it, so as the holder's slot-0 item it can keep drawing its cockpit icon.
  Remove();
  if (!player) return;
  Hold(player, 0);
  // Wire type 1. The next two kinds set types 2 and 3, and ResetForRetry goes back to type 2.
  player->SetWireType(1);
  PlaySE(nullptr, kDoubleWireSound);
}

int CItemWireType2::DrawIcon(LPDIRECT3DDEVICE7 device) { return CItem::DrawIcon(device); }

void CItemWireType2::OnGet(CStage* /*stage*/, CPlayer* player) {
  Remove();
  if (!player) return;
  Hold(player, 0);
  player->SetWireType(2);
}

int CItemWireType3::DrawIcon(LPDIRECT3DDEVICE7 device) { return CItem::DrawIcon(device); }

void CItemWireType3::OnGet(CStage* /*stage*/, CPlayer* player) {
  Remove();
  if (!player) return;
  Hold(player, 0);
  player->SetWireType(3);
}

// Kinds that never sit in a cockpit slot draw nothing there.
int CItemShield::DrawIcon(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

void CItemShield::OnGet(CStage* /*stage*/, CPlayer* player) {
  Remove();
  if (player) player->SetShield(1);
}

int CItemTimeExtend::DrawIcon(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

void CItemTimeExtend::OnGet(CStage* stage, CPlayer* /*player*/) {
  Remove();
  // Adds 20 to the stage's time. A null stage gets nothing.
  if (stage) stage->AddTime(20);
}

CItemTimeStop::~CItemTimeStop() {
  // The stage's objects go together: nothing is resumed from here, only forgotten.
  m_pStage = nullptr;
  m_bRunning = 0;
}

void CItemTimeStop::OnGet(CStage* stage, CPlayer* player) {
  Remove();
  if (!player) return;
  // Holds slot 2 and remembers the stage so that EndFreeze can resume it.
  Hold(player, 2);
  m_pStage = stage;
  m_bRunning = 1;
  if (stage) stage->PauseObjects(1, 0);
  // The time stop's icon sits at x = 130 instead of the default 110.
  m_vCockpitPosition.x = 130.0f;
  m_vCockpitPosition.y = 0.0f;
  m_vCockpitPosition.z = 0.0f;
  // DrawIcon measures the whole freeze schedule from this start time.
  m_dwStart = Now();
  m_dwDuration = DURATION;
  m_nIconState = 0;
  m_bIconHidden = 0;
}

void CItemTimeStop::EndFreeze() {
  CPlayer* player = m_pHolder;
  // The slot is cleared only while it still holds this item. SetItemSlot then also clears
  // m_pHolder through ForgetHolder.
  if (player && player->GetItemSlot(2) == this) player->SetItemSlot(2, nullptr);
  // Because m_pStage is nulled after this, a second call does not resume the stage again.
  if (m_pStage) m_pStage->PauseObjects(0, 0);
  m_pStage = nullptr;
  m_pHolder = nullptr;
  m_bRunning = 0;
}

int CItemTimeStop::DrawIcon(LPDIRECT3DDEVICE7 device) {
  // The freeze's time runs out only here, so the freeze ends only while this icon is being drawn.
  if (!m_bRunning) return 1;
  const DWORD now = Now();
  // From 0 to 5000 ms the icon is shown steadily. After that it toggles every 100 ms, and after
  // 8000 ms the freeze ends.
  if (m_nIconState == 0) {
    if (now - m_dwStart > BLINK_AFTER) {
      m_dwIconInterval = ICON_BLINK_INTERVAL;
      m_dwIconToggle = now;
      m_nIconState = 1;
    }
  } else if (now - m_dwIconToggle > m_dwIconInterval) {
    m_bIconHidden = !m_bIconHidden;
    m_dwIconToggle = now;
  }
  if (now - m_dwStart > m_dwDuration) {
    EndFreeze();
    return 1;
  }
  if (m_bIconHidden) return 1;
  const D3DMATRIX world = ScaledAt(m_fCockpitScale, m_vCockpitPosition);
  // Draws the base icon rather than m_nIcon, so the cockpit never shows the second picture of the
  // field blink.
  return DrawIconAt(device, m_nIconBase, &world, 1.0f);
}

int CItemJump::DrawIcon(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

void CItemJump::OnGet(CStage* /*stage*/, CPlayer* player) {
  Remove();
  if (player) player->AddJump();
}

int CItemSpeedUp::DrawIcon(LPDIRECT3DDEVICE7 device) {
  return DrawPlayerIcon(device, m_pHolder, kSpeedUpIcons, m_nIcon, m_fCockpitScale);
}

void CItemSpeedUp::OnGet(CStage* /*stage*/, CPlayer* player) {
  Remove();
  if (!player) return;
  Hold(player, 1);
  // The new speed is the second PLAYER_SPEED value, or 3.75. ResetForRetry restores the player's
  // base speed.
  player->SetSpeed(m_fWalkSpeed);
  PlaySE(nullptr, kSpeedUpSound);
}

int CItemBallBurst::DrawIcon(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

void CItemBallBurst::OnGet(CStage* stage, CPlayer* /*player*/) {
  Remove();
  // Bursts every ball in play. A null stage gets nothing.
  if (stage) stage->BurstBalls();
}

// ---------------------------------------------------------------------------------------------
// Burger
// ---------------------------------------------------------------------------------------------

CItemBurger::CItemBurger(int points) : m_nPoints(points), m_pointsDisplay(points), m_countdown(3) {
  // The countdown stands still above the burger: it is shown from the landing until Remove.
  m_countdown.SetPopupSpeed(0.0f);
}

// Takes the countdown out of drawing even when the burger is destroyed without being removed.
CItemBurger::~CItemBurger() { m_countdown.Unregister(); }

void CItemBurger::Start(float x, float y) {
  CItem::Start(x, y);
  // Clears the flag, so a burger that is started again shows its countdown afresh when it lands.
  m_bCountdownLanded = 0;
}

void CItemBurger::Fall() {
  CItem::Fall();
  const float cx = m_vPosition.x;
  // The countdown stays 30 above the burger in world y. It follows the burger during the fall too,
  // before it is shown.
  const float cy = m_vPosition.y + 30.0f;
  m_countdown.SetPopupPosition(cx, cy);
  if (!m_bLanded) return;
  const DWORD now = Now();
  // On the first landed update the burger records the time, shows 3 and returns.
  if (!m_bCountdownLanded) {
    m_bCountdownLanded = 1;
    m_dwLandingTime = now;
    m_countdown.Set(3);
    m_countdown.StartPopup(cx, cy);
    return;
  }
  // 3, 2, 1 over the lying and blinking time; never 0 in the frame or two before removal.
  int left = 3 - static_cast<int>((now - m_dwLandingTime) / 1000);
  if (left < 1) left = 1;
  // The display is set only when the second changes.
  if (left != m_countdown.GetValue()) m_countdown.Set(left);
}

void CItemBurger::Remove() {
  CItem::Remove();
  // The countdown disappears both on pickup and when the blinking ends.
  m_countdown.Unregister();
}

int CItemBurger::DrawIcon(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

void CItemBurger::OnGet(CStage* /*stage*/, CPlayer* player) {
  Remove();
  // The points pop up where the burger was, even when no player is given.
  m_pointsDisplay.Set(m_nPoints);
  m_pointsDisplay.StartPopup(m_vPosition.x, m_vPosition.y);
  if (!player) return;
  // The tenth burger plays the extra-life sound instead of its own.
  const int completesTen = player->GetExtendCount() == 9;
  player->AddScore(m_nPoints);
  player->CountExtend();
  if (!completesTen) PlaySE(nullptr, kBurgerSound);
}
