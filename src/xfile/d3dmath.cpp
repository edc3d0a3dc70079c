// 3D math helpers (see d3dmath.h).
#include "xfile/d3dmath.h"

#include <cmath>
#include <utility>

namespace {

// Hamilton product p * q (q's rotation first, then p's).
void Hamilton(FLOAT& x, FLOAT& y, FLOAT& z, FLOAT& w, FLOAT px, FLOAT py, FLOAT pz, FLOAT pw, FLOAT qx, FLOAT qy,
              FLOAT qz, FLOAT qw) {
  // The vector part is pw * q + qw * p + (p cross q) and the scalar part is pw * qw - (p dot q);
  // the cross term makes the order matter.
  const FLOAT rx = pw * qx + px * qw + py * qz - pz * qy;
  const FLOAT ry = pw * qy - px * qz + py * qw + pz * qx;
  const FLOAT rz = pw * qz + px * qy - py * qx + pz * qw;
  const FLOAT rw = pw * qw - px * qx - py * qy - pz * qz;
  x = rx;
  y = ry;
  z = rz;
  w = rw;
}

}  // namespace

void D3DMath_MatrixMultiply(D3DMATRIX& q, const D3DMATRIX& a, const D3DMATRIX& b) {
  const FLOAT* pa = &a._11;
  const FLOAT* pb = &b._11;
  // The product is built in r and copied at the end, so q may be the same matrix as a or b without
  // the sums reading half-written output.
  FLOAT r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      FLOAT sum = 0.0f;
      // Row i of a times column j of b; with row vectors, v * (a * b) runs v through a first and
      // then b.
      for (int k = 0; k < 4; ++k) sum += pa[i * 4 + k] * pb[k * 4 + j];
      r[i * 4 + j] = sum;
    }
  FLOAT* pq = &q._11;
  for (int i = 0; i < 16; ++i) pq[i] = r[i];
}

HRESULT D3DMath_MatrixInvert(D3DMATRIX& q, const D3DMATRIX& a) {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double m[4][8];
  const FLOAT* pa = &a._11;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The right half starts as the identity; the row steps that turn the left half into the
      // identity turn the right half into the inverse.
      m[i][j] = pa[i * 4 + j];
      m[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    // The largest entry in the column is the pivot, to limit rounding; a zero at _11 with a
    // nonzero _21 swaps those rows instead of failing.
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    // This returns before q is touched, since all the work happens in the local m.
    if (std::fabs(m[pivot][col]) < 1e-12) return E_INVALIDARG;
    if (pivot != col)
      for (int j = 0; j < 8; ++j) std::swap(m[pivot][j], m[col][j]);
    const double inv = 1.0 / m[col][col];
    for (int j = 0; j < 8; ++j) m[col][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      // Every other row is cleared, above the pivot as well as below, so no back substitution is
      // needed.
      const double f = m[r][col];
      if (f == 0.0) continue;
      for (int j = 0; j < 8; ++j) m[r][j] -= f * m[col][j];
    }
  }
  FLOAT* pq = &q._11;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) pq[i * 4 + j] = static_cast<FLOAT>(m[i][j + 4]);
  return S_OK;
}

HRESULT D3DMath_VectorMatrixMultiply(D3DVECTOR& dest, const D3DVECTOR& src, const D3DMATRIX& mat) {
  // src is taken as the row (x, y, z, 1), so the fourth row _41.._43 adds the translation; with
  // the identity matrix w is 1 and dest equals src.
  const FLOAT x = src.x * mat._11 + src.y * mat._21 + src.z * mat._31 + mat._41;
  const FLOAT y = src.x * mat._12 + src.y * mat._22 + src.z * mat._32 + mat._42;
  const FLOAT z = src.x * mat._13 + src.y * mat._23 + src.z * mat._33 + mat._43;
  const FLOAT w = src.x * mat._14 + src.y * mat._24 + src.z * mat._34 + mat._44;
  if (std::fabs(w) < 0.00001f) return E_INVALIDARG;
  dest.x = x / w;
  dest.y = y / w;
  dest.z = z / w;
  return S_OK;
}

HRESULT D3DMath_VertexMatrixMultiply(D3DVERTEX& dest, const D3DVERTEX& src, const D3DMATRIX& mat) {
  const D3DVECTOR p = {src.x, src.y, src.z};
  D3DVECTOR out;
  HRESULT hr = D3DMath_VectorMatrixMultiply(out, p, mat);
  if (FAILED(hr)) return hr;
  // A normal is a direction: it turns with the matrix but does not move with its translation.
  const FLOAT nx = src.nx * mat._11 + src.ny * mat._21 + src.nz * mat._31;
  const FLOAT ny = src.nx * mat._12 + src.ny * mat._22 + src.nz * mat._32;
  const FLOAT nz = src.nx * mat._13 + src.ny * mat._23 + src.nz * mat._33;
  dest.x = out.x;
  dest.y = out.y;
  dest.z = out.z;
  dest.nx = nx;
  dest.ny = ny;
  dest.nz = nz;
  dest.tu = src.tu;
  dest.tv = src.tv;
  return S_OK;
}

void D3DMath_QuaternionFromRotation(FLOAT& x, FLOAT& y, FLOAT& z, FLOAT& w, const D3DVECTOR& axis, FLOAT angle) {
  const FLOAT s = std::sin(angle / 2.0f);
  x = axis.x * s;
  y = axis.y * s;
  z = axis.z * s;
  w = std::cos(angle / 2.0f);
}

void D3DMath_RotationFromQuaternion(D3DVECTOR& axis, FLOAT& angle, FLOAT x, FLOAT y, FLOAT z, FLOAT w) {
  // w a hair above 1 (rounding) would make acos undefined.
  const FLOAT cw = w > 1.0f ? 1.0f : (w < -1.0f ? -1.0f : w);
  // Example (0, 0, 0.7071, 0.7071): angle = 2 acos(0.7071) = pi/2, s = 0.7071, axis (0, 0, 1).
  angle = 2.0f * std::acos(cw);
  const FLOAT s = std::sin(angle / 2.0f);
  // Near zero, dividing by s would blow up.
  if (std::fabs(s) < 1e-6f) {
    // No rotation: every axis is as good as another.
    axis.x = 0.0f;
    axis.y = 0.0f;
    axis.z = 1.0f;
    return;
  }
  axis.x = x / s;
  axis.y = y / s;
  axis.z = z / s;
}

void D3DMath_QuaternionFromAngles(FLOAT& x, FLOAT& y, FLOAT& z, FLOAT& w, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  const FLOAT sy = std::sin(yaw / 2.0f), cy = std::cos(yaw / 2.0f);
  const FLOAT sp = std::sin(pitch / 2.0f), cp = std::cos(pitch / 2.0f);
  const FLOAT sr = std::sin(roll / 2.0f), cr = std::cos(roll / 2.0f);
  // Roll first, then pitch, then yaw: yaw * pitch * roll in Hamilton order.
  FLOAT px, py, pz, pw;
  // Pitch is (sp, 0, 0, cp) about x and roll is (0, 0, sr, cr) about z; Hamilton applies its
  // second quaternion first, so roll comes before pitch.
  Hamilton(px, py, pz, pw, sp, 0.0f, 0.0f, cp, 0.0f, 0.0f, sr, cr);
  // Yaw (0, sy, 0, cy) about y is the outer factor, so it comes last.
  Hamilton(x, y, z, w, 0.0f, sy, 0.0f, cy, px, py, pz, pw);
}

void D3DMath_MatrixFromQuaternion(D3DMATRIX& mat, FLOAT x, FLOAT y, FLOAT z, FLOAT w) {
  const FLOAT xx = x * x, yy = y * y, zz = z * z;
  const FLOAT xy = x * y, xz = x * z, yz = y * z;
  const FLOAT wx = w * x, wy = w * y, wz = w * z;
  // With x = y = 0, z = sin(a/2) and w = cos(a/2): _11 = 1 - 2 sin^2(a/2) = cos a and _12 = 2wz =
  // sin a, the row-vector rotation about z.
  mat._11 = 1.0f - 2.0f * (yy + zz);
  mat._12 = 2.0f * (xy + wz);
  mat._13 = 2.0f * (xz - wy);
  mat._21 = 2.0f * (xy - wz);
  mat._22 = 1.0f - 2.0f * (xx + zz);
  mat._23 = 2.0f * (yz + wx);
  mat._31 = 2.0f * (xz + wy);
  mat._32 = 2.0f * (yz - wx);
  mat._33 = 1.0f - 2.0f * (xx + yy);
  mat._14 = mat._24 = mat._34 = 0.0f;
  mat._41 = mat._42 = mat._43 = 0.0f;
  mat._44 = 1.0f;
}

void D3DMath_QuaternionFromMatrix(FLOAT& x, FLOAT& y, FLOAT& z, FLOAT& w, const D3DMATRIX& m) {
  const FLOAT trace = m._11 + m._22 + m._33;
  // Each branch divides by four times its largest component, so s stays well away from zero; when
  // the trace is positive that component is w.
  if (trace > 0.0f) {
    const FLOAT s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
    w = 0.25f * s;
    x = (m._23 - m._32) / s;
    y = (m._31 - m._13) / s;
    z = (m._12 - m._21) / s;
  } else if (m._11 >= m._22 && m._11 >= m._33) {
    const FLOAT s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;  // 4x
    x = 0.25f * s;
    y = (m._12 + m._21) / s;
    z = (m._13 + m._31) / s;
    w = (m._23 - m._32) / s;
  } else if (m._22 >= m._33) {
    const FLOAT s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;  // 4y
    y = 0.25f * s;
    x = (m._12 + m._21) / s;
    z = (m._23 + m._32) / s;
    w = (m._31 - m._13) / s;
  } else {
    const FLOAT s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;  // 4z
    z = 0.25f * s;
    x = (m._13 + m._31) / s;
    y = (m._23 + m._32) / s;
    w = (m._12 - m._21) / s;
  }
}

void D3DMath_QuaternionMultiply(FLOAT& Qx, FLOAT& Qy, FLOAT& Qz, FLOAT& Qw, FLOAT Ax, FLOAT Ay, FLOAT Az, FLOAT Aw,
                                FLOAT Bx, FLOAT By, FLOAT Bz, FLOAT Bw) {
  // B and A are passed to Hamilton in swapped order because it applies its second argument first,
  // so A's rotation happens first.
  Hamilton(Qx, Qy, Qz, Qw, Bx, By, Bz, Bw, Ax, Ay, Az, Aw);
}

void D3DMath_QuaternionSlerp(FLOAT& Qx, FLOAT& Qy, FLOAT& Qz, FLOAT& Qw, FLOAT Ax, FLOAT Ay, FLOAT Az, FLOAT Aw,
                             FLOAT Bx, FLOAT By, FLOAT Bz, FLOAT Bw, FLOAT alpha) {
  // The 4D dot product is the cosine of the angle between the quaternions.
  FLOAT cosTheta = Ax * Bx + Ay * By + Az * Bz + Aw * Bw;
  if (cosTheta < 0.0f) {
    // q and -q are the same rotation: take the shorter way round.
    cosTheta = -cosTheta;
    Bx = -Bx;
    By = -By;
    Bz = -Bz;
    Bw = -Bw;
  }
  // Rounding can push the dot product of unit quaternions just above 1, which acos cannot take.
  if (cosTheta > 1.0f) cosTheta = 1.0f;
  FLOAT beta = 1.0f - alpha;
  FLOAT gamma = alpha;
  // For nearly equal quaternions sinTheta is close to zero, so the plain linear weights set above
  // are used instead.
  if (1.0f - cosTheta > 0.001f) {
    const FLOAT theta = std::acos(cosTheta);
    const FLOAT sinTheta = std::sin(theta);
    // The weights are sin((1 - alpha) theta) / sin theta and sin(alpha theta) / sin theta; alpha 0
    // gives beta 1 and gamma 0, which is exactly A.
    beta = std::sin(theta - alpha * theta) / sinTheta;
    gamma = std::sin(alpha * theta) / sinTheta;
  }
  Qx = beta * Ax + gamma * Bx;
  Qy = beta * Ay + gamma * By;
  Qz = beta * Az + gamma * Bz;
  Qw = beta * Aw + gamma * Bw;
}
