// Debris particles and their shared sprite.
#include "effect/DebrisParticle.h"

#include <cmath>

#include "effect/VPXEffect.h"

namespace {
// A single picture serves every particle and is released by ReleaseDebrisSprite.
CSprite g_debrisSprite;
const float kDebrisSpeed = 8.0f;
const float kDebrisBrake = 1.5f;
const float kDebrisRange = 50.0f;
}  // namespace

CSprite& CDebrisParticle::SharedSprite() { return g_debrisSprite; }

// The particle starts finished, so Execute does nothing until Setup has run.
CDebrisParticle::CDebrisParticle()
    : m_position{0.0f, 0.0f, 0.0f},
      m_velocity{0.0f, 0.0f, 0.0f},
      m_fAngle(0.0f),
      m_fDistance(0.0f),
      m_fSpeed(0.0f),
      m_bFinished(1) {}

CDebrisParticle::~CDebrisParticle() = default;

void CDebrisParticle::Setup(float x, float y, float angle) {
  m_position = D3DVECTOR{x, y, 0.0f};
  m_fAngle = angle;
  m_fSpeed = kDebrisSpeed;
  // Angle 0 gives the velocity (8, 0).
  m_velocity = D3DVECTOR{kDebrisSpeed * std::cos(angle), kDebrisSpeed * std::sin(angle), 0.0f};
  m_fDistance = 0.0f;
  m_bFinished = 0;
}

void CDebrisParticle::Update() {
  m_position.x += m_velocity.x;
  m_position.y += m_velocity.y;
  // Horizontal braking: once near 0 the speed swings about it.
  if (m_velocity.x > 0.0f)
    m_velocity.x -= kDebrisBrake;
  else
    m_velocity.x += kDebrisBrake;
  // The distance grows by the fixed speed of 8 whatever the braking does, so every particle
  // finishes on its seventh update (56 > 50).
  m_fDistance += m_fSpeed;
  if (m_fDistance > kDebrisRange) Finish();
}

void CDebrisParticle::Finish() { m_bFinished = 1; }

int CDebrisParticle::Execute(LPDIRECT3DDEVICE7 lpDevice) {
  if (m_bFinished) return 1;
  // Execute runs once in each pass, and movement happens only in the update pass.
  if (g_isUpdatePhase) Update();
  D3DMATRIX t, m;
  VPXSetTranslateMatrix(t, m_position);
  VPXSetIdentityMatrix(m);
  // Particles flying left show the picture mirrored.
  if (std::cos(m_fAngle) < 0.0f) m._11 = -1.0f;
  if (!g_isUpdatePhase && lpDevice) {
    // Culling is turned off because the mirrored matrix reverses the winding of the picture.
    lpDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DMATRIX world;
    // The mirror is applied before the translation, so the picture flips about its own centre.
    VPXMatrixMultiply(world, m, t);
    g_debrisSprite.Draw(lpDevice, &world, 0.5f, 1);
  }
  return 1;
}

int LoadDebrisSprite() { return 1; }

int ReleaseDebrisSprite() { return g_debrisSprite.Release(); }
