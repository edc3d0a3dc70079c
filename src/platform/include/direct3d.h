// Direct3D 7: the types, constants and interfaces the game calls. The device is our software
// rasterizer (one hardware-class device); IDirect3D7 is reached through
// IDirectDraw7::QueryInterface(IID_IDirect3D7).
#pragma once

#include "directdraw.h"
#include "win32.h"

// Every Direct3D floating-point value here is a 32-bit float; D3DCOLOR, by contrast, packs four
// 8-bit channels into one DWORD.
typedef float D3DVALUE;
typedef D3DVALUE* LPD3DVALUE;
typedef DWORD D3DCOLOR;
typedef D3DCOLOR* LPD3DCOLOR;

typedef struct _D3DVECTOR {
  D3DVALUE x;
  D3DVALUE y;
  D3DVALUE z;
} D3DVECTOR, *LPD3DVECTOR;

// Sixteen contiguous floats named _RC (row R, column C). D3DXMATRIX::operator() indexes them as
// (&_11)[row * 4 + col], so (3, 2) reaches element 14, which is _43, where D3DXMatrixOrthoLH puts
// zn/(zn - zf). Reordering these fields would break that indexing.
typedef struct _D3DMATRIX {
  D3DVALUE _11, _12, _13, _14;
  D3DVALUE _21, _22, _23, _24;
  D3DVALUE _31, _32, _33, _34;
  D3DVALUE _41, _42, _43, _44;
} D3DMATRIX, *LPD3DMATRIX;

// One float per channel, used by materials and lights, unlike the packed D3DCOLOR that vertices
// carry.
typedef struct _D3DCOLORVALUE {
  D3DVALUE r;
  D3DVALUE g;
  D3DVALUE b;
  D3DVALUE a;
} D3DCOLORVALUE, *LPD3DCOLORVALUE;

// Two corners of a rectangle as signed pixel coordinates; Clear takes an array of dwCount of
// these.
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
  // Eight 4-byte fields, 32 bytes in all. dwReserved is the slot that D3DFVF_RESERVED1 declares
  // inside D3DFVF_LVERTEX, so the FVF code and this struct describe the same layout.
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
  // The normal is the part that D3DFVF_NORMAL adds; together with D3DFVF_XYZ and D3DFVF_TEX1 it
  // gives D3DFVF_VERTEX and a 32-byte stride.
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
  // D3DFVF_XYZRHW marks this four-float position (sx, sy, sz, rhw), and D3DFVF_TLVERTEX declares
  // this 32-byte layout.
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
// Alpha is forced to 0xff: RGB_MAKE(0x12, 0x34, 0x56) gives 0xFF123456. Each byte argument is
// masked to eight bits first, so 0x112 as red contributes only 0x12.
#define RGB_MAKE(r, g, b) RGBA_MAKE(r, g, b, 0xff)
// Each channel is multiplied by 255 and truncated, not rounded: D3DRGBA(1.0f, 0.5f, 0.0f, 1.0f)
// gives r 255, g 127 (from 127.5), b 0 and a 255, which is 0xFFFF7F00. Red, green and blue are
// masked to eight bits; alpha bits above eight fall off the 32-bit shift.
#define D3DRGBA(r, g, b, a)                                                               \
  ((D3DCOLOR)((((DWORD)((a)*255.0f)) << 24) | ((((DWORD)((r)*255.0f)) & 0xff) << 16) | \
              ((((DWORD)((g)*255.0f)) & 0xff) << 8) | (((DWORD)((b)*255.0f)) & 0xff)))
// This is the opaque form: alpha 1.0f becomes 255.
#define D3DRGB(r, g, b) D3DRGBA(r, g, b, 1.0f)
// These reverse RGBA_MAKE: for 0xFF123456 they give alpha 0xFF, red 0x12, green 0x34 and blue
// 0x56.
#define RGBA_GETALPHA(c) ((DWORD)(c) >> 24)
#define RGBA_GETRED(c) (((DWORD)(c) >> 16) & 0xff)
#define RGBA_GETGREEN(c) (((DWORD)(c) >> 8) & 0xff)
#define RGBA_GETBLUE(c) ((DWORD)(c)&0xff)

// Index type for DrawIndexedPrimitive; 16-bit indices can address at most 65536 vertices in one
// call.
typedef WORD* LPWORD;

struct IDirect3DDevice7;
struct IDirect3D7;
typedef IDirect3DDevice7* LPDIRECT3DDEVICE7;
typedef IDirect3D7* LPDIRECT3D7;

// ---------------------------------------------------------------------------------------------
// Result codes (the DirectDraw ones come from directdraw.h)
// ---------------------------------------------------------------------------------------------
#define D3D_OK S_OK
// VZ_MAKE_DDHRESULT comes from directdraw.h, which is included above, so these codes share its
// 0x8876 family: 705 is 0x2C1, which makes D3DERR_INVALID_DEVICE 0x887602C1.
#define D3DERR_INVALID_DEVICE VZ_MAKE_DDHRESULT(705)
#define D3DERR_INITFAILED VZ_MAKE_DDHRESULT(706)
#define D3DERR_SCENE_IN_SCENE VZ_MAKE_DDHRESULT(760)
#define D3DERR_SCENE_NOT_IN_SCENE VZ_MAKE_DDHRESULT(761)
#define D3DERR_SCENE_BEGIN_FAILED VZ_MAKE_DDHRESULT(762)
#define D3DERR_SCENE_END_FAILED VZ_MAKE_DDHRESULT(763)
// 2048 is 0x800, so this code is 0x88760800; the state-block codes follow at 2100 to 2102.
#define D3DERR_INVALIDVERTEXFORMAT VZ_MAKE_DDHRESULT(2048)
#define D3DERR_ZBUFFER_NOTPRESENT VZ_MAKE_DDHRESULT(2070)
#define D3DERR_INVALIDSTATEBLOCK VZ_MAKE_DDHRESULT(2100)
#define D3DERR_INBEGINSTATEBLOCK VZ_MAKE_DDHRESULT(2101)
#define D3DERR_NOTINBEGINSTATEBLOCK VZ_MAKE_DDHRESULT(2102)

// ---------------------------------------------------------------------------------------------
// Device GUIDs
// ---------------------------------------------------------------------------------------------
extern const IID IID_IDirect3DDevice7;
extern const GUID IID_IDirect3DHALDevice;     // our device: hardware-class rasterization
extern const GUID IID_IDirect3DTnLHalDevice;  // not offered
extern const GUID IID_IDirect3DRGBDevice;     // not offered
extern const GUID IID_IDirect3DRefDevice;     // not offered

// ---------------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------------
typedef enum _D3DPRIMITIVETYPE {
  // Vertex counts per primitive: N vertices make N/3 triangles as a list and N - 2 as a strip or
  // fan. Six vertices give two list triangles or four strip triangles.
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
  // 0x7fffffff forces the enumeration to at least 32 bits, so its values pass through DWORD
  // parameters and fields unchanged; every enumeration below ends the same way.
  D3DPT_FORCE_DWORD = 0x7fffffff
} D3DPRIMITIVETYPE;

typedef enum _D3DTRANSFORMSTATETYPE {
  // Vertices are row vectors, so the full transform is world * view * projection, applied in that
  // order (see D3DXMatrixMultiply).
  D3DTRANSFORMSTATE_WORLD = 1,
  D3DTRANSFORMSTATE_VIEW = 2,
  D3DTRANSFORMSTATE_PROJECTION = 3,
  D3DTRANSFORMSTATE_FORCE_DWORD = 0x7fffffff
} D3DTRANSFORMSTATETYPE;

typedef enum _D3DLIGHTTYPE {
  // Used in D3DLIGHT7::dltType. Numbering starts at 1, so a zeroed light description holds no
  // valid type.
  D3DLIGHT_POINT = 1,
  D3DLIGHT_SPOT = 2,
  D3DLIGHT_DIRECTIONAL = 3,
  D3DLIGHT_FORCE_DWORD = 0x7fffffff
} D3DLIGHTTYPE;

typedef enum _D3DRENDERSTATETYPE {
  // The numbers are sparse (3, 5 and 6 are absent, for instance), and every one listed is below
  // D3D_MAXRENDERSTATES (256), the largest being 152. A 256-entry table indexed by state number
  // therefore covers them all.
  D3DRENDERSTATE_ANTIALIAS = 2,
  D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
  D3DRENDERSTATE_ZENABLE = 7,
  D3DRENDERSTATE_FILLMODE = 8,
  D3DRENDERSTATE_SHADEMODE = 9,
  D3DRENDERSTATE_LINEPATTERN = 10,
  D3DRENDERSTATE_ZWRITEENABLE = 14,
  D3DRENDERSTATE_ALPHATESTENABLE = 15,
  D3DRENDERSTATE_LASTPIXEL = 16,
  D3DRENDERSTATE_SRCBLEND = 19,
  D3DRENDERSTATE_DESTBLEND = 20,
  D3DRENDERSTATE_CULLMODE = 22,
  D3DRENDERSTATE_ZFUNC = 23,
  D3DRENDERSTATE_ALPHAREF = 24,
  D3DRENDERSTATE_ALPHAFUNC = 25,
  D3DRENDERSTATE_DITHERENABLE = 26,
  D3DRENDERSTATE_ALPHABLENDENABLE = 27,
  D3DRENDERSTATE_FOGENABLE = 28,
  D3DRENDERSTATE_SPECULARENABLE = 29,
  D3DRENDERSTATE_ZVISIBLE = 30,
  D3DRENDERSTATE_STIPPLEDALPHA = 33,
  D3DRENDERSTATE_FOGCOLOR = 34,
  D3DRENDERSTATE_FOGTABLEMODE = 35,
  D3DRENDERSTATE_EDGEANTIALIAS = 40,
  D3DRENDERSTATE_COLORKEYENABLE = 41,
  D3DRENDERSTATE_ZBIAS = 47,
  D3DRENDERSTATE_RANGEFOGENABLE = 48,
  D3DRENDERSTATE_STENCILENABLE = 52,
  D3DRENDERSTATE_TEXTUREFACTOR = 60,
  D3DRENDERSTATE_WRAP0 = 128,
  D3DRENDERSTATE_CLIPPING = 136,
  D3DRENDERSTATE_LIGHTING = 137,
  D3DRENDERSTATE_EXTENTS = 138,
  D3DRENDERSTATE_AMBIENT = 139,
  D3DRENDERSTATE_FOGVERTEXMODE = 140,
  D3DRENDERSTATE_COLORVERTEX = 141,
  D3DRENDERSTATE_LOCALVIEWER = 142,
  D3DRENDERSTATE_NORMALIZENORMALS = 143,
  D3DRENDERSTATE_COLORKEYBLENDENABLE = 144,
  D3DRENDERSTATE_DIFFUSEMATERIALSOURCE = 145,
  D3DRENDERSTATE_SPECULARMATERIALSOURCE = 146,
  D3DRENDERSTATE_AMBIENTMATERIALSOURCE = 147,
  D3DRENDERSTATE_EMISSIVEMATERIALSOURCE = 148,
  D3DRENDERSTATE_VERTEXBLEND = 151,
  D3DRENDERSTATE_CLIPPLANEENABLE = 152,
  D3DRENDERSTATE_FORCE_DWORD = 0x7fffffff
} D3DRENDERSTATETYPE;
// Render states are numbered below this bound.
#define D3D_MAXRENDERSTATES 256

typedef enum _D3DTEXTURESTAGESTATETYPE {
  // Stage state numbers run from 1 to 24 with gaps (7 to 10, 22 and 23), so a 32-entry table per
  // stage, indexed by the number, covers them.
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_ADDRESS = 12,
  D3DTSS_ADDRESSU = 13,
  D3DTSS_ADDRESSV = 14,
  D3DTSS_BORDERCOLOR = 15,
  D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17,
  D3DTSS_MIPFILTER = 18,
  D3DTSS_MIPMAPLODBIAS = 19,
  D3DTSS_MAXMIPLEVEL = 20,
  D3DTSS_MAXANISOTROPY = 21,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
  D3DTSS_FORCE_DWORD = 0x7fffffff
} D3DTEXTURESTAGESTATETYPE;
// Texture stages and the stage states below this bound.
#define D3DDP_MAXTEXCOORD 8
// With D3DDP_MAXTEXCOORD stages of 32 states each, a full stage-state table holds 8 × 32 = 256
// values.
#define VZ_D3D_MAXSTAGESTATES 32

typedef enum _D3DTEXTUREOP {
  // Values for D3DTSS_COLOROP and D3DTSS_ALPHAOP. DISABLE is 1, so 0 is not a valid operation.
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
  D3DTOP_ADDSIGNED = 8,
  D3DTOP_ADDSIGNED2X = 9,
  D3DTOP_SUBTRACT = 10,
  D3DTOP_ADDSMOOTH = 11,
  D3DTOP_BLENDDIFFUSEALPHA = 12,
  D3DTOP_BLENDTEXTUREALPHA = 13,
  D3DTOP_BLENDFACTORALPHA = 14,
  D3DTOP_FORCE_DWORD = 0x7fffffff
} D3DTEXTUREOP;

// Texture stage arguments.
#define D3DTA_SELECTMASK 0x0000000fu
// An argument is a selector in the low four bits (D3DTA_SELECTMASK) plus modifier bits above it.
// D3DTA_TEXTURE | D3DTA_COMPLEMENT is 0x12, and 0x12 & 0x0f leaves 2, the texture. Diffuse is 0,
// so an argument with no selector bits selects diffuse.
#define D3DTA_DIFFUSE 0x00000000u
#define D3DTA_CURRENT 0x00000001u
#define D3DTA_TEXTURE 0x00000002u
#define D3DTA_TFACTOR 0x00000003u
#define D3DTA_SPECULAR 0x00000004u
#define D3DTA_COMPLEMENT 0x00000010u
#define D3DTA_ALPHAREPLICATE 0x00000020u

typedef enum _D3DTEXTUREADDRESS {
  // Values for D3DTSS_ADDRESS, D3DTSS_ADDRESSU and D3DTSS_ADDRESSV.
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_FORCE_DWORD = 0x7fffffff
} D3DTEXTUREADDRESS;

typedef enum _D3DTEXTUREMAGFILTER {
  // The magnification and minification filters share the numbers 1 and 2. The mip filter starts
  // with D3DTFP_NONE at 1, so there point is 2 and linear is 3, and a value cannot be copied
  // between MAGFILTER or MINFILTER and MIPFILTER.
  D3DTFG_POINT = 1,
  D3DTFG_LINEAR = 2,
  D3DTFG_FORCE_DWORD = 0x7fffffff
} D3DTEXTUREMAGFILTER;
typedef enum _D3DTEXTUREMINFILTER {
  D3DTFN_POINT = 1,
  D3DTFN_LINEAR = 2,
  D3DTFN_FORCE_DWORD = 0x7fffffff
} D3DTEXTUREMINFILTER;
typedef enum _D3DTEXTUREMIPFILTER {
  D3DTFP_NONE = 1,
  D3DTFP_POINT = 2,
  D3DTFP_LINEAR = 3,
  D3DTFP_FORCE_DWORD = 0x7fffffff
} D3DTEXTUREMIPFILTER;

// Values of D3DRENDERSTATE_ZENABLE: 0 turns depth testing off, and D3DZB_USEW asks for
// w-buffering, which D3DPRASTERCAPS_WBUFFER advertises.
typedef enum _D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2, D3DZB_FORCE_DWORD = 0x7fffffff } D3DZBUFFERTYPE;
// Values of D3DRENDERSTATE_CULLMODE: D3DCULL_CW discards triangles wound clockwise on screen, and
// D3DCULL_CCW discards counter-clockwise ones.
typedef enum _D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3, D3DCULL_FORCE_DWORD = 0x7fffffff } D3DCULL;
typedef enum _D3DSHADEMODE {
  D3DSHADE_FLAT = 1,
  D3DSHADE_GOURAUD = 2,
  D3DSHADE_PHONG = 3,
  D3DSHADE_FORCE_DWORD = 0x7fffffff
} D3DSHADEMODE;
typedef enum _D3DFILLMODE {
  D3DFILL_POINT = 1,
  D3DFILL_WIREFRAME = 2,
  D3DFILL_SOLID = 3,
  D3DFILL_FORCE_DWORD = 0x7fffffff
} D3DFILLMODE;
typedef enum _D3DANTIALIASMODE {
  // Unlike most enumerations here, this one starts at 0, the off value.
  D3DANTI_NONE = 0,
  D3DANTI_SORTDEPENDENT = 1,
  D3DANTI_SORTINDEPENDENT = 2,
  D3DANTI_FORCE_DWORD = 0x7fffffff
} D3DANTIALIASMODE;
typedef enum _D3DCMPFUNC {
  // Each comparison's capability bit is 1 << (value - 1): LESS, 2, matches D3DPCMPCAPS_LESS 0x02,
  // and ALWAYS, 8, matches D3DPCMPCAPS_ALWAYS 0x80.
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
  D3DCMP_FORCE_DWORD = 0x7fffffff
} D3DCMPFUNC;
typedef enum _D3DBLEND {
  // This follows the same pattern as the comparisons: D3DBLEND_SRCALPHA, 5, matches
  // D3DPBLENDCAPS_SRCALPHA 0x10, and SRCALPHASAT, 11, matches 0x400.
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  D3DBLEND_FORCE_DWORD = 0x7fffffff
} D3DBLEND;

typedef enum _D3DSTATEBLOCKTYPE {
  // Passed to CreateStateBlock to choose which states the new block captures.
  D3DSBT_ALL = 1,
  D3DSBT_PIXELSTATE = 2,
  D3DSBT_VERTEXSTATE = 3,
  D3DSBT_FORCE_DWORD = 0x7fffffff
} D3DSTATEBLOCKTYPE;

// Clear flags.
#define D3DCLEAR_TARGET 0x00000001u
// Clear flags are ORed into dwFlags: TARGET writes dwColor, ZBUFFER writes dvZ and STENCIL writes
// dwStencil.
#define D3DCLEAR_ZBUFFER 0x00000002u
#define D3DCLEAR_STENCIL 0x00000004u

// Flexible vertex format bits.
#define D3DFVF_RESERVED0 0x001u
// The position kind is read with this mask: D3DFVF_TLVERTEX & 0x00E is 0x004 (XYZRHW), and
// D3DFVF_VERTEX & 0x00E is 0x002 (XYZ).
#define D3DFVF_POSITION_MASK 0x00Eu
#define D3DFVF_XYZ 0x002u
#define D3DFVF_XYZRHW 0x004u
#define D3DFVF_NORMAL 0x010u
#define D3DFVF_RESERVED1 0x020u
#define D3DFVF_DIFFUSE 0x040u
#define D3DFVF_SPECULAR 0x080u
// The number of texture coordinate sets sits in bits 8 to 11 and is read as (fvf & 0xF00) >> 8, so
// D3DFVF_TEX1 gives 1 and D3DFVF_TEX0 gives 0.
#define D3DFVF_TEXCOUNT_MASK 0xF00u
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_TEX0 0x000u
#define D3DFVF_TEX1 0x100u
// 0x112: position, normal and one texture set, the layout of D3DVERTEX.
#define D3DFVF_VERTEX (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1)
// 0x1E2, which includes RESERVED1 for D3DLVERTEX::dwReserved.
#define D3DFVF_LVERTEX (D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1)
// 0x1C4, the layout of D3DTLVERTEX.
#define D3DFVF_TLVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1)

// Enumeration callbacks answer one of these.
#define D3DENUMRET_CANCEL 0
// Although the callbacks return an HRESULT, these are plain 0 and 1. D3DENUMRET_CANCEL shares its
// value with S_OK, so a callback that returns S_OK stops the enumeration.
#define D3DENUMRET_OK 1

// Device capabilities.
#define D3DDEVCAPS_FLOATTLVERTEX 0x00000001u
#define D3DDEVCAPS_EXECUTESYSTEMMEMORY 0x00000010u
#define D3DDEVCAPS_TLVERTEXSYSTEMMEMORY 0x00000040u
#define D3DDEVCAPS_TEXTURESYSTEMMEMORY 0x00000100u
#define D3DDEVCAPS_DRAWPRIMTLVERTEX 0x00000400u
#define D3DDEVCAPS_CANRENDERAFTERFLIP 0x00000800u
#define D3DDEVCAPS_DRAWPRIMITIVES2 0x00002000u
#define D3DDEVCAPS_DRAWPRIMITIVES2EX 0x00008000u
#define D3DDEVCAPS_HWTRANSFORMANDLIGHT 0x00010000u
#define D3DDEVCAPS_HWRASTERIZATION 0x00080000u

// The misc, raster, comparison, blend, shade, texture, filter and address bits below fill the
// matching words of D3DPRIMCAPS.
#define D3DPMISCCAPS_MASKZ 0x00000002u
#define D3DPMISCCAPS_CULLNONE 0x00000010u
#define D3DPMISCCAPS_CULLCW 0x00000020u
#define D3DPMISCCAPS_CULLCCW 0x00000040u

#define D3DPRASTERCAPS_DITHER 0x00000001u
#define D3DPRASTERCAPS_ZTEST 0x00000010u
#define D3DPRASTERCAPS_WBUFFER 0x00040000u

#define D3DPCMPCAPS_NEVER 0x00000001u
#define D3DPCMPCAPS_LESS 0x00000002u
#define D3DPCMPCAPS_EQUAL 0x00000004u
#define D3DPCMPCAPS_LESSEQUAL 0x00000008u
#define D3DPCMPCAPS_GREATER 0x00000010u
#define D3DPCMPCAPS_NOTEQUAL 0x00000020u
#define D3DPCMPCAPS_GREATEREQUAL 0x00000040u
#define D3DPCMPCAPS_ALWAYS 0x00000080u

#define D3DPBLENDCAPS_ZERO 0x00000001u
#define D3DPBLENDCAPS_ONE 0x00000002u
#define D3DPBLENDCAPS_SRCCOLOR 0x00000004u
#define D3DPBLENDCAPS_INVSRCCOLOR 0x00000008u
#define D3DPBLENDCAPS_SRCALPHA 0x00000010u
#define D3DPBLENDCAPS_INVSRCALPHA 0x00000020u
#define D3DPBLENDCAPS_DESTALPHA 0x00000040u
#define D3DPBLENDCAPS_INVDESTALPHA 0x00000080u
#define D3DPBLENDCAPS_DESTCOLOR 0x00000100u
#define D3DPBLENDCAPS_INVDESTCOLOR 0x00000200u
#define D3DPBLENDCAPS_SRCALPHASAT 0x00000400u

#define D3DPSHADECAPS_COLORGOURAUDRGB 0x00000008u
#define D3DPSHADECAPS_SPECULARGOURAUDRGB 0x00000200u
#define D3DPSHADECAPS_ALPHAGOURAUDBLEND 0x00004000u

#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001u
// When set, POW2 requires power-of-two texture edges and SQUAREONLY requires the width to equal
// the height.
#define D3DPTEXTURECAPS_POW2 0x00000002u
#define D3DPTEXTURECAPS_ALPHA 0x00000004u
#define D3DPTEXTURECAPS_TRANSPARENCY 0x00000008u
#define D3DPTEXTURECAPS_SQUAREONLY 0x00000020u
#define D3DPTEXTURECAPS_ALPHAPALETTE 0x00000080u

#define D3DPTFILTERCAPS_NEAREST 0x00000001u
#define D3DPTFILTERCAPS_MINFPOINT 0x00000100u
#define D3DPTFILTERCAPS_MAGFPOINT 0x01000000u

#define D3DPTADDRESSCAPS_WRAP 0x00000001u
#define D3DPTADDRESSCAPS_MIRROR 0x00000002u
#define D3DPTADDRESSCAPS_CLAMP 0x00000004u
#define D3DPTADDRESSCAPS_INDEPENDENTUV 0x00000010u

#define D3DTEXOPCAPS_DISABLE 0x00000001u
#define D3DTEXOPCAPS_SELECTARG1 0x00000002u
#define D3DTEXOPCAPS_SELECTARG2 0x00000004u
#define D3DTEXOPCAPS_MODULATE 0x00000008u
#define D3DTEXOPCAPS_BLENDDIFFUSEALPHA 0x00000800u

#define D3DVTXPCAPS_DIRECTIONALLIGHTS 0x00000008u

// ---------------------------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------------------------
typedef struct _D3DVIEWPORT7 {
  // Top-left corner of the viewport in render-target pixels, followed by its width and height.
  DWORD dwX;
  DWORD dwY;
  DWORD dwWidth;
  DWORD dwHeight;
  // The depth range into which projected z (0..1 from D3DXMatrixOrthoLH) is mapped.
  D3DVALUE dvMinZ;
  D3DVALUE dvMaxZ;
} D3DVIEWPORT7, *LPD3DVIEWPORT7;

typedef struct _D3DMATERIAL7 {
  // Each anonymous union gives one colour two names, such as diffuse and dcvDiffuse, so code using
  // either spelling reads and writes the same storage.
  union {
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE dcvDiffuse;
  };
  union {
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE dcvAmbient;
  };
  union {
    D3DCOLORVALUE specular;
    D3DCOLORVALUE dcvSpecular;
  };
  union {
    D3DCOLORVALUE emissive;
    D3DCOLORVALUE dcvEmissive;
  };
  // Specular exponent: larger values give a tighter highlight.
  union {
    D3DVALUE power;
    D3DVALUE dvPower;
  };
} D3DMATERIAL7, *LPD3DMATERIAL7;

typedef struct _D3DLIGHT7 {
  D3DLIGHTTYPE dltType;
  D3DCOLORVALUE dcvDiffuse;
  D3DCOLORVALUE dcvSpecular;
  D3DCOLORVALUE dcvAmbient;
  D3DVECTOR dvPosition;
  D3DVECTOR dvDirection;
  D3DVALUE dvRange;
  D3DVALUE dvFalloff;
  D3DVALUE dvAttenuation0;
  D3DVALUE dvAttenuation1;
  D3DVALUE dvAttenuation2;
  // dvTheta and dvPhi are the inner and outer cone angles of a D3DLIGHT_SPOT light, in radians.
  D3DVALUE dvTheta;
  D3DVALUE dvPhi;
} D3DLIGHT7, *LPD3DLIGHT7;

typedef struct _D3DPrimCaps {
  // Each word holds bits from the family named by its field: dwZCmpCaps and dwAlphaCmpCaps take
  // D3DPCMPCAPS_, the two blend words take D3DPBLENDCAPS_, dwShadeCaps takes D3DPSHADECAPS_, and
  // so on.
  DWORD dwSize;
  DWORD dwMiscCaps;
  DWORD dwRasterCaps;
  DWORD dwZCmpCaps;
  DWORD dwSrcBlendCaps;
  DWORD dwDestBlendCaps;
  DWORD dwAlphaCmpCaps;
  DWORD dwShadeCaps;
  DWORD dwTextureCaps;
  DWORD dwTextureFilterCaps;
  DWORD dwTextureBlendCaps;
  DWORD dwTextureAddressCaps;
  DWORD dwStippleWidth;
  DWORD dwStippleHeight;
} D3DPRIMCAPS, *LPD3DPRIMCAPS;

typedef struct _D3DDeviceDesc7 {
  DWORD dwDevCaps;
  // Separate capability sets for lines and for triangles.
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  // Render and Z-buffer depths are DDBD_ bit sets from directdraw.h: a device offering 16- and
  // 32-bit depths reports DDBD_16 | DDBD_32, which is 0x500.
  DWORD dwDeviceRenderBitDepth;
  DWORD dwDeviceZBufferBitDepth;
  DWORD dwMinTextureWidth, dwMinTextureHeight;
  DWORD dwMaxTextureWidth, dwMaxTextureHeight;
  DWORD dwMaxTextureRepeat;
  DWORD dwMaxTextureAspectRatio;
  DWORD dwMaxAnisotropy;
  D3DVALUE dvGuardBandLeft;
  D3DVALUE dvGuardBandTop;
  D3DVALUE dvGuardBandRight;
  D3DVALUE dvGuardBandBottom;
  D3DVALUE dvExtentsAdjust;
  DWORD dwStencilCaps;
  DWORD dwFVFCaps;
  // Bits from D3DTEXOPCAPS_, the texture operations the stages accept.
  DWORD dwTextureOpCaps;
  WORD wMaxTextureBlendStages;
  WORD wMaxSimultaneousTextures;
  DWORD dwMaxActiveLights;
  D3DVALUE dvMaxVertexW;
  // Identifies the device; compare it with IsEqualGUID against IID_IDirect3DHALDevice.
  GUID deviceGUID;
  WORD wMaxUserClipPlanes;
  WORD wMaxVertexBlendMatrices;
  DWORD dwVertexProcessingCaps;
  DWORD dwReserved1;
  DWORD dwReserved2;
  DWORD dwReserved3;
  DWORD dwReserved4;
} D3DDEVICEDESC7, *LPD3DDEVICEDESC7;

// Called once per device with its description, name and capabilities; lpContext is the lpUserArg
// given to EnumDevices.
typedef HRESULT(CALLBACK* LPD3DENUMDEVICESCALLBACK7)(LPSTR lpDeviceDescription, LPSTR lpDeviceName,
                                                      LPD3DDEVICEDESC7 lpD3DDeviceDesc, LPVOID lpContext);
// Called once per candidate pixel format by EnumTextureFormats and EnumZBufferFormats, with the
// caller's context value.
typedef HRESULT(CALLBACK* LPD3DENUMPIXELFORMATSCALLBACK)(LPDDPIXELFORMAT lpDDPixFmt, LPVOID lpContext);

// ---------------------------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------------------------
struct IDirect3D7 : IUnknown {
  // Reports the one device (the hardware-class rasterizer) and stops when the callback answers
  // D3DENUMRET_CANCEL.
  virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 lpEnumDevicesCallback, LPVOID lpUserArg) = 0;
  // Creates the device on a surface made with DDSCAPS_3DDEVICE; its Z-buffer is the surface
  // attached to it (AddAttachedSurface), looked up at every draw.
  virtual HRESULT CreateDevice(REFCLSID rclsid, LPDIRECTDRAWSURFACE7 lpDDS, LPDIRECT3DDEVICE7* lplpD3DDevice) = 0;
  // Lists the depth-buffer pixel formats usable with the device named by riidDevice, using the
  // same callback type as EnumTextureFormats.
  virtual HRESULT EnumZBufferFormats(REFCLSID riidDevice, LPD3DENUMPIXELFORMATSCALLBACK lpEnumCallback,
                                     LPVOID lpContext) = 0;
};

struct IDirect3DDevice7 : IUnknown {
  virtual HRESULT GetCaps(LPD3DDEVICEDESC7 lpD3DDevDesc) = 0;
  virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK lpD3DEnumPixelProc, LPVOID lpArg) = 0;
  // Drawing calls belong between BeginScene and EndScene, which are called in pairs.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT GetDirect3D(LPDIRECT3D7* lplpD3D) = 0;
  virtual HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* lplpRenderTarget) = 0;
  // The dwCount rectangles in lpRects limit the clear, and dwFlags picks which of dwColor, dvZ and
  // dwStencil are written.
  virtual HRESULT Clear(DWORD dwCount, LPD3DRECT lpRects, DWORD dwFlags, D3DCOLOR dwColor, D3DVALUE dvZ,
                        DWORD dwStencil) = 0;
  // Stores the matrix for WORLD, VIEW or PROJECTION; GetTransform copies it back into the caller's
  // matrix.
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE dtstTransformStateType, LPD3DMATRIX lpD3DMatrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE dtstTransformStateType, LPD3DMATRIX lpD3DMatrix) = 0;
  virtual HRESULT SetViewport(LPD3DVIEWPORT7 lpViewport) = 0;
  virtual HRESULT GetViewport(LPD3DVIEWPORT7 lpViewport) = 0;
  virtual HRESULT SetMaterial(LPD3DMATERIAL7 lpMaterial) = 0;
  virtual HRESULT GetMaterial(LPD3DMATERIAL7 lpMaterial) = 0;
  virtual HRESULT SetLight(DWORD dwLightIndex, LPD3DLIGHT7 lpLight) = 0;
  virtual HRESULT GetLight(DWORD dwLightIndex, LPD3DLIGHT7 lpLight) = 0;
  // The meaning of the value depends on the state: for example, a D3DCMPFUNC for ZFUNC or a
  // D3DCOLOR for FOGCOLOR.
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE dwRenderStateType, DWORD dwRenderState) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE dwRenderStateType, LPDWORD lpdwRenderState) = 0;
  // Calls made between BeginStateBlock and EndStateBlock are recorded into a block whose handle
  // EndStateBlock returns. ApplyStateBlock replays the block, and CaptureStateBlock refreshes it
  // from the current state.
  virtual HRESULT BeginStateBlock() = 0;
  virtual HRESULT EndStateBlock(LPDWORD lpdwBlockHandle) = 0;
  // dwVertexTypeDesc is the FVF code of the array and sets its stride. With D3DFVF_TLVERTEX each
  // vertex is a 32-byte D3DTLVERTEX, so a triangle list with dwVertexCount 6 reads 192 bytes.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE dptPrimitiveType, DWORD dwVertexTypeDesc, LPVOID lpvVertices,
                                DWORD dwVertexCount, DWORD dwFlags) = 0;
  // lpwIndices holds dwIndexCount 16-bit indices into the dwVertexCount vertices; a triangle list
  // of 12 indices draws four triangles whatever the vertex count.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE d3dptPrimitiveType, DWORD dwVertexTypeDesc,
                                       LPVOID lpvVertices, DWORD dwVertexCount, LPWORD lpwIndices,
                                       DWORD dwIndexCount, DWORD dwFlags) = 0;
  // Hands out the stage's texture AddRef'd (null when none).
  virtual HRESULT GetTexture(DWORD dwStage, LPDIRECTDRAWSURFACE7* lplpTexture) = 0;
  virtual HRESULT SetTexture(DWORD dwStage, LPDIRECTDRAWSURFACE7 lpTexture) = 0;
  virtual HRESULT GetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE dwState, LPDWORD lpdwValue) = 0;
  // dwState is a D3DTEXTURESTAGESTATETYPE and dwStage a stage below D3DDP_MAXTEXCOORD. dwValue is
  // read as that state's type, such as a D3DTEXTUREOP for COLOROP or a D3DTA_ argument for
  // COLORARG1.
  virtual HRESULT SetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE dwState, DWORD dwValue) = 0;
  virtual HRESULT ApplyStateBlock(DWORD dwBlockHandle) = 0;
  virtual HRESULT CaptureStateBlock(DWORD dwBlockHandle) = 0;
  virtual HRESULT DeleteStateBlock(DWORD dwBlockHandle) = 0;
  // Creates a block that already holds the current states chosen by d3dsbType.
  virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE d3dsbType, LPDWORD lpdwBlockHandle) = 0;
  // Lights are described by index with SetLight; LightEnable turns one index on or off without
  // changing its description.
  virtual HRESULT LightEnable(DWORD dwLightIndex, BOOL bEnable) = 0;
  virtual HRESULT GetLightEnable(DWORD dwLightIndex, BOOL* pbEnable) = 0;
};

// Writes the name of a known result code, or "Unknown error", into the buffer (cut to its size,
// always terminated when size > 0). Returns E_INVALIDARG for a null buffer, else S_OK.
HRESULT D3DXGetErrorString(HRESULT hr, char* buffer, UINT size);
