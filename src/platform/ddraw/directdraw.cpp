// The DirectDraw object: one display device (the window's client area in R5G6B5), its caps and
// identifier, and the factory of surfaces and clippers.
#include <cstring>
#include <new>

#include "d3d/d3d_internal.h"
#include "ddraw_internal.h"
#include "ddraw_objects.h"
#include "user32.h"

namespace ddraw {

namespace {

// Largest side of a surface we agree to make.
constexpr DWORD kMaxSurfaceSide = 16384;

const GUID kDeviceIdentifier = {0x7a3c51e2, 0x40d6, 0x4b1f, {0x9e, 0x2a, 0x56, 0x31, 0x0c, 0x8d, 0x74, 0xb5}};

}  // namespace

// The link is created here and shared with every surface this object makes. Its owner pointer is a
// surface's only way back to this object.
DirectDraw::DirectDraw() : link_(std::make_shared<DisplayLink>()) { link_->owner = this; }

DirectDraw::~DirectDraw() {
  // Surfaces outlive us: they only lose the way back to this object.
  std::lock_guard<std::mutex> lock(link_->mutex);
  // Because this runs under the link's mutex, a surface's GetDDInterface either finishes its
  // TryAddRef before the object is freed or finds owner null.
  link_->owner = nullptr;
}

HRESULT DirectDraw::QueryInterface(REFIID riid, LPVOID* ppvObj) {
  if (!ppvObj) return DDERR_INVALIDPARAMS;
  *ppvObj = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirectDraw7) {
    AddRef();
    *ppvObj = static_cast<IDirectDraw7*>(this);
    return S_OK;
  }
  // The IDirect3D7 object is produced by the Direct3D side from this object; its result and
  // reference counting come from CreateDirect3D7, not from here.
  if (riid == IID_IDirect3D7) return CreateDirect3D7(this, ppvObj);
  return E_NOINTERFACE;
}

ULONG DirectDraw::AddRef() { return ++refs_; }

// This is a compare-and-swap loop. A count seen as 0 is final and returns false. On a failed
// exchange, compare_exchange_weak reloads refs with the current value and the loop retries, so two
// threads racing from 1 both get counted (1 to 2 to 3).
bool DirectDraw::TryAddRef() {
  ULONG refs = refs_.load();
  while (refs != 0)
    if (refs_.compare_exchange_weak(refs, refs + 1)) return true;
  return false;
}

// Deleting at zero runs the destructor, which detaches the surfaces from this object but leaves
// them and the shared link alive.
ULONG DirectDraw::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DirectDraw::CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* lplpDDClipper, IUnknown* pUnkOuter) {
  if (!lplpDDClipper) return DDERR_INVALIDPARAMS;
  *lplpDDClipper = nullptr;
  // Only plain clippers are made: no flags and no aggregation. The new clipper starts with one
  // reference, and that reference goes to the caller.
  if (dwFlags != 0 || pUnkOuter) return DDERR_INVALIDPARAMS;
  Clipper* clipper = new (std::nothrow) Clipper();
  if (!clipper) return DDERR_OUTOFMEMORY;
  *lplpDDClipper = clipper;
  return DD_OK;
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* lplpDDSurface, IUnknown* pUnkOuter) {
  if (!lplpDDSurface) return DDERR_INVALIDPARAMS;
  *lplpDDSurface = nullptr;
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2) || pUnkOuter) return DDERR_INVALIDPARAMS;
  // A surface needs a cooperative level first, since the primary's size and window come from
  // SetCooperativeLevel.
  if (!cooperativeLevel_) return DDERR_NOCOOPERATIVELEVELSET;

  // A description without DDSD_CAPS asks for a plain off-screen surface with no extra caps.
  DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
  const DWORD caps2 = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps2 : 0;
  const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
  const bool texture = (caps & DDSCAPS_TEXTURE) != 0;
  const bool zbuffer = (caps & DDSCAPS_ZBUFFER) != 0;
  const bool managed = (caps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) != 0;
  if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
  // Managed memory is only for textures, and it cannot be combined with naming system or video
  // memory explicitly.
  if (managed && (!texture || (caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)))) return DDERR_INVALIDCAPS;
  if (primary && (texture || zbuffer)) return DDERR_INVALIDCAPS;
  // Flipping chains are refused: each surface is a single buffer, and what reaches the primary is
  // shown through Blt.
  if ((caps & DDSCAPS_FLIP) || (desc->dwFlags & DDSD_BACKBUFFERCOUNT)) return DDERR_INVALIDCAPS;

  // Size: the primary surface is the window's client area (the display mode without a window).
  int width = 0, height = 0;
  if (primary) {
    RECT client{};
    // Example: a window with an 800x600 client area gives an 800x600 primary whatever the display
    // mode. An empty client area or a failed call falls back to the mode, which is 640x480 until
    // SetDisplayMode changes it.
    if (window_ && GetClientRect(window_, &client) && client.right > 0 && client.bottom > 0) {
      width = client.right;
      height = client.bottom;
    } else {
      width = modeWidth_;
      height = modeHeight_;
    }
  } else {
    if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc->dwWidth == 0 || desc->dwHeight == 0) return DDERR_INVALIDPARAMS;
    // Oversized sides report out of memory rather than bad parameters. The cap also keeps width
    // times bytes per pixel well within int range in the size computed below.
    if (desc->dwWidth > kMaxSurfaceSide || desc->dwHeight > kMaxSurfaceSide) return DDERR_OUTOFMEMORY;
    width = static_cast<int>(desc->dwWidth);
    height = static_cast<int>(desc->dwHeight);
  }

  // Format: the display's unless one is asked for (textures: one of the enumerated formats).
  raster::PixelFormat format = DisplayPixelFormat();
  // Depth buffers must spell out a DDPF_ZBUFFER format; there is no default depth format.
  if (zbuffer) {
    if (!(desc->dwFlags & DDSD_PIXELFORMAT) || !(desc->ddpfPixelFormat.dwFlags & DDPF_ZBUFFER))
      return DDERR_INVALIDPIXELFORMAT;
    if (!FromDDPixelFormat(desc->ddpfPixelFormat, &format)) return DDERR_INVALIDPIXELFORMAT;
  } else if (desc->dwFlags & DDSD_PIXELFORMAT && !primary) {
    // A primary never gets here, so any format it asks for is ignored in favour of the display's.
    // A depth format requested for a non-depth surface is refused.
    if (!FromDDPixelFormat(desc->ddpfPixelFormat, &format) || format.IsDepth()) return DDERR_INVALIDPIXELFORMAT;
    // Textures and render targets accept only the display format or an entry of the texture list.
    // Plain off-screen surfaces may use any format FromDDPixelFormat accepts, such as 24-bit RGB.
    if (texture || (caps & DDSCAPS_3DDEVICE)) {
      bool known = format == DisplayPixelFormat();
      for (int i = 0; i < TextureFormatCount(); ++i) known = known || format == TextureFormat(i);
      if (!known) return DDERR_INVALIDPIXELFORMAT;
    }
  }

  // Memory: managed textures and system-memory surfaces do not count against video memory; a
  // surface that names no memory goes to video memory while it fits, else to system memory.
  const uint64_t bytes = static_cast<uint64_t>((width * format.BytesPerPixel() + 3u) & ~3u) *
                         static_cast<uint64_t>(height);
  // The byte count above rounds each row up to a multiple of 4. Example: width 3 at 2 bytes per
  // pixel is 6 bytes, rounded to 8, and at height 10 this counts 80 bytes.
  bool video = !managed && !(caps & DDSCAPS_SYSTEMMEMORY);
  // The lock covers the primary check, the memory check and the bookkeeping after construction, so
  // two threads cannot both create a primary or both take the last free bytes.
  std::lock_guard<std::mutex> lock(link_->mutex);
  if (primary && link_->primaryExists) return DDERR_PRIMARYSURFACEALREADYEXISTS;
  // A surface that demands video memory fails when it would not fit. One that named no memory
  // moves to system memory instead and counts nothing.
  if (video && link_->videoMemoryUsed + bytes > kVideoMemoryTotal) {
    if (caps & DDSCAPS_VIDEOMEMORY) return DDERR_OUTOFVIDEOMEMORY;
    video = false;
  }
  // The reported caps are rewritten to tell where the surface actually lives, whatever the caller
  // asked for.
  caps &= ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
  caps |= video ? (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM) : DDSCAPS_SYSTEMMEMORY;
  if (primary) caps |= DDSCAPS_VISIBLE | DDSCAPS_FRONTBUFFER;

  DrawSurface* surface = nullptr;
  try {
    // Only a primary gets the cooperative window. A bad_alloc thrown during construction becomes
    // DDERR_OUTOFMEMORY, with nothing counted.
    surface = new DrawSurface(link_, width, height, format, caps, caps2, video ? bytes : 0, primary ? window_ : nullptr);
  } catch (const std::bad_alloc&) {
    return DDERR_OUTOFMEMORY;
  }
  // The counting happens only after construction succeeds. The surface's destructor subtracts the
  // same videoBytes and clears primaryExists, pairing with these two lines.
  if (video) link_->videoMemoryUsed += bytes;
  if (primary) link_->primaryExists = true;
  *lplpDDSurface = surface;
  return DD_OK;
}

HRESULT DirectDraw::FlipToGDISurface() { return DD_OK; }

// Driver and emulation caps are the same set: blits with stretching, mirroring, colour fill and
// source colour keys, 16-bit depth, and the surface kinds CreateSurface takes.
void DirectDraw::FillCaps(DDCAPS* caps) {
  std::memset(caps, 0, sizeof(DDCAPS));
  caps->dwSize = sizeof(DDCAPS);
  caps->dwCaps = DDCAPS_3D | DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_BLTCOLORFILL |
                 DDCAPS_CANBLTSYSMEM;
  caps->dwCKeyCaps = DDCKEYCAPS_SRCBLT;
  caps->dwFXCaps = DDFXCAPS_BLTMIRRORLEFTRIGHT | DDFXCAPS_BLTMIRRORUPDOWN | DDFXCAPS_BLTSTRETCHX |
                   DDFXCAPS_BLTSTRETCHY;
  caps->dwZBufferBitDepths = DDBD_16;
  caps->dwVidMemTotal = static_cast<DWORD>(kVideoMemoryTotal);
  {
    std::lock_guard<std::mutex> lock(link_->mutex);
    // Free memory is read under the link's mutex, since surfaces on any thread change
    // videoMemoryUsed.
    caps->dwVidMemFree = static_cast<DWORD>(kVideoMemoryTotal - link_->videoMemoryUsed);
  }
  const DWORD surfaceCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY |
                            DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER |
                            DDSCAPS_LOCALVIDMEM;
  caps->ddsOldCaps.dwCaps = surfaceCaps;
  caps->ddsCaps.dwCaps = surfaceCaps;
  // The system-to-video, video-to-system and system-to-system blit caps copy the general ones.
  caps->dwSVBCaps = caps->dwVSBCaps = caps->dwSSBCaps = caps->dwCaps;
}

HRESULT DirectDraw::GetCaps(LPDDCAPS lpDDDriverCaps, LPDDCAPS lpDDHELCaps) {
  // Either pointer may be null, but not both, and each struct given must carry the DDCAPS size.
  if (!lpDDDriverCaps && !lpDDHELCaps) return DDERR_INVALIDPARAMS;
  if (lpDDDriverCaps && lpDDDriverCaps->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
  if (lpDDHELCaps && lpDDHELCaps->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
  // The emulation layer can do what the "hardware" does: both are this renderer.
  if (lpDDDriverCaps) FillCaps(lpDDDriverCaps);
  if (lpDDHELCaps) FillCaps(lpDDHELCaps);
  return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  std::memset(desc, 0, sizeof(DDSURFACEDESC2));
  desc->dwSize = sizeof(DDSURFACEDESC2);
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
  desc->dwWidth = static_cast<DWORD>(modeWidth_);
  desc->dwHeight = static_cast<DWORD>(modeHeight_);
  // The pitch is two bytes per pixel, matching the 16-bit display format. The refresh rate flag is
  // set, but the field stays 0 from the memset.
  desc->lPitch = modeWidth_ * 2;
  ToDDPixelFormat(DisplayPixelFormat(), &desc->ddpfPixelFormat);
  return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hWnd, DWORD dwFlags) {
  const bool normal = (dwFlags & DDSCL_NORMAL) != 0;
  const bool exclusive = (dwFlags & DDSCL_EXCLUSIVE) != 0;
  const bool fullscreen = (dwFlags & DDSCL_FULLSCREEN) != 0;
  // The flags must name exactly one of normal or exclusive, with fullscreen only together with
  // exclusive. For example, NORMAL alone or EXCLUSIVE|FULLSCREEN pass, while EXCLUSIVE alone
  // fails.
  if (normal == exclusive) return DDERR_INVALIDPARAMS;
  if (exclusive != fullscreen) return DDERR_INVALIDPARAMS;
  if (exclusive && !hWnd) return DDERR_INVALIDPARAMS;
  if (hWnd && !IsWindow(hWnd)) return DDERR_INVALIDPARAMS;
  // The window only affects surfaces created later; an existing primary keeps the window it was
  // made with.
  window_ = hWnd;
  cooperativeLevel_ = dwFlags;
  return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD /*dwRefreshRate*/,
                                   DWORD dwFlags) {
  // Mode changes need exclusive mode. They only change what GetDisplayMode reports and the size of
  // a primary created with no usable window.
  if (!(cooperativeLevel_ & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
  if (dwFlags != 0 || dwWidth == 0 || dwHeight == 0 || dwWidth > 4096 || dwHeight > 4096) return DDERR_INVALIDPARAMS;
  // The display only runs in 16 bits (R5G6B5).
  if (dwBPP != 16) return DDERR_INVALIDMODE;
  modeWidth_ = static_cast<int>(dwWidth);
  modeHeight_ = static_cast<int>(dwHeight);
  return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS2 lpDDSCaps2, LPDWORD lpdwTotal, LPDWORD lpdwFree) {
  if (!lpDDSCaps2 || (!lpdwTotal && !lpdwFree)) return DDERR_INVALIDPARAMS;
  // System memory is no video memory at all.
  const bool none = (lpDDSCaps2->dwCaps & DDSCAPS_SYSTEMMEMORY) != 0;
  // Asking about system memory reports 0 for both total and free memory.
  std::lock_guard<std::mutex> lock(link_->mutex);
  if (lpdwTotal) *lpdwTotal = none ? 0 : static_cast<DWORD>(kVideoMemoryTotal);
  if (lpdwFree) *lpdwFree = none ? 0 : static_cast<DWORD>(kVideoMemoryTotal - link_->videoMemoryUsed);
  return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2 lpdddi, DWORD dwFlags) {
  // Only bit 0 of dwFlags is accepted, and the identifier filled in is the same whichever value it
  // has.
  if (!lpdddi || (dwFlags & ~1u)) return DDERR_INVALIDPARAMS;
  std::memset(lpdddi, 0, sizeof(DDDEVICEIDENTIFIER2));
  std::strcpy(lpdddi->szDriver, "vzdisplay.drv");
  std::strcpy(lpdddi->szDescription, "Veroraz2006 Software Display");
  lpdddi->liDriverVersion.u.HighPart = (7 << 16) | 0;
  lpdddi->liDriverVersion.u.LowPart = (1 << 16) | 1;
  lpdddi->guidDeviceIdentifier = kDeviceIdentifier;
  return DD_OK;
}

}  // namespace ddraw

HRESULT WINAPI DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA lpCallback, LPVOID lpContext, DWORD dwFlags) {
  if (!lpCallback) return DDERR_INVALIDPARAMS;
  const DWORD known = DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES;
  if (dwFlags & ~known) return DDERR_INVALIDPARAMS;
  // One display: the primary one, named by a null GUID. Secondary and non-display devices: none.
  char description[] = "Primary Display Driver";
  char name[] = "display";
  // The callback's return value is ignored since there is only one device to report. The strings
  // are local buffers, valid only during the call.
  lpCallback(nullptr, description, name, lpContext, nullptr);
  return DD_OK;
}

HRESULT WINAPI DirectDrawCreateEx(GUID* lpGuid, LPVOID* lplpDD, REFIID iid, IUnknown* pUnkOuter) {
  if (!lplpDD) return DDERR_INVALIDPARAMS;
  *lplpDD = nullptr;
  if (pUnkOuter || iid != IID_IDirectDraw7) return DDERR_INVALIDPARAMS;
  // Only the default device, named by the null GUID that DirectDrawEnumerateExA reports, can be
  // created. The object starts with one reference, which goes to the caller.
  if (lpGuid) return DDERR_INVALIDPARAMS;  // no device but the primary display
  ddraw::DirectDraw* dd = new (std::nothrow) ddraw::DirectDraw();
  if (!dd) return DDERR_OUTOFMEMORY;
  *lplpDD = static_cast<IDirectDraw7*>(dd);
  return DD_OK;
}
