// The Direct3D object: it offers one device, the software rasterizer, presented as a
// hardware-class device (the HAL device's GUID, hardware rasterization) so that the game takes
// its usual path: managed textures, no power-of-two or square limits, textures up to 2048.
#include <cstring>

#include "d3d_internal.h"
#include "ddraw/ddraw_internal.h"
#include "device.h"

// These identifiers are compared by value, and the HAL one is the only device identifier that
// CreateDevice and EnumZBufferFormats accept and that FillDeviceDesc reports as deviceGUID.
const IID IID_IDirect3DDevice7 = {0x3f1c0a51, 0x7d2e, 0x4b5a, {0x9c, 0x11, 0x52, 0x0d, 0x6e, 0x37, 0xa4, 0x01}};
const GUID IID_IDirect3DHALDevice = {0x3f1c0a52, 0x7d2e, 0x4b5a, {0x9c, 0x11, 0x52, 0x0d, 0x6e, 0x37, 0xa4, 0x02}};
const GUID IID_IDirect3DTnLHalDevice = {0x3f1c0a53, 0x7d2e, 0x4b5a, {0x9c, 0x11, 0x52, 0x0d, 0x6e, 0x37, 0xa4, 0x03}};
const GUID IID_IDirect3DRGBDevice = {0x3f1c0a54, 0x7d2e, 0x4b5a, {0x9c, 0x11, 0x52, 0x0d, 0x6e, 0x37, 0xa4, 0x04}};
const GUID IID_IDirect3DRefDevice = {0x3f1c0a55, 0x7d2e, 0x4b5a, {0x9c, 0x11, 0x52, 0x0d, 0x6e, 0x37, 0xa4, 0x05}};

namespace d3d {

// The description is built from zero, so every capability not named below reads as unsupported;
// for example, no stencil or fog capabilities are reported.
void FillDeviceDesc(D3DDEVICEDESC7* desc) {
  std::memset(desc, 0, sizeof(*desc));
  // D3DDEVCAPS_HWRASTERIZATION is what makes the software device present itself as hardware-class.
  desc->dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                    D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                    D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWRASTERIZATION;
  // One primitive caps struct is built and copied into both the line and the triangle caps, so the
  // two always report the same abilities.
  D3DPRIMCAPS caps{};
  caps.dwSize = sizeof(D3DPRIMCAPS);
  caps.dwMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
  caps.dwRasterCaps = D3DPRASTERCAPS_ZTEST;
  caps.dwZCmpCaps = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                    D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL | D3DPCMPCAPS_ALWAYS;
  // Source and destination share this blend set, and only the source side adds SRCALPHASAT.
  const DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
                       D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                       D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR;
  caps.dwSrcBlendCaps = blends | D3DPBLENDCAPS_SRCALPHASAT;
  caps.dwDestBlendCaps = blends;
  caps.dwShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_TRANSPARENCY;
  caps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
  caps.dwTextureAddressCaps =
      D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
  desc->dpcLineCaps = caps;
  desc->dpcTriCaps = caps;
  desc->dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
  // Only 16-bit depth is reported, which matches the single Depth16 format offered by
  // EnumZBufferFormats.
  desc->dwDeviceZBufferBitDepth = DDBD_16;
  desc->dwMinTextureWidth = desc->dwMinTextureHeight = 1;
  // The size limit of 2048 together with an aspect ratio limit of 2048 lets a 2048 by 1 texture
  // through, so neither a square nor a power-of-two shape is required.
  desc->dwMaxTextureWidth = desc->dwMaxTextureHeight = 2048;
  desc->dwMaxTextureRepeat = 2048;
  desc->dwMaxTextureAspectRatio = 2048;
  desc->dwMaxAnisotropy = 1;
  desc->dwFVFCaps = 1;  // one set of texture coordinates
  desc->dwTextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                          D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_BLENDDIFFUSEALPHA;
  // One blend stage and one simultaneous texture, in line with the single texture-coordinate set
  // reported in dwFVFCaps.
  desc->wMaxTextureBlendStages = 1;
  desc->wMaxSimultaneousTextures = 1;
  // Up to eight active lights, and the vertex-processing caps list directional lights only.
  desc->dwMaxActiveLights = 8;
  desc->dvMaxVertexW = 1e10f;
  desc->deviceGUID = IID_IDirect3DHALDevice;
  desc->dwVertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS;
}

// Holds a reference to the DirectDraw object for the Direct3D object's whole life; the destructor
// gives it back. A null pointer is tolerated, although CreateDirect3D7 never passes one.
Direct3D::Direct3D(IDirectDraw7* directDraw) : directDraw_(directDraw) {
  if (directDraw_) directDraw_->AddRef();
}

Direct3D::~Direct3D() {
  if (directDraw_) directDraw_->Release();
}

// IDirect3D7 and IUnknown return the same pointer and add a reference; any other IID clears the
// out-pointer and fails.
HRESULT Direct3D::QueryInterface(REFIID riid, LPVOID* ppvObj) {
  if (!ppvObj) return E_POINTER;
  if (riid == IID_IDirect3D7 || riid == IID_IUnknown) {
    AddRef();
    *ppvObj = static_cast<IDirect3D7*>(this);
    return S_OK;
  }
  *ppvObj = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3D::AddRef() { return ++refs_; }

ULONG Direct3D::Release() {
  // The decremented count is kept in a local because the members are gone once delete runs.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The single device is offered through exactly one callback call, and the callback's return value
// is ignored. The strings are writable stack arrays because the callback takes non-const char
// pointers, so they are valid only during that call.
HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  D3DDEVICEDESC7 desc;
  FillDeviceDesc(&desc);
  char description[] = "Software rasterizer (hardware class)";
  char name[] = "Direct3D HAL";
  callback(description, name, &desc, context);
  return D3D_OK;
}

// The out-pointer is cleared before the other checks, so every later failure leaves it null.
HRESULT Direct3D::CreateDevice(REFCLSID rclsid, LPDIRECTDRAWSURFACE7 surface, LPDIRECT3DDEVICE7* device) {
  if (!device) return DDERR_INVALIDPARAMS;
  *device = nullptr;
  if (!surface) return DDERR_INVALIDPARAMS;
  // Identifiers other than HAL, such as the RGB, reference or TnL ones, get D3DERR_INVALID_DEVICE.
  if (rclsid != IID_IDirect3DHALDevice) return D3DERR_INVALID_DEVICE;
  const raster::Surface* pixels = GetRasterSurface(surface);
  DDSCAPS2 caps{};
  // Because of short-circuiting, GetCaps is only called on a surface that has non-empty raster
  // pixels, and the surface must also carry DDSCAPS_3DDEVICE.
  if (!pixels || pixels->Empty() || FAILED(surface->GetCaps(&caps)) || !(caps.dwCaps & DDSCAPS_3DDEVICE)) {
    return DDERR_INVALIDCAPS;
  }
  const uint32_t bits = pixels->Format().bitsPerPixel;
  // A 24-bit target fails here, and so does a depth-format surface even if it is 16 bits wide.
  if ((bits != 16 && bits != 32) || pixels->Format().IsDepth()) return DDERR_INVALIDPIXELFORMAT;
  *device = new Device(this, surface);
  return D3D_OK;
}

HRESULT Direct3D::EnumZBufferFormats(REFCLSID riidDevice, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  if (riidDevice != IID_IDirect3DHALDevice) return D3DERR_INVALID_DEVICE;
  DDPIXELFORMAT format{};
  // Exactly one depth format is enumerated: 16-bit depth.
  ToDDPixelFormat(raster::PixelFormat::Depth16(), &format);
  callback(&format, context);
  return D3D_OK;
}

}  // namespace d3d

// Factory for the Direct3D object. On success the caller owns its single reference, and a null
// DirectDraw clears the output and returns DDERR_INVALIDPARAMS.
HRESULT CreateDirect3D7(IDirectDraw7* directDraw, void** out) {
  if (!out) return E_POINTER;
  if (!directDraw) {
    *out = nullptr;
    return DDERR_INVALIDPARAMS;
  }
  *out = static_cast<IDirect3D7*>(new d3d::Direct3D(directDraw));
  return S_OK;
}
