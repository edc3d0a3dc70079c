// CWire: one wire slot of a player, holding an object of each wire type.
#include "stage/Wire.h"

#include "core/debug.h"

// Starts as the stick type with no type objects, so until Init runs GetCurrent returns null and
// every forwarding method falls back to its default: idle, zero speed, no hit, nothing drawn.
CWire::CWire()
    : m_nType(TYPE_STICK),
      m_pTypes{nullptr, nullptr, nullptr, nullptr},
      m_nPreviousType(TYPE_STICK),
      m_nPlayer(0),
      m_bFrozen(0) {}

CWire::~CWire() {
  Unregister();
  for (CWireType*& type : m_pTypes) {
    delete type;
    type = nullptr;
  }
}

void CWire::Init(int type, int player) {
  // Freeing the old objects lets Init run again on the same wire.
  for (CWireType*& object : m_pTypes) delete object;
  m_pTypes[TYPE_PLAIN] = new CPlainWire();
  m_pTypes[TYPE_DOUBLE] = new CDoubleWire();
  m_pTypes[TYPE_STICK] = new CStickWire();
  m_pTypes[TYPE_SHOT] = new CShotWire();
  // Current and previous are both the stick type here, so ChangeType hands the fresh stick
  // object's finished state to the requested type.
  m_nType = m_nPreviousType = TYPE_STICK;
  ChangeType(type);
  m_nPlayer = player;
  m_bFrozen = 0;
}

int CWire::Setup(LPDIRECT3DDEVICE7 device) {
  CWireType* current = GetCurrent();
  if (current) current->LoadParam(device);
  m_bFrozen = 0;
  return 1;
}

void CWire::ChangeType(int type) {
  CWireType* next = GetType(type);
  if (!next) return;
  // The previous type is recorded before the switch so TakeOver receives the old object; switching
  // to the same type copies nothing, since TakeOver ignores itself.
  m_nPreviousType = m_nType;
  m_nType = type;
  next->SetupSparks();
  next->TakeOver(GetType(m_nPreviousType));
}

CWireType* CWire::GetType(int type) {
  if (type < 0 || type >= TYPE_COUNT) {
    DebugPrint("TYPE %d : ワイヤーが見つかりません。\n", type);
    return nullptr;
  }
  return m_pTypes[type];
}

void CWire::Launch(float x, float y) {
  CWireType* current = GetCurrent();
  if (!current) return;
  current->Launch(x, y);
  Register();
}

void CWire::End() {
  CWireType* current = GetCurrent();
  if (current) current->End();
  Unregister();
}

int CWire::IsIdle() {
  CWireType* current = GetCurrent();
  return current ? current->IsFinished() : 1;
}

void CWire::GetSegment(D3DVECTOR* base, D3DVECTOR* tip) {
  CWireType* current = GetCurrent();
  D3DVECTOR b = {0.0f, 0.0f, 0.0f};
  float length = 0.0f;
  if (current) {
    b = current->GetBase();
    length = current->GetLength();
  }
  // Field y is negated for the screen, and the tip lies the length above the base: base (100,
  // -400) with length 50 gives base (100, 400) and tip (100, 350).
  if (base) *base = D3DVECTOR{b.x, -b.y, 0.0f};
  if (tip) *tip = D3DVECTOR{b.x, -b.y - length, 0.0f};
}

int CWire::HitBall(CBall* ball) {
  CWireType* current = GetCurrent();
  return current ? current->HitBall(ball) : 0;
}

void CWire::CheckTipBlock(const D3DVECTOR& step) {
  CWireType* current = GetCurrent();
  if (current) current->CheckTipBlock(step);
}

float CWire::GetSpeed() {
  CWireType* current = GetCurrent();
  return current ? current->GetSpeed() : 0.0f;
}

void CWire::Update() {
  CWireType* current = GetCurrent();
  if (current) current->Update();
}

void CWire::AfterBlockHit(int broken) {
  CWireType* current = GetCurrent();
  if (current) current->AfterBlockHit(broken);
}

int CWire::Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* device) {
  CWireType* current = GetCurrent();
  // A frozen wire is still drawn, but the type's Execute skips its Update.
  return current ? current->Execute(device, m_nPlayer, m_bFrozen) : 1;
}
