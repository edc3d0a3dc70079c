// Direct3D 7 types the game shares between its parts. The device and DirectDraw interfaces
// themselves come with the graphics device work; here they are only declared.
#pragma once

#include "win32.h"

typedef float D3DVALUE;
typedef D3DVALUE* LPD3DVALUE;
typedef DWORD D3DCOLOR;
typedef D3DCOLOR* LPD3DCOLOR;

typedef struct _D3DVECTOR {
  D3DVALUE x;
  D3DVALUE y;
  D3DVALUE z;
} D3DVECTOR, *LPD3DVECTOR;

typedef struct _D3DMATRIX {
  D3DVALUE _11, _12, _13, _14;
  D3DVALUE _21, _22, _23, _24;
  D3DVALUE _31, _32, _33, _34;
  D3DVALUE _41, _42, _43, _44;
} D3DMATRIX, *LPD3DMATRIX;

typedef struct _D3DCOLORVALUE {
  D3DVALUE r;
  D3DVALUE g;
  D3DVALUE b;
  D3DVALUE a;
} D3DCOLORVALUE, *LPD3DCOLORVALUE;

typedef struct _D3DRECT {
  LONG x1;
  LONG y1;
  LONG x2;
  LONG y2;
} D3DRECT, *LPD3DRECT;

// A lit vertex: position, a reserved word, diffuse and specular colours, one texture coordinate.
typedef struct _D3DLVERTEX {
  D3DVALUE x;
  D3DVALUE y;
  D3DVALUE z;
  DWORD dwReserved;
  D3DCOLOR color;
  D3DCOLOR specular;
  D3DVALUE tu;
  D3DVALUE tv;
} D3DLVERTEX, *LPD3DLVERTEX;

// A vertex with a normal and one texture coordinate.
typedef struct _D3DVERTEX {
  D3DVALUE x;
  D3DVALUE y;
  D3DVALUE z;
  D3DVALUE nx;
  D3DVALUE ny;
  D3DVALUE nz;
  D3DVALUE tu;
  D3DVALUE tv;
} D3DVERTEX, *LPD3DVERTEX;

// A transformed and lit vertex (screen position, reciprocal of w).
typedef struct _D3DTLVERTEX {
  D3DVALUE sx;
  D3DVALUE sy;
  D3DVALUE sz;
  D3DVALUE rhw;
  D3DCOLOR color;
  D3DCOLOR specular;
  D3DVALUE tu;
  D3DVALUE tv;
} D3DTLVERTEX, *LPD3DTLVERTEX;

// Colours packed as A8R8G8B8. The float forms take 0..1 per channel (values outside are not
// clamped, as on Windows); RGBA_MAKE and RGB_MAKE take bytes.
#define RGBA_MAKE(r, g, b, a) \
  ((D3DCOLOR)((((DWORD)(a)&0xff) << 24) | (((DWORD)(r)&0xff) << 16) | (((DWORD)(g)&0xff) << 8) | ((DWORD)(b)&0xff)))
#define RGB_MAKE(r, g, b) RGBA_MAKE(r, g, b, 0xff)
#define D3DRGBA(r, g, b, a)                                                               \
  ((D3DCOLOR)((((DWORD)((a)*255.0f)) << 24) | ((((DWORD)((r)*255.0f)) & 0xff) << 16) | \
              ((((DWORD)((g)*255.0f)) & 0xff) << 8) | (((DWORD)((b)*255.0f)) & 0xff)))
#define D3DRGB(r, g, b) D3DRGBA(r, g, b, 1.0f)
#define RGBA_GETALPHA(c) ((DWORD)(c) >> 24)
#define RGBA_GETRED(c) (((DWORD)(c) >> 16) & 0xff)
#define RGBA_GETGREEN(c) (((DWORD)(c) >> 8) & 0xff)
#define RGBA_GETBLUE(c) ((DWORD)(c)&0xff)

struct IDirect3DDevice7;
struct IDirectDrawSurface7;
struct IDirectDraw7;
struct IDirect3D7;
typedef IDirectDrawSurface7* LPDIRECTDRAWSURFACE7;
typedef IDirect3DDevice7* LPDIRECT3DDEVICE7;
typedef IDirectDraw7* LPDIRECTDRAW7;
typedef IDirect3D7* LPDIRECT3D7;

// Result codes of the graphics device named by D3DXGetErrorString.
#define DD_OK S_OK
#define D3D_OK S_OK
#define VZ_MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u | (code)))
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_INVALIDOBJECT VZ_MAKE_DDHRESULT(130)
#define DDERR_INVALIDRECT VZ_MAKE_DDHRESULT(150)
#define DDERR_SURFACELOST VZ_MAKE_DDHRESULT(450)
#define DDERR_WASSTILLDRAWING VZ_MAKE_DDHRESULT(540)
#define DDERR_NOTLOCKED VZ_MAKE_DDHRESULT(584)
#define D3DERR_SCENE_IN_SCENE VZ_MAKE_DDHRESULT(730)
#define D3DERR_SCENE_NOT_IN_SCENE VZ_MAKE_DDHRESULT(731)

// Writes the name of a known result code, or "Unknown error", into the buffer (cut to its size,
// always terminated when size > 0). Returns E_INVALIDARG for a null buffer, else S_OK.
HRESULT D3DXGetErrorString(HRESULT hr, char* buffer, UINT size);
