// The 3D math helpers against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "xfile/d3dmath.h"
#include "xfile/d3dutil.h"

namespace {

const float kPi = 3.14159265358979f;

// Fills a matrix row by row from _11, the order in which D3DMATRIX keeps its 16 floats.
D3DMATRIX Make(std::initializer_list<float> values) {
  D3DMATRIX m;
  float* p = &m._11;
  int i = 0;
  for (float v : values) p[i++] = v;
  return m;
}

D3DMATRIX Identity() { return Make({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }

::testing::AssertionResult MatrixNear(const D3DMATRIX& want, const D3DMATRIX& got, float eps = 1e-5f) {
  // Compares the matrices element by element and names the first element that is off by more than
  // eps as _rowcol.
  const float* a = &want._11;
  const float* b = &got._11;
  for (int i = 0; i < 16; ++i)
    if (std::fabs(a[i] - b[i]) > eps)
      return ::testing::AssertionFailure() << "element _" << (i / 4 + 1) << (i % 4 + 1) << ": want " << a[i] << " got "
                                           << b[i];
  return ::testing::AssertionSuccess();
}

// Plain x, y, z, w, so the math functions can write their outputs into it by reference.
struct Quat {
  float x, y, z, w;
};

// Equal as rotations: q and -q are the same one.
::testing::AssertionResult QuatNear(const Quat& a, const Quat& b, float eps = 1e-5f) {
  // Sums the absolute differences against b and against -b; if either sum is under 4 * eps, the
  // quaternions match.
  const float same = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
  const float flipped = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) + std::fabs(a.w + b.w);
  if (same < eps * 4 || flipped < eps * 4) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << ","
                                       << b.y << "," << b.z << "," << b.w << ")";
}

// Wraps D3DMath_QuaternionFromRotation, so a case can be written as an axis and an angle in
// radians.
Quat AxisAngle(float ax, float ay, float az, float angle) {
  Quat q;
  D3DMath_QuaternionFromRotation(q.x, q.y, q.z, q.w, D3DVECTOR{ax, ay, az}, angle);
  return q;
}

TEST(XFileMath, MatrixProductByHand) {
  const D3DMATRIX a = Make({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1});
  const D3DMATRIX b = Make({1, 0, 0, 0, 4, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
  D3DMATRIX q;
  // Row one of a, (1, 2, 0, 0), times b gives (1 + 2 * 4, 2, 0, 0) = (9, 2, 0, 0). Row four, (3,
  // 0, 0, 1), gives 3 times b's row one plus b's row four = (3, 0, 0, 1).
  D3DMath_MatrixMultiply(q, a, b);
  EXPECT_TRUE(MatrixNear(Make({9, 2, 0, 0, 4, 1, 0, 0, 0, 0, 2, 0, 3, 0, 0, 1}), q));
  // The output may be one of the inputs.
  D3DMATRIX inPlace = a;
  D3DMath_MatrixMultiply(inPlace, inPlace, b);
  EXPECT_TRUE(MatrixNear(q, inPlace));
  // Row vectors: translate(1, 2, 3) then scale(2) moves the origin to (2, 4, 6).
  D3DMATRIX t = Identity();
  t._41 = 1;
  t._42 = 2;
  t._43 = 3;
  D3DMATRIX s = Identity();
  s._11 = s._22 = s._33 = 2;
  // With row vectors, t * s applies t first, so the translation (1, 2, 3) is itself scaled to (2,
  // 4, 6).
  D3DMath_MatrixMultiply(q, t, s);
  EXPECT_TRUE(MatrixNear(Make({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}), q));
}

TEST(XFileMath, MatrixInverse) {
  // translate(1, 2, 3) * scale(2) maps x to 2x + (2, 4, 6); its inverse maps x to x / 2 - (1, 2, 3).
  const D3DMATRIX m = Make({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1});
  D3DMATRIX inv;
  ASSERT_EQ(S_OK, D3DMath_MatrixInvert(inv, m));
  EXPECT_TRUE(MatrixNear(Make({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -1, -2, -3, 1}), inv));
  // A general matrix times its inverse is the identity.
  const D3DMATRIX g = Make({2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 0.5f, 1, 2, 3, 1});
  ASSERT_EQ(S_OK, D3DMath_MatrixInvert(inv, g));
  D3DMATRIX product;
  D3DMath_MatrixMultiply(product, g, inv);
  EXPECT_TRUE(MatrixNear(Identity(), product, 1e-5f));
  // A singular matrix is refused and the output left alone.
  D3DMATRIX untouched = Identity();
  // Row two is twice row one, so the determinant is zero.
  EXPECT_EQ(E_INVALIDARG, D3DMath_MatrixInvert(untouched, Make({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1})));
  EXPECT_TRUE(MatrixNear(Identity(), untouched));
}

TEST(XFileMath, PointTransformDividesByW) {
  D3DMATRIX t = Identity();
  t._41 = 1;
  t._42 = 2;
  t._43 = 3;
  D3DVECTOR out{};
  ASSERT_EQ(S_OK, D3DMath_VectorMatrixMultiply(out, D3DVECTOR{1, 1, 1}, t));
  EXPECT_FLOAT_EQ(2, out.x);
  EXPECT_FLOAT_EQ(3, out.y);
  EXPECT_FLOAT_EQ(4, out.z);
  // w = z: (2, 4, 2) becomes (1, 2, 1); at z = 0 there is no w to divide by.
  D3DMATRIX p = Identity();
  p._34 = 1;
  p._44 = 0;
  // Here w = x * _14 + y * _24 + z * _34 + _44 = z = 2, and each coordinate is divided by it.
  ASSERT_EQ(S_OK, D3DMath_VectorMatrixMultiply(out, D3DVECTOR{2, 4, 2}, p));
  EXPECT_FLOAT_EQ(1, out.x);
  EXPECT_FLOAT_EQ(2, out.y);
  EXPECT_FLOAT_EQ(1, out.z);
  D3DVECTOR kept{9, 9, 9};
  // With z = 0, w is 0: the call returns E_INVALIDARG and leaves the output unchanged.
  EXPECT_EQ(E_INVALIDARG, D3DMath_VectorMatrixMultiply(kept, D3DVECTOR{1, 1, 0}, p));
  EXPECT_FLOAT_EQ(9, kept.x);
}

TEST(XFileMath, VertexTransformTurnsButDoesNotMoveTheNormal) {
  D3DMATRIX m;
  // A quarter turn about z sends (1, 0, 0) to (0, 1, 0), and row four's 10 then moves x, giving
  // the position (10, 1, 0).
  SetRotateZMatrix(m, kPi / 2);
  m._41 = 10;
  const D3DVERTEX in = {1, 0, 0, 1, 0, 0, 0.25f, 0.75f};
  D3DVERTEX out{};
  ASSERT_EQ(S_OK, D3DMath_VertexMatrixMultiply(out, in, m));
  EXPECT_NEAR(10, out.x, 1e-5f);
  EXPECT_NEAR(1, out.y, 1e-5f);
  // The normal receives only the rotation, (1, 0, 0) to (0, 1, 0), and not the translation; tu and
  // tv are copied through unchanged.
  EXPECT_NEAR(0, out.nx, 1e-5f);
  EXPECT_NEAR(1, out.ny, 1e-5f);
  EXPECT_NEAR(0, out.nz, 1e-5f);
  EXPECT_FLOAT_EQ(0.25f, out.tu);
  EXPECT_FLOAT_EQ(0.75f, out.tv);
}

TEST(XFileMath, QuaternionAxisAngleRoundTrip) {
  const float s = std::sqrt(0.5f);
  // A quarter turn about z has sin(π / 4) in z and cos(π / 4) in w, both equal to sqrt(0.5).
  EXPECT_TRUE(QuatNear(Quat{0, 0, s, s}, AxisAngle(0, 0, 1, kPi / 2)));
  D3DVECTOR axis{};
  float angle = 0;
  D3DMath_RotationFromQuaternion(axis, angle, 0, 0, s, s);
  EXPECT_NEAR(kPi / 2, angle, 1e-5f);
  EXPECT_NEAR(1, axis.z, 1e-5f);
  // No rotation, even with w rounded a hair past 1: angle 0 and a usable axis, never NaN.
  for (float w : {1.0f, 1.0000001f}) {
    // acos of a w above 1 has no real value, so these cases check that the conversion still gives
    // angle 0 and the z axis.
    D3DMath_RotationFromQuaternion(axis, angle, 0, 0, 0, w);
    EXPECT_FLOAT_EQ(0, angle);
    EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
    EXPECT_FLOAT_EQ(1, axis.z);
  }
}

TEST(XFileMath, QuaternionFromYawPitchRoll) {
  const float a = 0.6f;
  struct Case {
    float yaw, pitch, roll;
    Quat want;
  } cases[] = {
      {a, 0, 0, Quat{0, std::sin(a / 2), 0, std::cos(a / 2)}},
      {0, a, 0, Quat{std::sin(a / 2), 0, 0, std::cos(a / 2)}},
      {0, 0, a, Quat{0, 0, std::sin(a / 2), std::cos(a / 2)}},
  };
  // Each single angle gives a half-angle quaternion about one axis: yaw about y, pitch about x,
  // and roll about z.
  for (const Case& c : cases) {
    Quat q;
    D3DMath_QuaternionFromAngles(q.x, q.y, q.z, q.w, c.yaw, c.pitch, c.roll);
    EXPECT_TRUE(QuatNear(c.want, q));
  }
  // All three: roll first, then pitch, then yaw, as the rotation matrices say.
  Quat q;
  D3DMath_QuaternionFromAngles(q.x, q.y, q.z, q.w, 0.3f, -0.7f, 1.1f);
  D3DMATRIX rz, rx, ry, zx, want, got;
  SetRotateZMatrix(rz, 1.1f);
  SetRotateXMatrix(rx, -0.7f);
  SetRotateYMatrix(ry, 0.3f);
  // Rz * Rx * Ry in row-vector order applies roll first, then pitch, then yaw.
  D3DMath_MatrixMultiply(zx, rz, rx);
  D3DMath_MatrixMultiply(want, zx, ry);
  D3DMath_MatrixFromQuaternion(got, q.x, q.y, q.z, q.w);
  EXPECT_TRUE(MatrixNear(want, got));
}

TEST(XFileMath, MatrixFromQuaternionMatchesTheRotationMatrices) {
  D3DMATRIX want, got;
  const Quat z = AxisAngle(0, 0, 1, kPi / 2);
  D3DMath_MatrixFromQuaternion(got, z.x, z.y, z.z, z.w);
  // By hand: x goes to y, y to -x.
  EXPECT_TRUE(MatrixNear(Make({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), got));
  // The single-axis cases must agree with the SetRotate matrices, including a negative angle about
  // y.
  const Quat x = AxisAngle(1, 0, 0, 0.4f);
  D3DMath_MatrixFromQuaternion(got, x.x, x.y, x.z, x.w);
  SetRotateXMatrix(want, 0.4f);
  EXPECT_TRUE(MatrixNear(want, got));
  const Quat y = AxisAngle(0, 1, 0, -1.3f);
  D3DMath_MatrixFromQuaternion(got, y.x, y.y, y.z, y.w);
  SetRotateYMatrix(want, -1.3f);
  EXPECT_TRUE(MatrixNear(want, got));
}

TEST(XFileMath, QuaternionFromMatrixInvertsMatrixFromQuaternion) {
  const float n = 1.0f / std::sqrt(3.0f);
  // Small and half turns about each axis reach every branch of the conversion.
  const Quat cases[] = {AxisAngle(n, n, n, 0.8f), AxisAngle(1, 0, 0, kPi), AxisAngle(0, 1, 0, kPi),
                        AxisAngle(0, 0, 1, kPi), AxisAngle(0, 0, 1, 2.9f), Quat{0, 0, 0, 1}};
  // Each case goes through a matrix and back. QuatNear accepts either sign, because the matrix is
  // the same for q and -q, and the tolerance is widened to 1e-4 for the round trip.
  for (const Quat& q : cases) {
    D3DMATRIX m;
    D3DMath_MatrixFromQuaternion(m, q.x, q.y, q.z, q.w);
    Quat back;
    D3DMath_QuaternionFromMatrix(back.x, back.y, back.z, back.w, m);
    EXPECT_TRUE(QuatNear(q, back, 1e-4f));
  }
}

TEST(XFileMath, QuaternionProductFollowsTheMatrixProduct) {
  const Quat a = AxisAngle(1, 0, 0, 0.5f);
  const Quat b = AxisAngle(0, 0, 1, 1.2f);
  Quat q;
  D3DMath_QuaternionMultiply(q.x, q.y, q.z, q.w, a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w);
  D3DMATRIX ma, mb, want, got;
  D3DMath_MatrixFromQuaternion(ma, a.x, a.y, a.z, a.w);
  D3DMath_MatrixFromQuaternion(mb, b.x, b.y, b.z, b.w);
  // The product quaternion a * b must give the same matrix as Ma * Mb, so quaternion products
  // compose in the same order as matrix products.
  D3DMath_MatrixMultiply(want, ma, mb);
  D3DMath_MatrixFromQuaternion(got, q.x, q.y, q.z, q.w);
  EXPECT_TRUE(MatrixNear(want, got));
  // Two quarter turns about z make a half turn.
  const Quat quarter = AxisAngle(0, 0, 1, kPi / 2);
  D3DMath_QuaternionMultiply(q.x, q.y, q.z, q.w, quarter.x, quarter.y, quarter.z, quarter.w, quarter.x, quarter.y,
                             quarter.z, quarter.w);
  // Two quarter turns give sin(π / 2) = 1 in z and cos(π / 2) = 0 in w.
  EXPECT_TRUE(QuatNear(Quat{0, 0, 1, 0}, q));
}

TEST(XFileMath, SlerpMovesAlongTheShorterArc) {
  const Quat id{0, 0, 0, 1};
  const Quat quarter = AxisAngle(0, 0, 1, kPi / 2);
  struct Case {
    float alpha;
    Quat want;
  } cases[] = {{0.0f, id}, {0.5f, AxisAngle(0, 0, 1, kPi / 4)}, {1.0f, quarter}, {0.25f, AxisAngle(0, 0, 1, kPi / 8)}};
  // Between the identity and a quarter turn about z, alpha scales the angle: 0.5 gives π / 4 and
  // 0.25 gives π / 8.
  for (const Case& c : cases) {
    Quat q;
    D3DMath_QuaternionSlerp(q.x, q.y, q.z, q.w, id.x, id.y, id.z, id.w, quarter.x, quarter.y, quarter.z, quarter.w,
                            c.alpha);
    EXPECT_TRUE(QuatNear(c.want, q)) << c.alpha;
    // -quarter is the same rotation: the way stays the short one.
    D3DMath_QuaternionSlerp(q.x, q.y, q.z, q.w, id.x, id.y, id.z, id.w, -quarter.x, -quarter.y, -quarter.z,
                            -quarter.w, c.alpha);
    EXPECT_TRUE(QuatNear(c.want, q)) << c.alpha << " negated";
  }
  // Nearly equal quaternions interpolate linearly without dividing by ~0.
  const Quat near = AxisAngle(0, 0, 1, 1e-4f);
  Quat q;
  // The angle between these two is 1e-4, so halfway is a turn of 5e-5 about z.
  D3DMath_QuaternionSlerp(q.x, q.y, q.z, q.w, id.x, id.y, id.z, id.w, near.x, near.y, near.z, near.w, 0.5f);
  EXPECT_TRUE(std::isfinite(q.w));
  EXPECT_TRUE(QuatNear(AxisAngle(0, 0, 1, 5e-5f), q));
}

}  // namespace
