// The part of the Direct3D utility library the game uses: the left-handed orthographic
// projection and a few matrix helpers. D3DXGetErrorString lives in direct3d.h.
#pragma once

#include "direct3d.h"

// A D3DMATRIX that can be used wherever one is expected.
struct D3DXMATRIX : public D3DMATRIX {
  D3DXMATRIX() : D3DMATRIX() {}
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}  // NOLINT: converts implicitly, as the D3DX matrix type does
  D3DVALUE& operator()(UINT row, UINT col) { return (&_11)[row * 4 + col]; }
  D3DVALUE operator()(UINT row, UINT col) const { return (&_11)[row * 4 + col]; }
};
typedef D3DXMATRIX* LPD3DXMATRIX;

// Identity.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* pOut);
// Left-handed orthographic projection of a w x h view volume centred on the z axis: x and y
// scale by 2/w and 2/h, z maps zn..zf to 0..1 (_33 = 1/(zf - zn), _43 = zn/(zn - zf)).
// D3DXMatrixOrtho is the same projection under the older name.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf);
D3DMATRIX* D3DXMatrixOrthoLH(D3DMATRIX* pOut, float w, float h, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrtho(D3DXMATRIX* pOut, float w, float h, float zn, float zf);
D3DMATRIX* D3DXMatrixOrtho(D3DMATRIX* pOut, float w, float h, float zn, float zf);
// pOut = a * b (row vectors: a is applied first); pOut may be a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DMATRIX* a, const D3DMATRIX* b);
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* pOut, const D3DMATRIX* a, const D3DMATRIX* b);
