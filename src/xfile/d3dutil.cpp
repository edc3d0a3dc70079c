// 3D helpers: sample media folder, structure initialisers and matrices.
#include "xfile/d3dutil.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The DirectX sample folder would come from "Software\Microsoft\DirectX" under HKEY_LOCAL_MACHINE,
// value "DXSDK Samples Path". This build keeps no registry, so the key is always missing.
bool QuerySdkSamplesPath(char* buffer, DWORD size) {
  (void)buffer;
  (void)size;
  return false;
}

float Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const D3DVECTOR& a) { return std::sqrt(Dot(a, a)); }
D3DVECTOR Sub(const D3DVECTOR& a, const D3DVECTOR& b) { return D3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DVECTOR Scale(const D3DVECTOR& a, float s) { return D3DVECTOR{a.x * s, a.y * s, a.z * s}; }
D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return D3DVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Zeroes all sixteen entries and sets the diagonal to 1, so the matrix builders below only write
// the entries they need; the translation row stays 0 and _44 stays 1 unless they set them.
void Identity(D3DMATRIX& m) {
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
}

}  // namespace

const char* GetSdkMediaPath() {
  static char path[512];
  // The buffer is static and shared by every caller, so each call rewrites the text an earlier
  // caller may still hold; while the query fails, the result is always "".
  path[0] = '\0';
  if (!QuerySdkSamplesPath(path, sizeof path)) {
    path[0] = '\0';
    return path;
  }
  // Forces a terminator in case the query filled all 512 bytes without one, so strlen stays inside
  // the buffer.
  path[sizeof path - 1] = '\0';
  const size_t used = std::strlen(path);
  // snprintf cuts the subfolder short rather than overrun when the sample folder already nearly
  // fills the buffer.
  std::snprintf(path + used, sizeof path - used, "%s", "\\D3DIM\\Media\\");
  return path;
}

// Both size fields are set, for the description and for its nested pixel format; every other field
// starts at zero.
void InitSurfaceDesc(DDSURFACEDESC2& desc, DWORD flags, DWORD caps) {
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = flags;
  desc.ddsCaps.dwCaps = caps;
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
}

void InitDeviceDesc(D3DDEVICEDESC7& desc) { std::memset(&desc, 0, sizeof desc); }

void InitMaterial(D3DMATERIAL7& material, FLOAT r, FLOAT g, FLOAT b) {
  std::memset(&material, 0, sizeof material);
  material.diffuse = D3DCOLORVALUE{r, g, b, 1.0f};
  material.ambient = D3DCOLORVALUE{r, g, b, 1.0f};
}

void InitLight(D3DLIGHT7& light, D3DLIGHTTYPE type, FLOAT x, FLOAT y, FLOAT z) {
  std::memset(&light, 0, sizeof light);
  light.dltType = type;
  light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light.dcvSpecular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light.dvPosition = D3DVECTOR{x, y, z};
  const D3DVECTOR d{x, y, z};
  const float len = Length(d);
  // The direction is the position scaled to unit length, e.g. (0, 3, 4) gives (0, 0.6, 0.8); a
  // zero position keeps a zero direction instead of dividing by zero.
  light.dvDirection = len > 0.0f ? Scale(d, 1.0f / len) : d;
  light.dvRange = std::sqrt(FLT_MAX);
}

HRESULT SetViewMatrix(D3DMATRIX& m, const D3DVECTOR& eye, const D3DVECTOR& lookAt, const D3DVECTOR& worldUp) {
  D3DVECTOR view = Sub(lookAt, eye);
  const float viewLen = Length(view);
  if (viewLen < 1e-6f) return E_INVALIDARG;
  view = Scale(view, 1.0f / viewLen);

  // Removes from worldUp its part along the view, so up is perpendicular to view; e.g. eye at the
  // origin, lookAt (0, 0, 10) and worldUp (0, 1, 0) give view (0, 0, 1) and up (0, 1, 0).
  D3DVECTOR up = Sub(worldUp, Scale(view, Dot(worldUp, view)));
  float upLen = Length(up);
  // worldUp parallel to the view leaves nothing, so world y and then world z are tried; looking
  // straight along y falls through to z.
  if (upLen < 1e-6f) {
    up = Sub(D3DVECTOR{0.0f, 1.0f, 0.0f}, Scale(view, view.y));
    upLen = Length(up);
  }
  if (upLen < 1e-6f) {
    up = Sub(D3DVECTOR{0.0f, 0.0f, 1.0f}, Scale(view, view.z));
    upLen = Length(up);
  }
  if (upLen < 1e-6f) return E_INVALIDARG;
  up = Scale(up, 1.0f / upLen);
  // up × view completes the left-handed basis; in the example above right comes out as (1, 0, 0).
  const D3DVECTOR right = Cross(up, view);

  Identity(m);
  m._11 = right.x; m._12 = up.x; m._13 = view.x;
  m._21 = right.y; m._22 = up.y; m._23 = view.y;
  m._31 = right.z; m._32 = up.z; m._33 = view.z;
  // The translation row is minus the eye projected on each axis, so the eye itself maps to the
  // origin.
  m._41 = -Dot(eye, right);
  m._42 = -Dot(eye, up);
  m._43 = -Dot(eye, view);
  return S_OK;
}

HRESULT SetProjectionMatrix(D3DMATRIX& m, FLOAT fov, FLOAT aspect, FLOAT nearPlane, FLOAT farPlane) {
  if (std::fabs(farPlane - nearPlane) < 0.01f) return E_INVALIDARG;
  if (std::fabs(std::sin(fov / 2)) < 0.01f) return E_INVALIDARG;
  // With the default fov of about π/2, cos/sin is about 1, so w = aspect and h = 1; the sin guard
  // above keeps this division finite.
  const float w = aspect * (std::cos(fov / 2) / std::sin(fov / 2));
  const float h = 1.0f * (std::cos(fov / 2) / std::sin(fov / 2));
  // For near 1 and far 1000, q ≈ 1.001 and _43 ≈ -1.001, so depth is 0 at the near plane and 1 at
  // the far plane once divided by the z that _34 copies into w.
  const float q = farPlane / (farPlane - nearPlane);
  std::memset(&m, 0, sizeof m);
  m._11 = w;
  m._22 = h;
  m._33 = q;
  m._34 = 1.0f;
  m._43 = -q * nearPlane;
  return S_OK;
}

void SetRotateXMatrix(D3DMATRIX& m, FLOAT angle) {
  Identity(m);
  // Row-vector form: y' = y·cos − z·sin and z' = y·sin + z·cos, so π/2 turns (0, 1, 0) into (0, 0,
  // 1).
  m._22 = std::cos(angle);
  m._23 = std::sin(angle);
  m._32 = -std::sin(angle);
  m._33 = std::cos(angle);
}

void SetRotateYMatrix(D3DMATRIX& m, FLOAT angle) {
  Identity(m);
  m._11 = std::cos(angle);
  m._13 = -std::sin(angle);
  m._31 = std::sin(angle);
  m._33 = std::cos(angle);
}

void SetRotateZMatrix(D3DMATRIX& m, FLOAT angle) {
  Identity(m);
  m._11 = std::cos(angle);
  m._12 = std::sin(angle);
  m._21 = -std::sin(angle);
  m._22 = std::cos(angle);
}

void SetAxisRotationMatrix(D3DMATRIX& m, const D3DVECTOR& axis, FLOAT angle) {
  const float len = Length(axis);
  if (len <= 0.0f) return;
  const D3DVECTOR v = Scale(axis, 1.0f / len);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  // Row-vector rotation (v * M) turning counter-clockwise about the axis, as the single-axis
  // matrices above do.
  Identity(m);
  // With axis (0, 0, 1) these terms reduce to SetRotateZMatrix: _11 = _22 = c, _12 = s, _21 = −s,
  // _33 = 1.
  m._11 = t * v.x * v.x + c;
  m._12 = t * v.x * v.y + s * v.z;
  m._13 = t * v.x * v.z - s * v.y;
  m._21 = t * v.x * v.y - s * v.z;
  m._22 = t * v.y * v.y + c;
  m._23 = t * v.y * v.z + s * v.x;
  m._31 = t * v.x * v.z + s * v.y;
  m._32 = t * v.y * v.z - s * v.x;
  m._33 = t * v.z * v.z + c;
}

HRESULT DebugOutHr(const char* file, DWORD line, HRESULT result, const char* text) {
  char buffer[512];
  // Text longer than the 512-byte buffer is cut off; a null file prints as an empty name before
  // the line.
  std::snprintf(buffer, sizeof buffer, "%s(%ld): ", file ? file : "", static_cast<long>(line));
  OutputDebugStringA(buffer);
  OutputDebugStringA(text ? text : "");
  if (result != 0) {
    // The result is cast to DWORD first, so a negative HRESULT prints as eight hex digits with no
    // sign, e.g. "(hr=8000ffff)".
    std::snprintf(buffer, sizeof buffer, "(hr=%08lx)\n", static_cast<unsigned long>(static_cast<DWORD>(result)));
    OutputDebugStringA(buffer);
  }
  return result;
}
