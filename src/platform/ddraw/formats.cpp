// Interface identifiers, pixel format descriptions and the accessors the Direct3D device uses.
#include "ddraw_internal.h"
#include "ddraw_objects.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDirectDraw7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
const IID IID_IDirectDrawSurface7 = {0x06675a80, 0x3b9b, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
const IID IID_IDirectDrawClipper = {0x6c14db85, 0xa733, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
const IID IID_IDirect3D7 = {0xf5049e77, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};

namespace {

const raster::PixelFormat kTextureFormats[] = {
    raster::PixelFormat::R5G6B5(),   raster::PixelFormat::X1R5G5B5(), raster::PixelFormat::A1R5G5B5(),
    raster::PixelFormat::A4R4G4B4(), raster::PixelFormat::X8R8G8B8(), raster::PixelFormat::A8R8G8B8(),
};

}  // namespace

raster::PixelFormat DisplayPixelFormat() { return raster::PixelFormat::R5G6B5(); }

// The count is computed from the table at compile time. CreateSurface checks requested texture
// formats against this list.
int TextureFormatCount() { return static_cast<int>(sizeof(kTextureFormats) / sizeof(kTextureFormats[0])); }

raster::PixelFormat TextureFormat(int index) {
  // Out-of-range indices return a default-constructed format instead of reading past the table.
  if (index < 0 || index >= TextureFormatCount()) return raster::PixelFormat();
  return kTextureFormats[index];
}

void ToDDPixelFormat(const raster::PixelFormat& format, DDPIXELFORMAT* out) {
  if (!out) return;
  *out = DDPIXELFORMAT{};
  out->dwSize = sizeof(DDPIXELFORMAT);
  if (format.IsDepth()) {
    out->dwFlags = DDPF_ZBUFFER;
    out->dwZBufferBitDepth = format.depthBits;
    // This is a mask of the low depthBits bits. 32 is special-cased because shifting a 32-bit 1 by
    // 32 is undefined. Example: 16 gives 0xFFFF and 24 gives 0xFFFFFF.
    out->dwZBitMask = format.depthBits >= 32 ? 0xFFFFFFFFu : ((1u << format.depthBits) - 1u);
    return;
  }
  // The alpha flag follows the alpha mask, so a format with no alpha mask reports no
  // DDPF_ALPHAPIXELS.
  out->dwFlags = DDPF_RGB | (format.aMask ? DDPF_ALPHAPIXELS : 0u);
  out->dwRGBBitCount = format.bitsPerPixel;
  out->dwRBitMask = format.rMask;
  out->dwGBitMask = format.gMask;
  out->dwBBitMask = format.bMask;
  out->dwRGBAlphaBitMask = format.aMask;
}

bool FromDDPixelFormat(const DDPIXELFORMAT& ddpf, raster::PixelFormat* out) {
  raster::PixelFormat format;
  if (ddpf.dwFlags & DDPF_ZBUFFER) {
    // Depth only: no stencil bits.
    if (ddpf.dwFlags & DDPF_STENCILBUFFER) return false;
    const DWORD bits = ddpf.dwZBufferBitDepth;
    if (bits != 16 && bits != 24 && bits != 32) return false;
    // 24-bit depth is stored in 32-bit pixels: a 24-bit depth buffer takes 4 bytes per pixel while
    // depthBits stays 24.
    format.bitsPerPixel = bits == 16 ? 16 : 32;
    format.depthBits = bits;
  } else {
    const DWORD unsupported = DDPF_FOURCC | DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                              DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXEDTO8 | DDPF_YUV | DDPF_LUMINANCE |
                              DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV | DDPF_ALPHA;
    // DDPF_RGB must be set and none of the other pixel kinds; alpha-only formats are refused too.
    if ((ddpf.dwFlags & unsupported) || !(ddpf.dwFlags & DDPF_RGB)) return false;
    const DWORD bits = ddpf.dwRGBBitCount;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    format.bitsPerPixel = bits;
    format.rMask = ddpf.dwRBitMask;
    format.gMask = ddpf.dwGBitMask;
    format.bMask = ddpf.dwBBitMask;
    // The alpha mask only counts when DDPF_ALPHAPIXELS is set; otherwise whatever the caller left
    // in that field is ignored.
    format.aMask = (ddpf.dwFlags & DDPF_ALPHAPIXELS) ? ddpf.dwRGBAlphaBitMask : 0;
    const uint64_t limit = bits >= 32 ? 0xFFFFFFFFull : ((1ull << bits) - 1);
    const uint64_t all = static_cast<uint64_t>(format.rMask) | format.gMask | format.bMask | format.aMask;
    // The masks must fit in the pixel size and give at least one colour channel. For example, a
    // 16-bit format with a red mask of 0xFF0000 fails, and so does one with all colour masks 0.
    if (all > limit || (!format.rMask && !format.gMask && !format.bMask)) return false;
  }
  // out may be null to test a format without keeping the result.
  if (out) *out = format;
  return true;
}

raster::Surface* GetRasterSurface(IDirectDrawSurface7* surface) {
  ddraw::DrawSurface* s = ddraw::FromInterface(surface);
  return s ? &s->Pixels() : nullptr;
}

IDirectDrawSurface7* GetAttachedZBuffer(IDirectDrawSurface7* surface) {
  ddraw::DrawSurface* s = ddraw::FromInterface(surface);
  return s ? s->AttachedZBuffer() : nullptr;
}

raster::Surface* GetAttachedZBufferSurface(IDirectDrawSurface7* surface) {
  ddraw::DrawSurface* s = ddraw::FromInterface(surface);
  return s && s->AttachedZBuffer() ? &s->AttachedZBuffer()->Pixels() : nullptr;
}

bool GetSourceColorKey(IDirectDrawSurface7* surface, uint32_t* key) {
  ddraw::DrawSurface* s = ddraw::FromInterface(surface);
  if (!s || !s->HasSourceKey()) return false;
  if (key) *key = s->SourceKey();
  return true;
}

bool IsTextureSurface(IDirectDrawSurface7* surface) {
  ddraw::DrawSurface* s = ddraw::FromInterface(surface);
  return s && (s->Caps() & DDSCAPS_TEXTURE);
}
