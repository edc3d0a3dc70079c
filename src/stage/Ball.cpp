// CBall: set-up of the split tree, movement and bounces, splitting, and the tree queries.
#include "stage/Ball.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CharTemplateSet.h"
#include "core/debug.h"
#include "core/param.h"
#include "core/timer.h"
#include "core/util.h"
#include "graphics/util_surface.h"
#include "pack/pelkfile.h"
#include "sound/sound.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Item.h"
#include "stage/Wire.h"
#include "xfile/d3dtextr.h"

namespace {
const char kParamFile[] = ".\\Data\\param.txt";
const char kBallBitmap[] = ".\\Stage\\ball.bmp";
const char kNeedle[] = ".\\Stage\\NeedleY64.bmp";
const char kBoundSound[] = ".\\sound\\VobBound.wav";
const char kBrokenSound[] = ".\\sound\\VobBroken.wav";

// Hold after knocking a player down, and the extra burst delay of each level of children.
const DWORD kHoldTime = 10;
const DWORD kBurstStep = 500;
// The field box the balls stay in.
const float kFieldWidth = 640.0f;
const float kFieldBottom = -480.0f;
// The grid: 40 columns, 24 rows of 16 pixels; the floor is row 22.
const int kGridColumns = 40;
const int kGridRows = 24;
const int kCell = 16;
const int kFloorRow = 22;

// What the data may set: the launch speed and the floor bounces keep a ball within a cell per
// update, the gravity under 1 pixel per update (a ball dropped from the top meets the floor at
// under 27 pixels an update), the spin under a radian per update, the SIZE within twice the
// biggest ball of the game (and large enough to see and to hit), the angle within a turn and the
// points within the six-digit score.
const float kMaxSpeed = 16.0f;
const float kMaxGravity = 1.0f;
const float kMaxSpin = 1.0f;
const int kMinSize = 4;
const int kMaxSize = 160;
const int kMaxAngle = 360;
const int kMaxPoint = 999999;
const int kBallKind = CCharTemplateSet::KIND_BALL;
}  // namespace

CBall::CBall()
    : m_nState(STATE_MOVING),
      m_bFrozen(0),
      m_nID(0),
      m_nStartX(0),
      m_nStartY(0),
      m_fScale(1.0f),
      m_fAngle(0.0f),
      m_nItemID(-1),
      m_pItem(nullptr),
      m_PointDisplay(0),
      m_vPosition{0.0f, 0.0f, 0.0f},
      m_vLaunch{0.0f, 0.0f, 0.0f},
      m_fVelocityY(0.0f),
      m_fInitSpeed(8.0f),
      m_fGravity(0.245f),
      m_fRotation(0.0f),
      m_fRotationSpeed(0.0f),
      m_fRotateFactor(0.01f),
      m_fLimit{6.5f, 6.0f, 5.0f, 4.0f},
      m_fBoundLimit(0.105f),
      m_dwHoldTime(kHoldTime),
      m_dwHoldStart(0),
      m_dwBurstDelay(0),
      m_dwBurstStart(0),
      m_fVelocityX(0.0f),
      m_bSetup(0) {}

CBall::~CBall() { Release(); }

int CBall::Init(int id, float x, float y) {
  m_nID = id;
  m_nStartX = static_cast<int>(x);
  m_nStartY = static_cast<int>(y);
  m_nItemID = -1;
  delete m_pItem;
  m_pItem = nullptr;
  m_nState = STATE_MOVING;
  return 1;
}

int CBall::Setup(LPDIRECT3DDEVICE7 device) {
  std::vector<int> path;
  return SetupNode(device, path);
}

void CBall::ReadParams() {
  std::unique_ptr<CPackFile> file = OpenPackFile(kParamFile);
  if (!file) return;
  ReadParamFloatIn(file.get(), "BALL_INIT_SPEED", 0.0f, kMaxSpeed, m_fInitSpeed);
  ReadParamFloatIn(file.get(), "BALL_GRAVITY", 0.0f, kMaxGravity, m_fGravity);
  ReadParamFloatIn(file.get(), "BALL_ROTATE", -kMaxSpin, kMaxSpin, m_fRotateFactor);
  // Fewer than four values: the sizes without a value keep their defaults.
  std::vector<std::string> limits;
  ReadParamValues(file.get(), "BALL_LIMIT", limits);
  for (int i = 0; i < 4; i++) GetParamFloatIn(limits, "BALL_LIMIT", i, 0.0f, kMaxSpeed, m_fLimit[i]);
  if (!ReadParamFloatIn(file.get(), "BALL_BOUND_LIMIT", 0.0f, kMaxGravity, m_fBoundLimit)) m_fBoundLimit = m_fGravity;
  file->Close();
}

int CBall::MakeSprite(LPDIRECT3DDEVICE7 device, int number) {
  LPDIRECTDRAWSURFACE7 surface = LoadBitmapSurface(device, kBallBitmap, FALSE);
  if (!surface) {
    DebugPrint("%s の読み込みに失敗しました\n", kBallBitmap);
    return 0;
  }
  DWORD width = 0, height = 0;
  GetSurfaceSize(surface, &width, &height);
  // A cell outside the picture would make a bad texture rectangle. The number is compared in cells
  // first, so no arithmetic runs on a number that names no cell.
  const bool inPicture = number >= 1 && (number - 1) / CELLS_PER_ROW < static_cast<int>(height / CELL_SIZE) &&
                         (number - 1) % CELLS_PER_ROW < static_cast<int>(width / CELL_SIZE);
  if (!inPicture) {
    DebugPrint("CBall::Setup() : ID = %d NUMBER = %d は %s のセルにありません\n", m_nID, number, kBallBitmap);
    surface->Release();
    return 0;
  }
  const LONG left = static_cast<LONG>(((number - 1) % CELLS_PER_ROW) * CELL_SIZE);
  const LONG top = static_cast<LONG>(((number - 1) / CELLS_PER_ROW) * CELL_SIZE);
  RECT cell = {left, top, left + CELL_SIZE, top + CELL_SIZE};
  const int made = m_Sprite.CreateFromSurface(device, surface, &cell);
  surface->Release();
  if (!made) {
    DebugPrint("CBall::Setup() : ID = %d のスプライトを作れません\n", m_nID);
    return 0;
  }
  return 1;
}

void CBall::SetupBombEffect(LPDIRECT3DDEVICE7 device) {
  m_BombEffect.SetSprayTexture(kNeedle);
  int width = 0, height = 0;
  if (GetBitmapFileSize(kNeedle, &width, &height))
    m_BombEffect.GetSpray().SetQuadSize(static_cast<float>(width), static_cast<float>(height));
  m_BombEffect.SetSprayParticleCount(30);
  m_BombEffect.SetSprayAngleRange(0.5233334f, 2.6166668f);
  m_BombEffect.SetSprayLifeRange(5, 25);
  m_BombEffect.SetSpraySpeedRange(5.2f, 20.0f);
  m_BombEffect.SetSprayGravity(D3DVECTOR{0.0f, -1.0f, 0.0f});
  m_BombEffect.SetSprayShrink(0);
  m_BombEffect.SetSprayAlign(1);
  m_BombEffect.SetScale(1.0f);
  m_BombEffect.SetDebrisLifeRange(20, 40);
  m_BombEffect.SetDebrisSpeedRange(4.0f, 8.0f);
  m_BombEffect.SetDebrisSize(10.0f);
  for (int i = 1; i <= CVPXBombEffect::FRAME_COUNT; i++) {
    char name[64];
    std::snprintf(name, sizeof name, ".\\Stage\\EnemyBomb%02d.bmp", i);
    if (SUCCEEDED(TextrCreateFromFile(name))) TextrRestore(name, device);
  }
  // One draw puts the effect's textures on the device before play.
  m_BombEffect.Start();
  if (device && SUCCEEDED(device->BeginScene())) {
    DrawEffect(device, &m_BombEffect);
    device->EndScene();
  }
  m_BombEffect.Stop();
}

int CBall::SetupNode(LPDIRECT3DDEVICE7 device, std::vector<int>& path) {
  m_bSetup = 0;
  ReadParams();

  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetBallTemplate(m_nID);
  if (!record) {
    DebugPrint("CBall::Setup() : ＩＤがセットされていません\n");
    return 0;
  }

  if (!MakeSprite(device, record->GetInt("NUMBER"))) return 0;

  // The split tree. Set-up may run again on a ball (the staff roll sets its balls up on every
  // load): the old tree goes first.
  for (CBall* child : m_Children) delete child;
  m_Children.clear();
  const std::vector<int> children = record->GetIntArray("DISRUPT_NUM");
  path.push_back(m_nID);
  for (int childID : children) {
    if (std::find(path.begin(), path.end(), childID) != path.end()) {
      DebugPrint("CBall::Setup() : ID = %d の分裂先 %d は自分か親です。分裂先にしません\n", m_nID, childID);
      continue;
    }
    if (static_cast<int>(path.size()) >= MAX_TREE_DEPTH) {
      DebugPrint("CBall::Setup() : ID = %d の分裂は %d 段までです。分裂先 %d を作りません\n", m_nID,
                 static_cast<int>(MAX_TREE_DEPTH), childID);
      continue;
    }
    CBall* child = new CBall();
    child->Init(childID, 0.0f, 0.0f);
    if (!child->SetupNode(device, path)) {
      // A child that cannot be set up would be an invisible ball in play: it is left out.
      DebugPrint("CBall::Setup() : ID = %d の分裂先 %d を作れません\n", m_nID, childID);
      delete child;
      continue;
    }
    m_Children.push_back(child);
  }
  path.pop_back();

  m_fScale = static_cast<float>(CCharTemplateSet::GetBoundedInt(kBallKind, record, "SIZE", kMinSize, kMaxSize)) /
             GetBaseSize();
  m_fAngle =
      static_cast<float>(CCharTemplateSet::GetBoundedInt(kBallKind, record, "INIT_ANGLE", -kMaxAngle, kMaxAngle)) /
      180.0f * 3.14f;

  m_nItemID = record->GetInt("ITEM_ID");
  delete m_pItem;
  m_pItem = nullptr;
  if (m_nItemID >= 0) {
    m_pItem = CItem::Create(m_nItemID);
    if (!m_pItem) {
      // An ID that names no item: the ball carries none.
      DebugPrint("CBall::Setup() : ID = %d の ITEM_ID %d のアイテムがありません\n", m_nID, m_nItemID);
      m_nItemID = -1;
    } else {
      m_pItem->SetID(m_nItemID);
      if (!m_pItem->Setup(device)) {
        DebugPrint("CBall::Setup() : ID = %d の ITEM_ID %d のアイテムを作れません\n", m_nID, m_nItemID);
        delete m_pItem;
        m_pItem = nullptr;
        m_nItemID = -1;
      }
    }
  }

  m_PointDisplay.Set(CCharTemplateSet::GetBoundedInt(kBallKind, record, "POINT", 0, kMaxPoint));
  m_strWave = record->GetString("WAVE");

  SetupBombEffect(device);
  m_bSetup = 1;
  return 1;
}

bool CBall::KeepStartInside(const RECT& field) {
  const float r = GetRadius();
  const float x = static_cast<float>(m_nStartX), sy = static_cast<float>(m_nStartY);
  const float dx = ShiftSpanInto(x - r, x + r, static_cast<float>(field.left), static_cast<float>(field.right), 1.0f);
  const float dy = ShiftSpanInto(sy - r - 1.0f, sy + r + 1.0f, static_cast<float>(field.top),
                                 static_cast<float>(field.bottom), 1.0f);
  if (dx == 0.0f && dy == 0.0f) return false;
  m_nStartX += static_cast<int>(dx);
  m_nStartY += static_cast<int>(dy);
  return true;
}

bool CBall::KeepInside(const RECT& field) {
  if (!IsInPlay()) return false;
  const float r = GetRadius();
  const float x = m_vPosition.x, sy = -m_vPosition.y;
  bool moved = false;
  // The bounce test rounds to whole pixels: a ball reaches up to a pixel into the right and the
  // bottom edges' cells without touching them.
  if (x - r < static_cast<float>(field.left)) {
    m_vPosition.x = static_cast<float>(field.left) + r;
    m_fVelocityX = std::fabs(m_fVelocityX);
    moved = true;
  } else if (x + r > static_cast<float>(field.right + 1)) {
    m_vPosition.x = static_cast<float>(field.right) - r;
    m_fVelocityX = -std::fabs(m_fVelocityX);
    moved = true;
  }
  if (sy - r < static_cast<float>(field.top)) {
    m_vPosition.y = -(static_cast<float>(field.top) + r + 1.0f);
    m_fVelocityY = -std::fabs(m_fVelocityY);
    moved = true;
  } else if (sy + r > static_cast<float>(field.bottom)) {
    m_vPosition.y = -(static_cast<float>(field.bottom) - r - 1.0f);
    m_fVelocityY = std::fabs(m_fVelocityY);
    moved = true;
  }
  return moved;
}

void CBall::Start() {
  if (!m_bSetup) {
    // A ball whose set-up failed has no picture: it stays out of play rather than knock
    // players down unseen.
    DebugPrint("CBall::Start() : ID = %d はセットアップされていません\n", m_nID);
    return;
  }
  m_vPosition = D3DVECTOR{static_cast<float>(m_nStartX), -static_cast<float>(m_nStartY), 0.0f};
  m_fVelocityX = std::cos(m_fAngle) * m_fInitSpeed;
  m_fVelocityY = 0.0f;
  m_vLaunch = D3DVECTOR{m_fVelocityX, 0.0f, 0.0f};
  m_bFrozen = 0;
  m_fRotation = 0.0f;
  m_fRotationSpeed = -m_fRotateFactor * std::cos(m_fAngle);
  Register();
}

void CBall::StartAt(float x, float y, float /*z*/) {
  Start();
  if (!m_bSetup) return;
  m_vPosition = D3DVECTOR{x, y, 0.0f};
  m_fVelocityX = std::cos(m_fAngle) * m_fInitSpeed;
  m_fVelocityY = std::sin(m_fAngle) * m_fInitSpeed;
  m_vLaunch = D3DVECTOR{m_fVelocityX, m_fVelocityY, 0.0f};
  m_fRotationSpeed = -m_fRotateFactor * std::cos(m_fAngle);
}

int CBall::Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* device) {
  const DWORD now = GetTime(0);
  if (m_nState == STATE_HELD) {
    if (now - m_dwHoldStart > m_dwHoldTime) m_nState = STATE_MOVING;
  } else if (m_nState == STATE_BURST) {
    if (now - m_dwBurstStart > m_dwBurstDelay) {
      Hit();
      m_nState = STATE_MOVING;
      // Split: the children take over from here, this ball neither moves nor draws.
      if (!IsInPlay()) return 1;
    }
  }

  if (g_isUpdatePhase && m_nState != STATE_HELD && !m_bFrozen) MoveAndCollide();

  if (!g_isUpdatePhase && device) {
    D3DMATRIX scale, rotate, translate, temp, world;
    VPXSetScaleMatrix(scale, m_fScale, m_fScale, 1.0f);
    VPXSetRotateZMatrix(rotate, m_fRotation);
    VPXSetTranslateMatrix(translate, m_vPosition);
    VPXMatrixMultiply(temp, scale, rotate);
    VPXMatrixMultiply(world, temp, translate);
    m_Sprite.Draw(device, &world, 1.0f, TRUE);
  }
  return 1;
}

void CBall::MoveAndCollide() {
  D3DVECTOR step = {m_fVelocityX, m_fVelocityY, 0.0f};
  const float r = GetRadius();

  // Blocks around the ball, gathered at four probe centres; the position does not change during
  // the block work, so one gathering serves every pass.
  std::vector<CBlock*> candidates;
  const float offsets[4][2] = {{-r, r}, {r, r}, {r, -r}, {-r, -r}};
  for (const auto& o : offsets) {
    const D3DVECTOR probe = {m_vPosition.x + o[0], m_vPosition.y + o[1], m_vPosition.z};
    CollectBlocks(probe, candidates);
  }
  // Each block acts on the ball at most once per step: after a block changes the step, the
  // search starts again without it.
  std::vector<CBlock*> handled;
  for (;;) {
    bool changed = false;
    for (CBlock* block : candidates) {
      if (std::find(handled.begin(), handled.end(), block) != handled.end()) continue;
      int horizontal = 0, vertical = 0;
      BounceOnBlock(block, step, horizontal, vertical);
      if (horizontal || vertical) {
        handled.push_back(block);
        changed = true;
        break;
      }
    }
    if (!changed) break;
  }

  // The field box: the ball does not move along an axis on which it would leave the box.
  const float vx0 = m_fVelocityX, vy0 = m_fVelocityY;
  if (m_vPosition.x + step.x - r < 0.0f || m_vPosition.x + step.x + r > kFieldWidth) {
    step.x = 0.0f;
    m_fVelocityX = -vx0;
  } else {
    m_fVelocityX = step.x;
  }
  if (m_vPosition.y + step.y + r > 0.0f || m_vPosition.y + step.y - r < kFieldBottom) {
    step.y = 0.0f;
    m_fVelocityY = -vy0;
  } else {
    m_fVelocityY = step.y;
  }

  m_vPosition.x += step.x;
  m_vPosition.y += step.y;
  m_fVelocityY -= m_fGravity;
  m_fRotation += m_fRotationSpeed;
}

void CBall::CollectBlocks(const D3DVECTOR& centre, std::vector<CBlock*>& blocks) {
  if (!IsInPlay()) {
    for (CBall* child : m_Children) child->CollectBlocks(centre, blocks);
    return;
  }
  const float r = GetRadius();
  const float x = centre.x, sy = -centre.y;
  const int left = static_cast<int>(x - r);
  const int top = static_cast<int>(sy - r - 1.0f);
  const int right = static_cast<int>(x + r);
  const int bottom = static_cast<int>(sy + r + 1.0f);
  CBlockSet* grid = CBlockSet::GetInstance();
  // Only the grid's cells: a rectangle reaching past the field's edge starts at its first cell.
  for (int row = std::max(0, top / kCell); row <= (bottom - 1) / kCell && row < kGridRows; row++) {
    for (int column = std::max(0, left / kCell); column <= (right - 1) / kCell && column < kGridColumns; column++) {
      CBlock* block = grid->GetBlockAt(column, row);
      if (block) blocks.push_back(block);
    }
  }
}

void CBall::BounceOnBlock(CBlock* block, D3DVECTOR& step, int& horizontal, int& vertical) {
  if (!block || !block->IsSolid()) return;
  RECT blockRect;
  block->GetRect(&blockRect);
  const float r = GetRadius();

  if (!vertical) {
    const float x = m_vPosition.x, sy = -(m_vPosition.y + step.y);
    const RECT test = {static_cast<LONG>(x - r), static_cast<LONG>(sy - r - 1.0f), static_cast<LONG>(x + r),
                       static_cast<LONG>(sy + r + 1.0f)};
    if (RectsOverlap(&test, &blockRect)) {
      step.y = -step.y - m_fGravity;
      vertical = 1;
      if (std::fabs(m_fGravity) >= std::fabs(step.y)) {
        // Too slow to bounce: the ball comes to rest on the block.
        step.y = 0.0f;
        vertical = 0;
      } else {
        PlaySE(nullptr, kBoundSound);
      }
      // The floor gives each size its own bounce, and only to a ball that really meets it.
      int cellX = 0, cellY = 0;
      block->GetCell(&cellX, &cellY);
      if (cellY == kFloorRow && step.y > 0.0f) {
        const float speed = GetFloorBounceSpeed();
        if (speed > 0.0f) step.y = speed;
      }
    }
  }

  if (!horizontal) {
    const float x = m_vPosition.x + step.x, sy = -m_vPosition.y;
    const RECT test = {static_cast<LONG>(x - r), static_cast<LONG>(sy - r), static_cast<LONG>(x + r),
                       static_cast<LONG>(sy + r)};
    if (RectsOverlap(&test, &blockRect)) {
      step.x = -step.x;
      horizontal = 1;
      m_fRotationSpeed = -m_fRotationSpeed;
      PlaySE(nullptr, kBoundSound);
    }
  }
}

float CBall::GetFloorBounceSpeed() const {
  const float size = GetBaseSize() * m_fScale;
  const float sizes[4] = {80.0f, 40.0f, 20.0f, 10.0f};
  for (int i = 0; i < 4; i++)
    if (std::fabs(size - sizes[i]) < 0.0001f) return m_fLimit[i];
  return 0.0f;
}

void CBall::Hit() { Split(m_vPosition.x, m_vPosition.y, m_vPosition.z); }

int CBall::Split(float x, float /*y*/, float /*z*/) {
  if (!IsInPlay()) return 0;
  for (CBall* child : m_Children) child->StartAt(m_vPosition.x, m_vPosition.y, 0.0f);
  if (m_pItem) m_pItem->Start(x, m_vPosition.y);
  m_BombEffect.SetPosition(m_vPosition.x, m_vPosition.y);
  m_BombEffect.Start();
  RegisterEffect(&m_BombEffect);
  m_PointDisplay.StartPopup(m_vPosition.x, m_vPosition.y);
  PlaySE(nullptr, kBrokenSound);
  Unregister();
  return m_PointDisplay.GetValue();
}

void CBall::Hold() {
  m_nState = STATE_HELD;
  m_dwHoldTime = kHoldTime;
  m_dwHoldStart = GetTime(0);
}

void CBall::Burst(DWORD delay) {
  if (m_Children.empty()) return;
  m_dwBurstDelay = delay;
  m_dwBurstStart = GetTime(0);
  m_nState = STATE_BURST;
  for (CBall* child : m_Children) child->Burst(delay + kBurstStep);
}

void CBall::SetFreeze(int flag) {
  m_bFrozen = flag;
  for (CBall* child : m_Children) child->SetFreeze(flag);
}

int CBall::Reset() {
  m_nState = STATE_MOVING;
  Unregister();
  if (m_pItem) m_pItem->Reset();
  for (CBall* child : m_Children) child->Reset();
  return 1;
}

void CBall::Release() {
  for (CBall* child : m_Children) delete child;
  m_Children.clear();
  delete m_pItem;
  m_pItem = nullptr;
  Unregister();
}

int CBall::CountActive() {
  if (IsInPlay()) return 1;
  int count = 0;
  for (CBall* child : m_Children) count += child->CountActive();
  return count;
}

CBall* CBall::FindWireHit(CWire* wire) {
  if (!wire) return nullptr;
  if (IsInPlay()) return wire->HitBall(this) ? this : nullptr;
  for (CBall* child : m_Children) {
    CBall* hit = child->FindWireHit(wire);
    if (hit) return hit;
  }
  return nullptr;
}

CBall* CBall::HitRect(float left, float top, float right, float bottom) {
  if (!IsInPlay()) {
    for (CBall* child : m_Children) {
      CBall* hit = child->HitRect(left, top, right, bottom);
      if (hit) return hit;
    }
    return nullptr;
  }
  const float cx = m_vPosition.x, cy = -m_vPosition.y;
  // A centre inside the rectangle touches it, however far it is from the edges: measured to the
  // nearer edge only, a small ball deep inside a player's hit box would pass through the player.
  if (left <= cx && cx <= right && top <= cy && cy <= bottom) return this;
  float distance;
  if (left <= cx && cx <= right) {
    distance = std::min(std::fabs(cy - top), std::fabs(cy - bottom));
  } else if (top <= cy && cy <= bottom) {
    distance = std::min(std::fabs(cx - left), std::fabs(cx - right));
  } else {
    const float px = cx < left ? left : right;
    const float py = cy < top ? top : bottom;
    distance = std::sqrt((cx - px) * (cx - px) + (cy - py) * (cy - py));
  }
  return distance < GetRadius() ? this : nullptr;
}

int CBall::TouchesRect(float left, float top, float right, float bottom) {
  return HitRect(left, top, right, bottom) ? 1 : 0;
}
