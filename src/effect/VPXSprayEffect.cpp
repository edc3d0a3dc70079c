// The particle spray: textured, additive particles flying out from a point.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "effect/VPXEffect.h"
#include "effect/VPXEffectDraw.h"
#include "gdi.h"

using vpxeffect::Mul;
using vpxeffect::RandomFraction;
using vpxeffect::SubtractiveFraction;

// Shared by every spray and seeded once, by the first Start of any spray.
CSubtractiveRandom CVPXSprayEffect::s_random;
bool CVPXSprayEffect::s_seeded = false;

// Until SetTexture the quad has size 0. With no particles, Draw returns 0.
CVPXSprayEffect::CVPXSprayEffect()
    : m_nParticles(0),
      m_pParticles(nullptr),
      m_nLifeMax(100),
      m_nLifeMin(100),
      m_gravity{0.0f, 0.0f, 0.0f},
      m_fAngleMax(3.14f),
      m_fAngleMin(0.0f),
      m_fSpeedMin(1.0f),
      m_fSpeedMax(1.0f),
      m_fEmitRadius(0.0f),
      m_fParticleScale(1.0f),
      m_bShrink(0),
      m_bAlign(0),
      m_position{0.0f, 0.0f, 0.0f} {
  m_szTexture[0] = '\0';
  SetQuadSize(0.0f, 0.0f);
}

CVPXSprayEffect::~CVPXSprayEffect() {
  delete[] m_pParticles;
  m_pParticles = nullptr;
  m_nParticles = 0;
  m_bFinished = 1;
}

DWORD CVPXSprayEffect::GetVertexFormat() { return VPXEFFECT_FVF; }
DWORD CVPXSprayEffect::GetVertexStride() { return VPXEFFECT_STRIDE; }

void CVPXSprayEffect::SetPosition(float x, float y) { m_position = D3DVECTOR{x, y, 0.0f}; }

// A quad centred on the origin, with corners in fan order: top-left, top-right, bottom-right,
// bottom-left. A width of 32 gives x of ±16.
void CVPXSprayEffect::SetQuadSize(float width, float height) {
  const float w = width / 2.0f, h = height / 2.0f;
  const float xs[4] = {-w, w, w, -w};
  const float ys[4] = {h, h, -h, -h};
  const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) m_quad[i] = VPXEFFECTVERTEX{xs[i], ys[i], 0.0f, 0xFFFFFFFFu, 0u, us[i], vs[i]};
}

// The bitmap is opened only to read its size; the texture itself is bound by name at draw time. A
// file LoadImageA cannot open as a bitmap leaves the 32×32 quad.
void CVPXSprayEffect::SetTexture(const char* fileName) {
  // The name is kept whole up to the buffer's size, always terminated.
  std::strncpy(m_szTexture, fileName ? fileName : "", sizeof m_szTexture - 1);
  m_szTexture[sizeof m_szTexture - 1] = '\0';
  SetQuadSize(32.0f, 32.0f);
  // A picture that is a plain bitmap file gives the particles its size.
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(nullptr, m_szTexture, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bitmap) return;
  BITMAP info;
  std::memset(&info, 0, sizeof info);
  if (GetObjectA(bitmap, sizeof info, &info) != 0)
    SetQuadSize(static_cast<float>(info.bmWidth), static_cast<float>(info.bmHeight));
  DeleteObject(bitmap);
}

// Start fills whatever array exists, so call this first. A count of 0 or less leaves no particles.
void CVPXSprayEffect::SetParticleCount(int n) {
  delete[] m_pParticles;
  m_pParticles = nullptr;
  m_nParticles = 0;
  if (n <= 0) return;
  // Zeroed, so that a spray updated or drawn before its start sees only dead particles.
  m_pParticles = new VPXSPRAYPARTICLE[static_cast<size_t>(n)]();
  m_nParticles = n;
}

void CVPXSprayEffect::SetGravity(D3DVECTOR gravity) { m_gravity = gravity; }

void CVPXSprayEffect::SetLifeRange(int minLife, int maxLife) {
  m_nLifeMin = minLife;
  m_nLifeMax = maxLife;
}

void CVPXSprayEffect::SetAngleRange(float minAngle, float maxAngle) {
  m_fAngleMin = minAngle;
  m_fAngleMax = maxAngle;
}

void CVPXSprayEffect::SetSpeedRange(float minSpeed, float maxSpeed) {
  m_fSpeedMin = minSpeed;
  m_fSpeedMax = maxSpeed;
}

void CVPXSprayEffect::SetShrinkWithLife(int flag) { m_bShrink = flag; }
void CVPXSprayEffect::SetAlignToVelocity(int flag) { m_bAlign = flag; }

// The runtime generator is reseeded with the time on every start, so two starts in the same second
// draw the same speeds, lives and distances. The angles come from the class generator, which keeps
// advancing.
void CVPXSprayEffect::Start() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (!s_seeded) {
    s_random.Seed(static_cast<DWORD>(std::rand()));
    s_seeded = true;
  }
  for (int i = 0; i < m_nParticles; ++i) {
    VPXSPRAYPARTICLE& p = m_pParticles[i];
    const float a = (m_fAngleMax - m_fAngleMin) * SubtractiveFraction(s_random) + m_fAngleMin;
    const float v = (m_fSpeedMax - m_fSpeedMin) * RandomFraction() + m_fSpeedMin;
    // For example, lives of 50..100 with a fraction of 0.5 give 75.
    const int life = static_cast<int>(static_cast<float>(m_nLifeMin) +
                                      static_cast<float>(m_nLifeMax - m_nLifeMin) * RandomFraction());
    const float d = m_fEmitRadius * RandomFraction();
    p.position = D3DVECTOR{d * std::cos(a), d * std::sin(a), 0.0f};
    p.velocity = D3DVECTOR{v * std::cos(a), v * std::sin(a), 0.0f};
    p.acceleration = D3DVECTOR{0.0f, 0.0f, 0.0f};
    p.rotation = 0.0f;
    // Spin is 0 for a particle sent at 1.57 rad and -0.157 per update for one sent at angle 0.
    p.spin = -(1.57f - a) / 10.0f;
    p.scale = 1.0f;
    p.totalLife = life;
    p.life = life;
  }
  m_bFinished = 0;
}

void CVPXSprayEffect::Stop() { m_bFinished = 1; }

// Position moves by the old velocity before gravity is added. The spray stops on the first update
// that finds no live particle, one update after the last one dies, or at once when there are no
// particles.
void CVPXSprayEffect::Update() {
  if (m_bFinished) return;
  bool anyAlive = false;
  for (int i = 0; i < m_nParticles; ++i) {
    VPXSPRAYPARTICLE& p = m_pParticles[i];
    if (p.life <= 0) continue;
    anyAlive = true;
    p.position.x += p.velocity.x;
    p.position.y += p.velocity.y;
    p.position.z += p.velocity.z;
    p.velocity.x += p.acceleration.x + m_gravity.x;
    p.velocity.y += p.acceleration.y + m_gravity.y;
    p.velocity.z += p.acceleration.z + m_gravity.z;
    if (m_bAlign)
      p.rotation = std::atan2(p.velocity.y, p.velocity.x);
    else
      p.rotation += p.spin;
    // Taken before the countdown: a particle with a life of 100 has scale 1.0 on its first update
    // and 0.01 on its last.
    if (m_bShrink) p.scale = static_cast<float>(p.life) / static_cast<float>(p.totalLife);
    p.life -= 1;
  }
  if (!anyAlive) Stop();
}

// Returns 0 on the first failed particle draw, which ends the loop. The world transform, Z writes
// and, through SavedTexture, the stage-0 texture are put back; blending, lighting and culling stay
// additive.
int CVPXSprayEffect::Draw() {
  if (m_bFinished) return 1;
  if (!m_pParticles) return 0;
  vpxeffect::SavedTexture savedTexture;
  D3DMATRIX t;
  VPXSetTranslateMatrix(t, m_position);
  EffectSetTexture(0, m_szTexture);
  vpxeffect::SetAdditiveStates();
  D3DMATRIX w0;
  EffectGetTransform(D3DTRANSFORMSTATE_WORLD, &w0);
  int result = 1;
  for (int i = 0; i < m_nParticles; ++i) {
    const VPXSPRAYPARTICLE& p = m_pParticles[i];
    if (p.life <= 0) continue;
    D3DMATRIX rot, scale, move;
    VPXSetRotateZMatrix(rot, p.rotation);
    const float s = p.scale * m_fParticleScale;
    VPXSetScaleMatrix(scale, s, s, 1.0f);
    VPXSetTranslateMatrix(move, p.position);
    // Per particle: the effect matrix, then spin, scale in x and y, its own offset, the spray
    // position and the device's previous world.
    D3DMATRIX world = Mul(Mul(Mul(Mul(Mul(m_matWorld, rot), scale), move), t), w0);
    EffectSetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    if (EffectDrawPrimitive(D3DPT_TRIANGLEFAN, VPXEFFECT_FVF, m_quad, VPXEFFECT_STRIDE, 4, 2, 0) != D3D_OK) {
      result = 0;
      break;
    }
  }
  // A failed draw still leaves the device as it was found.
  EffectSetTransform(D3DTRANSFORMSTATE_WORLD, &w0);
  EffectSetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  return result;
}
