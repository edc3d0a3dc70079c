// CPlaneSurface: a plain surface copied out of a bitmap file or another surface.
#include "graphics/PlaneSurface.h"

#include <cstring>

#include "graphics/util_surface.h"

// The pixel format starts zeroed, so GetPixelFormat reports an all-zero format until a surface is
// attached.
CPlaneSurface::CPlaneSurface() : m_lpSurface(nullptr), m_dwWidth(0), m_dwHeight(0), m_ddpf() {
  std::memset(&m_ddpf, 0, sizeof(m_ddpf));
}

CPlaneSurface::~CPlaneSurface() {
  // Not through the virtual call: a derived object is already gone here.
  if (m_lpSurface != nullptr) {
    m_lpSurface->Release();
    m_lpSurface = nullptr;
  }
}

// Drops the held reference and clears the pointer, so a second call does nothing. The cached
// width, height and format keep their last values. It always returns 1.
int CPlaneSurface::Release() {
  if (m_lpSurface != nullptr) {
    m_lpSurface->Release();
    m_lpSurface = nullptr;
  }
  return 1;
}

// Any held surface is released first. The caller's reference is then taken over without adding
// one. A null argument leaves the object empty and returns 0. The size is read before the
// descriptor, so a failed GetSurfaceDesc returns 0 with the surface still held, and CreateFrom
// then calls Release.
int CPlaneSurface::Attach(LPDIRECTDRAWSURFACE7 lpSurface) {
  Release();
  if (lpSurface == nullptr) return 0;
  m_lpSurface = lpSurface;
  GetSurfaceSize(m_lpSurface, &m_dwWidth, &m_dwHeight);
  DDSURFACEDESC2 ddsd;
  std::memset(&ddsd, 0, sizeof(ddsd));
  ddsd.dwSize = sizeof(ddsd);
  if (FAILED(m_lpSurface->GetSurfaceDesc(&ddsd))) return 0;
  m_ddpf = ddsd.ddpfPixelFormat;
  return 1;
}

// Returns a new surface whose reference the caller owns, holding a copy of lpRect, or of the whole
// source when lpRect is null. Null arguments, an inverted rectangle or a zero-size source give
// null. Example: the rectangle (10, 20, 42, 36) gives a 32 x 16 copy.
LPDIRECTDRAWSURFACE7 CPlaneSurface::CopySurface(LPDIRECTDRAW7 lpDD, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect,
                                                BOOL bSystemMemory) {
  if (lpDD == nullptr || lpSource == nullptr) return nullptr;
  DWORD width = 0;
  DWORD height = 0;
  if (lpRect != nullptr) {
    if (lpRect->right <= lpRect->left || lpRect->bottom <= lpRect->top) return nullptr;
    width = static_cast<DWORD>(lpRect->right - lpRect->left);
    height = static_cast<DWORD>(lpRect->bottom - lpRect->top);
  } else {
    GetSurfaceSize(lpSource, &width, &height);
  }
  if (width == 0 || height == 0) return nullptr;
  LPDIRECTDRAWSURFACE7 lpCopy = CreatePlaneSurface(lpDD, width, height, bSystemMemory);
  // A failed video-memory request is retried once in system memory; a failed system-memory request
  // is not retried.
  if (lpCopy == nullptr && !bSystemMemory) lpCopy = CreatePlaneSurface(lpDD, width, height, TRUE);
  if (lpCopy == nullptr) return nullptr;
  RECT source;
  if (lpRect != nullptr) {
    source = *lpRect;
  } else {
    source.left = 0;
    source.top = 0;
    source.right = static_cast<LONG>(width);
    source.bottom = static_cast<LONG>(height);
  }
  // The destination is the whole new surface and the source rectangle has the same size, so the
  // copy is 1:1. On failure the new surface is released so its reference does not leak.
  if (FAILED(lpCopy->Blt(nullptr, lpSource, &source, DDBLT_WAIT, nullptr))) {
    lpCopy->Release();
    return nullptr;
  }
  return lpCopy;
}

LPDIRECTDRAWSURFACE7 CPlaneSurface::CopySurfaceFromDevice(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource,
                                                          const RECT* lpRect, BOOL bSystemMemory) {
  // GetDirectDrawFromDevice hands back a reference, released right after the copy whatever the
  // copy's result.
  LPDIRECTDRAW7 lpDD = GetDirectDrawFromDevice(lpDevice);
  if (lpDD == nullptr) return nullptr;
  LPDIRECTDRAWSURFACE7 lpCopy = CopySurface(lpDD, lpSource, lpRect, bSystemMemory);
  lpDD->Release();
  return lpCopy;
}

int CPlaneSurface::CreateFrom(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect,
                              BOOL bSystemMemory) {
  // Releasing first means a failed copy leaves the object empty rather than holding the old
  // picture.
  Release();
  // The copy comes back with its own reference, which Attach takes over on success.
  LPDIRECTDRAWSURFACE7 lpCopy = CopySurfaceFromDevice(lpDevice, lpSource, lpRect, bSystemMemory);
  if (lpCopy == nullptr) return 0;
  if (!Attach(lpCopy)) {
    // Every failure leaves the object empty.
    Release();
    return 0;
  }
  return 1;
}

int CPlaneSurface::LoadFile(LPDIRECT3DDEVICE7 lpDevice, const char* lpszFileName, const RECT* lpRect,
                            BOOL bSystemMemory) {
  Release();
  // The loaded bitmap only stages the copy. The staging reference is dropped whether or not
  // CreateFrom succeeds, so the result is 1 only when the copy is attached.
  LPDIRECTDRAWSURFACE7 lpLoaded = LoadBitmapSurface(lpDevice, lpszFileName, TRUE);
  if (lpLoaded == nullptr) return 0;
  const int result = CreateFrom(lpDevice, lpLoaded, lpRect, bSystemMemory);
  lpLoaded->Release();
  return result;
}

int CPlaneSurface::SetGreenColorKey() {
  if (m_lpSurface == nullptr) return 0;
  ::SetGreenColorKey(m_lpSurface);
  return 1;
}

// Reports the size cached by Attach. Null pointers are skipped and the result is always 1.
int CPlaneSurface::GetSize(DWORD* lpdwWidth, DWORD* lpdwHeight) const {
  if (lpdwWidth != nullptr) *lpdwWidth = m_dwWidth;
  if (lpdwHeight != nullptr) *lpdwHeight = m_dwHeight;
  return 1;
}

int CPlaneSurface::GetPixelFormat(DDPIXELFORMAT* lpFormat) const {
  if (lpFormat != nullptr) *lpFormat = m_ddpf;
  return 1;
}

// Returns 0 with no surface held, otherwise 1 or 0 depending on whether the fill succeeded.
int CPlaneSurface::FillColor(float r, float g, float b) {
  if (m_lpSurface == nullptr) return 0;
  return FillSurfaceColor(m_lpSurface, r, g, b) ? 1 : 0;
}

// Blits into the held surface; false when nothing is held or Blt fails.
bool CPlaneSurface::BltFrom(LPRECT lpDestRect, LPDIRECTDRAWSURFACE7 lpSource, LPRECT lpSrcRect, DWORD dwFlags,
                            LPDDBLTFX lpFx) {
  if (m_lpSurface == nullptr) return false;
  return SUCCEEDED(m_lpSurface->Blt(lpDestRect, lpSource, lpSrcRect, dwFlags, lpFx));
}

// Blits the held surface onto lpDest; false when either surface is missing or Blt fails.
bool CPlaneSurface::BltTo(LPDIRECTDRAWSURFACE7 lpDest, LPRECT lpDestRect, LPRECT lpSrcRect, DWORD dwFlags,
                          LPDDBLTFX lpFx) {
  if (m_lpSurface == nullptr || lpDest == nullptr) return false;
  return SUCCEEDED(lpDest->Blt(lpDestRect, m_lpSurface, lpSrcRect, dwFlags, lpFx));
}

int CPlaneSurface::DrawCentered(LPDIRECTDRAWSURFACE7 lpDest, float x, float y) {
  // Nothing held (or an empty picture): nothing to clip or blit.
  if (m_lpSurface == nullptr || lpDest == nullptr || m_dwWidth == 0 || m_dwHeight == 0) return 0;
  // Integer halves of the size: a 33 x 17 picture at (100, 50) gets left 84 and top 42.
  const int left = static_cast<int>(x - static_cast<float>(m_dwWidth / 2));
  const int top = static_cast<int>(y - static_cast<float>(m_dwHeight / 2));
  RECT source;
  RECT dest;
  // When GetClippedBltRects reports nothing to draw, the call still counts as a success and
  // returns 1 without blitting.
  if (!GetClippedBltRects(left, top, static_cast<int>(m_dwWidth), static_cast<int>(m_dwHeight), &source, &dest)) {
    return 1;
  }
  // DDBLT_KEYSRC skips pixels matching the source colour key set on the held surface.
  return BltTo(lpDest, &dest, &source, DDBLT_WAIT | DDBLT_KEYSRC, nullptr) ? 1 : 0;
}
