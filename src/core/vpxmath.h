// The effect library's vector and matrix toolkit (vectors are D3DVECTOR, matrices D3DMATRIX in
// the row-vector convention, translation in the fourth row). Plain arithmetic with no device, it
// sits in the core so that the number displays, the effects and the stage share it without the
// drawing library depending on the effects; effect/VPXEffect.h includes it.
#pragma once

#include "direct3d.h"

// Vector and matrix functions (row vectors, translation in the fourth row).
float VPXSquareMagnitude(const D3DVECTOR& v);
float VPXMagnitude(const D3DVECTOR& v);
D3DVECTOR VPXNormalize(const D3DVECTOR& v);
void VPXSetIdentityMatrix(D3DMATRIX& m);
void VPXSetTranslateMatrix(D3DMATRIX& m, float x, float y, float z);
void VPXSetTranslateMatrix(D3DMATRIX& m, const D3DVECTOR& v);
void VPXSetScaleMatrix(D3DMATRIX& m, float x, float y, float z);
void VPXSetScaleMatrix(D3DMATRIX& m, const D3DVECTOR& v);
void VPXSetRotateXMatrix(D3DMATRIX& m, float angle);
void VPXSetRotateYMatrix(D3DMATRIX& m, float angle);
void VPXSetRotateZMatrix(D3DMATRIX& m, float angle);
void VPXSetAxisRotationMatrix(D3DMATRIX& m, const D3DVECTOR& axis, float angle);
void VPXMatrixMultiply(D3DMATRIX& result, const D3DMATRIX& a, const D3DMATRIX& b);
D3DVECTOR VPXSphericalVector(float r, float a, float b);
