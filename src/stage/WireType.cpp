// The wire types: growth, block and ball hits, geometry and drawing.
#include "stage/WireType.h"

#include <cmath>
#include <cstring>

#include "core/debug.h"
#include "core/param.h"
#include "core/timer.h"
#include "graphics/util_surface.h"
#include "pack/pelkfile.h"
#include "sound/sound.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"

namespace {
const char kParamFile[] = ".\\Data\\param.txt";
const char kNeedle[] = ".\\Stage\\NeedleY64.bmp";
const char kStuckSound[] = ".\\sound\\WallStuck.wav";
const float kShotDrift = 2.0f;
// The growth the data may set: at least a pixel an update, so every wire ends, and at most a cell,
// so a wire's tip meets every block on its way.
const float kMinSpeed = 1.0f;
const float kMaxSpeed = 16.0f;
// Beyond this a coordinate is far outside the grid (and too large for a cell number).
const float kFarOutside = 1.0e6f;

WIREVERTEX MakeVertex(float x, float y, float u, float v) { return WIREVERTEX{x, y, 0.0f, 0.0f, 0.0f, -1.0f, u, v}; }

// Two triangles of a quad from top y0 to bottom y1, x from -8 to +8, v from v0 (top) to v1.
void MakeQuad(WIREVERTEX* out, float y0, float y1, float u0, float u1, float v0, float v1) {
  const float l = -CWireType::WIDTH / 2.0f, r = CWireType::WIDTH / 2.0f;
  out[0] = MakeVertex(l, y0, u0, v0);
  out[1] = MakeVertex(r, y0, u1, v0);
  out[2] = MakeVertex(l, y1, u0, v1);
  out[3] = MakeVertex(l, y1, u0, v1);
  out[4] = MakeVertex(r, y0, u1, v0);
  out[5] = MakeVertex(r, y1, u1, v1);
}

float ColumnLeft(int column) { return static_cast<float>(column) / 8.0f - 0.005f; }
float ColumnRight(int column) { return static_cast<float>(column + 1) / 8.0f - 0.005f; }

// The block grid's cell of a pixel coordinate, truncated toward zero; -1 (no cell) far outside.
int CellOf(float pixel) {
  if (!(pixel > -kFarOutside && pixel < kFarOutside)) return -1;
  return static_cast<int>(pixel / 16.0f);
}
}  // namespace

int WireCountForType(int type) {
  if (type == 1) return 2;
  if (type == 3) return 10;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// CWireType
// ---------------------------------------------------------------------------------------------

CWireType::CWireType()
    : m_nBodyVertices(0),
      m_fLength(0.0f),
      m_vBase{0.0f, 0.0f, 0.0f},
      m_fSpeed(5.0f),
      m_nFrame(0),
      m_dwStickTime(250),
      m_bFinished(1),
      m_dwFrameTimer(0),
      m_dwFrameTime(125) {
  std::memset(m_BodyVertices, 0, sizeof m_BodyVertices);
  std::memset(m_HeadVertices, 0, sizeof m_HeadVertices);
  BuildGeometry(0.0f);
}

CWireType::~CWireType() { UnregisterEffect(&m_Sparks); }

void CWireType::TakeOver(CWireType* previous) {
  if (!previous || previous == this) return;
  previous->GetRope(&m_vBase, &m_fLength);
  m_fSpeed = previous->m_fSpeed;
  m_nBodyVertices = previous->m_nBodyVertices;
  m_nFrame = previous->m_nFrame;
  m_bFinished = previous->m_bFinished;
  m_dwFrameTimer = previous->m_dwFrameTimer;
  m_dwFrameTime = previous->m_dwFrameTime;
  m_dwStickTime = previous->m_dwStickTime;
  BuildGeometry(m_fLength);
}

void CWireType::GetRope(D3DVECTOR* base, float* length) {
  if (base) *base = m_vBase;
  if (length) *length = m_fLength;
}

int CWireType::IsStuck(DWORD* /*stuckStart*/, int /*unused*/, int* /*stuck*/) { return 0; }

CSprite* CWireType::GetBitmap() { return nullptr; }

int CWireType::HitBall(CBall* ball) {
  if (m_bFinished || !ball) return 0;
  const D3DVECTOR centre = ball->GetPosition();
  const float cx = centre.x, cy = -centre.y;
  const float ax = m_vBase.x, ay = -m_vBase.y, by = -m_vBase.y - m_fLength;
  float distance;
  if (by <= cy && cy <= ay) {
    distance = std::fabs(cx - ax);
  } else if (cy > ay) {
    distance = std::sqrt((cx - ax) * (cx - ax) + (cy - ay) * (cy - ay));
  } else {
    distance = std::sqrt((cx - ax) * (cx - ax) + (cy - by) * (cy - by));
  }
  // The ball's whole size, not its block radius: a wire that grazes a ball splits it.
  if (distance < CBall::GetBaseSize() * ball->GetScale()) {
    End();
    return 1;
  }
  return 0;
}

void CWireType::CheckTipBlock(const D3DVECTOR& step) {
  if (m_bFinished) return;
  const float tipY = -((m_vBase.y + m_fLength + step.y) - 4.0f);
  const int column = CellOf(m_vBase.x), row = CellOf(tipY);
  CBlock* block = CBlockSet::GetInstance()->GetBlockAt(column, row);
  if (block && block->IsSolid()) OnHitBlock(block, column, row, m_vBase.x, tipY);
}

void CWireType::OnHitBlock(CBlock* block, int column, int row, float x, float y) {
  if (!block) return;
  block->Hit(GetType(), column, row, x, y);
  const int broken = block->GetState() != CBlock::STATE_WHOLE ? 1 : 0;
  AfterBlockHit(broken);
  if (!broken) PlaySE(nullptr, kStuckSound);
  m_Sparks.SetPosition(m_vBase.x, m_vBase.y + m_fLength);
  m_Sparks.Start();
}

float CWireType::GetSpeed() { return m_fSpeed; }

void CWireType::Launch(float x, float y) {
  m_vBase = D3DVECTOR{x, y, 0.0f};
  m_fLength = static_cast<float>(LAUNCH_LENGTH);
  m_nFrame = 0;
  Reset();
  m_dwFrameTimer = GetTime(0);
  m_bFinished = 0;

  // A block within the launch length stops the wire at once, under the block.
  const int column = CellOf(x);
  const float tipY = -(y + m_fLength);
  const int tipRow = CellOf(tipY), baseRow = CellOf(-y);
  CBlockSet* grid = CBlockSet::GetInstance();
  for (int row = tipRow; row < baseRow; row++) {
    CBlock* block = grid->GetBlockAt(column, row);
    if (!block || !block->IsSolid()) continue;
    m_fLength = 0.0f;
    m_vBase.y = -16.0f - static_cast<float>(row) * 16.0f;
    OnHitBlock(block, column, row, x, tipY);
    End();
    break;
  }
}

void CWireType::Update() {
  const D3DVECTOR step = {0.0f, GetSpeed(), 0.0f};
  CheckTipBlock(step);
  m_fLength += GetSpeed();
  if (m_vBase.y + m_fLength >= 0.0f) End();
  BuildGeometry(m_fLength);
  const DWORD now = GetTime(0);
  if (now - m_dwFrameTimer > m_dwFrameTime) {
    m_nFrame = (m_nFrame + 1) % FRAME_COUNT;
    m_dwFrameTimer = now;
  }
  SetFrame(m_nFrame);
}

void CWireType::AfterBlockHit(int /*broken*/) { End(); }

int CWireType::Draw(LPDIRECT3DDEVICE7 device, int player) {
  if (!device) return 0;
  D3DMATRIX saved, translate, world;
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  VPXSetTranslateMatrix(translate, m_vBase);
  VPXMatrixMultiply(world, translate, saved);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);

  int result = 1;
  device->SetTexture(0, GetRopeSprite(player)->GetTexture());
  if (m_nBodyVertices > 0 &&
      FAILED(device->DrawPrimitive(D3DPT_TRIANGLELIST, WIREVERTEX_FVF, m_BodyVertices,
                                   static_cast<DWORD>(m_nBodyVertices), 0)))
    result = 0;
  device->SetTexture(0, GetHeadSprite(player)->GetTexture());
  if (result && FAILED(device->DrawPrimitive(D3DPT_TRIANGLELIST, WIREVERTEX_FVF, m_HeadVertices, HEAD_VERTICES, 0)))
    result = 0;
  device->SetTexture(0, nullptr);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  return result;
}

int CWireType::LoadParam(LPDIRECT3DDEVICE7 /*device*/) {
  std::unique_ptr<CPackFile> file = OpenPackFile(kParamFile);
  if (file) {
    ReadParamFloatIn(file.get(), "WIRE_SPEED", kMinSpeed, kMaxSpeed, m_fSpeed);
    ReadParamTime(file.get(), "WIRE_FRAME", m_dwFrameTime);
    ReadParamTime(file.get(), "WIRE_STICK_TIME", m_dwStickTime);
    file->Close();
  }
  Reset();
  SetupSparks();
  return 1;
}

void CWireType::Reset() {
  BuildGeometry(0.0f);
  m_bFinished = 1;
}

void CWireType::End() {
  m_bFinished = 1;
  BuildGeometry(m_fLength);
}

void CWireType::SetupSparks() {
  UnregisterEffect(&m_Sparks);
  m_Sparks.SetTexture(kNeedle);
  int width = 0, height = 0;
  if (GetBitmapFileSize(kNeedle, &width, &height))
    m_Sparks.SetQuadSize(static_cast<float>(width), static_cast<float>(height));
  m_Sparks.SetParticleCount(5);
  m_Sparks.SetAngleRange(-0.5233334f, -2.6166668f);
  m_Sparks.SetLifeRange(5, 8);
  m_Sparks.SetSpeedRange(10.0f, 12.0f);
  m_Sparks.SetGravity(D3DVECTOR{0.0f, -0.01f, 0.0f});
  m_Sparks.SetAlignToVelocity(1);
  RegisterEffect(&m_Sparks);
}

int CWireType::Execute(LPDIRECT3DDEVICE7 device, int player, int frozen) {
  if (m_bFinished) return 1;
  if (g_isUpdatePhase && !frozen) Update();
  if (!device) return 1;

  D3DMATERIAL7 material;
  std::memset(&material, 0, sizeof material);
  material.diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  material.ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  material.specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  device->SetMaterial(&material);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  // Whatever the last sprite left would decide the wire's transparent parts: the wire's green
  // pixels are cut by the colour key, with no blending, whatever was drawn before.
  device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  if (!g_isUpdatePhase) return Draw(device, player);
  return 1;
}

void CWireType::BuildGeometry(float length) {
  const float headBottom = length - static_cast<float>(HEAD);
  MakeQuad(m_HeadVertices, length, headBottom, 0.0f, 0.0f, 0.0f, 1.0f);

  int counted = 0;
  for (int i = 0; i < BODY_SEGMENTS; i++) {
    // The body runs from under the head down to the base at 0: what is left below this segment's
    // top is the top itself.
    const float top = headBottom - static_cast<float>(SEGMENT * i);
    const float remaining = top;
    float height = remaining < static_cast<float>(SEGMENT) ? remaining : static_cast<float>(SEGMENT);
    if (height < 0.0f) height = 0.0f;
    MakeQuad(&m_BodyVertices[i * 6], top, top - height, 0.0f, 0.0f, 0.0f, height / SEGMENT);
    if (remaining - static_cast<float>(SEGMENT) >= 0.0f) counted++;
  }
  // A very long wire draws no more than its vertex array holds.
  m_nBodyVertices = counted * 6 + 6;
  if (m_nBodyVertices > BODY_VERTICES) m_nBodyVertices = BODY_VERTICES;
  SetFrame(m_nFrame);
}

void CWireType::SetFrame(int frame) {
  frame = ((frame % FRAME_COUNT) + FRAME_COUNT) % FRAME_COUNT;
  const int even = (frame + 4) % FRAME_COUNT, odd = frame;
  const int segments = m_nBodyVertices / 6;
  for (int i = 0; i < BODY_SEGMENTS; i++) {
    const int column = (i % 2 == 0) ? even : odd;
    WIREVERTEX* q = &m_BodyVertices[i * 6];
    const float u0 = ColumnLeft(column), u1 = ColumnRight(column);
    // The segment's height in texture rows; the last drawn segment takes none.
    const float v1 = (i == segments - 1) ? 0.0f : (q[0].y - q[2].y) / static_cast<float>(SEGMENT);
    const float us[6] = {u0, u1, u0, u0, u1, u1};
    const float vs[6] = {0.0f, 0.0f, v1, v1, 0.0f, v1};
    for (int k = 0; k < 6; k++) {
      q[k].tu = us[k];
      q[k].tv = vs[k];
    }
  }
  const float u0 = ColumnLeft(frame), u1 = ColumnRight(frame);
  const float us[6] = {u0, u1, u0, u0, u1, u1};
  const float vs[6] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
  for (int k = 0; k < 6; k++) {
    m_HeadVertices[k].tu = us[k];
    m_HeadVertices[k].tv = vs[k];
  }
}

// ---------------------------------------------------------------------------------------------
// The four types
// ---------------------------------------------------------------------------------------------

CPlainWire::~CPlainWire() {}

CStickWire::CStickWire() : m_bStuck(0), m_dwStuckStart(0) {}

CStickWire::~CStickWire() {}

void CStickWire::TakeOver(CWireType* previous) {
  if (!previous || previous == this) return;
  CWireType::TakeOver(previous);
  DWORD start = 0;
  int stuck = 0;
  if (previous->IsStuck(&start, 0, &stuck)) {
    m_dwStuckStart = start;
    m_bStuck = stuck;
  } else {
    // A wire of a type that never sticks is not stuck: an old stuck state of this object must
    // not end it.
    m_bStuck = 0;
  }
}

int CStickWire::IsStuck(DWORD* stuckStart, int /*unused*/, int* stuck) {
  if (stuckStart) *stuckStart = m_dwStuckStart;
  if (stuck) *stuck = m_bStuck;
  return 1;
}

void CStickWire::Launch(float x, float y) {
  CWireType::Launch(x, y);
  if (!m_bFinished) m_bStuck = 0;
}

void CStickWire::Update() {
  if (m_bStuck) {
    if (GetTime(0) - m_dwStuckStart > m_dwStickTime) End();
    return;
  }
  CWireType::Update();
}

void CStickWire::AfterBlockHit(int broken) {
  if (broken) {
    End();
    return;
  }
  m_bStuck = 1;
  m_dwStuckStart = GetTime(0);
}

CDoubleWire::~CDoubleWire() {}

CShotWire::CShotWire() : m_bShotFinished{1, 1}, m_vShot{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, m_fRootY(0.0f) {
  std::memset(m_ShotVertices, 0, sizeof m_ShotVertices);
  BuildShots();
}

CShotWire::~CShotWire() {}

float CShotWire::GetSpeed() { return m_fSpeed * 3.0f; }

void CShotWire::TakeOver(CWireType* previous) {
  if (!previous || previous == this) return;
  CWireType::TakeOver(previous);
  // The shots fly on from the wire's tip, where its head was; the wire's own geometry is the
  // head alone, which follows the shots.
  m_fRootY = m_vBase.y;
  const D3DVECTOR tip = {m_vBase.x, m_vBase.y + m_fLength, 0.0f};
  for (int i = 0; i < 2; i++) {
    m_vShot[i] = tip;
    m_bShotFinished[i] = m_bFinished;
  }
  m_vBase = tip;
  BuildGeometry(0.0f);
  BuildShots();
}

void CShotWire::GetRope(D3DVECTOR* base, float* length) {
  const D3DVECTOR& head = !m_bShotFinished[0] ? m_vShot[0] : m_vShot[1];
  if (base) *base = D3DVECTOR{head.x, m_fRootY, 0.0f};
  if (length) *length = head.y - m_fRootY;
}

void CShotWire::Launch(float x, float y) {
  m_fRootY = y;
  CWireType::Launch(x, y + static_cast<float>(HEAD));
  for (int i = 0; i < 2; i++) {
    m_vShot[i] = m_vBase;
    // A wire stopped at launch sends no shots.
    m_bShotFinished[i] = m_bFinished;
  }
  BuildShots();
}

void CShotWire::Update() {
  const float speed = GetSpeed();
  const D3DVECTOR step = {kShotDrift, speed, 0.0f};
  CheckTipBlock(step);
  m_fLength += speed;
  const float drift[2] = {-kShotDrift, kShotDrift};
  for (int i = 0; i < 2; i++) {
    if (m_bShotFinished[i]) continue;
    m_vShot[i].x += drift[i];
    m_vShot[i].y += speed;
    if (m_vShot[i].y >= 0.0f) m_bShotFinished[i] = 1;
  }
  // The head is drawn where the first shot flies, else the second.
  m_vBase = !m_bShotFinished[0] ? m_vShot[0] : m_vShot[1];
  if (m_bShotFinished[0] && m_bShotFinished[1]) End();
  BuildShots();
}

void CShotWire::CheckTipBlock(const D3DVECTOR& step) {
  CBlockSet* grid = CBlockSet::GetInstance();
  for (int i = 0; i < 2; i++) {
    if (m_bShotFinished[i]) continue;
    // The cells on the shot's way, one cell apart, from its own: a shot faster than a cell an
    // update passes no block.
    const int probes = static_cast<int>(std::ceil(std::fabs(step.y) / 16.0f));
    const float x = m_vShot[i].x;
    const float direction = step.y < 0.0f ? -1.0f : 1.0f;
    for (int probe = 0; probe < probes; probe++) {
      const float screenY = -m_vShot[i].y - direction * 16.0f * static_cast<float>(probe);
      const int column = CellOf(x), row = CellOf(screenY);
      CBlock* block = grid->GetBlockAt(column, row);
      if (block && block->IsSolid()) {
        block->Hit(3, column, row, x, screenY);
        m_bShotFinished[i] = 1;
        AfterBlockHit(block->GetState() != CBlock::STATE_WHOLE ? 1 : 0);
        break;
      }
    }
  }
}

int CShotWire::HitBall(CBall* ball) {
  if (m_bFinished || !ball) return 0;
  const D3DVECTOR centre = ball->GetPosition();
  for (int i = 0; i < 2; i++) {
    // A shot that has stopped is gone: it splits nothing where it stopped.
    if (m_bShotFinished[i]) continue;
    const float dx = centre.x - m_vShot[i].x, dy = centre.y - m_vShot[i].y;
    if (std::sqrt(dx * dx + dy * dy) < CBall::GetBaseSize() * ball->GetScale()) {
      m_bShotFinished[i] = 1;
      if (m_bShotFinished[0] && m_bShotFinished[1]) End();
      return 1;
    }
  }
  return 0;
}

void CShotWire::AfterBlockHit(int /*broken*/) {
  if (m_bShotFinished[0] && m_bShotFinished[1]) End();
}

void CShotWire::BuildShots() {
  for (int i = 0; i < 2; i++) {
    const float x = m_vShot[i].x, y = m_vShot[i].y, h = SHOT_SIZE / 2.0f;
    m_ShotVertices[i][0] = MakeVertex(x - h, y, 0.0f, 0.0f);
    m_ShotVertices[i][1] = MakeVertex(x + h, y, 1.0f, 0.0f);
    m_ShotVertices[i][2] = MakeVertex(x + h, y - SHOT_SIZE, 1.0f, 1.0f);
    m_ShotVertices[i][3] = MakeVertex(x - h, y - SHOT_SIZE, 0.0f, 1.0f);
  }
}

int CShotWire::DrawShots(LPDIRECT3DDEVICE7 device, int player) {
  if (!device) return 0;
  device->SetTexture(0, GetHeadSprite(player)->GetTexture());
  int result = 1;
  for (int i = 0; i < 2; i++) {
    if (m_bShotFinished[i]) continue;
    if (FAILED(device->DrawPrimitive(D3DPT_TRIANGLEFAN, WIREVERTEX_FVF, m_ShotVertices[i], 4, 0))) result = 0;
  }
  device->SetTexture(0, nullptr);
  return result;
}
