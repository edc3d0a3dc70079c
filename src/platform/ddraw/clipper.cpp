// DirectDraw clippers: they only remember the window whose client area they clip to.
#include "ddraw_objects.h"
#include "user32.h"

namespace ddraw {

// The out pointer is cleared before the IID check, so a failed query leaves null; a successful one
// adds the reference the caller must release.
HRESULT Clipper::QueryInterface(REFIID riid, LPVOID* ppvObj) {
  if (!ppvObj) return DDERR_INVALIDPARAMS;
  *ppvObj = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDirectDrawClipper) return E_NOINTERFACE;
  AddRef();
  *ppvObj = static_cast<IDirectDrawClipper*>(this);
  return S_OK;
}

ULONG Clipper::AddRef() { return ++refs_; }

ULONG Clipper::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Clipper::SetHWnd(DWORD dwFlags, HWND hWnd) {
  if (dwFlags != 0) return DDERR_INVALIDPARAMS;
  // A null window is accepted and detaches the clipper from any window, and Blt then clips only to
  // the surface's own bounds.
  if (hWnd && !IsWindow(hWnd)) return DDERR_INVALIDPARAMS;
  window_ = hWnd;
  return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* lphWnd) {
  if (!lphWnd) return DDERR_INVALIDPARAMS;
  *lphWnd = window_;
  return DD_OK;
}

}  // namespace ddraw
