// Surface and bitmap helpers of util (see util_surface.h).
#include "graphics/util_surface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/debug.h"
#include "core/util.h"
#include "graphics/BigSprite.h"
#include "graphics/BmpLoader.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/diblib.h"
#include "pack/pelkfile.h"

namespace {

// A debug assertion: reports the failed condition to the debugger and goes on.
#define VZ_DEBUG_ASSERT(cond) \
  do {                        \
    if (!(cond)) DebugPrint("Assertion failed: %s\n", #cond); \
  } while (0)

// A zeroed description with only dwSize set, as DirectDraw expects of every description it fills.
DDSURFACEDESC2 EmptyDesc() {
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  return d;
}

// Reads the pixel format of a surface by locking it (as the game does). False when the lock fails.
bool LockForFormat(LPDIRECTDRAWSURFACE7 surface, DDPIXELFORMAT* format) {
  // The lock is taken only to read the pixel format and is released at once.
  DDSURFACEDESC2 d = EmptyDesc();
  d.dwFlags = DDSD_PIXELFORMAT | DDSD_LPSURFACE;
  if (surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return false;
  *format = d.ddpfPixelFormat;
  surface->Unlock(nullptr);
  return true;
}

// The alpha pass of a texture: every texel keeps its colour bits; texels whose colour differs
// from the transparent one get all alpha bits, the transparent ones alpha 0. Texels are stepped
// by the format's own bytes per pixel so that 24-bit rows are never walked past their end.
void ApplyAlphaPass(LPDIRECTDRAWSURFACE7 texture, DWORD transparent) {
  // The lock is retried while the surface is still being drawn. Any other lock failure leaves the
  // texture unchanged.
  DDSURFACEDESC2 d = EmptyDesc();
  HRESULT hr;
  while ((hr = texture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)) == DDERR_WASSTILLDRAWING) {
  }
  if (hr != DD_OK) return;
  const DDPIXELFORMAT& f = d.ddpfPixelFormat;
  // Only colour bits take part in the comparison, so a texel's old alpha never matters. In a
  // 1-5-5-5 format, a pure green texel 0x03E0 stays 0x03E0 and any other texel gains 0x8000.
  const DWORD colourMask = f.dwRBitMask | f.dwGBitMask | f.dwBBitMask;
  const DWORD alphaMask = f.dwRGBAlphaBitMask;
  const int bytes = static_cast<int>(f.dwRGBBitCount / 8);
  // Formats with fewer than two or more than four bytes per texel are left untouched.
  if (bytes >= 2 && bytes <= 4 && d.lpSurface) {
    for (DWORD y = 0; y < d.dwHeight; ++y) {
      BYTE* row = static_cast<BYTE*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch;
      for (DWORD x = 0; x < d.dwWidth; ++x) {
        BYTE* p = row + static_cast<size_t>(x) * bytes;
        DWORD v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
        v &= colourMask;
        if (v != (transparent & colourMask)) v |= alphaMask;
        for (int i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
      }
    }
  }
  texture->Unlock(nullptr);
}

// The smallest power of two not below v: 100 gives 128, 128 stays 128 and 0 gives 1. Values above
// 2^31 stop at 0x80000000.
DWORD NextPowerOfTwo(DWORD v) {
  DWORD p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// Only the two HAL device GUIDs count as hardware; every other device gets system memory textures.
bool IsHardwareDevice(LPDIRECT3DDEVICE7 device, const D3DDEVICEDESC7& caps) {
  (void)device;
  return caps.deviceGUID == IID_IDirect3DHALDevice || caps.deviceGUID == IID_IDirect3DTnLHalDevice;
}

// Copies one rectangle into another, mirrored left to right when asked. DDBLT_WAIT makes it wait
// while the blitter is busy, and rectangles of different sizes are stretched.
HRESULT BltCell(LPDIRECTDRAWSURFACE7 dest, LPDIRECTDRAWSURFACE7 source, RECT d, RECT s, bool mirrored) {
  if (mirrored) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwDDFX = DDBLTFX_MIRRORLEFTRIGHT;
    return dest->Blt(&d, source, &s, DDBLT_WAIT | DDBLT_DDFX, &fx);
  }
  return dest->Blt(&d, source, &s, DDBLT_WAIT, nullptr);
}

RECT MakeRect(int l, int t, int r, int b) {
  RECT rc;
  rc.left = l;
  rc.top = t;
  rc.right = r;
  rc.bottom = b;
  return rc;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Surface creation
// ---------------------------------------------------------------------------------------------

LPDIRECTDRAW7 GetDirectDrawFromDevice(LPDIRECT3DDEVICE7 device) {
  // The DirectDraw object is found through the render target, whose reference is dropped
  // afterwards. The caller must Release the returned interface, as every caller here does.
  if (!device) return nullptr;
  LPDIRECTDRAWSURFACE7 target = nullptr;
  if (device->GetRenderTarget(&target) != D3D_OK || !target) return nullptr;
  LPDIRECTDRAW7 dd = nullptr;
  if (target->GetDDInterface(reinterpret_cast<LPVOID*>(&dd)) != DD_OK) dd = nullptr;
  target->Release();
  return dd;
}

// The requested memory is tried first. A failed video-memory request is retried in system memory
// after the free video memory is logged; a failed system-memory request is not retried.
LPDIRECTDRAWSURFACE7 CreatePlaneSurface(LPDIRECTDRAW7 dd, DWORD width, DWORD height, BOOL systemMemory) {
  if (!dd) {
    DebugPrint("error : CreatePlaneSurface()::CreateSurface() : width = %ld height = %ld\n",
               static_cast<long>(width), static_cast<long>(height));
    return nullptr;
  }
  DDSURFACEDESC2 d = EmptyDesc();
  d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  d.dwWidth = width;
  d.dwHeight = height;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (systemMemory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
  LPDIRECTDRAWSURFACE7 surface = nullptr;
  if (dd->CreateSurface(&d, &surface, nullptr) == DD_OK && surface) return surface;
  surface = nullptr;
  if (!systemMemory) {
    DDCAPS caps;
    std::memset(&caps, 0, sizeof caps);
    caps.dwSize = sizeof caps;
    dd->GetCaps(&caps, nullptr);
    DebugPrint("ビデオメモリのプレーンサーフェスの作成に失敗しました : VRAM空き = %2.3f MB\n",
               caps.dwVidMemFree / (1024.0 * 1024.0));
    DebugPrint("システムメモリに作成します : width = %ld height = %ld\n", static_cast<long>(width),
               static_cast<long>(height));
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (dd->CreateSurface(&d, &surface, nullptr) == DD_OK && surface) return surface;
    surface = nullptr;
  }
  DebugPrint("error : CreatePlaneSurface()::CreateSurface() : width = %ld height = %ld\n", static_cast<long>(width),
             static_cast<long>(height));
  return nullptr;
}

LPDIRECTDRAWSURFACE7 CreatePlaneSurfaceFromDevice(LPDIRECT3DDEVICE7 device, DWORD width, DWORD height,
                                                  BOOL systemMemory) {
  // The DirectDraw reference is released once the surface attempt is over, whether it succeeded or
  // failed.
  LPDIRECTDRAW7 dd = GetDirectDrawFromDevice(device);
  if (!dd) {
    DebugPrint("DirectDraw7 の取得に失敗しました\n");
    return nullptr;
  }
  LPDIRECTDRAWSURFACE7 surface = CreatePlaneSurface(dd, width, height, systemMemory);
  dd->Release();
  return surface;
}

LPDIRECTDRAWSURFACE7 LoadBitmapSurface(LPDIRECT3DDEVICE7 device, const char* fileName, BOOL systemMemory) {
  LPDIRECTDRAW7 dd = GetDirectDrawFromDevice(device);
  if (!dd) {
    DebugPrint("DirectDraw7 の取得に失敗しました\n");
    return nullptr;
  }
  LPDIRECTDRAWSURFACE7 surface = CreateFromBitmap(dd, fileName, systemMemory);
  dd->Release();
  return surface;
}

// The caller owns and deletes the returned loader. On failure nothing is kept, and the failure
// goes to the log and to the debugger.
CBmpLoader* OpenBitmapLoader(const char* fileName) {
  const char* name = fileName ? fileName : "";
  WriteLog("%s 読み込み。\n", name);
  CBmpLoader* loader = new CBmpLoader();
  if (!fileName || !loader->Load(fileName)) {
    delete loader;
    WriteLog("%s オープンに失敗しました。\n", name);
    OutputDebugStringA("Fail to LoadImage() at CreateFromBitmap()\n");
    DebugPrint("%s のオープンに失敗しました。\n", name);
    return nullptr;
  }
  return loader;
}

// Makes an offscreen surface of the bitmap's size, falling back from video to system memory, then
// copies the picture in through the surface's GDI DC. The loader is deleted on every path.
LPDIRECTDRAWSURFACE7 CreateFromBitmap(LPDIRECTDRAW7 dd, const char* fileName, BOOL systemMemory) {
  CBmpLoader* loader = OpenBitmapLoader(fileName);
  if (!loader) return nullptr;
  BITMAP bm;
  std::memset(&bm, 0, sizeof bm);
  loader->GetBitmapInfo(&bm);
  LPDIRECTDRAWSURFACE7 surface = nullptr;
  if (dd && bm.bmWidth > 0 && bm.bmHeight > 0) {
    DDSURFACEDESC2 d = EmptyDesc();
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    d.dwWidth = static_cast<DWORD>(bm.bmWidth);
    d.dwHeight = static_cast<DWORD>(bm.bmHeight);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (systemMemory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
    if (dd->CreateSurface(&d, &surface, nullptr) != DD_OK) {
      surface = nullptr;
      if (!systemMemory) {
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        if (dd->CreateSurface(&d, &surface, nullptr) != DD_OK) surface = nullptr;
      }
    }
  }
  if (!surface) {
    OutputDebugStringA("Fail to CreateSurface() at CreateFromBitmap()\n");
  } else {
    HDC dc = nullptr;
    if (surface->GetDC(&dc) != DD_OK || !dc) {
      // Without a DC the picture cannot be copied: hand out nothing rather than an empty surface.
      OutputDebugStringA("Fail to GetDC() at CreateFromBitmap()\n");
      surface->Release();
      surface = nullptr;
    } else {
      BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, loader, 0, 0, SRCCOPY);
      surface->ReleaseDC(dc);
    }
  }
  delete loader;
  return surface;
}

// Both outputs start at -1 and stay so unless GetBmpFileSize sets them. A negative height is
// accepted; only a width at or below 0 or a zero height fails.
int GetBitmapFileSize(const char* fileName, int* width, int* height) {
  int w = -1, h = -1;
  if (fileName) CBmpLoader::GetBmpFileSize(fileName, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  if (w <= 0 || h == 0) {
    DebugPrint("%s のサイズが取得できません。\n", fileName ? fileName : "(null)");
    return 0;
  }
  return 1;
}

// The outputs keep their old values when the surface is null or its description cannot be read.
void GetSurfaceSize(LPDIRECTDRAWSURFACE7 surface, DWORD* width, DWORD* height) {
  if (!surface) return;
  DDSURFACEDESC2 d = EmptyDesc();
  d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
  if (surface->GetSurfaceDesc(&d) != DD_OK) return;
  if (width) *width = d.dwWidth;
  if (height) *height = d.dwHeight;
}

// Loads into a section-mode CDib so that a DC exists, then copies it into a second DIB section of
// the same format with its own mapping. The CDib is freed, and the caller owns the returned
// section.
HBITMAP LoadBitmapDIB(LPDIRECT3DDEVICE7 /*device*/, const char* fileName) {
  if (!fileName) return nullptr;
  CDib* dib = new CDib();
  if (dib->Load(fileName, 1) != 1) {
    delete dib;
    return nullptr;
  }
  const BITMAPINFO* info = dib->GetBitmapInfo();
  const int width = dib->GetWidth();
  const int height = dib->GetHeight();
  const int bits = info->bmiHeader.biBitCount;
  // Rows are rounded up to whole 32-bit words. 10 pixels at 16 bits are 160 bits, so 20 bytes per
  // row.
  const DWORD pitch = ((static_cast<DWORD>(width) * bits + 31u) / 32u) * 4u;
  const DWORD size = pitch * static_cast<DWORD>(height < 0 ? -height : height);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
  HBITMAP section = nullptr;
  if (mapping) {
    void* bitsPtr = nullptr;
    section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bitsPtr, mapping, 0);
    if (section) {
      HDC memDC = CreateCompatibleDC(nullptr);
      if (memDC) {
        HGDIOBJ old = SelectObject(memDC, section);
        BitBlt(memDC, 0, 0, width, height < 0 ? -height : height, dib->GetDC(), 0, 0, SRCCOPY);
        SelectObject(memDC, old);
        DeleteDC(memDC);
      }
    }
    // The section keeps its own view of the mapping, so the handle is not needed any more.
    CloseHandle(mapping);
  }
  delete dib;
  return section;
}

// ---------------------------------------------------------------------------------------------
// Textures and transparency
// ---------------------------------------------------------------------------------------------

LPDIRECTDRAWSURFACE7 CreateFromSurface(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 source, const RECT* rect,
                                       BOOL colorKey) {
  // Copies a region of a plain surface into a new texture in the device's alpha texture format,
  // then marks its transparency. A null rect means the whole source.
  if (!device || !source) {
    OutputDebugStringA("Fail to GetCaps() at CreateFromSurface()\n");
    return nullptr;
  }
  D3DDEVICEDESC7 caps;
  std::memset(&caps, 0, sizeof caps);
  if (device->GetCaps(&caps) != D3D_OK) {
    OutputDebugStringA("Fail to GetCaps() at CreateFromSurface()\n");
    return nullptr;
  }
  int left = 0, top = 0;
  DWORD width = 0, height = 0;
  if (rect) {
    left = rect->left;
    top = rect->top;
    // A reversed rectangle gives a width or height of 0 instead of a huge unsigned value.
    width = static_cast<DWORD>(std::max<LONG>(0, rect->right - rect->left));
    height = static_cast<DWORD>(std::max<LONG>(0, rect->bottom - rect->top));
  } else {
    DDSURFACEDESC2 sd = EmptyDesc();
    if (source->GetSurfaceDesc(&sd) != DD_OK) {
      OutputDebugStringA("Fail to GetSurfaceDesc() at CreateFromSurface()\n");
      return nullptr;
    }
    width = sd.dwWidth;
    height = sd.dwHeight;
  }
  // The region size is kept apart from the texture size, which may grow below. The copy therefore
  // covers only the region, and the rest of the texture stays as created.
  const DWORD regionWidth = width, regionHeight = height;

  DDSURFACEDESC2 d = EmptyDesc();
  d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  d.dwTextureStage = 0;
  // Hardware devices get a managed texture; every other device gets one in system memory.
  if (IsHardwareDevice(device, caps))
    d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  else
    d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  // A 100x40 region becomes 128x64 on power-of-two devices, then 128x128 where only square
  // textures are allowed.
  if (caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_POW2) {
    width = NextPowerOfTwo(width);
    height = NextPowerOfTwo(height);
  }
  if (caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) width = height = std::max(width, height);
  d.dwWidth = width;
  d.dwHeight = height;

  // The format comes from the single graphics device instance. A format with zero bits per pixel
  // counts as none found.
  const DDPIXELFORMAT* format = CGraphicsDevice::GetInstance()->GetAlphaTextureFormat();
  if (!format || format->dwRGBBitCount == 0) {
    OutputDebugStringA("Fail to EnumTextureFormats() at CreateFromSurface()\n");
    return nullptr;
  }
  d.ddpfPixelFormat = *format;

  LPDIRECTDRAW7 dd = GetDirectDrawFromDevice(device);
  LPDIRECTDRAWSURFACE7 texture = nullptr;
  if (!dd || dd->CreateSurface(&d, &texture, nullptr) != DD_OK || !texture) {
    if (dd) dd->Release();
    OutputDebugStringA("Fail to CreateSurface() at CreateFromSurface()\n");
    return nullptr;
  }
  dd->Release();

  // Both DCs are held at once so that GDI converts the source's pixel format to the texture's.
  // Each DC is released on every path.
  HDC srcDC = nullptr, texDC = nullptr;
  if (source->GetDC(&srcDC) != DD_OK || !srcDC) {
    OutputDebugStringA("Fail to GetDC() at CreateFromSurface()\n");
    texture->Release();
    return nullptr;
  }
  if (texture->GetDC(&texDC) != DD_OK || !texDC) {
    OutputDebugStringA("Fail to GetDC() at CreateFromSurface()\n");
    source->ReleaseDC(srcDC);
    texture->Release();
    return nullptr;
  }
  BitBlt(texDC, 0, 0, static_cast<int>(regionWidth), static_cast<int>(regionHeight), srcDC, left, top, SRCCOPY);
  texture->ReleaseDC(texDC);
  source->ReleaseDC(srcDC);

  // The texture's top-left texel, read back after the copy, is the transparent value for the alpha
  // pass. Without colorKey, the region's top-left colour therefore decides transparency.
  DWORD transparent = 0;
  DDSURFACEDESC2 ld = EmptyDesc();
  if (texture->Lock(nullptr, &ld, DDLOCK_WAIT, nullptr) == DD_OK) {
    const int bytes = static_cast<int>(ld.ddpfPixelFormat.dwRGBBitCount / 8);
    const BYTE* p = static_cast<const BYTE*>(ld.lpSurface);
    for (int i = 0; p && i < bytes && i < 4; ++i) transparent |= static_cast<DWORD>(p[i]) << (8 * i);
    texture->Unlock(nullptr);
  }
  if (format->dwRGBAlphaBitMask) ApplyAlphaPass(texture, transparent);
  // With colorKey the alpha pass runs again with pure green, replacing the one above, and green
  // also becomes the source colour key.
  if (colorKey) SetGreenColorKey(texture);
  return texture;
}

// The bitmap goes into a system memory surface only to be copied, and that surface is released
// afterwards. The texture gets the alpha pass but no colour key.
LPDIRECTDRAWSURFACE7 CreateTextureFromBitmap(LPDIRECT3DDEVICE7 device, const char* fileName, const RECT* rect) {
  LPDIRECTDRAWSURFACE7 surface = LoadBitmapSurface(device, fileName, TRUE);
  if (!surface) return nullptr;
  LPDIRECTDRAWSURFACE7 texture = CreateFromSurface(device, surface, rect, FALSE);
  surface->Release();
  return texture;
}

// Pure green is the green mask itself: all green bits set, no red and no blue. Formats with alpha
// also give green texels alpha 0, and every format gets green as the source-blit key.
void SetGreenColorKey(LPDIRECTDRAWSURFACE7 surface) {
  if (!surface) return;
  DDPIXELFORMAT f;
  std::memset(&f, 0, sizeof f);
  if (!LockForFormat(surface, &f)) return;
  const DWORD green = f.dwGBitMask;
  if (f.dwRGBAlphaBitMask) ApplyAlphaPass(surface, green);
  DDCOLORKEY key;
  key.dwColorSpaceLowValue = green;
  key.dwColorSpaceHighValue = green;
  surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

// All outputs are zero when the surface is null or cannot be locked.
void GetSurfaceRGBMasks(LPDIRECTDRAWSURFACE7 surface, DWORD* red, DWORD* green, DWORD* blue) {
  DDPIXELFORMAT f;
  std::memset(&f, 0, sizeof f);
  if (!surface || !LockForFormat(surface, &f)) std::memset(&f, 0, sizeof f);
  if (red) *red = f.dwRBitMask;
  if (green) *green = f.dwGBitMask;
  if (blue) *blue = f.dwBBitMask;
}

bool FillSurfaceColor(LPDIRECTDRAWSURFACE7 surface, float red, float green, float blue) {
  if (!surface) return false;
  DWORD r = 0, g = 0, b = 0;
  GetSurfaceRGBMasks(surface, &r, &g, &b);
  const WORD gBits = CountBits(g);
  const WORD bBits = CountBits(b);
  // Each mask is shifted down to its field's maximum and scaled by the fraction; red is taken to
  // sit above green and green above blue. For 5-6-5 masks with widths 6 and 5, red 1.0 and green
  // 0.5 give 31 << 11 | 31 << 5 = 0xFBE0.
  r >>= (gBits + bBits);
  g >>= bBits;
  const DWORD value = (static_cast<DWORD>(r * red) << (gBits + bBits)) | (static_cast<DWORD>(g * green) << bBits) |
                      static_cast<DWORD>(b * blue);
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = value;
  return surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) == DD_OK;
}

// ---------------------------------------------------------------------------------------------
// Composite sheets
// ---------------------------------------------------------------------------------------------

LPDIRECTDRAWSURFACE7 ComposePlayerSheet(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 source, int w, int h) {
  // Builds a 4x4 grid of w x h cells in system memory from the source's cells. On success the
  // source is released, so the caller hands it over; on any failure the caller still holds it.
  if (!source || w <= 0 || h <= 0) {
    DebugPrint("ComposePlayerSheet : bad source or cell size\n");
    return nullptr;
  }
  LPDIRECTDRAWSURFACE7 sheet =
      CreatePlaneSurfaceFromDevice(device, static_cast<DWORD>(4 * w), static_cast<DWORD>(4 * h), TRUE);
  if (!sheet) return nullptr;
  // cell(c, r) is the rectangle of column c, row r. With w 32 and h 48, cell(1, 2) is (32, 96, 64,
  // 144).
  auto cell = [w, h](int c, int r) { return MakeRect(c * w, r * h, (c + 1) * w, (r + 1) * h); };
  struct Step {
    int dc, dr, sc, sr;
    bool mirrored;
  };
  // Each step copies source cell (sc, sr) to sheet cell (dc, dr), mirrored where marked. Cells (2,
  // 3) and (3, 3) are named by no step and stay as created.
  const Step steps[] = {
      {0, 0, 0, 1, false}, {1, 0, 0, 1, true},  {0, 1, 0, 0, true}, {0, 2, 0, 0, false}, {1, 1, 1, 0, true},
      {1, 2, 1, 0, false}, {2, 1, 2, 0, true},  {2, 2, 2, 0, false}, {3, 1, 1, 0, true}, {3, 2, 1, 0, false},
      {0, 3, 1, 1, false}, {1, 3, 1, 1, true},  {2, 0, 2, 1, false}, {3, 0, 2, 1, true},
  };
  for (const Step& s : steps) {
    // The first failing blit releases the partly built sheet and returns null.
    if (BltCell(sheet, source, cell(s.dc, s.dr), cell(s.sc, s.sr), s.mirrored) != DD_OK) {
      DebugPrint("ComposePlayerSheet : Blt failed\n");
      sheet->Release();
      return nullptr;
    }
  }
  source->Release();
  return sheet;
}

// Builds an 11x2 grid of w x h cells, mostly from two-cell strips of the source sheet and one cell
// from each of two stage bitmaps. As in ComposePlayerSheet, the source is released only on
// success.
LPDIRECTDRAWSURFACE7 ComposeItemIconSurface(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 source, int w, int h) {
  if (!source || w <= 0 || h <= 0) {
    DebugPrint("ComposeItemIconSurface : bad source or cell size\n");
    return nullptr;
  }
  LPDIRECTDRAWSURFACE7 sheet =
      CreatePlaneSurfaceFromDevice(device, static_cast<DWORD>(11 * w), static_cast<DWORD>(2 * h), TRUE);
  if (!sheet) return nullptr;
  // Start pure green, so that cells no step writes come out transparent.
  {
    DWORD green = 0;
    GetSurfaceRGBMasks(sheet, nullptr, &green, nullptr);
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = green;
    sheet->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
  struct Step {
    RECT dest;
    RECT src;
    const char* file;  // null: from the source sheet
  };
  // The steps run in order over one sheet. Cells 4 to 6 of the first row and cells 4 to 6, 9 and
  // 10 of the second are never written and stay green.
  const Step steps[] = {
      {MakeRect(2 * w, 0, 4 * w, h), MakeRect(0, 0, 2 * w, h), nullptr},
      {MakeRect(0, 0, 2 * w, h), MakeRect(2 * w, 0, 4 * w, h), nullptr},
      {MakeRect(7 * w, 0, 9 * w, h), MakeRect(2 * w, 2 * h, 4 * w, 3 * h), nullptr},
      {MakeRect(7 * w, h, 9 * w, 2 * h), MakeRect(0, 2 * h, 2 * w, 3 * h), nullptr},
      {MakeRect(9 * w, 0, 10 * w, h), MakeRect(48, 0, 96, 42), ".\\Stage\\Girl1P.bmp"},
      {MakeRect(10 * w, 0, 11 * w, h), MakeRect(48, 0, 96, 42), ".\\Stage\\Girl2P.bmp"},
      {MakeRect(0, h, w, 2 * h), MakeRect(2 * w, h, 3 * w, 2 * h), nullptr},
      {MakeRect(w, h, 2 * w, 2 * h), MakeRect(2 * w, h, 3 * w, 2 * h), nullptr},
      {MakeRect(2 * w, h, 4 * w, 2 * h), MakeRect(0, h, 2 * w, 2 * h), nullptr},
  };
  for (const Step& s : steps) {
    LPDIRECTDRAWSURFACE7 from = source;
    if (s.file) {
      // Each file step loads its bitmap afresh and releases it after the blit. The fixed 48x42
      // region is stretched to one w x h cell when the sizes differ.
      from = LoadBitmapSurface(device, s.file, TRUE);
      if (!from) {
        sheet->Release();
        return nullptr;
      }
    }
    RECT d = s.dest, r = s.src;
    const HRESULT hr = BltCell(sheet, from, d, r, false);
    if (s.file) from->Release();
    if (hr != DD_OK) {
      DebugPrint("ComposeItemIconSurface : Blt failed\n");
      sheet->Release();
      return nullptr;
    }
  }
  source->Release();
  return sheet;
}

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

CBigSprite* CreateTextSprite(LPDIRECT3DDEVICE7 device, const char* text, int length, int charWidth, int shadowHeight,
                             int textHeight, COLORREF color, int step) {
  // The text is drawn on a fixed 300x50 system memory surface, then copied into a CBigSprite.
  const int kSurfaceWidth = 300, kSurfaceHeight = 50;
  const char* shown = text ? text : "(null)";
  // A null text, a negative length or a step below 1 fails before anything is made.
  if (!text || length < 0 || step <= 0) {
    DebugPrint("%s のテキストスプライトの作成に失敗しました\n", shown);
    return nullptr;
  }
  LPDIRECTDRAW7 dd = GetDirectDrawFromDevice(device);
  LPDIRECTDRAWSURFACE7 surface = dd ? CreatePlaneSurface(dd, kSurfaceWidth, kSurfaceHeight, TRUE) : nullptr;
  if (!surface) {
    DebugPrint("%s のテキストスプライトの作成に失敗しました\n", shown);
    if (dd) dd->Release();
    return nullptr;
  }
  CBigSprite* sprite = new CBigSprite();

  // The background is the pictures' transparent pure green, so that only the glyphs stay opaque
  // in the sprite (a raw 0xFF0000 would be cut to black on a 16-bit surface and show as a box).
  DWORD green = 0;
  GetSurfaceRGBMasks(surface, nullptr, &green, nullptr);
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = green;
  surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);

  // Two fonts are made, from shadowHeight and from textHeight. The first is drawn in grey, then
  // the second in the given colour at the same point.
  HFONT shadowFont = CreateTextFont(nullptr, "ＭＳ ゴシック", shadowHeight, 0);
  HFONT textFont = CreateTextFont(nullptr, "ＭＳ ゴシック", textHeight, 0);

  HDC dc = nullptr;
  bool drawn = false;
  if (surface->GetDC(&dc) == DD_OK && dc) {
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = GetTextColor(dc);
    HGDIOBJ oldFont = nullptr;
    // The text is read only up to the given length or its terminator, whichever comes first.
    const int available = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
    std::string chunk;
    // Up to step characters go out per TextOutA call at x = i * charWidth + 1. With step 2 and
    // charWidth 8, the second chunk starts at x 17.
    for (int i = 0; i < available; i += step) {
      chunk.assign(text + i, static_cast<size_t>(std::min(step, available - i)));
      const int x = i * charWidth + 1;
      SetTextColor(dc, RGB(0x7F, 0x7F, 0x7F));
      HGDIOBJ prev = SelectObject(dc, shadowFont);
      // The DC's original font is whatever the first SelectObject returned. It is restored once,
      // after the loop.
      if (!oldFont) oldFont = prev;
      TextOutA(dc, x, 1, chunk.c_str(), static_cast<int>(chunk.size()));
      SetTextColor(dc, color);
      SelectObject(dc, textFont);
      TextOutA(dc, x, 1, chunk.c_str(), static_cast<int>(chunk.size()));
    }
    if (oldFont) SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    surface->ReleaseDC(dc);
    drawn = true;
  } else {
    DebugPrint("%s のテキストスプライトの作成に失敗しました\n", shown);
  }

  CBigSprite* result = nullptr;
  if (drawn) {
    // The sprite's rectangle stays inside the text surface.
    RECT rc = MakeRect(0, 0, std::min(charWidth * length + 1, kSurfaceWidth), std::min(shadowHeight + 1, kSurfaceHeight));
    if (rc.right > 0 && rc.bottom > 0 && sprite->CreateFromSurface(device, surface, &rc)) {
      result = sprite;
    } else {
      DebugPrint("%s のテキストスプライトの作成に失敗しました\n", shown);
    }
  }
  // The fonts, the text surface and the DirectDraw reference are released on every path. Only a
  // successfully built sprite is returned, and the caller owns it.
  if (!result) delete sprite;
  if (shadowFont) DeleteObject(shadowFont);
  if (textFont) DeleteObject(textFont);
  surface->Release();
  dd->Release();
  return result;
}

// ---------------------------------------------------------------------------------------------
// Screen rectangles and vertices
// ---------------------------------------------------------------------------------------------

void ClipBltRects(RECT* source, RECT* dest, int width, int height) {
  // Clips dest to a width x height area at the origin and moves the source edges by the same
  // amounts. Dest left -10 moves source left from 0 to 10, and dest right 660 on a width of 640
  // cuts 20 from the source's right.
  if (!source || !dest) return;
  RECT s = *source, d = *dest;
  // A negative source left first moves the destination left edge right by the same amount.
  if (s.left < 0) {
    d.left -= s.left;
    s.left = 0;
  }
  if (d.left < 0) {
    // Measured from the source's left edge as already clipped, so both rectangles keep one width.
    s.left = s.left - d.left;
    d.left = 0;
  }
  if (d.right > width) {
    s.right -= d.right - width;
    d.right = width;
  }
  if (d.top < 0) {
    s.top -= d.top;
    d.top = 0;
  }
  if (d.bottom > height) {
    s.bottom -= d.bottom - height;
    d.bottom = height;
  }
  *source = s;
  *dest = d;
}

BOOL GetClippedBltRects(int x, int y, int w, int h, RECT* sourceOut, RECT* destOut) {
  // Fails at once when the w x h box at (x, y) misses the fixed 640x480 screen entirely. Otherwise
  // x -10 with w 50 gives source 10..50 and destination 0..40.
  if (!(x < 640 && x + w > 0 && y < 480 && y + h > 0)) return FALSE;
  RECT rcSrc = MakeRect(0, 0, w, h);
  RECT rcDest = MakeRect(x, y, x + w, y + h);
  ClipBltRects(&rcSrc, &rcDest, 640, 480);
  // These checks only print when they fail; execution goes on either way.
  VZ_DEBUG_ASSERT((rcSrc.right - rcSrc.left) == (rcDest.right - rcDest.left));
  VZ_DEBUG_ASSERT((rcSrc.bottom - rcSrc.top) == (rcDest.bottom - rcDest.top));
  if (sourceOut) *sourceOut = rcSrc;
  if (destOut) *destOut = rcDest;
  VZ_DEBUG_ASSERT(rcSrc.right - rcSrc.left > 0);
  VZ_DEBUG_ASSERT(rcSrc.bottom - rcSrc.top > 0);
  VZ_DEBUG_ASSERT(rcDest.right - rcDest.left > 0);
  VZ_DEBUG_ASSERT(rcDest.bottom - rcDest.top > 0);
  return TRUE;
}

// Clips a stretched destination to the screen and turns each cut into source pixels by ratio / by.
// It returns false when either rectangle ends up empty.
BOOL ClipStretchedBltRects(RECT* source, RECT* dest, float ratioX, float byX, float ratioY, float byY, int width,
                           int height) {
  if (!source || !dest) return FALSE;
  RECT s = *source, d = *dest;
  if (d.left < 0) {
    // With ratioX 1 and byX 2 (the source drawn twice as wide), dest left -20 puts the source left
    // at 10.
    s.left = static_cast<LONG>(static_cast<float>(-d.left) * ratioX / byX);
    d.left = 0;
  }
  if (d.right > width) {
    s.right -= static_cast<LONG>(static_cast<float>(d.right - width) * ratioX / byX);
    d.right = width;
  }
  if (d.top < 0) {
    s.top = static_cast<LONG>(static_cast<float>(-d.top) * ratioY / byY);
    d.top = 0;
  }
  if (d.bottom > height) {
    s.bottom -= static_cast<LONG>(static_cast<float>(d.bottom - height) * ratioY / byY);
    d.bottom = height;
  }
  *source = s;
  *dest = d;
  if (s.right <= s.left || s.bottom <= s.top) return FALSE;
  if (d.right <= d.left || d.bottom <= d.top) return FALSE;
  return TRUE;
}

// A null out does nothing, and a null position puts the vertex at the origin. Specular and the
// reserved field are cleared.
void MakeLVertex(const D3DVECTOR* position, D3DCOLOR diffuse, float tu, float tv, D3DLVERTEX* out) {
  if (!out) return;
  out->x = position ? position->x : 0.0f;
  out->y = position ? position->y : 0.0f;
  out->z = position ? position->z : 0.0f;
  out->dwReserved = 0;
  out->color = diffuse;
  out->specular = 0;
  out->tu = tu;
  out->tv = tv;
}

// ---------------------------------------------------------------------------------------------
// End of game
// ---------------------------------------------------------------------------------------------

BOOL ExtractEndingWallpapers() {
  // The three wallpaper pictures are read from the pack's Ending folder and saved under the same
  // names in the current directory.
  static const char* const kNames[] = {"Dozorud1024.jpg", "Vadavaz640.jpg", "Zuzezir800.jpg"};
  for (const char* name : kNames) {
    CPackFile file;
    const std::string from = std::string(".\\Ending\\") + name;
    const std::string to = std::string(".\\") + name;
    // Stops at the first file that cannot be read or saved. Files saved before that stay on disk.
    if (file.Read(from.c_str()) != PACK_READ_OK) return FALSE;
    if (file.Save(to.c_str()) != 0) {
      file.Close();
      return FALSE;
    }
    file.Close();
  }
  return TRUE;
}
