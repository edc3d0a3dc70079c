// 3D helpers: the sample media folder, structure initialisers and the view, projection and rotation
// matrices used by the device set-up, the players and the balls. Matrices are row-vector style
// (v * M), as the device multiplies them.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

// The DirectX sample media folder from the registry ("...\D3DIM\Media\"), or "" when the key or
// the value is missing. The buffer is static.
const char* GetSdkMediaPath();

void InitSurfaceDesc(DDSURFACEDESC2& desc, DWORD flags = 0, DWORD caps = 0);
void InitDeviceDesc(D3DDEVICEDESC7& desc);
void InitMaterial(D3DMATERIAL7& material, FLOAT r = 0.0f, FLOAT g = 0.0f, FLOAT b = 0.0f);
void InitLight(D3DLIGHT7& light, D3DLIGHTTYPE type, FLOAT x = 0.0f, FLOAT y = 0.0f, FLOAT z = 0.0f);

// Left-handed look-at view. 0, or E_INVALIDARG when eye and look-at meet or no up can be found.
HRESULT SetViewMatrix(D3DMATRIX& matrix, const D3DVECTOR& eye, const D3DVECTOR& lookAt, const D3DVECTOR& up);
// Perspective projection. 0, or E_INVALIDARG for near == far or a field of view near 0.
HRESULT SetProjectionMatrix(D3DMATRIX& matrix, FLOAT fov = 1.570795f, FLOAT aspect = 1.0f, FLOAT nearPlane = 1.0f,
                            FLOAT farPlane = 1000.0f);
void SetRotateXMatrix(D3DMATRIX& matrix, FLOAT angle);
void SetRotateYMatrix(D3DMATRIX& matrix, FLOAT angle);
void SetRotateZMatrix(D3DMATRIX& matrix, FLOAT angle);
// Rotation about an axis (normalised here). The matrix is left unchanged for a zero axis.
void SetAxisRotationMatrix(D3DMATRIX& matrix, const D3DVECTOR& axis, FLOAT angle);

// Debugger output "file(line): text" and, for a nonzero result, "(hr=xxxxxxxx)". Returns result.
HRESULT DebugOutHr(const char* file, DWORD line, HRESULT result, const char* text);
