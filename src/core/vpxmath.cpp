// The vector and matrix toolkit of the effect library (see vpxmath.h).
#include "core/vpxmath.h"

#include <cmath>
#include <cstring>

float VPXSquareMagnitude(const D3DVECTOR& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

float VPXMagnitude(const D3DVECTOR& v) { return std::sqrt(VPXSquareMagnitude(v)); }

D3DVECTOR VPXNormalize(const D3DVECTOR& v) {
  // No zero check: the caller passes a vector of nonzero length, since a zero vector gives 0/0,
  // that is NaN, in every component.
  const float m = VPXMagnitude(v);
  return D3DVECTOR{v.x / m, v.y / m, v.z / m};
}

void VPXSetIdentityMatrix(D3DMATRIX& m) {
  // All sixteen floats are zeroed before the diagonal is set to 1, so nothing from the old
  // contents survives.
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
}

// Translation sits in the fourth row, so a row vector (x, y, z, 1) times m gains the offset: (1,
// 2, 3) with offset (10, 0, 0) gives (11, 2, 3).
void VPXSetTranslateMatrix(D3DMATRIX& m, float x, float y, float z) {
  VPXSetIdentityMatrix(m);
  m._41 = x;
  m._42 = y;
  m._43 = z;
}

void VPXSetTranslateMatrix(D3DMATRIX& m, const D3DVECTOR& v) { VPXSetTranslateMatrix(m, v.x, v.y, v.z); }

void VPXSetScaleMatrix(D3DMATRIX& m, float x, float y, float z) {
  VPXSetIdentityMatrix(m);
  m._11 = x;
  m._22 = y;
  m._33 = z;
}

void VPXSetScaleMatrix(D3DMATRIX& m, const D3DVECTOR& v) { VPXSetScaleMatrix(m, v.x, v.y, v.z); }

// With row vectors y' = y c - z s and z' = y s + z c: at angle pi/2, (0, 1, 0) becomes (0, 0, 1).
void VPXSetRotateXMatrix(D3DMATRIX& m, float angle) {
  VPXSetIdentityMatrix(m);
  const float c = std::cos(angle), s = std::sin(angle);
  m._22 = c;
  m._23 = s;
  m._32 = -s;
  m._33 = c;
}

// At angle pi/2, (1, 0, 0) becomes (0, 0, -1), since x' = x c + z s and z' = z c - x s.
void VPXSetRotateYMatrix(D3DMATRIX& m, float angle) {
  VPXSetIdentityMatrix(m);
  const float c = std::cos(angle), s = std::sin(angle);
  m._11 = c;
  m._13 = -s;
  m._31 = s;
  m._33 = c;
}

// At angle pi/2, (1, 0, 0) becomes (0, 1, 0).
void VPXSetRotateZMatrix(D3DMATRIX& m, float angle) {
  VPXSetIdentityMatrix(m);
  const float c = std::cos(angle), s = std::sin(angle);
  m._11 = c;
  m._12 = s;
  m._21 = -s;
  m._22 = c;
}

void VPXSetAxisRotationMatrix(D3DMATRIX& m, const D3DVECTOR& axis, float angle) {
  // The axis is normalized first, so its length does not matter; for the axis (0, 0, 1) the matrix
  // equals the RotateZ matrix.
  const D3DVECTOR a = VPXNormalize(axis);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  VPXSetIdentityMatrix(m);
  m._11 = t * a.x * a.x + c;
  m._12 = t * a.x * a.y + s * a.z;
  m._13 = t * a.x * a.z - s * a.y;
  m._21 = t * a.x * a.y - s * a.z;
  m._22 = t * a.y * a.y + c;
  m._23 = t * a.y * a.z + s * a.x;
  m._31 = t * a.x * a.z + s * a.y;
  m._32 = t * a.y * a.z - s * a.x;
  m._33 = t * a.z * a.z + c;
}

// Row-vector order: v times result equals (v times a) times b, so a acts first.
void VPXMatrixMultiply(D3DMATRIX& result, const D3DMATRIX& a, const D3DMATRIX& b) {
  const float* pa = &a._11;
  const float* pb = &b._11;
  float out[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += pa[r * 4 + k] * pb[k * 4 + c];
      out[r * 4 + c] = sum;
    }
  // The sums go to a local array and are copied at the end, so result may be the same matrix as a
  // or b.
  std::memcpy(&result._11, out, sizeof out);
}

namespace {

// The trigonometry of the spherical vector answers an exact 0 at the axis angles.
bool IsExactly(float angle, double value) {
  // The first test matches the float rounding of the value.
  return angle == static_cast<float>(value) || static_cast<double>(angle) == value;
}
float CosExact(float a) {
  if (IsExactly(a, M_PI / 2) || IsExactly(a, -M_PI / 2)) return 0.0f;
  return std::cos(a);
}
float SinExact(float a) {
  if (IsExactly(a, M_PI) || IsExactly(a, -M_PI)) return 0.0f;
  return std::sin(a);
}

}  // namespace

// Here a is the elevation from the x-y plane and b the turn within it; r = 2 and a = pi/2 give
// exactly (0, 0, 2).
D3DVECTOR VPXSphericalVector(float r, float a, float b) {
  const float ca = CosExact(a);
  return D3DVECTOR{r * ca * CosExact(b), r * ca * SinExact(b), r * SinExact(a)};
}
