// DirectDraw surfaces: memory with a pitch, locks, GDI DCs, colour keys, attached depth buffers,
// clippers and Blt. A surface owns its memory: it keeps working (and Release stays safe) after
// the DirectDraw object that made it is gone.
#include <cstring>
#include <typeinfo>

#include "ddraw_internal.h"
#include "ddraw_objects.h"
#include "gdi/surface_dc.h"
#include "platform_host.h"
#include "user32.h"

namespace ddraw {

namespace {

raster::Rect ToRect(const RECT& r) {
  return raster::Rect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                      static_cast<int>(r.bottom)};
}

RECT ToRECT(const raster::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Empty counts as inverted: a zero-width rectangle such as {5, 0, 5, 10} is rejected just like a
// reversed one.
bool Inverted(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Every surface the game holds is one of ours (DrawSurface is final): its exact type is checked,
// which costs a compare, instead of a search of the class hierarchy on every blit and draw.
DrawSurface* FromInterface(IDirectDrawSurface7* surface) {
  // Null is checked first, because typeid on a dereferenced null polymorphic pointer throws
  // std::bad_typeid.
  if (!surface || typeid(*surface) != typeid(DrawSurface)) return nullptr;
  return static_cast<DrawSurface*>(surface);
}

// The caller has already counted videoBytes against the link and checked the single-primary rule;
// the destructor undoes exactly that from these stored values.
DrawSurface::DrawSurface(std::shared_ptr<DisplayLink> link, int width, int height, const raster::PixelFormat& format,
                         DWORD caps, DWORD caps2, uint64_t videoBytes, HWND window)
    : link_(std::move(link)),
      pixels_(width, height, format),
      caps_(caps),
      caps2_(caps2),
      videoBytes_(videoBytes),
      window_(window) {}

DrawSurface::~DrawSurface() {
  // A DC still handed out would draw into freed memory: take it back first.
  if (dc_) GdiReleaseSurfaceDC(dc_);
  // The depth buffer and clipper each hold the one reference taken in AddAttachedSurface or
  // SetClipper; releasing it here can delete them.
  if (zbuffer_) zbuffer_->Release();
  if (clipper_) clipper_->Release();
  // Only the shared link is used, never the DirectDraw object, so this still works after that
  // object is gone.
  std::lock_guard<std::mutex> lock(link_->mutex);
  link_->videoMemoryUsed -= videoBytes_;
  if (IsPrimary()) link_->primaryExists = false;
}

HRESULT DrawSurface::QueryInterface(REFIID riid, LPVOID* ppvObj) {
  if (!ppvObj) return DDERR_INVALIDPARAMS;
  *ppvObj = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDirectDrawSurface7) return E_NOINTERFACE;
  AddRef();
  *ppvObj = static_cast<IDirectDrawSurface7*>(this);
  return S_OK;
}

ULONG DrawSurface::AddRef() { return ++refs_; }

ULONG DrawSurface::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DrawSurface::AddAttachedSurface(LPDIRECTDRAWSURFACE7 lpDDSAttachedSurface) {
  DrawSurface* z = FromInterface(lpDDSAttachedSurface);
  if (!z) return DDERR_INVALIDPARAMS;
  // Only a depth buffer of the same size attaches, to a surface that is no depth buffer itself
  // (which also rules out cycles of references).
  if (z == this || !(z->caps_ & DDSCAPS_ZBUFFER) || (caps_ & DDSCAPS_ZBUFFER)) return DDERR_CANNOTATTACHSURFACE;
  if (z->pixels_.Width() != pixels_.Width() || z->pixels_.Height() != pixels_.Height())
    return DDERR_CANNOTATTACHSURFACE;
  // A surface takes at most one depth buffer. This is checked after the shape tests, so a
  // wrong-size buffer reports DDERR_CANNOTATTACHSURFACE even when one is already attached.
  if (zbuffer_) return DDERR_SURFACEALREADYATTACHED;
  z->AddRef();
  zbuffer_ = z;
  return DD_OK;
}

HRESULT DrawSurface::DeleteAttachedSurface(DWORD dwFlags, LPDIRECTDRAWSURFACE7 lpDDSAttachedSurface) {
  if (dwFlags != 0) return DDERR_INVALIDPARAMS;
  if (!zbuffer_) return DDERR_SURFACENOTATTACHED;
  // A null surface detaches whatever depth buffer is attached; naming any other surface is
  // refused.
  if (lpDDSAttachedSurface && FromInterface(lpDDSAttachedSurface) != zbuffer_) return DDERR_SURFACENOTATTACHED;
  DrawSurface* z = zbuffer_;
  // The field is cleared before Release, since Release may delete the buffer.
  zbuffer_ = nullptr;
  z->Release();
  return DD_OK;
}

HRESULT DrawSurface::GetAttachedSurface(LPDDSCAPS2 lpDDSCaps, LPDIRECTDRAWSURFACE7* lplpDDAttachedSurface) {
  if (!lplpDDAttachedSurface) return DDERR_INVALIDPARAMS;
  *lplpDDAttachedSurface = nullptr;
  if (!lpDDSCaps) return DDERR_INVALIDPARAMS;
  // The requested caps must be a non-empty subset of the depth buffer's caps. DDSCAPS_ZBUFFER
  // finds it, while DDSCAPS_ZBUFFER|DDSCAPS_TEXTURE does not. The depth buffer is the only
  // attachment searched.
  if (!zbuffer_ || (lpDDSCaps->dwCaps & zbuffer_->caps_) != lpDDSCaps->dwCaps || lpDDSCaps->dwCaps == 0)
    return DDERR_NOTFOUND;
  zbuffer_->AddRef();
  *lplpDDAttachedSurface = zbuffer_;
  return DD_OK;
}

HRESULT DrawSurface::GetCaps(LPDDSCAPS2 lpDDSCaps) {
  if (!lpDDSCaps) return DDERR_INVALIDPARAMS;
  *lpDDSCaps = DDSCAPS2{caps_, caps2_, 0, 0};
  return DD_OK;
}

HRESULT DrawSurface::GetClipper(LPDIRECTDRAWCLIPPER* lplpDDClipper) {
  if (!lplpDDClipper) return DDERR_INVALIDPARAMS;
  *lplpDDClipper = nullptr;
  if (!clipper_) return DDERR_NOCLIPPERATTACHED;
  clipper_->AddRef();
  *lplpDDClipper = clipper_;
  return DD_OK;
}

HRESULT DrawSurface::SetClipper(LPDIRECTDRAWCLIPPER lpDDClipper) {
  // Only our own clippers are accepted, and null detaches the current one.
  Clipper* clipper = dynamic_cast<Clipper*>(lpDDClipper);
  if (lpDDClipper && !clipper) return DDERR_INVALIDPARAMS;
  // AddRef comes before Release, so setting the clipper that is already attached never drops its
  // count to zero in between.
  if (clipper) clipper->AddRef();
  if (clipper_) clipper_->Release();
  clipper_ = clipper;
  return DD_OK;
}

HRESULT DrawSurface::GetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) {
  // Only the source blit key exists; asking for any other kind is a parameter error rather than
  // DDERR_NOCOLORKEY.
  if (!lpDDColorKey || dwFlags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
  if (!hasSourceKey_) return DDERR_NOCOLORKEY;
  *lpDDColorKey = sourceKey_;
  return DD_OK;
}

HRESULT DrawSurface::SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) {
  // Source blit keys only; a null key removes it.
  if (dwFlags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
  if (!lpDDColorKey) {
    hasSourceKey_ = false;
    // The key is cleared as well as the flag, so SourceKey reports nothing stale.
    sourceKey_ = DDCOLORKEY{};
    return DD_OK;
  }
  hasSourceKey_ = true;
  // Only dwColorSpaceLowValue is used when blitting; the high value is stored and returned as
  // given.
  sourceKey_ = *lpDDColorKey;
  return DD_OK;
}

HRESULT DrawSurface::GetDC(HDC* lphDC) {
  if (!lphDC) return DDERR_INVALIDPARAMS;
  *lphDC = nullptr;
  // Only one DC exists at a time. It stays tied to this surface until ReleaseDC or the destructor
  // gives it back.
  if (dc_) return DDERR_DCALREADYCREATED;
  HDC dc = GdiCreateSurfaceDC(&pixels_);
  if (!dc) return DDERR_CANTCREATEDC;
  dc_ = dc;
  *lphDC = dc;
  return DD_OK;
}

HRESULT DrawSurface::ReleaseDC(HDC hDC) {
  // Only the DC this surface handed out is accepted.
  if (!hDC || hDC != dc_) return DDERR_INVALIDPARAMS;
  dc_ = nullptr;
  GdiReleaseSurfaceDC(hDC);
  return DD_OK;
}

void DrawSurface::Describe(DDSURFACEDESC2* desc) const {
  std::memset(desc, 0, sizeof(DDSURFACEDESC2));
  desc->dwSize = sizeof(DDSURFACEDESC2);
  // Everything the caller put in the struct is wiped; callers have only checked its dwSize
  // beforehand.
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(pixels_.Width());
  desc->dwHeight = static_cast<DWORD>(pixels_.Height());
  desc->lPitch = pixels_.Pitch();
  ToDDPixelFormat(pixels_.Format(), &desc->ddpfPixelFormat);
  desc->ddsCaps = DDSCAPS2{caps_, caps2_, 0, 0};
  if (hasSourceKey_) {
    desc->dwFlags |= DDSD_CKSRCBLT;
    desc->ddckCKSrcBlt = sourceKey_;
  }
  if (caps_ & DDSCAPS_TEXTURE) desc->dwFlags |= DDSD_TEXTURESTAGE;
}

HRESULT DrawSurface::GetSurfaceDesc(LPDDSURFACEDESC2 lpDDSurfaceDesc) {
  if (!lpDDSurfaceDesc || lpDDSurfaceDesc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  Describe(lpDDSurfaceDesc);
  return DD_OK;
}

HRESULT DrawSurface::GetPixelFormat(LPDDPIXELFORMAT lpDDPixelFormat) {
  if (!lpDDPixelFormat) return DDERR_INVALIDPARAMS;
  ToDDPixelFormat(pixels_.Format(), lpDDPixelFormat);
  return DD_OK;
}

// Memory surfaces are never lost.
HRESULT DrawSurface::IsLost() { return DD_OK; }
HRESULT DrawSurface::Restore() { return DD_OK; }

HRESULT DrawSurface::Lock(LPRECT lpDestRect, LPDDSURFACEDESC2 lpDDSurfaceDesc, DWORD /*dwFlags*/, HANDLE hEvent) {
  if (!lpDDSurfaceDesc || lpDDSurfaceDesc->dwSize != sizeof(DDSURFACEDESC2) || hEvent) return DDERR_INVALIDPARAMS;
  // With no rectangle the whole surface is locked. lpSurface points at the rectangle's top-left
  // pixel while lPitch stays the full row pitch. Example: a rectangle starting at (4, 2) in a
  // 2-byte format gives Row(2) plus 8 bytes.
  raster::Rect area = raster::Bounds(pixels_);
  if (lpDestRect) {
    area = ToRect(*lpDestRect);
    if (!raster::Contains(raster::Bounds(pixels_), area)) return DDERR_INVALIDRECT;
  }
  Describe(lpDDSurfaceDesc);
  lpDDSurfaceDesc->dwFlags |= DDSD_LPSURFACE;
  lpDDSurfaceDesc->lpSurface =
      pixels_.Row(area.top) + static_cast<size_t>(area.left) * pixels_.Format().BytesPerPixel();
  // Only Unlock reads this count, so an unmatched Unlock is refused. Blt and GetDC here do not
  // look at it.
  ++locks_;
  return DD_OK;
}

HRESULT DrawSurface::Unlock(LPRECT /*lpRect*/) {
  if (locks_ == 0) return DDERR_NOTLOCKED;
  --locks_;
  return DD_OK;
}

HRESULT DrawSurface::GetDDInterface(LPVOID* lplpDD) {
  if (!lplpDD) return DDERR_INVALIDPARAMS;
  *lplpDD = nullptr;
  // This uses TryAddRef rather than AddRef: if the last reference was dropped and the destructor
  // is waiting for this mutex, the object must not be handed out again.
  std::lock_guard<std::mutex> lock(link_->mutex);
  // The DirectDraw object is gone (or going).
  if (!link_->owner || !link_->owner->TryAddRef()) return DDERR_INVALIDOBJECT;
  *lplpDD = static_cast<IDirectDraw7*>(link_->owner);
  return DD_OK;
}

HRESULT DrawSurface::BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE7 lpDDSrcSurface, LPRECT lpSrcRect,
                             DWORD dwTrans) {
  DrawSurface* source = FromInterface(lpDDSrcSurface);
  if (!source) return DDERR_INVALIDPARAMS;
  const RECT whole{0, 0, source->pixels_.Width(), source->pixels_.Height()};
  const RECT from = lpSrcRect ? *lpSrcRect : whole;
  // dwX or dwY equal to the width or height pass here. The destination then lies outside the
  // surface, and Blt decides: it clips with a clipper and refuses without one.
  if (Inverted(from) || dwX > static_cast<DWORD>(pixels_.Width()) || dwY > static_cast<DWORD>(pixels_.Height()))
    return DDERR_INVALIDRECT;
  // The destination takes the source's size, so BltFast never stretches. Example: source {10, 10,
  // 42, 26} at (100, 50) gives {100, 50, 132, 66}.
  RECT to{static_cast<LONG>(dwX), static_cast<LONG>(dwY), static_cast<LONG>(dwX) + (from.right - from.left),
          static_cast<LONG>(dwY) + (from.bottom - from.top)};
  // Blt takes a non-const pointer, hence the copy.
  RECT fromCopy = from;
  // Only the source key flag is carried over; the other dwTrans bits are ignored.
  const DWORD flags = (dwTrans & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0u;
  return Blt(&to, lpDDSrcSurface, &fromCopy, flags, nullptr);
}

HRESULT DrawSurface::Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE7 lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwFlags,
                         LPDDBLTFX lpDDBltFx) {
  const raster::Rect bounds = raster::Bounds(pixels_);
  const raster::Rect destRect = lpDestRect ? ToRect(*lpDestRect) : bounds;
  if (lpDestRect && Inverted(*lpDestRect)) return DDERR_INVALIDRECT;

  // With a clipper the destination is cut to the surface (the primary surface: to the window's
  // client area, which it is); without one it has to lie inside.
  raster::Rect clip = bounds;
  // Presenting goes to the window the primary was made with, unless the clipper names another
  // window.
  HWND window = window_;
  if (clipper_) {
    if (clipper_->Window()) {
      window = clipper_->Window();
      RECT client{};
      // Only the primary is cut to the client area; an off-screen surface with a windowed clipper
      // keeps its own bounds as the clip. Example: a 1024x768 primary whose window now has an
      // 800x600 client area clips to {0, 0, 800, 600}.
      if (IsPrimary() && GetClientRect(window, &client)) clip = raster::Intersect(clip, ToRect(client));
    }
  } else if (!raster::Contains(bounds, destRect)) {
    return DDERR_INVALIDRECT;
  }
  // visible only decides which part of the primary gets presented; the fill and the blit receive
  // clip themselves.
  const raster::Rect visible = raster::Intersect(destRect, clip);

  if (dwFlags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
    if (!lpDDBltFx) return DDERR_INVALIDPARAMS;
    // Depth fill needs a depth surface. Colour fill works on any surface and passes dwFillColor on
    // unconverted.
    if ((dwFlags & DDBLT_DEPTHFILL) && !pixels_.Format().IsDepth()) return DDERR_INVALIDPARAMS;
    const uint32_t value = (dwFlags & DDBLT_DEPTHFILL) ? lpDDBltFx->dwFillDepth : lpDDBltFx->dwFillColor;
    // The unclipped destRect is passed together with clip.
    raster::Fill(pixels_, destRect, value, &clip);
  } else {
    DrawSurface* source = FromInterface(lpDDSrcSurface);
    if (!source) return DDERR_INVALIDPARAMS;
    if ((dwFlags & DDBLT_DDFX) && !lpDDBltFx) return DDERR_INVALIDPARAMS;
    if ((dwFlags & DDBLT_KEYSRCOVERRIDE) && !lpDDBltFx) return DDERR_INVALIDPARAMS;
    const raster::Rect sourceBounds = raster::Bounds(source->pixels_);
    const raster::Rect sourceRect = lpSrcRect ? ToRect(*lpSrcRect) : sourceBounds;
    if (!raster::Contains(sourceBounds, sourceRect)) return DDERR_INVALIDRECT;
    // Colour formats may differ and are left to raster::Blit; depth data only copies between
    // identical formats.
    if (source->pixels_.Format() != pixels_.Format() &&
        (source->pixels_.Format().IsDepth() || pixels_.Format().IsDepth()))
      return DDERR_INVALIDPIXELFORMAT;

    raster::BlitOptions options;
    options.clip = &clip;
    // A key given in the call takes priority over the source's own key. DDBLT_KEYSRC on a source
    // without a key blits with no key.
    if (dwFlags & DDBLT_KEYSRCOVERRIDE) {
      options.useSourceKey = true;
      options.sourceKey = lpDDBltFx->ddckSrcColorkey.dwColorSpaceLowValue;
    } else if ((dwFlags & DDBLT_KEYSRC) && source->hasSourceKey_) {
      options.useSourceKey = true;
      options.sourceKey = source->sourceKey_.dwColorSpaceLowValue;
    }
    if (dwFlags & DDBLT_DDFX) {
      options.mirrorLeftRight = (lpDDBltFx->dwDDFX & DDBLTFX_MIRRORLEFTRIGHT) != 0;
      options.mirrorUpDown = (lpDDBltFx->dwDDFX & DDBLTFX_MIRRORUPDOWN) != 0;
    }
    // A failed raster::Blit is reported as a bad rectangle, and nothing is presented then.
    if (!raster::Blit(pixels_, destRect, source->pixels_, sourceRect, options)) return DDERR_INVALIDRECT;
  }

  // What lands on the primary surface is shown in its window.
  if (IsPrimary() && !visible.Empty()) {
    // Each fill or blit on the primary presents only its visible part, so a blit that lies wholly
    // outside the client area shows nothing.
    const RECT shown = ToRECT(visible);
    PresentPrimarySurface(window, pixels_, &shown);
  }
  return DD_OK;
}

}  // namespace ddraw
