// The DirectDraw objects behind the interfaces: the display object, surfaces and clippers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "directdraw.h"
#include "raster/blit.h"
#include "raster/surface.h"

namespace ddraw {

class DirectDraw;

// What surfaces share with the DirectDraw object that made them. Surfaces keep this alive, not
// the DirectDraw object itself: when that object goes, `owner` becomes null and the surfaces keep
// working on their own memory.
struct DisplayLink {
  std::mutex mutex;
  DirectDraw* owner = nullptr;
  bool primaryExists = false;
  uint64_t videoMemoryUsed = 0;
};

// Video memory our display claims to have (what GetCaps and GetAvailableVidMem report).
constexpr uint64_t kVideoMemoryTotal = 64u * 1024u * 1024u;

class DirectDraw final : public IDirectDraw7 {
 public:
  DirectDraw();

  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* lplpDDClipper, IUnknown* pUnkOuter) override;
  HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* lplpDDSurface, IUnknown* pUnkOuter) override;
  HRESULT FlipToGDISurface() override;
  HRESULT GetCaps(LPDDCAPS lpDDDriverCaps, LPDDCAPS lpDDHELCaps) override;
  HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;
  HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override;
  HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate, DWORD dwFlags) override;
  HRESULT GetAvailableVidMem(LPDDSCAPS2 lpDDSCaps2, LPDWORD lpdwTotal, LPDWORD lpdwFree) override;
  HRESULT GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2 lpdddi, DWORD dwFlags) override;

  // AddRef unless the last reference is already gone (a surface asking while another thread
  // releases the object must not bring it back).
  bool TryAddRef();

 private:
  ~DirectDraw() override;
  void FillCaps(DDCAPS* caps);

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<DisplayLink> link_;
  HWND window_ = nullptr;
  DWORD cooperativeLevel_ = 0;
  int modeWidth_ = 640;
  int modeHeight_ = 480;
};

class Clipper final : public IDirectDrawClipper {
 public:
  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT SetHWnd(DWORD dwFlags, HWND hWnd) override;
  HRESULT GetHWnd(HWND* lphWnd) override;

  HWND Window() const { return window_; }

 private:
  ~Clipper() override = default;
  std::atomic<ULONG> refs_{1};
  HWND window_ = nullptr;
};

class DrawSurface final : public IDirectDrawSurface7 {
 public:
  DrawSurface(std::shared_ptr<DisplayLink> link, int width, int height, const raster::PixelFormat& format,
              DWORD caps, DWORD caps2, uint64_t videoBytes, HWND window);

  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE7 lpDDSAttachedSurface) override;
  HRESULT Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE7 lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwFlags,
              LPDDBLTFX lpDDBltFx) override;
  HRESULT BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE7 lpDDSrcSurface, LPRECT lpSrcRect,
                  DWORD dwTrans) override;
  HRESULT DeleteAttachedSurface(DWORD dwFlags, LPDIRECTDRAWSURFACE7 lpDDSAttachedSurface) override;
  HRESULT GetAttachedSurface(LPDDSCAPS2 lpDDSCaps, LPDIRECTDRAWSURFACE7* lplpDDAttachedSurface) override;
  HRESULT GetCaps(LPDDSCAPS2 lpDDSCaps) override;
  HRESULT GetClipper(LPDIRECTDRAWCLIPPER* lplpDDClipper) override;
  HRESULT GetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) override;
  HRESULT GetDC(HDC* lphDC) override;
  HRESULT GetPixelFormat(LPDDPIXELFORMAT lpDDPixelFormat) override;
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 lpDDSurfaceDesc) override;
  HRESULT IsLost() override;
  HRESULT Lock(LPRECT lpDestRect, LPDDSURFACEDESC2 lpDDSurfaceDesc, DWORD dwFlags, HANDLE hEvent) override;
  HRESULT ReleaseDC(HDC hDC) override;
  HRESULT Restore() override;
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER lpDDClipper) override;
  HRESULT SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) override;
  HRESULT Unlock(LPRECT lpRect) override;
  HRESULT GetDDInterface(LPVOID* lplpDD) override;

  raster::Surface& Pixels() { return pixels_; }
  DrawSurface* AttachedZBuffer() const { return zbuffer_; }
  bool HasSourceKey() const { return hasSourceKey_; }
  uint32_t SourceKey() const { return sourceKey_.dwColorSpaceLowValue; }
  DWORD Caps() const { return caps_; }

 private:
  ~DrawSurface() override;
  bool IsPrimary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
  void Describe(DDSURFACEDESC2* desc) const;

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<DisplayLink> link_;
  raster::Surface pixels_;
  DWORD caps_;
  DWORD caps2_;
  uint64_t videoBytes_;
  HWND window_;  // the cooperative window when this surface was made (the primary's window)
  DrawSurface* zbuffer_ = nullptr;  // attached depth buffer, one reference held
  Clipper* clipper_ = nullptr;      // one reference held
  bool hasSourceKey_ = false;
  DDCOLORKEY sourceKey_{};
  int locks_ = 0;
  HDC dc_ = nullptr;
};

// Our surface behind an interface pointer, or nullptr for null and for foreign objects.
DrawSurface* FromInterface(IDirectDrawSurface7* surface);

}  // namespace ddraw
