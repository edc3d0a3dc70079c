// The Direct3D utility functions the game uses: matrices for its projection and view.
#include "d3dx.h"

#include <cstring>

namespace {

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Builds a left-handed orthographic projection in row-vector form: x and y scale by 2/w and 2/h,
// and z maps zn..zf onto 0..1 through _33 and _43. For example, with zn = 1 and zf = 101, z = 1
// gives 1/100 + 1/(−100) = 0, and z = 101 gives 101/100 − 1/100 = 1. A zf equal to zn divides by
// zero.
D3DMATRIX OrthoLH(float w, float h, float zn, float zf) {
  D3DMATRIX m{};
  m._11 = 2.0f / w;
  m._22 = 2.0f / h;
  m._33 = 1.0f / (zf - zn);
  m._43 = zn / (zn - zf);
  m._44 = 1.0f;
  return m;
}

// Row-major product a × b. It reads both matrices as 16 contiguous floats that start at _11. With
// row vectors, a point is transformed by a first and then by b.
D3DMATRIX Product(const D3DMATRIX& a, const D3DMATRIX& b) {
  const float* x = &a._11;
  const float* y = &b._11;
  D3DMATRIX r{};
  float* o = &r._11;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Element (i, j) is row i of a dotted with column j of b. Column j of b is at y[j], y[4 +
      // j], y[8 + j] and y[12 + j].
      o[i * 4 + j] = x[i * 4] * y[j] + x[i * 4 + 1] * y[4 + j] + x[i * 4 + 2] * y[8 + j] + x[i * 4 + 3] * y[12 + j];
    }
  }
  return r;
}

}  // namespace

// The D3DXMATRIX overloads write through its D3DMATRIX part. A null pOut leaves nothing written
// and is returned as null.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
  if (pOut) *static_cast<D3DMATRIX*>(pOut) = Identity();
  return pOut;
}

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* pOut) {
  if (pOut) *pOut = Identity();
  return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf) {
  if (pOut) *static_cast<D3DMATRIX*>(pOut) = OrthoLH(w, h, zn, zf);
  return pOut;
}

D3DMATRIX* D3DXMatrixOrthoLH(D3DMATRIX* pOut, float w, float h, float zn, float zf) {
  if (pOut) *pOut = OrthoLH(w, h, zn, zf);
  return pOut;
}

// Ortho gives exactly the same matrix as OrthoLH.
D3DXMATRIX* D3DXMatrixOrtho(D3DXMATRIX* pOut, float w, float h, float zn, float zf) {
  return D3DXMatrixOrthoLH(pOut, w, h, zn, zf);
}

D3DMATRIX* D3DXMatrixOrtho(D3DMATRIX* pOut, float w, float h, float zn, float zf) {
  return D3DXMatrixOrthoLH(pOut, w, h, zn, zf);
}

// Product returns its result by value before anything is stored, so pOut may be the same matrix as
// a or b. If any of the three pointers is null, nothing is written.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DMATRIX* a, const D3DMATRIX* b) {
  if (pOut && a && b) *static_cast<D3DMATRIX*>(pOut) = Product(*a, *b);
  return pOut;
}

D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* pOut, const D3DMATRIX* a, const D3DMATRIX* b) {
  if (pOut && a && b) *pOut = Product(*a, *b);
  return pOut;
}
