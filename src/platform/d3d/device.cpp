// The Direct3D 7 device: render, stage and transform state, lights and material, textures, state
// blocks and scenes, with every draw handed to the software pipeline at once.
#include "device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ddraw/ddraw_internal.h"

namespace d3d {

namespace {

D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Copies the 16 floats byte for byte. This needs raster::Matrix::m to have D3DMATRIX's row-major
// layout. The size copied is taken from r.m.
raster::Matrix ToRaster(const D3DMATRIX& m) {
  raster::Matrix r;
  std::memcpy(r.m, &m, sizeof(r.m));
  return r;
}

raster::ColorF ToRaster(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// Render states a pixel-state block and a vertex-state block capture.
const DWORD kPixelStates[] = {
    D3DRENDERSTATE_ANTIALIAS,       D3DRENDERSTATE_TEXTUREPERSPECTIVE, D3DRENDERSTATE_ZENABLE,
    D3DRENDERSTATE_FILLMODE,        D3DRENDERSTATE_SHADEMODE,          D3DRENDERSTATE_LINEPATTERN,
    D3DRENDERSTATE_ZWRITEENABLE,    D3DRENDERSTATE_ALPHATESTENABLE,    D3DRENDERSTATE_LASTPIXEL,
    D3DRENDERSTATE_SRCBLEND,        D3DRENDERSTATE_DESTBLEND,          D3DRENDERSTATE_ZFUNC,
    D3DRENDERSTATE_ALPHAREF,        D3DRENDERSTATE_ALPHAFUNC,          D3DRENDERSTATE_DITHERENABLE,
    D3DRENDERSTATE_ALPHABLENDENABLE, D3DRENDERSTATE_SPECULARENABLE,    D3DRENDERSTATE_STIPPLEDALPHA,
    D3DRENDERSTATE_EDGEANTIALIAS,   D3DRENDERSTATE_COLORKEYENABLE,     D3DRENDERSTATE_ZBIAS,
    D3DRENDERSTATE_TEXTUREFACTOR,   D3DRENDERSTATE_COLORKEYBLENDENABLE};
// These lists and kPixelStates decide which render states CreateStateBlock puts in a pixel-state
// or vertex-state block. SHADEMODE is in both lists.
const DWORD kVertexStates[] = {
    D3DRENDERSTATE_SHADEMODE,       D3DRENDERSTATE_CULLMODE,           D3DRENDERSTATE_FOGENABLE,
    D3DRENDERSTATE_CLIPPING,        D3DRENDERSTATE_LIGHTING,           D3DRENDERSTATE_EXTENTS,
    D3DRENDERSTATE_AMBIENT,         D3DRENDERSTATE_COLORVERTEX,        D3DRENDERSTATE_LOCALVIEWER,
    D3DRENDERSTATE_NORMALIZENORMALS, D3DRENDERSTATE_DIFFUSEMATERIALSOURCE,
    D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DRENDERSTATE_AMBIENTMATERIALSOURCE,
    D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DRENDERSTATE_VERTEXBLEND, D3DRENDERSTATE_CLIPPLANEENABLE};

// --- states the rasterizer does not implement -----------------------------------------------------
// A caller's request the software rasterizer cannot honour is told once per state on the debug
// output, with the state's name and the value asked for, so that new drawing code shows at once
// what it asks of the platform. Values that ask for nothing the rasterizer does not do anyway
// (Direct3D's defaults, Gouraud shading, solid fill, point sampling, ...) are not told.

struct RenderStateInfo {
  DWORD type;
  const char* name;
  // Whether the rasterizer draws what `value` asks for (implemented, or no request at all).
  bool (*honoured)(DWORD value);
};

// Used for states where any value is drawn, or where the value only matters together with another
// state that is reported on its own.
bool AnyValue(DWORD) { return true; }
bool IsZero(DWORD value) { return value == 0; }
bool IsTrue(DWORD value) { return value != FALSE; }
bool IsBoolean(DWORD value) { return value == FALSE || value == TRUE; }
bool IsZBufferType(DWORD value) { return value == D3DZB_FALSE || value == D3DZB_TRUE; }
bool IsCompareFunc(DWORD value) { return value >= D3DCMP_NEVER && value <= D3DCMP_ALWAYS; }
bool IsBlendFactor(DWORD value) { return value >= D3DBLEND_ZERO && value <= D3DBLEND_SRCALPHASAT; }
bool IsCullMode(DWORD value) { return value >= D3DCULL_NONE && value <= D3DCULL_CCW; }
bool IsSolid(DWORD value) { return value == D3DFILL_SOLID; }
bool IsGouraud(DWORD value) { return value == D3DSHADE_GOURAUD; }
bool IsAlways(DWORD value) { return value == D3DCMP_ALWAYS; }
bool IsDiffuseSource(DWORD value) { return value == 1; }   // D3DMCS_COLOR1, the default
bool IsSpecularSource(DWORD value) { return value == 2; }  // D3DMCS_COLOR2, the default

// Each state is looked up here by a linear scan. A state missing from this table falls through to
// the default rule in RenderStateIgnored: only 0 counts as honoured.
const RenderStateInfo kRenderStates[] = {
    {D3DRENDERSTATE_ANTIALIAS, "D3DRENDERSTATE_ANTIALIAS", IsZero},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, "D3DRENDERSTATE_TEXTUREPERSPECTIVE", IsTrue},  // always corrected
    {D3DRENDERSTATE_ZENABLE, "D3DRENDERSTATE_ZENABLE", IsZBufferType},
    {D3DRENDERSTATE_FILLMODE, "D3DRENDERSTATE_FILLMODE", IsSolid},
    {D3DRENDERSTATE_SHADEMODE, "D3DRENDERSTATE_SHADEMODE", IsGouraud},
    {D3DRENDERSTATE_LINEPATTERN, "D3DRENDERSTATE_LINEPATTERN", IsZero},
    {D3DRENDERSTATE_ZWRITEENABLE, "D3DRENDERSTATE_ZWRITEENABLE", AnyValue},
    {D3DRENDERSTATE_ALPHATESTENABLE, "D3DRENDERSTATE_ALPHATESTENABLE", IsZero},
    {D3DRENDERSTATE_LASTPIXEL, "D3DRENDERSTATE_LASTPIXEL", AnyValue},  // no lines are drawn
    {D3DRENDERSTATE_SRCBLEND, "D3DRENDERSTATE_SRCBLEND", IsBlendFactor},
    {D3DRENDERSTATE_DESTBLEND, "D3DRENDERSTATE_DESTBLEND", IsBlendFactor},
    {D3DRENDERSTATE_CULLMODE, "D3DRENDERSTATE_CULLMODE", IsCullMode},
    {D3DRENDERSTATE_ZFUNC, "D3DRENDERSTATE_ZFUNC", IsCompareFunc},
    {D3DRENDERSTATE_ALPHAREF, "D3DRENDERSTATE_ALPHAREF", AnyValue},   // only with the alpha test
    {D3DRENDERSTATE_ALPHAFUNC, "D3DRENDERSTATE_ALPHAFUNC", IsAlways},
    // A hint: the caps offer no dithering, and Direct3D lets such a device draw without it.
    {D3DRENDERSTATE_DITHERENABLE, "D3DRENDERSTATE_DITHERENABLE", AnyValue},
    {D3DRENDERSTATE_ALPHABLENDENABLE, "D3DRENDERSTATE_ALPHABLENDENABLE", AnyValue},
    {D3DRENDERSTATE_FOGENABLE, "D3DRENDERSTATE_FOGENABLE", IsZero},
    {D3DRENDERSTATE_SPECULARENABLE, "D3DRENDERSTATE_SPECULARENABLE", AnyValue},
    {D3DRENDERSTATE_ZVISIBLE, "D3DRENDERSTATE_ZVISIBLE", IsZero},
    {D3DRENDERSTATE_STIPPLEDALPHA, "D3DRENDERSTATE_STIPPLEDALPHA", IsZero},
    {D3DRENDERSTATE_FOGCOLOR, "D3DRENDERSTATE_FOGCOLOR", AnyValue},  // only with fog
    {D3DRENDERSTATE_FOGTABLEMODE, "D3DRENDERSTATE_FOGTABLEMODE", IsZero},
    {D3DRENDERSTATE_EDGEANTIALIAS, "D3DRENDERSTATE_EDGEANTIALIAS", IsZero},
    {D3DRENDERSTATE_COLORKEYENABLE, "D3DRENDERSTATE_COLORKEYENABLE", AnyValue},
    {D3DRENDERSTATE_ZBIAS, "D3DRENDERSTATE_ZBIAS", IsZero},
    {D3DRENDERSTATE_RANGEFOGENABLE, "D3DRENDERSTATE_RANGEFOGENABLE", IsZero},
    {D3DRENDERSTATE_STENCILENABLE, "D3DRENDERSTATE_STENCILENABLE", IsZero},
    {D3DRENDERSTATE_TEXTUREFACTOR, "D3DRENDERSTATE_TEXTUREFACTOR", AnyValue},  // only as a stage argument
    {D3DRENDERSTATE_CLIPPING, "D3DRENDERSTATE_CLIPPING", AnyValue},  // always clipped
    {D3DRENDERSTATE_LIGHTING, "D3DRENDERSTATE_LIGHTING", AnyValue},
    {D3DRENDERSTATE_EXTENTS, "D3DRENDERSTATE_EXTENTS", IsZero},
    {D3DRENDERSTATE_AMBIENT, "D3DRENDERSTATE_AMBIENT", AnyValue},
    {D3DRENDERSTATE_FOGVERTEXMODE, "D3DRENDERSTATE_FOGVERTEXMODE", IsZero},
    {D3DRENDERSTATE_COLORVERTEX, "D3DRENDERSTATE_COLORVERTEX", IsTrue},
    {D3DRENDERSTATE_LOCALVIEWER, "D3DRENDERSTATE_LOCALVIEWER", IsTrue},
    {D3DRENDERSTATE_NORMALIZENORMALS, "D3DRENDERSTATE_NORMALIZENORMALS", IsBoolean},  // always normalized
    {D3DRENDERSTATE_COLORKEYBLENDENABLE, "D3DRENDERSTATE_COLORKEYBLENDENABLE", IsZero},
    {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, "D3DRENDERSTATE_DIFFUSEMATERIALSOURCE", IsDiffuseSource},
    {D3DRENDERSTATE_SPECULARMATERIALSOURCE, "D3DRENDERSTATE_SPECULARMATERIALSOURCE", IsSpecularSource},
    {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, "D3DRENDERSTATE_AMBIENTMATERIALSOURCE", IsZero},
    {D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, "D3DRENDERSTATE_EMISSIVEMATERIALSOURCE", IsZero},
    {D3DRENDERSTATE_VERTEXBLEND, "D3DRENDERSTATE_VERTEXBLEND", IsZero},
    {D3DRENDERSTATE_CLIPPLANEENABLE, "D3DRENDERSTATE_CLIPPLANEENABLE", IsZero},
};

// The name of a render state and whether `value` asks for something not drawn. The eight
// texture wrap states and states without a name here ask for something unless they are 0.
bool RenderStateIgnored(DWORD type, DWORD value, char* name, size_t size) {
  // The first entry whose type matches supplies both the name and the verdict, so each state needs
  // only one entry.
  for (const RenderStateInfo& info : kRenderStates) {
    if (info.type != type) continue;
    std::snprintf(name, size, "%s", info.name);
    return !info.honoured(value);
  }
  // For example, D3DRENDERSTATE_WRAP0 + 3 is named "D3DRENDERSTATE_WRAP3". Any of the eight with a
  // nonzero value is reported.
  if (type >= D3DRENDERSTATE_WRAP0 && type < D3DRENDERSTATE_WRAP0 + 8) {
    std::snprintf(name, size, "D3DRENDERSTATE_WRAP%lu", static_cast<unsigned long>(type - D3DRENDERSTATE_WRAP0));
  } else {
    std::snprintf(name, size, "render state %lu", static_cast<unsigned long>(type));
  }
  // An unlisted state is judged only by being nonzero. For example, state 200 set to 1 is reported
  // as "render state 200", and set to 0 it is not.
  return value != 0;
}

// Returns nullptr for a type it has no name for. ApplyStageState then prints the number of the
// type instead.
const char* StageStateName(DWORD type) {
  switch (type) {
    case D3DTSS_COLOROP: return "D3DTSS_COLOROP";
    case D3DTSS_COLORARG1: return "D3DTSS_COLORARG1";
    case D3DTSS_COLORARG2: return "D3DTSS_COLORARG2";
    case D3DTSS_ALPHAOP: return "D3DTSS_ALPHAOP";
    case D3DTSS_ALPHAARG1: return "D3DTSS_ALPHAARG1";
    case D3DTSS_ALPHAARG2: return "D3DTSS_ALPHAARG2";
    case D3DTSS_TEXCOORDINDEX: return "D3DTSS_TEXCOORDINDEX";
    case D3DTSS_ADDRESSU: return "D3DTSS_ADDRESSU";
    case D3DTSS_ADDRESSV: return "D3DTSS_ADDRESSV";
    case D3DTSS_BORDERCOLOR: return "D3DTSS_BORDERCOLOR";
    case D3DTSS_MAGFILTER: return "D3DTSS_MAGFILTER";
    case D3DTSS_MINFILTER: return "D3DTSS_MINFILTER";
    case D3DTSS_MIPFILTER: return "D3DTSS_MIPFILTER";
    case D3DTSS_MIPMAPLODBIAS: return "D3DTSS_MIPMAPLODBIAS";
    case D3DTSS_MAXMIPLEVEL: return "D3DTSS_MAXMIPLEVEL";
    case D3DTSS_MAXANISOTROPY: return "D3DTSS_MAXANISOTROPY";
    case D3DTSS_TEXTURETRANSFORMFLAGS: return "D3DTSS_TEXTURETRANSFORMFLAGS";
    default: return nullptr;
  }
}

// Whether a texture-stage state asks for something the rasterizer does not draw. Only stage 0
// exists: a later stage asks for something when it is switched on.
bool StageStateIgnored(DWORD stage, DWORD type, DWORD value) {
  // On a stage other than 0, only the two ops can be reported, and only when they are not DISABLE.
  // For example, stage 1 COLOROP = MODULATE is reported, but stage 1 MAGFILTER = LINEAR is not.
  const bool op = type == D3DTSS_COLOROP || type == D3DTSS_ALPHAOP;
  if (stage != 0) return op && value != D3DTOP_DISABLE;
  switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      // The five ops the rasterizer draws on stage 0. Any other op, such as ADD, is reported.
      return !(value == D3DTOP_DISABLE || value == D3DTOP_SELECTARG1 || value == D3DTOP_SELECTARG2 ||
               value == D3DTOP_MODULATE || value == D3DTOP_BLENDDIFFUSEALPHA);
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
      // Values are compared exactly, so an argument with modifier bits or'ed in counts as
      // something not drawn.
      return !(value == D3DTA_DIFFUSE || value == D3DTA_CURRENT || value == D3DTA_TEXTURE);
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
      // Wrap, mirror and clamp are drawn. Border addressing and anything else are reported.
      return !(value == D3DTADDRESS_WRAP || value == D3DTADDRESS_MIRROR || value == D3DTADDRESS_CLAMP);
    case D3DTSS_MAGFILTER: return value != D3DTFG_POINT;
    case D3DTSS_MINFILTER: return value != D3DTFN_POINT;
    case D3DTSS_MIPFILTER: return value != D3DTFP_NONE;
    case D3DTSS_BORDERCOLOR: return false;  // only with border addressing
    // A maximum anisotropy of 0 or 1 asks for no filtering and is not reported.
    case D3DTSS_MAXANISOTROPY: return value > 1;
    default: return value != 0;  // TEXCOORDINDEX, LOD bias, mip level, texture transforms
  }
}

// The message gives the value in decimal and in hex. snprintf cuts off a message longer than the
// 192-byte buffer.
void TellIgnored(const char* what, DWORD value) {
  char text[192];
  std::snprintf(text, sizeof(text), "Direct3D: %s = %lu (0x%lX) is not implemented by the software renderer; ignored\n",
                what, static_cast<unsigned long>(value), static_cast<unsigned long>(value));
  OutputDebugStringA(text);
}

// Only world, view and projection are accepted. SetTransform and GetTransform check this before
// they index transforms_ by type.
bool ValidTransform(DWORD type) {
  return type == D3DTRANSFORMSTATE_WORLD || type == D3DTRANSFORMSTATE_VIEW || type == D3DTRANSFORMSTATE_PROJECTION;
}

}  // namespace

// Releases the one reference the block holds for each non-null texture it recorded or captured.
StateBlock::~StateBlock() {
  for (auto& entry : textures) {
    if (entry.second) entry.second->Release();
  }
}

// The new texture gets its AddRef before the old one is released. Setting the same surface again
// therefore never drops its count to zero in between. A stage not yet in the map gets a new entry
// that holds the reference.
void StateBlock::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
  if (texture) texture->AddRef();
  auto it = textures.find(stage);
  if (it != textures.end()) {
    if (it->second) it->second->Release();
    it->second = texture;
  } else {
    textures[stage] = texture;
  }
}

// Takes a reference on both the Direct3D object and the render target, so neither may be null.
// Every default below goes through the Apply methods, which keeps the stored state, the pipeline
// state and the tell-once checks in step. None of these default values is reported as ignored.
Device::Device(IDirect3D7* direct3d, IDirectDrawSurface7* target) : direct3d_(direct3d), target_(target) {
  direct3d_->AddRef();
  target_->AddRef();
  // Direct3D's defaults.
  const bool hasZ = GetAttachedZBufferSurface(target_) != nullptr;
  const std::pair<DWORD, DWORD> defaults[] = {
      {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE}, {D3DRENDERSTATE_ZENABLE, hasZ ? D3DZB_TRUE : D3DZB_FALSE},
      {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID}, {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRENDERSTATE_ZWRITEENABLE, TRUE}, {D3DRENDERSTATE_LASTPIXEL, TRUE},
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE}, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
      {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}, {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRENDERSTATE_CLIPPING, TRUE},
      {D3DRENDERSTATE_LIGHTING, TRUE}, {D3DRENDERSTATE_COLORVERTEX, TRUE},
      {D3DRENDERSTATE_LOCALVIEWER, TRUE}, {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, 1},
      {D3DRENDERSTATE_SPECULARMATERIALSOURCE, 2}, {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFFu}};
  for (const auto& d : defaults) ApplyRenderState(d.first, d.second);
  for (DWORD stage = 0; stage < D3DDP_MAXTEXCOORD; ++stage) {
    ApplyStageState(stage, D3DTSS_COLOROP, stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    ApplyStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ApplyStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    ApplyStageState(stage, D3DTSS_ALPHAOP, stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
    ApplyStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ApplyStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Each stage starts with its own index as its texture-coordinate set. Only stage 0 therefore
    // starts with 0, the only value that is not reported.
    ApplyStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
    ApplyStageState(stage, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    ApplyStageState(stage, D3DTSS_MAGFILTER, D3DTFG_POINT);
    ApplyStageState(stage, D3DTSS_MINFILTER, D3DTFN_POINT);
    ApplyStageState(stage, D3DTSS_MIPFILTER, D3DTFP_NONE);
  }
  // Types 1 to 3 are world, view and projection. All three start as identity.
  for (DWORD t = 1; t <= 3; ++t) ApplyTransform(t, IdentityMatrix());
  const raster::Surface* surface = GetRasterSurface(target_);
  // The first viewport covers the whole target with depth 0..1. The surface is used without a null
  // check, so the target must have a raster surface when the device is created.
  D3DVIEWPORT7 vp{0, 0, static_cast<DWORD>(surface->Width()), static_cast<DWORD>(surface->Height()), 0.0f, 1.0f};
  ApplyViewport(vp);
  ApplyMaterial(D3DMATERIAL7{});
}

// The recording block and the stored blocks go first, releasing the texture references they hold.
// Next come the device's own stage textures. The target and the Direct3D object are released last.
Device::~Device() {
  recording_.reset();
  blocks_.clear();
  for (IDirectDrawSurface7*& texture : textures_) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  target_->Release();
  direct3d_->Release();
}

// Only IDirect3DDevice7 and IUnknown are offered. Both hand out this object with one more
// reference.
HRESULT Device::QueryInterface(REFIID riid, LPVOID* ppvObj) {
  if (!ppvObj) return E_POINTER;
  if (riid == IID_IDirect3DDevice7 || riid == IID_IUnknown) {
    AddRef();
    *ppvObj = static_cast<IDirect3DDevice7*>(this);
    return S_OK;
  }
  *ppvObj = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++refs_; }

// The count is kept in a local before deletion, so nothing of the object is read after delete
// this.
ULONG Device::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Device::GetCaps(LPD3DDEVICEDESC7 desc) {
  if (!desc) return DDERR_INVALIDPARAMS;
  FillDeviceDesc(desc);
  return D3D_OK;
}

// Offers each raster texture format as a DDPIXELFORMAT until the callback returns
// D3DENUMRET_CANCEL. A cancelled enumeration still returns D3D_OK.
HRESULT Device::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  for (int i = 0; i < TextureFormatCount(); ++i) {
    DDPIXELFORMAT format{};
    ToDDPixelFormat(TextureFormat(i), &format);
    if (callback(&format, context) == D3DENUMRET_CANCEL) break;
  }
  return D3D_OK;
}

// Scenes do not nest. Draw refuses to draw outside a scene, while Clear works either way.
HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_SCENE_IN_SCENE;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::GetDirect3D(LPDIRECT3D7* direct3d) {
  if (!direct3d) return DDERR_INVALIDPARAMS;
  direct3d_->AddRef();
  *direct3d = direct3d_;
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(LPDIRECTDRAWSURFACE7* target) {
  if (!target) return DDERR_INVALIDPARAMS;
  target_->AddRef();
  *target = target_;
  return D3D_OK;
}

// With count 0 the whole viewport is cleared. Otherwise each rect is cut to the viewport first.
// For example, a viewport at (10, 20) of 100 × 50 gives whole = {10, 20, 110, 70}, and a rect {0,
// 0, 50, 50} becomes {10, 20, 50, 50}. A rect that is empty after the cut is skipped. A depth
// clear without an attached depth surface is refused before anything is filled.
HRESULT Device::Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) {
  if (count > 0 && !rects) return DDERR_INVALIDPARAMS;
  if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return DDERR_INVALIDPARAMS;
  raster::Surface* target = GetRasterSurface(target_);
  raster::Surface* depth = GetAttachedZBufferSurface(target_);
  if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_ZBUFFER_NOTPRESENT;
  if (!target) return DDERR_SURFACELOST;
  const D3DRECT whole{static_cast<LONG>(viewport_.dwX), static_cast<LONG>(viewport_.dwY),
                      static_cast<LONG>(viewport_.dwX + viewport_.dwWidth),
                      static_cast<LONG>(viewport_.dwY + viewport_.dwHeight)};
  // One pass when no rects are given, one pass per rect otherwise.
  const DWORD n = count > 0 ? count : 1;
  for (DWORD i = 0; i < n; ++i) {
    const D3DRECT& r = count > 0 ? rects[i] : whole;
    // Cut to the viewport; the fills cut to the surfaces.
    const int left = std::max(r.x1, whole.x1), top = std::max(r.y1, whole.y1);
    const int right = std::min(r.x2, whole.x2), bottom = std::min(r.y2, whole.y2);
    if (left >= right || top >= bottom) continue;
    if (flags & D3DCLEAR_TARGET) raster::FillColor(target, left, top, right, bottom, color);
    if (flags & D3DCLEAR_ZBUFFER) raster::FillDepth(depth, left, top, right, bottom, z);
  }
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
  if (!matrix || !ValidTransform(type)) return DDERR_INVALIDPARAMS;
  // While a block is being recorded, the Set methods store only into the block and leave the
  // device untouched. The Get methods therefore keep returning the values from before recording
  // began.
  if (recording_) {
    recording_->transforms[type] = *matrix;
  } else {
    ApplyTransform(type, *matrix);
  }
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
  if (!matrix || !ValidTransform(type)) return DDERR_INVALIDPARAMS;
  *matrix = transforms_[type];
  return D3D_OK;
}

HRESULT Device::SetViewport(LPD3DVIEWPORT7 viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  const raster::Surface* surface = GetRasterSurface(target_);
  if (!surface) return DDERR_SURFACELOST;
  // The right and bottom edges are summed in 64 bits, so a huge dwX + dwWidth cannot wrap past the
  // surface check. For example, 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits.
  const uint64_t right = static_cast<uint64_t>(viewport->dwX) + viewport->dwWidth;
  const uint64_t bottom = static_cast<uint64_t>(viewport->dwY) + viewport->dwHeight;
  // The depth tests are written as negations so that a NaN in dvMinZ or dvMaxZ fails them and is
  // refused.
  if (viewport->dwWidth == 0 || viewport->dwHeight == 0 || right > static_cast<uint64_t>(surface->Width()) ||
      bottom > static_cast<uint64_t>(surface->Height()) || !(viewport->dvMinZ >= 0.0f) ||
      !(viewport->dvMaxZ <= 1.0f) || !(viewport->dvMinZ <= viewport->dvMaxZ)) {
    return DDERR_INVALIDPARAMS;
  }
  if (recording_) {
    recording_->hasViewport = true;
    recording_->viewport = *viewport;
  } else {
    ApplyViewport(*viewport);
  }
  return D3D_OK;
}

HRESULT Device::GetViewport(LPD3DVIEWPORT7 viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  *viewport = viewport_;
  return D3D_OK;
}

HRESULT Device::SetMaterial(LPD3DMATERIAL7 material) {
  if (!material) return DDERR_INVALIDPARAMS;
  if (recording_) {
    recording_->hasMaterial = true;
    recording_->material = *material;
  } else {
    ApplyMaterial(*material);
  }
  return D3D_OK;
}

HRESULT Device::GetMaterial(LPD3DMATERIAL7 material) {
  if (!material) return DDERR_INVALIDPARAMS;
  *material = material_;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, LPD3DLIGHT7 light) {
  // Only the types from POINT to DIRECTIONAL are accepted. Any index is allowed, because lights
  // are kept by index rather than in a fixed array.
  if (!light || light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_DIRECTIONAL) return DDERR_INVALIDPARAMS;
  if (recording_) {
    recording_->lights[index] = *light;
  } else {
    ApplyLight(index, *light);
  }
  return D3D_OK;
}

// Fails for an index that has never been set or enabled. Enabling a light also creates its entry.
HRESULT Device::GetLight(DWORD index, LPD3DLIGHT7 light) {
  if (!light) return DDERR_INVALIDPARAMS;
  auto it = lights_.find(index);
  if (it == lights_.end()) return DDERR_INVALIDPARAMS;
  *light = it->second.light;
  return D3D_OK;
}

// Accepts any index without checks. Enabling an index that was never set creates the default light
// in ApplyLightEnable.
HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (recording_) {
    recording_->lightEnables[index] = enable;
  } else {
    ApplyLightEnable(index, enable);
  }
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable) return DDERR_INVALIDPARAMS;
  auto it = lights_.find(index);
  if (it == lights_.end()) return DDERR_INVALIDPARAMS;
  *enable = it->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE type, DWORD value) {
  // Keeps the type within 1 .. D3D_MAXRENDERSTATES − 1, the range the Get and Apply paths index
  // with.
  if (type <= 0 || type >= D3D_MAXRENDERSTATES) return DDERR_INVALIDPARAMS;
  if (recording_) {
    recording_->renderStates[type] = value;
  } else {
    ApplyRenderState(type, value);
  }
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE type, LPDWORD value) {
  if (!value || type <= 0 || type >= D3D_MAXRENDERSTATES) return DDERR_INVALIDPARAMS;
  *value = renderStates_[type];
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, LPDWORD value) {
  if (!value || stage >= D3DDP_MAXTEXCOORD || type <= 0 || type >= VZ_D3D_MAXSTAGESTATES) return DDERR_INVALIDPARAMS;
  // ADDRESS reads back as ADDRESSU.
  *value = stageStates_[stage][type == D3DTSS_ADDRESS ? D3DTSS_ADDRESSU : type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= D3DDP_MAXTEXCOORD || type <= 0 || type >= VZ_D3D_MAXSTAGESTATES) return DDERR_INVALIDPARAMS;
  if (recording_) {
    // The block keys stage states by the pair {stage, type}. ADDRESS is recorded as itself and is
    // split into ADDRESSU and ADDRESSV only when the block is applied.
    recording_->stageStates[{stage, static_cast<DWORD>(type)}] = value;
  } else {
    ApplyStageState(stage, type, value);
  }
  return D3D_OK;
}

// The texture handed out carries an added reference that the caller must release. An empty stage
// gives nullptr.
HRESULT Device::GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) {
  if (!texture || stage >= D3DDP_MAXTEXCOORD) return DDERR_INVALIDPARAMS;
  *texture = textures_[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) {
  if (stage >= D3DDP_MAXTEXCOORD) return DDERR_INVALIDPARAMS;
  // Only a surface with a raster surface that is also a texture surface can be bound. Null clears
  // the stage.
  if (texture && (!GetRasterSurface(texture) || !IsTextureSurface(texture))) return DDERR_INVALIDPARAMS;
  if (recording_) {
    recording_->SetTexture(stage, texture);
  } else {
    ApplyTexture(stage, texture);
  }
  return D3D_OK;
}

// --- state blocks -----------------------------------------------------------------------------

HRESULT Device::BeginStateBlock() {
  // Recording does not nest. Every other state-block call is refused while recording.
  if (recording_) return D3DERR_INBEGINSTATEBLOCK;
  recording_ = std::make_unique<StateBlock>();
  return D3D_OK;
}

// Recording ends here even when handle is null. In that case the recorded block is destroyed,
// together with its texture references.
HRESULT Device::EndStateBlock(LPDWORD handle) {
  if (!recording_) return D3DERR_NOTINBEGINSTATEBLOCK;
  std::unique_ptr<StateBlock> block = std::move(recording_);
  if (!handle) return DDERR_INVALIDPARAMS;
  // Blocks are stored under successive handles. Apply, Capture and Delete treat handle 0 as no
  // block and succeed without doing anything.
  const DWORD h = nextBlock_++;
  blocks_[h] = std::move(block);
  *handle = h;
  return D3D_OK;
}

// Replays every entry through the Apply methods, so the pipeline and the tell-once messages see
// the values just as if they had been set directly. ApplyTexture takes its own references, and the
// block keeps its references too.
HRESULT Device::ApplyStateBlock(DWORD handle) {
  if (handle == 0) return D3D_OK;
  if (recording_) return D3DERR_INBEGINSTATEBLOCK;
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) return D3DERR_INVALIDSTATEBLOCK;
  const StateBlock& b = *it->second;
  for (const auto& e : b.renderStates) ApplyRenderState(e.first, e.second);
  for (const auto& e : b.stageStates) ApplyStageState(e.first.first, e.first.second, e.second);
  for (const auto& e : b.transforms) ApplyTransform(e.first, e.second);
  if (b.hasViewport) ApplyViewport(b.viewport);
  if (b.hasMaterial) ApplyMaterial(b.material);
  for (const auto& e : b.lights) ApplyLight(e.first, e.second);
  for (const auto& e : b.lightEnables) ApplyLightEnable(e.first, e.second);
  for (const auto& e : b.textures) ApplyTexture(e.first, e.second);
  return D3D_OK;
}

// Refreshes only the entries the block already has. The keys chosen when the block was recorded or
// created decide what a capture covers. ADDRESS entries read ADDRESSU, because ADDRESS itself is
// never stored. A light the device no longer has keeps its old data, and its enable becomes FALSE.
void Device::Capture(StateBlock* b) {
  for (auto& e : b->renderStates) e.second = renderStates_[e.first];
  for (auto& e : b->stageStates) {
    const DWORD type = e.first.second == D3DTSS_ADDRESS ? static_cast<DWORD>(D3DTSS_ADDRESSU) : e.first.second;
    e.second = stageStates_[e.first.first][type];
  }
  for (auto& e : b->transforms) e.second = transforms_[e.first];
  if (b->hasViewport) b->viewport = viewport_;
  if (b->hasMaterial) b->material = material_;
  for (auto& e : b->lights) {
    auto it = lights_.find(e.first);
    if (it != lights_.end()) e.second = it->second.light;
  }
  for (auto& e : b->lightEnables) {
    auto it = lights_.find(e.first);
    e.second = (it != lights_.end() && it->second.enabled) ? TRUE : FALSE;
  }
  // Textures go through StateBlock::SetTexture, so the block takes a reference on the new texture
  // and drops its reference on the old one.
  for (auto& e : b->textures) b->SetTexture(e.first, textures_[e.first]);
}

HRESULT Device::CaptureStateBlock(DWORD handle) {
  if (handle == 0) return D3D_OK;
  if (recording_) return D3DERR_INBEGINSTATEBLOCK;
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) return D3DERR_INVALIDSTATEBLOCK;
  Capture(it->second.get());
  return D3D_OK;
}

// Erasing the entry destroys the block, which releases its texture references.
HRESULT Device::DeleteStateBlock(DWORD handle) {
  if (handle == 0) return D3D_OK;
  if (recording_) return D3DERR_INBEGINSTATEBLOCK;
  if (blocks_.erase(handle) == 0) return D3DERR_INVALIDSTATEBLOCK;
  return D3D_OK;
}

// Creates the keys the block type covers, with placeholder values, and then Capture fills in the
// device's current values. A pixel block gets kPixelStates and every stage state except
// TEXCOORDINDEX and TEXTURETRANSFORMFLAGS. A vertex block gets kVertexStates, those two stage
// states, and the lights that exist now. An ALL block gets everything, including transforms,
// viewport, material and textures.
HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, LPDWORD handle) {
  if (!handle || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) return DDERR_INVALIDPARAMS;
  if (recording_) return D3DERR_INBEGINSTATEBLOCK;
  auto block = std::make_unique<StateBlock>();
  const bool all = type == D3DSBT_ALL, pixel = all || type == D3DSBT_PIXELSTATE, vertex = all || type == D3DSBT_VERTEXSTATE;
  if (all) {
    for (DWORD s = 1; s < D3D_MAXRENDERSTATES; ++s) block->renderStates[s] = 0;
  } else {
    if (pixel) {
      for (DWORD s : kPixelStates) block->renderStates[s] = 0;
    }
    if (vertex) {
      for (DWORD s : kVertexStates) block->renderStates[s] = 0;
    }
  }
  for (DWORD stage = 0; stage < D3DDP_MAXTEXCOORD; ++stage) {
    for (DWORD s = 1; s < VZ_D3D_MAXSTAGESTATES; ++s) {
      // The ADDRESS key is left out because Capture would read it from ADDRESSU anyway, and on
      // apply it would be split into U and V.
      if (s == D3DTSS_ADDRESS) continue;  // ADDRESSU and ADDRESSV carry it
      const bool vertexState = s == D3DTSS_TEXCOORDINDEX || s == D3DTSS_TEXTURETRANSFORMFLAGS;
      if (all || (vertexState ? vertex : pixel)) block->stageStates[{stage, s}] = 0;
    }
  }
  if (vertex) {
    // Only lights the device has at this moment are covered. A light added later is not part of
    // this block.
    for (const auto& e : lights_) {
      block->lights[e.first] = e.second.light;
      block->lightEnables[e.first] = FALSE;
    }
  }
  if (all) {
    for (DWORD t = 1; t <= 3; ++t) block->transforms[t] = D3DMATRIX{};
    block->hasViewport = true;
    block->hasMaterial = true;
    // Null placeholders let Capture then store each stage's current texture, taking a reference on
    // it.
    for (DWORD stage = 0; stage < D3DDP_MAXTEXCOORD; ++stage) block->textures[stage] = nullptr;
  }
  Capture(block.get());
  const DWORD h = nextBlock_++;
  blocks_[h] = std::move(block);
  *handle = h;
  return D3D_OK;
}

// --- applying state ---------------------------------------------------------------------------

void Device::ApplyRenderState(DWORD type, DWORD value) {
  // The value is stored before any check, so Get and Capture see it. The flag is set only when a
  // message is actually printed, so an honoured value never uses up the one message for a state.
  // For example, ZBIAS set to 0 prints nothing, a later 2 is reported, and a later 3 is silent.
  renderStates_[type] = value;
  if (!toldRenderStates_[type]) {
    char name[64];
    if (RenderStateIgnored(type, value, name, sizeof(name))) {
      toldRenderStates_[type] = true;
      TellIgnored(name, value);
    }
  }
  // Only these states reach the rasterizer. All others are kept just for Get and for state blocks.
  raster::PipelineState& s = pipeline_.state;
  switch (type) {
    case D3DRENDERSTATE_ZENABLE: s.zEnable = value != D3DZB_FALSE; break;
    case D3DRENDERSTATE_ZWRITEENABLE: s.zWriteEnable = value != FALSE; break;
    case D3DRENDERSTATE_ZFUNC: s.zFunc = value; break;
    case D3DRENDERSTATE_ALPHABLENDENABLE: s.alphaBlendEnable = value != FALSE; break;
    case D3DRENDERSTATE_SRCBLEND: s.srcBlend = value; break;
    case D3DRENDERSTATE_DESTBLEND: s.destBlend = value; break;
    case D3DRENDERSTATE_CULLMODE: s.cullMode = value; break;
    case D3DRENDERSTATE_LIGHTING: s.lighting = value != FALSE; break;
    case D3DRENDERSTATE_COLORKEYENABLE: s.colorKeyEnable = value != FALSE; break;
    case D3DRENDERSTATE_SPECULARENABLE: s.specularEnable = value != FALSE; break;
    case D3DRENDERSTATE_AMBIENT: s.ambient = value; break;
    default: break;
  }
}

void Device::ApplyStageState(DWORD stage, DWORD type, DWORD value) {
  // ADDRESS is stored as ADDRESSU and ADDRESSV and never under its own type. This is why the Get
  // path and Capture read ADDRESSU for it.
  if (type == D3DTSS_ADDRESS) {
    ApplyStageState(stage, D3DTSS_ADDRESSU, value);
    ApplyStageState(stage, D3DTSS_ADDRESSV, value);
    return;
  }
  stageStates_[stage][type] = value;
  // One flag per stage and type, in a flat array. For example, stage 1, type 5 is at index
  // VZ_D3D_MAXSTAGESTATES + 5.
  const size_t told = static_cast<size_t>(stage) * VZ_D3D_MAXSTAGESTATES + type;
  if (!toldStageStates_[told] && StageStateIgnored(stage, type, value)) {
    toldStageStates_[told] = true;
    char what[96];
    const char* name = StageStateName(type);
    if (name) {
      std::snprintf(what, sizeof(what), "texture stage %lu %s", static_cast<unsigned long>(stage), name);
    } else {
      std::snprintf(what, sizeof(what), "texture stage %lu state %lu", static_cast<unsigned long>(stage),
                    static_cast<unsigned long>(type));
    }
    TellIgnored(what, value);
  }
  // Later stages are stored and reported but never reach the pipeline.
  if (stage != 0) return;
  raster::StageState& st = pipeline_.state.stage;
  switch (type) {
    case D3DTSS_COLOROP: st.colorOp = value; break;
    case D3DTSS_COLORARG1: st.colorArg1 = value; break;
    case D3DTSS_COLORARG2: st.colorArg2 = value; break;
    case D3DTSS_ALPHAOP: st.alphaOp = value; break;
    case D3DTSS_ALPHAARG1: st.alphaArg1 = value; break;
    case D3DTSS_ALPHAARG2: st.alphaArg2 = value; break;
    case D3DTSS_ADDRESSU: st.addressU = value; break;
    case D3DTSS_ADDRESSV: st.addressV = value; break;
    default: break;
  }
}

// Every type is stored for GetTransform. Only world, view and projection are copied into the
// pipeline, as raster matrices.
void Device::ApplyTransform(DWORD type, const D3DMATRIX& matrix) {
  transforms_[type] = matrix;
  switch (type) {
    case D3DTRANSFORMSTATE_WORLD: pipeline_.state.world = ToRaster(matrix); break;
    case D3DTRANSFORMSTATE_VIEW: pipeline_.state.view = ToRaster(matrix); break;
    case D3DTRANSFORMSTATE_PROJECTION: pipeline_.state.projection = ToRaster(matrix); break;
    default: break;
  }
}

// The pipeline gets the viewport as signed ints. SetViewport has already checked the rectangle
// against the target's size.
void Device::ApplyViewport(const D3DVIEWPORT7& viewport) {
  viewport_ = viewport;
  pipeline_.state.viewport = {static_cast<int>(viewport.dwX), static_cast<int>(viewport.dwY),
                              static_cast<int>(viewport.dwWidth), static_cast<int>(viewport.dwHeight),
                              viewport.dvMinZ, viewport.dvMaxZ};
}

void Device::ApplyMaterial(const D3DMATERIAL7& material) {
  material_ = material;
  raster::Material& m = pipeline_.state.material;
  m.diffuse = ToRaster(material.diffuse);
  m.ambient = ToRaster(material.ambient);
  m.specular = ToRaster(material.specular);
  m.emissive = ToRaster(material.emissive);
  m.power = material.power;
}

void Device::ApplyLight(DWORD index, const D3DLIGHT7& light) {
  // An existing entry keeps its enabled flag. Only the light's data is replaced.
  lights_[index].light = light;
  RebuildLights();
}

// Enabling or disabling an index that was never set first creates the default light described
// below, so an enable for an unknown index is never refused.
void Device::ApplyLightEnable(DWORD index, BOOL enable) {
  auto it = lights_.find(index);
  if (it == lights_.end()) {
    // Enabling a light never set gives the default one: white, directional, along +z.
    LightEntry entry;
    entry.light.dltType = D3DLIGHT_DIRECTIONAL;
    entry.light.dcvDiffuse = {1, 1, 1, 0};
    entry.light.dvDirection = {0, 0, 1};
    it = lights_.emplace(index, entry).first;
  }
  it->second.enabled = enable != FALSE;
  RebuildLights();
}

// The pipeline's light list is built again from scratch on every light change. It holds only the
// enabled lights, each copied with its type, colours and direction.
void Device::RebuildLights() {
  std::vector<raster::Light>& out = pipeline_.state.lights;
  out.clear();
  for (const auto& e : lights_) {
    if (!e.second.enabled) continue;
    const D3DLIGHT7& l = e.second.light;
    raster::Light r;
    r.enabled = true;
    r.directional = l.dltType == D3DLIGHT_DIRECTIONAL;
    r.diffuse = ToRaster(l.dcvDiffuse);
    r.specular = ToRaster(l.dcvSpecular);
    r.ambient = ToRaster(l.dcvAmbient);
    r.direction = {l.dvDirection.x, l.dvDirection.y, l.dvDirection.z};
    out.push_back(r);
  }
}

// The report is printed once per stage, the first time a non-null texture is set on a stage other
// than 0. The AddRef comes before the Release, so binding the same surface again keeps it alive.
void Device::ApplyTexture(DWORD stage, IDirectDrawSurface7* texture) {
  if (texture && stage != 0 && !toldTextures_[stage]) {
    // Only stage 0 is drawn with.
    toldTextures_[stage] = true;
    char text[128];
    std::snprintf(text, sizeof(text),
                  "Direct3D: a texture on stage %lu is not implemented by the software renderer; ignored\n",
                  static_cast<unsigned long>(stage));
    OutputDebugStringA(text);
  }
  if (texture) texture->AddRef();
  if (textures_[stage]) textures_[stage]->Release();
  textures_[stage] = texture;
}

// --- drawing ----------------------------------------------------------------------------------

HRESULT Device::Draw(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount,
                     const uint16_t* indices, DWORD indexCount) {
  // Each draw requires a scene, a vertex format the pipeline gives a non-zero stride for, and a
  // target that still has its raster surface.
  if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
  if (raster::VertexStride(fvf) == 0) return D3DERR_INVALIDVERTEXFORMAT;
  raster::Surface* target = GetRasterSurface(target_);
  if (!target) return DDERR_SURFACELOST;
  raster::TextureBinding& binding = pipeline_.state.texture;
  // The texture binding is filled from stage 0 for this draw only and reset afterwards, so the
  // pipeline keeps no surface pointer between draws. A source colour key on the texture goes along
  // with it.
  binding = raster::TextureBinding();
  if (textures_[0]) {
    binding.surface = GetRasterSurface(textures_[0]);
    uint32_t key = 0;
    binding.hasColorKey = GetSourceColorKey(textures_[0], &key);
    binding.colorKey = key;
  }
  const raster::DrawResult result = pipeline_.Draw(target, GetAttachedZBufferSurface(target_), type, fvf, vertices,
                                                   vertexCount, indices, indexCount);
  binding = raster::TextureBinding();
  // Any pipeline result other than kOk is returned as DDERR_INVALIDPARAMS.
  return result == raster::DrawResult::kOk ? D3D_OK : DDERR_INVALIDPARAMS;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD flags) {
  // A non-indexed draw passes no indices and an index count of 0.
  return Draw(type, fvf, vertices, count, nullptr, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                     LPWORD indices, DWORD indexCount, DWORD flags) {
  // An indexed draw needs an index array of 16-bit indices. Only the null pointer is checked here,
  // and the pipeline judges the counts.
  if (!indices) return DDERR_INVALIDPARAMS;
  return Draw(type, fvf, vertices, vertexCount, indices, indexCount);
}

}  // namespace d3d
