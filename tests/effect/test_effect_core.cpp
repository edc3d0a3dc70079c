// The effect library without a device: the subtractive generator, the vector and matrix
// functions, the registry walk, the spray's particle bookkeeping and the ring's geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effect/VPXEffect.h"

namespace {

// --- Subtractive random generator -------------------------------------------------------------

TEST(SubtractiveRandom, KnownSeedsGiveKnownSequences) {
  // Each case pairs a seed with the first six values Next(32767) returns after Seed.
  struct Case {
    DWORD seed;
    DWORD values[6];
  };
  // Worked out independently from the generator's definition (seed table, four mixing rounds,
  // lags 0 and 31), modulo 32767.
  const Case cases[] = {
      {0, {7037, 4392, 29712, 27431, 5743, 3537}},
      {1, {1241, 12955, 17049, 6578, 26643, 25786}},
      {12345, {17341, 31841, 30755, 9402, 2521, 13716}},
      {4294967295u, {12833, 28592, 9604, 15517, 17610, 14055}},
  };
  // Each case uses a new generator; Seed sets the two lags to 0 and 31 whatever the seed.
  for (const Case& c : cases) {
    CSubtractiveRandom random;
    random.Seed(c.seed);
    EXPECT_EQ(0, random.m_j);
    EXPECT_EQ(31, random.m_k);
    for (DWORD expected : c.values) EXPECT_EQ(expected, random.Next(32767)) << "seed " << c.seed;
  }
}

TEST(SubtractiveRandom, ReseedingRepeatsTheSequenceAndTheLagsWalkTogether) {
  CSubtractiveRandom a, b;
  a.Seed(777);
  b.Seed(777);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(a.Next(1000), b.Next(1000));
  // Each Next moves both lags one step modulo 55: after 200 calls m_j is 35 and m_k is 231 % 55 =
  // 11.
  EXPECT_EQ(200 % 55, a.m_j);
  EXPECT_EQ((31 + 200) % 55, a.m_k);
  EXPECT_EQ(0u, a.Next(0)) << "modulo 0 answers 0 instead of dividing by zero";
}

// --- Vectors and matrices ---------------------------------------------------------------------

void ExpectMatrixNear(const D3DMATRIX& want, const D3DMATRIX& got) {
  // This reads all 16 floats through a pointer to _11, which relies on D3DMATRIX storing _11.._44
  // one after another, row by row.
  const float* w = &want._11;
  const float* g = &got._11;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(w[i], g[i], 1e-5f) << "element " << i;
}

// Multiplies a row vector (x, y, z, 1) by m: the fourth row is the translation and there is no
// divide by w.
D3DVECTOR Transform(const D3DVECTOR& v, const D3DMATRIX& m) {
  return D3DVECTOR{v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                   v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43};
}

// A 3-4-12 vector has squared length 169 and length 13, so the normalized components are exact
// fractions of 13.
TEST(EffectMath, VectorFunctions) {
  const D3DVECTOR v{3.0f, 4.0f, 12.0f};
  EXPECT_FLOAT_EQ(169.0f, VPXSquareMagnitude(v));
  EXPECT_FLOAT_EQ(13.0f, VPXMagnitude(v));
  const D3DVECTOR n = VPXNormalize(v);
  EXPECT_FLOAT_EQ(3.0f / 13.0f, n.x);
  EXPECT_FLOAT_EQ(12.0f / 13.0f, n.z);
}

// With row vectors, a quarter turn about Z takes x to y, about X takes y to z, and about Y takes z
// to x.
TEST(EffectMath, RotationsTurnTheUnitAxesAsInTheRowVectorConvention) {
  const float q = static_cast<float>(M_PI / 2);
  struct Case {
    const char* name;
    D3DMATRIX m;
    D3DVECTOR in, out;
  };
  std::vector<Case> cases(4);
  cases[0].name = "Z";
  VPXSetRotateZMatrix(cases[0].m, q);
  cases[0].in = {1, 0, 0};
  cases[0].out = {0, 1, 0};
  cases[1].name = "X";
  VPXSetRotateXMatrix(cases[1].m, q);
  cases[1].in = {0, 1, 0};
  cases[1].out = {0, 0, 1};
  cases[2].name = "Y";
  VPXSetRotateYMatrix(cases[2].m, q);
  cases[2].in = {0, 0, 1};
  cases[2].out = {1, 0, 0};
  cases[3].name = "axis z";
  // The axis (0,0,5) is not of unit length, yet the result matches a Z rotation, so the axis
  // length does not change the rotation.
  VPXSetAxisRotationMatrix(cases[3].m, D3DVECTOR{0, 0, 5}, q);
  cases[3].in = {1, 0, 0};
  cases[3].out = {0, 1, 0};
  for (const Case& c : cases) {
    const D3DVECTOR r = Transform(c.in, c.m);
    EXPECT_NEAR(c.out.x, r.x, 1e-6f) << c.name;
    EXPECT_NEAR(c.out.y, r.y, 1e-6f) << c.name;
    EXPECT_NEAR(c.out.z, r.z, 1e-6f) << c.name;
  }
  // A general axis along +x must give the same matrix as the dedicated X rotation for any angle,
  // here 0.7.
  D3DMATRIX axisX, rotX;
  VPXSetAxisRotationMatrix(axisX, D3DVECTOR{2, 0, 0}, 0.7f);
  VPXSetRotateXMatrix(rotX, 0.7f);
  ExpectMatrixNear(rotX, axisX);
}

TEST(EffectMath, TranslateScaleAndMultiplyInPlace) {
  D3DMATRIX t, s, m;
  VPXSetTranslateMatrix(t, 5, 6, 7);
  EXPECT_FLOAT_EQ(5, t._41);
  EXPECT_FLOAT_EQ(7, t._43);
  VPXSetScaleMatrix(s, D3DVECTOR{2, 3, 4});
  EXPECT_FLOAT_EQ(3, s._22);
  // Scale first, then translate (row vectors): (1,1,1) -> (2,3,4) -> (7,9,11).
  m = s;
  // Output and first operand are the same matrix, so the multiply must read both inputs in full
  // before writing.
  VPXMatrixMultiply(m, m, t);  // the result may alias an operand
  const D3DVECTOR r = Transform(D3DVECTOR{1, 1, 1}, m);
  EXPECT_FLOAT_EQ(7, r.x);
  EXPECT_FLOAT_EQ(9, r.y);
  EXPECT_FLOAT_EQ(11, r.z);
  D3DMATRIX id;
  VPXSetIdentityMatrix(id);
  // Identity times t leaves t unchanged, again with the output aliasing an operand.
  VPXMatrixMultiply(t, id, t);
  EXPECT_FLOAT_EQ(6, t._42);
}

// From the general case below, the vector is x = r cos(e) cos(a), y = r cos(e) sin(a), z = r
// sin(e); EXPECT_EQ demands exact zeros where float cos and sin of the rounded pi/2 or pi would
// only give values near zero.
TEST(EffectMath, SphericalVectorHasExactZerosAtTheAxes) {
  const float half = static_cast<float>(M_PI / 2);
  const float pi = static_cast<float>(M_PI);
  const D3DVECTOR up = VPXSphericalVector(2, half, 0.3f);
  EXPECT_EQ(0.0f, up.x);
  EXPECT_EQ(0.0f, up.y);
  EXPECT_FLOAT_EQ(2.0f, up.z);
  const D3DVECTOR back = VPXSphericalVector(3, 0, pi);
  EXPECT_FLOAT_EQ(-3.0f, back.x);
  EXPECT_EQ(0.0f, back.y);
  const D3DVECTOR v = VPXSphericalVector(1, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(std::cos(0.5f) * std::cos(0.25f), v.x);
  EXPECT_FLOAT_EQ(std::cos(0.5f) * std::sin(0.25f), v.y);
  EXPECT_FLOAT_EQ(std::sin(0.5f), v.z);
}

// --- Registry ---------------------------------------------------------------------------------

class FakeEffect : public CVPXEffect {
 public:
  // drawResult_ is what Draw returns, and log_ (if set) records id_ on every Update so that tests
  // can see the walk order.
  explicit FakeEffect(int drawResult = 1, std::vector<int>* log = nullptr, int id = 0)
      : drawResult_(drawResult), log_(log), id_(id) {}
  DWORD GetVertexFormat() override { return VPXEFFECT_FVF; }
  DWORD GetVertexStride() override { return VPXEFFECT_STRIDE; }
  void Update() override {
    ++updates;
    if (log_) log_->push_back(id_);
  }
  int Draw() override {
    ++draws;
    return drawResult_;
  }
  // Start and Stop only set the base class's finished flag.
  void Start() override { m_bFinished = 0; }
  void Stop() override { m_bFinished = 1; }
  int updates = 0;
  int draws = 0;

 private:
  int drawResult_;
  std::vector<int>* log_;
  int id_;
};

// The registry is global, so it is emptied before and after each test to keep earlier entries from
// leaking between tests.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearEffects(); }
  void TearDown() override { ClearEffects(); }
  static int Occupied() {
    int n = 0;
    for (int i = 0; i < VPXEFFECT_MAX; ++i) n += GetRegisteredEffect(i) != nullptr;
    return n;
  }
};

// The five fakes fill slots 0..4; registering e[2] again adds nothing. Freeing slot 3 lets the
// next registration take it, and removing an entry that is not present does nothing.
TEST_F(RegistryTest, SameEffectTwiceTakesOneSlotAndFreedSlotsAreReused) {
  FakeEffect e[5];
  for (FakeEffect& f : e) RegisterEffect(&f);
  RegisterEffect(&e[2]);
  EXPECT_EQ(5, Occupied());
  UnregisterEffect(&e[3]);
  EXPECT_EQ(nullptr, GetRegisteredEffect(3));
  FakeEffect late;
  RegisterEffect(&late);
  EXPECT_EQ(&late, GetRegisteredEffect(3));
  UnregisterEffect(&late);
  UnregisterEffect(&late);  // absent: nothing happens
  EXPECT_EQ(4, Occupied());
}

// With every slot taken, the extra effect is neither stored nor updated; all original entries stay
// in their slots and the last one is still updated.
TEST_F(RegistryTest, FullRegistryIgnoresThe257thEffect) {
  std::vector<FakeEffect> many(VPXEFFECT_MAX);
  for (FakeEffect& f : many) RegisterEffect(&f);
  EXPECT_EQ(VPXEFFECT_MAX, Occupied());
  FakeEffect extra;
  RegisterEffect(&extra);
  for (int i = 0; i < VPXEFFECT_MAX; ++i) ASSERT_EQ(&many[static_cast<size_t>(i)], GetRegisteredEffect(i));
  UpdateAllEffects();
  EXPECT_EQ(0, extra.updates);
  EXPECT_EQ(1, many[255].updates);
  ClearEffects();
  EXPECT_EQ(0, Occupied());
}

// c starts in slot 0, a in slot 1 and b in slot 2; once c is removed and added again it goes back
// to slot 0, so the walk follows slot order (3, 1, 2), not the order of the last registrations.
TEST_F(RegistryTest, WalksRunInSlotOrderAndDrawAllReportsAnyFailure) {
  std::vector<int> order;
  FakeEffect a(1, &order, 1), b(0, &order, 2), c(1, &order, 3);
  RegisterEffect(&c);
  RegisterEffect(&a);
  RegisterEffect(&b);
  UnregisterEffect(&c);
  RegisterEffect(&c);  // back into slot 0
  UpdateAllEffects();
  EXPECT_EQ((std::vector<int>{3, 1, 2}), order);
  // The fakes never touch the device, so any non-null pointer works here; DrawAllEffects stores it
  // in m_lpDevice.
  LPDIRECT3DDEVICE7 device = reinterpret_cast<LPDIRECT3DDEVICE7>(&order);  // never called by fakes
  // b's Draw returns 0, which makes the whole walk return 0 even though a and c succeed.
  EXPECT_EQ(0, DrawAllEffects(device));
  EXPECT_EQ(device, CVPXEffect::m_lpDevice);
  EXPECT_EQ(1, a.draws);
  EXPECT_EQ(1, b.draws);
  EXPECT_EQ(1, c.draws) << "every entry is drawn even after a failure";
  UnregisterEffect(&b);
  EXPECT_EQ(1, DrawAllEffects(device));
}

TEST_F(RegistryTest, DrawEffectWithNullKeepsTheDeviceAndDestructionUnregisters) {
  LPDIRECT3DDEVICE7 first = reinterpret_cast<LPDIRECT3DDEVICE7>(this);
  FakeEffect a(1);
  EXPECT_EQ(1, DrawEffect(first, &a));
  EXPECT_EQ(first, CVPXEffect::m_lpDevice);
  // A null effect gives 0, and m_lpDevice keeps the device set by the earlier call.
  EXPECT_EQ(0, DrawEffect(nullptr, nullptr));
  EXPECT_EQ(first, CVPXEffect::m_lpDevice);
  {
    FakeEffect temporary;
    RegisterEffect(&temporary);
    EXPECT_EQ(1, Occupied());
  }
  // Destroying a registered effect removes it from the registry, so no slot points at a dead
  // object.
  EXPECT_EQ(0, Occupied());
  // The static device was set to this fixture's address, so it is cleared before the next test
  // runs.
  CVPXEffect::m_lpDevice = nullptr;
}

TEST(EffectBase, ConstructedFinishedWithIdentityWorldAndCopiesWorldMatrix) {
  FakeEffect e;
  EXPECT_EQ(1, e.IsFinished());
  D3DMATRIX id;
  VPXSetIdentityMatrix(id);
  // A byte compare proves the default world matrix is exactly the identity.
  EXPECT_EQ(0, std::memcmp(&id, &e.GetWorldMatrix(), sizeof id));
  D3DMATRIX m;
  VPXSetTranslateMatrix(m, 1, 2, 3);
  e.SetWorldMatrix(m);
  EXPECT_EQ(0, std::memcmp(&m, &e.GetWorldMatrix(), sizeof m));
  e.Start();
  EXPECT_EQ(0, e.IsFinished());
}

// With no device stored, each wrapper returns a failing HRESULT.
TEST(EffectBase, WrappersFailWithoutADevice) {
  CVPXEffect::m_lpDevice = nullptr;
  DWORD v = 0;
  EXPECT_NE(S_OK, EffectGetRenderState(D3DRENDERSTATE_LIGHTING, &v));
  EXPECT_NE(S_OK, EffectSetTexture(0, nullptr));
  EXPECT_NE(S_OK, EffectDrawPrimitive(D3DPT_TRIANGLEFAN, VPXEFFECT_FVF, nullptr, 28, 0, 0, 0));
}

// --- Spray bookkeeping ------------------------------------------------------------------------

bool AllZero(const CVPXSprayEffect& s) {
  // Checks every byte of the particle array; with a null array and a count of 0 the loop does not
  // run.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.GetParticles());
  for (size_t i = 0; i < sizeof(VPXSPRAYPARTICLE) * static_cast<size_t>(s.GetParticleCount()); ++i)
    if (p[i]) return false;
  return true;
}

TEST(SprayEffect, DefaultsAndFormat) {
  CVPXSprayEffect s;
  // 0x1C2 is D3DFVF_XYZ | DIFFUSE | SPECULAR | TEX1, which gives 12 + 4 + 4 + 8 = 28 bytes per
  // vertex.
  EXPECT_EQ(0x1C2u, s.GetVertexFormat());
  EXPECT_EQ(28u, s.GetVertexStride());
  EXPECT_EQ(1, s.IsFinished());
  EXPECT_EQ(0, s.GetParticleCount());
  EXPECT_EQ(nullptr, s.GetParticles());
  EXPECT_EQ(0.0f, s.GetQuad()[1].x);
  s.SetQuadSize(10, 6);
  // A 10 x 6 quad is centred on the origin: x ±5, y ±3, corners clockwise from the top left with
  // texture coordinates 0..1.
  const float want[4][4] = {{-5, 3, 0, 0}, {5, 3, 1, 0}, {5, -3, 1, 1}, {-5, -3, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(want[i][0], s.GetQuad()[i].x);
    EXPECT_FLOAT_EQ(want[i][1], s.GetQuad()[i].y);
    EXPECT_FLOAT_EQ(want[i][2], s.GetQuad()[i].tu);
    EXPECT_FLOAT_EQ(want[i][3], s.GetQuad()[i].tv);
    EXPECT_EQ(0xFFFFFFFFu, s.GetQuad()[i].diffuse);
  }
}

TEST(SprayEffect, ParticlesStartZeroedWhenTheCountChanges) {
  CVPXSprayEffect s;
  s.SetParticleCount(5);
  ASSERT_EQ(5, s.GetParticleCount());
  EXPECT_TRUE(AllZero(s));
  s.Start();
  EXPECT_FALSE(AllZero(s));
  // Changing the count reallocates zeroed particles even while the spray runs, so the next Update
  // finds no live particle and stops.
  s.SetParticleCount(7);  // while running
  EXPECT_TRUE(AllZero(s));
  s.Update();  // no particle alive: the spray stops
  EXPECT_EQ(1, s.IsFinished());
  // A negative count is treated as zero and leaves no array.
  s.SetParticleCount(-3);
  EXPECT_EQ(0, s.GetParticleCount());
  EXPECT_EQ(nullptr, s.GetParticles());
}

// With the default ranges every particle gets speed 1 at an angle in [0, 3.14], spin -(1.57 -
// angle) / 10, life 100 and scale 1. Positions start at 0 relative to the spray's own position.
TEST(SprayEffect, DefaultRangesEmitAtSpeedOneForAHundredUpdates) {
  CVPXSprayEffect s;
  s.SetParticleCount(50);
  s.SetPosition(100, -50);
  s.Start();
  EXPECT_EQ(0, s.IsFinished());
  for (int i = 0; i < 50; ++i) {
    const VPXSPRAYPARTICLE& p = s.GetParticles()[i];
    const float a = std::atan2(p.velocity.y, p.velocity.x);
    EXPECT_NEAR(1.0f, std::hypot(p.velocity.x, p.velocity.y), 1e-5f);
    EXPECT_GE(a, -1e-6f);
    EXPECT_LE(a, 3.14f + 1e-5f);
    EXPECT_NEAR(-(1.57f - a) / 10.0f, p.spin, 1e-5f);
    EXPECT_EQ(100, p.life);
    EXPECT_EQ(100, p.totalLife);
    EXPECT_EQ(0.0f, p.position.x) << "emission radius 0";
    EXPECT_EQ(1.0f, p.scale);
  }
  for (int i = 0; i < 100; ++i) s.Update();
  EXPECT_EQ(0, s.IsFinished());
  // After 100 steps of length 1 the particle is 100 from its start, and it is still alive.
  EXPECT_NEAR(100.0f, std::hypot(s.GetParticles()[0].position.x, s.GetParticles()[0].position.y), 1e-2f);
  s.Update();
  EXPECT_EQ(1, s.IsFinished()) << "stops at the 101st update";
}

// One particle with angle 0, speed 2, life 4 and gravity -1 in y; rotation follows atan2 of the
// velocity after gravity, and scale follows the remaining life.
TEST(SprayEffect, GravityShrinkAndAlign) {
  CVPXSprayEffect s;
  s.SetParticleCount(1);
  s.SetAngleRange(0, 0);
  s.SetSpeedRange(2, 2);
  s.SetLifeRange(4, 4);
  s.SetGravity(D3DVECTOR{0, -1, 0});
  s.SetShrinkWithLife(1);
  s.SetAlignToVelocity(1);
  s.Start();
  const VPXSPRAYPARTICLE& p = s.GetParticles()[0];
  struct Step {
    float x, y, vy, scale;
    int life;
  };
  // position += velocity, then velocity += gravity, scale = remaining / total before the count down.
  const Step steps[] = {{2, 0, -1, 1.0f, 3}, {4, -1, -2, 0.75f, 2}, {6, -3, -3, 0.5f, 1}, {8, -6, -4, 0.25f, 0}};
  for (const Step& st : steps) {
    s.Update();
    EXPECT_FLOAT_EQ(st.x, p.position.x);
    EXPECT_FLOAT_EQ(st.y, p.position.y);
    EXPECT_FLOAT_EQ(st.vy, p.velocity.y);
    EXPECT_FLOAT_EQ(st.scale, p.scale);
    EXPECT_FLOAT_EQ(std::atan2(st.vy, 2.0f), p.rotation);
    EXPECT_EQ(st.life, p.life);
  }
  // A life of 0 is reached at the fourth Update, but the spray only reports finished on the Update
  // after that.
  EXPECT_EQ(0, s.IsFinished());
  s.Update();
  EXPECT_EQ(1, s.IsFinished());
  s.Update();  // finished: nothing moves
  EXPECT_FLOAT_EQ(8, p.position.x);
}

TEST(SprayEffect, TextureNameIsBoundedAndUnloadableFilesGive32x32Quads) {
  CVPXSprayEffect s;
  const std::string longName(400, 'a');
  s.SetTexture(longName.c_str());
  // A 400-character name is cut to 255 characters.
  EXPECT_EQ(255u, std::strlen(s.GetTextureName()));
  // A file that cannot be loaded leaves a 32 x 32 quad, corners at ±16.
  EXPECT_FLOAT_EQ(16.0f, s.GetQuad()[1].x);
  EXPECT_FLOAT_EQ(16.0f, s.GetQuad()[1].y);
  s.SetTexture("no_such_picture.bmp");
  EXPECT_STREQ("no_such_picture.bmp", s.GetTextureName());
  EXPECT_FLOAT_EQ(-16.0f, s.GetQuad()[3].y);
}

// --- Ring geometry ----------------------------------------------------------------------------

TEST(RingEffect, RadiiFollowTheGrowthAndWidth) {
  CVPXRingEffect r;
  EXPECT_EQ(0x1C2u, r.GetVertexFormat());
  r.Start();
  struct Case {
    int updates;
    float outer, inner;
  };
  // The outer radius grows 5 per Update and the inner radius is 25 less, kept at 0: 5/0, 15/0 and
  // 50/25. Even vertices lie on the outer edge and odd ones on the inner edge.
  const Case cases[] = {{1, 5, 0}, {3, 15, 0}, {10, 50, 25}};
  int done = 0;
  for (const Case& c : cases) {
    for (; done < c.updates; ++done) r.Update();
    const VPXEFFECTVERTEX* v = r.GetVertices();
    EXPECT_FLOAT_EQ(c.outer, r.GetRadius());
    EXPECT_NEAR(c.outer, std::hypot(v[20].x, v[20].y), 1e-4f);
    EXPECT_NEAR(c.inner, std::hypot(v[21].x, v[21].y), 1e-4f);
  }
  // 31 spokes 0.20258064 apart, closed by repeating the first pair.
  const VPXEFFECTVERTEX* v = r.GetVertices();
  // v[10] is the outer vertex of spoke 5, whose angle is 5 x 0.20258064.
  EXPECT_FLOAT_EQ(50.0f * std::cos(10 * 0.10129032f), v[10].x);
  EXPECT_EQ(0, std::memcmp(&v[0], &v[62], 2 * sizeof(VPXEFFECTVERTEX)));
  EXPECT_EQ(0.0f, v[0].z);
  EXPECT_EQ(0.0f, v[7].tu);
}

// SetColors takes outer then inner RGB. Each Update adds the fade step; below zero a channel shows
// as 0.
TEST(RingEffect, ColoursFadeAndTheRingStopsWhenAllSixAreBelowZero) {
  CVPXRingEffect r;
  // Steps of 1/8 stay exact in binary.
  r.SetFadeStep(-0.125f);
  r.SetColors(1, 0.5f, 0, 0.25f, 0, 1);
  r.Start();
  r.Update();
  // outer (0.875, 0.375, 0) -> (223, 95, 0) and inner (0.125, 0, 0.875) -> (31, 0, 223): x 255, truncated.
  const VPXEFFECTVERTEX* v = r.GetVertices();
  EXPECT_EQ(0xFFDF5F00u, v[0].diffuse);
  EXPECT_EQ(0xFFDF5F00u, v[0].specular);
  EXPECT_EQ(0xFF1F00DFu, v[1].diffuse);
  int updates = 1;
  while (!r.IsFinished() && updates < 100) {
    r.Update();
    ++updates;
  }
  // The ring finishes only when all six values are negative, so the largest value, 1.0, decides
  // it: 1 - 9/8 = -0.125.
  EXPECT_EQ(9, updates) << "1.0 needs nine steps of -1/8 to fall below zero";
  EXPECT_EQ(0xFF000000u, r.GetVertices()[0].diffuse);
}

// With no fade the ring never finishes and keeps growing, 5 x 1000 = 5000.
TEST(RingEffect, ZeroFadeNeverFinishes) {
  CVPXRingEffect r;
  r.SetFadeStep(0);
  r.Start();
  for (int i = 0; i < 1000; ++i) r.Update();
  EXPECT_EQ(0, r.IsFinished());
  EXPECT_FLOAT_EQ(5000.0f, r.GetRadius());
}

// The growth starts at 5 and drops by 0.1 per Update, so it turns negative after step 50; the
// radius after 60 Updates is 300 - 177 = 123, and y rises 2 per Update.
TEST(SlowRingEffect, GrowthSlowsReversesAndRestartsFromTheRememberedState) {
  CVPXSlowRingEffect r;
  r.SetPosition(10, 20);
  r.SetVelocityY(2);
  r.SetFadeStep(0);
  for (int run = 0; run < 2; ++run) {
    // A second Start restores the starting position and growth step instead of continuing from
    // where the last run ended.
    r.Start();
    EXPECT_FLOAT_EQ(20.0f, r.GetPosition().y);
    EXPECT_FLOAT_EQ(5.0f, r.GetGrowthStep());
    float expected = 0;
    for (int i = 0; i < 60; ++i) {
      expected += 5.0f - 0.1f * static_cast<float>(i);
      r.Update();
    }
    EXPECT_NEAR(expected, r.GetRadius(), 1e-3f);
    EXPECT_FLOAT_EQ(20.0f + 120.0f, r.GetPosition().y);
    EXPECT_LT(r.GetGrowthStep(), 0.0f) << "shrinking by now";
  }
  // SetGrowthStep changes the growth step that Start restores, so the first Update grows the
  // radius by 1.
  r.SetGrowthStep(1);
  r.Start();
  r.Update();
  EXPECT_FLOAT_EQ(1.0f, r.GetRadius());
}

}  // namespace
