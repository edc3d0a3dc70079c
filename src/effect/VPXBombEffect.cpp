// The explosion: a 12-frame animated picture, 20 glowing debris discs and an embedded spray.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "effect/VPXEffect.h"
#include "effect/VPXEffectDraw.h"

using vpxeffect::Mul;
using vpxeffect::PackColor;
using vpxeffect::RandomFraction;
using vpxeffect::SubtractiveFraction;

// One generator serves every bomb and is seeded only by the first Start of the process.
CSubtractiveRandom CVPXBombEffect::s_random;
bool CVPXBombEffect::s_seeded = false;
bool CVPXBombEffect::s_framesLoaded = false;

namespace {
const DWORD kDebrisCenterColor = 0xFFB2B2B2u;
}

// By default the picture advances every 15 ms, and the pieces start within 30 units of the centre,
// live 0 to 80 updates and move 0 to 4 units per update.
CVPXBombEffect::CVPXBombEffect()
    : m_nFrame(0),
      m_position{0.0f, 0.0f, 0.0f},
      m_fScale(1.0f),
      m_dwFrameStart(0),
      m_dwFrameInterval(15),
      m_fScatterRadius(30.0f),
      m_fDebrisSize(20.0f),
      m_nDebrisLifeMax(80),
      m_nDebrisLifeMin(0),
      m_fDebrisSpeedMax(4.0f),
      m_fDebrisSpeedMin(0.0f) {
  // The picture is a 160 by 160 square centred on the origin, with its texture corners mapped to
  // (0,0) through (1,1) and drawn as a two-triangle fan.
  const float xs[4] = {-80.0f, 80.0f, 80.0f, -80.0f};
  const float ys[4] = {80.0f, 80.0f, -80.0f, -80.0f};
  const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) m_quad[i] = VPXEFFECTVERTEX{xs[i], ys[i], 0.0f, 0xFFFFFFFFu, 0u, us[i], vs[i]};
  // The frame files are numbered from 01 upward in the stage folder.
  for (int i = 0; i < FRAME_COUNT; ++i)
    std::snprintf(m_szFrames[i], sizeof m_szFrames[i], ".\\Stage\\EnemyBomb%02d.bmp", i + 1);
  std::memset(m_debris, 0, sizeof m_debris);
}

CVPXBombEffect::~CVPXBombEffect() { Stop(); }

DWORD CVPXBombEffect::GetVertexFormat() { return VPXEFFECT_FVF; }
DWORD CVPXBombEffect::GetVertexStride() { return VPXEFFECT_STRIDE; }
D3DVECTOR CVPXBombEffect::GetPosition() { return m_position; }

void CVPXBombEffect::SetPosition(float x, float y) {
  m_position = D3DVECTOR{x, y, 0.0f};
  m_spray.SetPosition(x, y);
}

void CVPXBombEffect::SetScale(float scale) { m_fScale = scale; }

void CVPXBombEffect::SetDebrisLifeRange(int minLife, int maxLife) {
  m_nDebrisLifeMin = minLife;
  m_nDebrisLifeMax = maxLife;
}

void CVPXBombEffect::SetDebrisSpeedRange(float minSpeed, float maxSpeed) {
  m_fDebrisSpeedMin = minSpeed;
  m_fDebrisSpeedMax = maxSpeed;
}

void CVPXBombEffect::SetDebrisSize(float size) { m_fDebrisSize = size; }

void CVPXBombEffect::SetSprayTexture(const char* fileName) { m_spray.SetTexture(fileName); }
void CVPXBombEffect::SetSprayParticleCount(int n) { m_spray.SetParticleCount(n); }
void CVPXBombEffect::SetSprayGravity(D3DVECTOR gravity) { m_spray.SetGravity(gravity); }
void CVPXBombEffect::SetSprayLifeRange(int minLife, int maxLife) { m_spray.SetLifeRange(minLife, maxLife); }
void CVPXBombEffect::SetSprayAngleRange(float minAngle, float maxAngle) { m_spray.SetAngleRange(minAngle, maxAngle); }
void CVPXBombEffect::SetSpraySpeedRange(float minSpeed, float maxSpeed) { m_spray.SetSpeedRange(minSpeed, maxSpeed); }
void CVPXBombEffect::SetSprayShrink(int flag) { m_spray.SetShrinkWithLife(flag); }
void CVPXBombEffect::SetSprayAlign(int flag) { m_spray.SetAlignToVelocity(flag); }

void CVPXBombEffect::Start() {
  // Stop comes first, so a restart also resets the frame and the spray.
  Stop();
  m_spray.Start();
  m_dwFrameStart = timeGetTime();
  m_nFrame = 0;
  // The C random generator is reseeded from the time in seconds on every Start, and on the first
  // Start its next value seeds the shared generator.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (!s_seeded) {
    s_random.Seed(static_cast<DWORD>(std::rand()));
    s_seeded = true;
  }
  for (VPXBOMBDEBRIS& d : m_debris) {
    for (float& c : d.color) c = 0.5f * RandomFraction();
    // The direction covers a full turn, 0 to 2 times 3.14.
    d.angle = SubtractiveFraction(s_random) * 3.14f * 2.0f;
    // The start offset lies along the piece's own direction, so each piece flies outward from
    // where it starts.
    const float t = m_fScatterRadius * RandomFraction();
    d.position = D3DVECTOR{t * std::cos(d.angle), t * std::sin(d.angle), 0.0f};
    d.scale = 1.0f;
    d.speed = (m_fDebrisSpeedMax - m_fDebrisSpeedMin) * RandomFraction() + m_fDebrisSpeedMin;
    // The life is truncated to an int; a piece whose life is 0 is skipped by Update, so it stays
    // at scale 1 and at its start point.
    d.life = static_cast<int>(static_cast<float>(m_nDebrisLifeMin) +
                              static_cast<float>(m_nDebrisLifeMax - m_nDebrisLifeMin) * RandomFraction());
    d.totalLife = d.life;
    // Each rim colour component is at most half intensity, while the centre is a fixed grey.
    const DWORD rim = PackColor(d.color[0], d.color[1], d.color[2]);
    d.fan[0] = VPXEFFECTVERTEX{0.0f, 0.0f, 0.0f, kDebrisCenterColor, 0u, 0.0f, 0.0f};
    for (int k = 1; k <= 13; ++k) {
      // Thirteen rim points 0.5233334 rad apart start at 0.5 rad; the last, at about 0.5 + 2 pi,
      // closes the disc, giving 14 vertices and 12 triangles.
      const float a = static_cast<float>(k - 1) * 0.5233334f + 0.5f;
      d.fan[k] = VPXEFFECTVERTEX{m_fDebrisSize * std::cos(a), m_fDebrisSize * std::sin(a), 0.0f, rim, 0u, 0.0f, 0.0f};
    }
  }
  m_bFinished = 0;
}

void CVPXBombEffect::Stop() {
  m_nFrame = 0;
  m_bFinished = 1;
  m_spray.Stop();
}

void CVPXBombEffect::Update() {
  if (m_bFinished) return;
  // The unsigned difference stays correct across a wrap of timeGetTime. At most one frame advances
  // per call, and moving past the last frame stops the whole effect.
  if (timeGetTime() - m_dwFrameStart > m_dwFrameInterval) {
    m_nFrame += 1;
    if (m_nFrame > FRAME_COUNT - 1) Stop();
    m_dwFrameStart = timeGetTime();
  }
  for (VPXBOMBDEBRIS& d : m_debris) {
    if (d.life <= 0) continue;
    d.position.x += std::cos(d.angle) * d.speed;
    d.position.y += std::sin(d.angle) * d.speed;
    // The scale is taken before the decrement, so with a total life of 80 it goes 1, 79/80, 78/80
    // and so on. The division cannot be by 0, because only a positive life gets here.
    d.scale = static_cast<float>(d.life) / static_cast<float>(d.totalLife);
    d.life -= 1;
  }
  m_spray.Update();
}

int CVPXBombEffect::Draw() {
  if (m_bFinished) return 1;
  vpxeffect::SavedTexture savedTexture;
  // The first explosion of the process brings every frame picture into the texture cache, so
  // that no later frame waits for its file.
  if (!s_framesLoaded) {
    for (const char* name : m_szFrames) EffectSetTexture(0, name);
    s_framesLoaded = true;
  }
  // These defaults stand if the device does not answer the query.
  DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
  EffectGetRenderState(D3DRENDERSTATE_SRCBLEND, &srcBlend);
  EffectGetRenderState(D3DRENDERSTATE_DESTBLEND, &destBlend);
  D3DMATRIX w0;
  EffectGetTransform(D3DTRANSFORMSTATE_WORLD, &w0);
  vpxeffect::SetAdditiveStates();

  D3DMATRIX scale, move;
  VPXSetScaleMatrix(scale, m_fScale, m_fScale, 1.0f);
  VPXSetTranslateMatrix(move, m_position);
  // The local world matrix acts first, then the scale, then the position, and last the world
  // matrix found on the device, so the effect is placed within it.
  D3DMATRIX world = Mul(Mul(Mul(m_matWorld, scale), move), w0);
  EffectSetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  // The frame is clamped into the valid range because Draw can run after Update has counted past
  // the last frame.
  const int frame = m_nFrame < 0 ? 0 : (m_nFrame > FRAME_COUNT - 1 ? FRAME_COUNT - 1 : m_nFrame);
  EffectSetTexture(0, m_szFrames[frame]);
  int result = 1;
  // If the frame picture fails to draw, the pieces and the spray are skipped and the call answers
  // 0.
  if (EffectDrawPrimitive(D3DPT_TRIANGLEFAN, VPXEFFECT_FVF, m_quad, VPXEFFECT_STRIDE, 4, 2, 0) != D3D_OK) {
    result = 0;
  } else {
    // With no texture bound, the discs show only their vertex colours.
    EffectSetTexture(0, nullptr);
    for (VPXBOMBDEBRIS& d : m_debris) {
      D3DMATRIX pieceScale, pieceMove;
      VPXSetScaleMatrix(pieceScale, d.scale, d.scale, 1.0f);
      VPXSetTranslateMatrix(pieceMove, d.position);
      // The pieces do not get the effect's scale, only their own scale, before the effect position
      // and their offset from it.
      world = Mul(Mul(Mul(Mul(m_matWorld, pieceScale), move), pieceMove), w0);
      EffectSetTransform(D3DTRANSFORMSTATE_WORLD, &world);
      EffectDrawPrimitive(D3DPT_TRIANGLEFAN, VPXEFFECT_FVF, d.fan, VPXEFFECT_STRIDE, 14, 12, 0);
    }
  }
  // A failed frame draw still leaves the device as it was found.
  EffectSetTransform(D3DTRANSFORMSTATE_WORLD, &w0);
  // Z writing, lighting and culling are set to fixed values, while the blend factors go back to
  // the values that were read.
  EffectSetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  EffectSetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  EffectSetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend);
  EffectSetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend);
  EffectSetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  if (!result) return 0;
  // The spray is drawn after the device is restored and only when the frame picture succeeded.
  m_spray.Draw();
  return 1;
}
