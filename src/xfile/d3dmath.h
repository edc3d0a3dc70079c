// 3D math helpers: 4 x 4 matrix product and inverse, transforming points by a matrix, and
// quaternions (from and to an axis and angle, from yaw/pitch/roll, to and from rotation matrices,
// product and spherical interpolation). Matrices are row-vector style (v * M), as the device
// multiplies them; the matrix made from a quaternion turns vectors the same way as the
// quaternion, so the quaternion of (axis z, angle a) gives the matrix of SetRotateZMatrix(a).
#pragma once

#include "direct3d.h"
#include "win32.h"

// q = a * b (a is applied first). q may be a or b.
void D3DMath_MatrixMultiply(D3DMATRIX& q, const D3DMATRIX& a, const D3DMATRIX& b);
// q = the inverse of a. E_INVALIDARG (q unchanged) when a has no inverse. q may be a.
HRESULT D3DMath_MatrixInvert(D3DMATRIX& q, const D3DMATRIX& a);

// dest = (src, 1) * mat divided by w. E_INVALIDARG (dest unchanged) when |w| < 0.00001.
HRESULT D3DMath_VectorMatrixMultiply(D3DVECTOR& dest, const D3DVECTOR& src, const D3DMATRIX& mat);
// The vertex variant: the position as a point (as above) and the normal as a direction (the
// upper 3 x 3 only, so translation leaves it alone); texture coordinates are copied.
HRESULT D3DMath_VertexMatrixMultiply(D3DVERTEX& dest, const D3DVERTEX& src, const D3DMATRIX& mat);

// Quaternion of a rotation by angle about the axis: (axis * sin(angle / 2), cos(angle / 2)).
// The axis is taken as given (pass a unit axis).
void D3DMath_QuaternionFromRotation(FLOAT& x, FLOAT& y, FLOAT& z, FLOAT& w, const D3DVECTOR& axis, FLOAT angle);
// Back to axis and angle: angle = 2 acos(w), axis = xyz / sin(angle / 2). For a rotation by
// (nearly) nothing the axis is (0, 0, 1).
void D3DMath_RotationFromQuaternion(D3DVECTOR& axis, FLOAT& angle, FLOAT x, FLOAT y, FLOAT z, FLOAT w);
// Quaternion of yaw (about y), pitch (about x) and roll (about z), applied roll, pitch, yaw.
void D3DMath_QuaternionFromAngles(FLOAT& x, FLOAT& y, FLOAT& z, FLOAT& w, FLOAT yaw, FLOAT pitch, FLOAT roll);
// Rotation matrix of a unit quaternion.
void D3DMath_MatrixFromQuaternion(D3DMATRIX& mat, FLOAT x, FLOAT y, FLOAT z, FLOAT w);
// Unit quaternion of the rotation part of a matrix.
void D3DMath_QuaternionFromMatrix(FLOAT& x, FLOAT& y, FLOAT& z, FLOAT& w, const D3DMATRIX& mat);
// Q = A * B: the rotation of A followed by that of B (matching the matrix product order).
void D3DMath_QuaternionMultiply(FLOAT& Qx, FLOAT& Qy, FLOAT& Qz, FLOAT& Qw, FLOAT Ax, FLOAT Ay, FLOAT Az, FLOAT Aw,
                                FLOAT Bx, FLOAT By, FLOAT Bz, FLOAT Bw);
// Spherical interpolation from A (alpha 0) to B (alpha 1) along the shorter arc.
void D3DMath_QuaternionSlerp(FLOAT& Qx, FLOAT& Qy, FLOAT& Qz, FLOAT& Qw, FLOAT Ax, FLOAT Ay, FLOAT Az, FLOAT Aw,
                             FLOAT Bx, FLOAT By, FLOAT Bz, FLOAT Bw, FLOAT alpha);
