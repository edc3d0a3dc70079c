// The texture cache: one Direct3D texture per file name, loaded once, surfaces made on demand.
#include "xfile/d3dtextr.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "gdi.h"
#include "graphics/util_surface.h"
#include "pack/pelkfile.h"

namespace {

// Head of a singly linked list; new entries are pushed at the front, and each entry's destructor
// takes itself out.
CTextureEntry* g_ptcTextureList = nullptr;
// Prefix tried first by LoadImageData before the SDK media path; empty by default.
std::string g_strTexturePath;

// TGA files beyond this size are refused as damaged.
const DWORD kMaxTargaSide = 8192;

// Deletes every entry at process exit (each entry unlinks itself).
struct CTextureListHolder {
  // TextrDestroyAll deletes the head until the list is empty; each destructor unlinks its entry,
  // so the loop moves forward.
  ~CTextureListHolder() { TextrDestroyAll(); }
} g_textureListHolder;

// Width of a mask and the position of its lowest bit.
void MaskShape(DWORD mask, int& shift, int& width) {
  // Example: mask 0x07E0 gives shift 5 and width 6.
  shift = 0;
  width = 0;
  // A zero mask leaves width 0, which makes CopyRgbaToSurface skip that channel.
  if (!mask) return;
  while (!((mask >> shift) & 1u)) ++shift;
  while (shift + width < 32 && ((mask >> (shift + width)) & 1u)) ++width;
}

// The request (bits, palette, alpha) goes in; the callback writes the first matching format and
// sets found.
struct FormatWish {
  DWORD bits;
  BOOL palette;
  BOOL alpha;
  BOOL found;
  DDPIXELFORMAT format;
};

HRESULT CALLBACK TextureFormatCallback(LPDDPIXELFORMAT pf, LPVOID context) {
  FormatWish* wish = static_cast<FormatWish*>(context);
  if (!pf || !wish) return D3DENUMRET_CANCEL;
  // Luminance and bump-map formats are never chosen.
  if (pf->dwFlags & (DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV)) return D3DENUMRET_OK;
  if (wish->palette) {
    // When a palette is wanted, the first 8-bit palettised format is taken and the wanted bits and
    // alpha are ignored.
    if (pf->dwFlags & DDPF_PALETTEINDEXED8) {
      wish->format = *pf;
      wish->found = TRUE;
      return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
  }
  if (pf->dwRGBBitCount < 16) return D3DENUMRET_OK;
  // Compressed (FourCC) formats are skipped.
  if (pf->dwFourCC != 0 || (pf->dwFlags & DDPF_FOURCC)) return D3DENUMRET_OK;
  const BOOL hasAlpha = (pf->dwFlags & DDPF_ALPHAPIXELS) ? TRUE : FALSE;
  // Alpha presence and bit count must both match exactly; returning CANCEL on the first match ends
  // the enumeration.
  if (hasAlpha != wish->alpha) return D3DENUMRET_OK;
  if (pf->dwRGBBitCount != wish->bits) return D3DENUMRET_OK;
  wish->format = *pf;
  wish->found = TRUE;
  return D3DENUMRET_CANCEL;
}

// The DirectDraw object behind the device's render target; the caller releases it.
LPDIRECTDRAW7 DirectDrawOfDevice(LPDIRECT3DDEVICE7 device) {
  LPDIRECTDRAWSURFACE7 target = nullptr;
  // GetRenderTarget hands back a counted reference, which is released below once the DirectDraw
  // interface has been taken from it.
  if (device->GetRenderTarget(&target) != DD_OK || !target) return nullptr;
  LPDIRECTDRAW7 dd = nullptr;
  if (target->GetDDInterface(reinterpret_cast<LPVOID*>(&dd)) != DD_OK) dd = nullptr;
  target->Release();
  return dd;
}

// A system-memory surface of the size in the given format (null on failure).
LPDIRECTDRAWSURFACE7 CreateStagingSurface(LPDIRECTDRAWSURFACE7 texture, DWORD width, DWORD height) {
  DDSURFACEDESC2 desc;
  InitSurfaceDesc(desc);
  // The texture's own description is copied so the staging surface gets the same pixel format; the
  // flags and caps are then reset for a plain system-memory texture of the given size.
  if (texture->GetSurfaceDesc(&desc) != DD_OK) return nullptr;
  LPDIRECTDRAW7 dd = nullptr;
  if (texture->GetDDInterface(reinterpret_cast<LPVOID*>(&dd)) != DD_OK || !dd) return nullptr;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  desc.ddsCaps.dwCaps2 = 0;
  desc.dwWidth = width;
  desc.dwHeight = height;
  LPDIRECTDRAWSURFACE7 staging = nullptr;
  if (dd->CreateSurface(&desc, &staging, nullptr) != DD_OK) staging = nullptr;
  dd->Release();
  return staging;
}

HRESULT LockWaiting(LPDIRECTDRAWSURFACE7 surface, DDSURFACEDESC2& desc) {
  InitSurfaceDesc(desc);
  HRESULT hr;
  // The lock is retried until the surface is no longer in use by the device.
  while ((hr = surface->Lock(nullptr, &desc, 0, nullptr)) == DDERR_WASSTILLDRAWING) {
  }
  return hr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CTextureEntry
// ---------------------------------------------------------------------------------------------
CTextureEntry::CTextureEntry(const char* name, DWORD stage, DWORD flags)
    : m_pNext(nullptr),
      m_strName(name ? name : ""),
      m_dwWidth(0),
      m_dwHeight(0),
      m_dwStage(stage),
      m_dwBPP(0),
      m_dwFlags(flags),
      m_bHasAlpha(FALSE),
      m_pddsSurface(nullptr),
      m_hbmBitmap(nullptr) {}

CTextureEntry::~CTextureEntry() {
  Invalidate();
  if (m_hbmBitmap) DeleteObject(m_hbmBitmap);
  m_hbmBitmap = nullptr;
  // Unlink from the list.
  for (CTextureEntry** link = &g_ptcTextureList; *link; link = &(*link)->m_pNext) {
    if (*link == this) {
      *link = m_pNext;
      break;
    }
  }
}

void CTextureEntry::Invalidate() {
  if (m_pddsSurface) m_pddsSurface->Release();
  m_pddsSurface = nullptr;
}

HRESULT CTextureEntry::LoadImageData() {
  // A 24-bit BMP through the file layer (disk or pack archive), converted to the start-up depth.
  m_hbmBitmap = LoadBitmapDIB(nullptr, m_strName.c_str());
  // When LoadBitmapDIB finds the name, no path search or file-type choice takes place.
  if (m_hbmBitmap) return S_OK;

  // The name is tried with the set texture path, then with the SDK media path; the file is only
  // opened here to test that it exists.
  std::string fullName = g_strTexturePath + m_strName;
  {
    CPackFileHolder test;
    if (!pack_fopen(&test, fullName.c_str())) {
      fullName = std::string(GetSdkMediaPath()) + m_strName;
      if (!pack_fopen(&test, fullName.c_str())) return DDERR_NOTFOUND;
    }
    pack_fclose(&test);
  }

  // The type comes from the extension of the bare name, compared without regard to case; a name
  // with no dot, or any other extension, gets E_NOTIMPL.
  const size_t dot = m_strName.rfind('.');
  if (dot == std::string::npos) return E_NOTIMPL;
  const char* extension = m_strName.c_str() + dot;
  if (strcasecmp(extension, ".bmp") == 0) return LoadBitmapFile(fullName.c_str());
  if (strcasecmp(extension, ".tga") == 0) return LoadTargaFile(fullName.c_str());
  return E_NOTIMPL;
}

HRESULT CTextureEntry::LoadBitmapFile(const char* fileName) {
  m_hbmBitmap = static_cast<HBITMAP>(LoadImageA(nullptr, fileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  return m_hbmBitmap ? S_OK : DDERR_NOTFOUND;
}

HRESULT CTextureEntry::LoadTargaFile(const char* fileName) {
  // Read through the file layer, which maps the game's '\' paths and finds the file on disk.
  CPackFileHolder file;
  if (!fileName || !pack_fopen(&file, fileName)) return E_FAIL;
  const HRESULT hr = LoadTargaData(file.GetData(), file.GetSize());
  pack_fclose(&file);
  return hr;
}

HRESULT CTextureEntry::LoadTargaData(const BYTE* data, size_t size) {
  // The fixed TGA header is 18 bytes.
  if (!data || size < 18) return E_FAIL;
  const BYTE* h = data;
  // Byte 1 is the colour-map type, which must be 0 (none); byte 2 is the image type: 2 is
  // uncompressed true-colour and 10 is run-length-encoded true-colour.
  if (h[1] != 0 || (h[2] != 2 && h[2] != 10)) return E_FAIL;
  // Width and height are little-endian 16-bit values, so neither can exceed 65535 before the size
  // check.
  const DWORD width = static_cast<DWORD>(h[12] | h[13] << 8);
  const DWORD height = static_cast<DWORD>(h[14] | h[15] << 8);
  const DWORD bpp = h[16];
  // Only B, G, R (and A) pixels are read.
  if ((bpp != 24 && bpp != 32) || width == 0 || height == 0 || width > kMaxTargaSide || height > kMaxTargaSide) {
    return E_FAIL;
  }
  // The pixels follow the header and the image ID field, whose length is byte 0; there is no
  // colour map to skip.
  size_t pos = 18 + static_cast<size_t>(h[0]);
  // Bit 5 of the descriptor marks a top-down image; otherwise rows are stored bottom-up and store
  // flips them.
  const bool topDown = (h[17] & 0x20) != 0;
  const size_t bytes = bpp / 8;
  const size_t total = static_cast<size_t>(width) * height;
  // Refuse at once a picture that the data cannot fill (no memory is taken for it): stored pixels
  // take bytes each, and a run-length packet of 1 + bytes gives at most 128 pixels.
  if (pos > size) return E_FAIL;
  const size_t left = size - pos;
  // Example: an uncompressed 24-bit 2x2 image needs 12 bytes, so with 10 left 4 > 10 / 3 = 3 and
  // it is refused; the +1 keeps the run-length bound generous.
  if (h[2] == 2 ? total > left / bytes : total > (left / (bytes + 1) + 1) * 128) return E_FAIL;
  std::vector<DWORD> rgba;
  try {
    // A failed allocation is turned into E_FAIL.
    rgba.assign(total, 0);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }

  // The file's B, G, R(, A) bytes are packed as 0xRRGGBBAA; 24-bit pixels get alpha 255.
  auto store = [&](size_t index, const BYTE* p) {
    const DWORD x = static_cast<DWORD>(index % width), y = static_cast<DWORD>(index / width);
    // Example: with height 4, the first stored row (y = 0) of a bottom-up image lands in row 3.
    const DWORD row = topDown ? y : height - y - 1;
    const DWORD a = bytes == 4 ? p[3] : 255;
    rgba[static_cast<size_t>(row) * width + x] =
        static_cast<DWORD>(p[2]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[0]) << 8 | a;
  };

  // Every read stays inside the data; a packet that runs past the picture's end is cut there.
  size_t index = 0;
  while (index < total) {
    if (h[2] == 2) {
      if (pos > size || size - pos < bytes) return E_FAIL;
      store(index++, data + pos);
      pos += bytes;
      continue;
    }
    if (pos >= size) return E_FAIL;
    // The high bit marks a run and the low 7 bits hold the count minus 1, so one packet covers 1
    // to 128 pixels.
    const BYTE packet = data[pos++];
    const size_t count = static_cast<size_t>(packet & 0x7F) + 1;
    if (packet & 0x80) {
      // A run packet has one pixel value that is repeated count times.
      if (size - pos < bytes) return E_FAIL;
      for (size_t i = 0; i < count && index < total; ++i) store(index++, data + pos);
      pos += bytes;
    } else {
      // A raw packet is followed by count separate pixel values.
      for (size_t i = 0; i < count && index < total; ++i) {
        if (size - pos < bytes) return E_FAIL;
        store(index++, data + pos);
        pos += bytes;
      }
    }
  }
  // The members are replaced only after a full decode, so a failed load leaves them as they were.
  m_RGBAData.swap(rgba);
  m_dwWidth = width;
  m_dwHeight = height;
  m_dwBPP = bpp;
  return S_OK;
}

HRESULT CTextureEntry::Restore(LPDIRECT3DDEVICE7 device) {
  // The old surface is released first, so a null device or any later failure leaves the entry with
  // no surface.
  Invalidate();
  if (!device) return E_INVALIDARG;
  D3DDEVICEDESC7 caps;
  InitDeviceDesc(caps);
  if (FAILED(device->GetCaps(&caps))) return E_FAIL;

  DDSURFACEDESC2 desc;
  InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE, DDSCAPS_TEXTURE);
  desc.dwTextureStage = m_dwStage;
  desc.dwWidth = m_dwWidth;
  desc.dwHeight = m_dwHeight;
  // Hardware devices get driver-managed textures; other devices get system-memory surfaces.
  if (caps.deviceGUID == IID_IDirect3DHALDevice || caps.deviceGUID == IID_IDirect3DTnLHalDevice) {
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  } else {
    desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  }
  const DWORD textureCaps = caps.dpcTriCaps.dwTextureCaps;
  if (textureCaps & D3DPTEXTURECAPS_POW2) {
    // Example: 100x60 becomes 128x64, and with square-only textures 128x128.
    DWORD w = 1, hgt = 1;
    while (w < desc.dwWidth) w <<= 1;
    while (hgt < desc.dwHeight) hgt <<= 1;
    desc.dwWidth = w;
    desc.dwHeight = hgt;
  }
  if (textureCaps & D3DPTEXTURECAPS_SQUAREONLY) {
    desc.dwWidth = desc.dwHeight = desc.dwWidth > desc.dwHeight ? desc.dwWidth : desc.dwHeight;
  }

  FormatWish wish;
  std::memset(&wish, 0, sizeof wish);
  wish.bits = m_dwBPP;
  wish.palette = m_dwBPP <= 8;
  wish.alpha = m_bHasAlpha;
  // Flags override the image depth; when both are set, 32 wins because it is checked last.
  if (m_dwFlags & D3DTEXTR_16BITSPERPIXEL) wish.bits = 16;
  if (m_dwFlags & D3DTEXTR_32BITSPERPIXEL) wish.bits = 32;
  // A colour key on a palettised image needs alpha; without alpha-palette support, a 16-bit format
  // with alpha is asked for instead.
  if ((m_dwFlags & (D3DTEXTR_TRANSPARENTWHITE | D3DTEXTR_TRANSPARENTBLACK)) && wish.palette) {
    wish.alpha = TRUE;
    if (!(textureCaps & D3DPTEXTURECAPS_ALPHAPALETTE)) {
      wish.palette = FALSE;
      wish.bits = 16;
    }
  }
  device->EnumTextureFormats(TextureFormatCallback, &wish);
  if (!wish.found) {
    // The fallback asks for any 16-bit non-palette format with the same alpha wish.
    wish.palette = FALSE;
    wish.bits = 16;
    device->EnumTextureFormats(TextureFormatCallback, &wish);
    if (!wish.found) return E_FAIL;
  }
  desc.ddpfPixelFormat = wish.format;

  LPDIRECTDRAW7 dd = DirectDrawOfDevice(device);
  if (!dd) return E_FAIL;
  const HRESULT hr = dd->CreateSurface(&desc, &m_pddsSurface, nullptr);
  dd->Release();
  if (FAILED(hr)) {
    m_pddsSurface = nullptr;
    return hr;
  }
  // A GDI bitmap is used in preference to decoded TGA data; an entry with neither
  // (TextrCreateEmpty) keeps the blank surface.
  if (m_hbmBitmap) return CopyBitmapToSurface();
  if (!m_RGBAData.empty()) return CopyRgbaToSurface();
  return S_OK;
}

HRESULT CTextureEntry::CopyBitmapToSurface() {
  if (!m_pddsSurface || !m_hbmBitmap) return E_FAIL;
  BITMAP bm;
  std::memset(&bm, 0, sizeof bm);
  if (!GetObjectA(m_hbmBitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0) return E_FAIL;
  const DWORD width = static_cast<DWORD>(bm.bmWidth);
  // A negative height marks a top-down DIB; only its size is needed here.
  const DWORD height = static_cast<DWORD>(bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight);
  // The staging surface has the image's size, not the possibly rounded texture size.
  LPDIRECTDRAWSURFACE7 staging = CreateStagingSurface(m_pddsSurface, width, height);
  if (!staging) return E_FAIL;

  // GDI converts any bitmap depth (an 8-bit bitmap through its colour table) into the staging
  // surface's format.
  HRESULT hr = E_FAIL;
  HDC bitmapDC = CreateCompatibleDC(nullptr);
  HDC surfaceDC = nullptr;
  if (!bitmapDC) {
    OutputDebugStringA("Fail to CreateCompatibleDC() at CopyBitmapToSurface()\n");
  } else if (staging->GetDC(&surfaceDC) != DD_OK || !surfaceDC) {
    OutputDebugStringA("Fail to GetDC() at CopyBitmapToSurface()\n");
  } else {
    HGDIOBJ old = SelectObject(bitmapDC, m_hbmBitmap);
    const BOOL copied = BitBlt(surfaceDC, 0, 0, static_cast<int>(width), static_cast<int>(height), bitmapDC, 0, 0, SRCCOPY);
    // The old bitmap is put back into the DC before the DC is deleted.
    if (old) SelectObject(bitmapDC, old);
    // The DC is released before the Blt because a surface is locked while its DC is held.
    staging->ReleaseDC(surfaceDC);
    // With both rectangles null, the whole staging image is stretched over the whole texture, for
    // example 100x60 onto 128x64.
    hr = copied ? m_pddsSurface->Blt(nullptr, staging, nullptr, DDBLT_WAIT, nullptr) : E_FAIL;
  }
  if (bitmapDC) DeleteDC(bitmapDC);
  staging->Release();
  if (FAILED(hr)) return hr;

  // Transparent white or black: full alpha everywhere but on the key colour.
  if (!(m_dwFlags & (D3DTEXTR_TRANSPARENTWHITE | D3DTEXTR_TRANSPARENTBLACK))) return S_OK;
  DDSURFACEDESC2 desc;
  if (FAILED(LockWaiting(m_pddsSurface, desc))) return E_FAIL;
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  if (pf.dwFlags & DDPF_ALPHAPIXELS) {
    const DWORD colourMask = pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask;
    // The white key is every colour bit set and the black key is none.
    const DWORD key = (m_dwFlags & D3DTEXTR_TRANSPARENTWHITE) ? colourMask : 0;
    const DWORD bytes = pf.dwRGBBitCount / 8;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
      BYTE* p = static_cast<BYTE*>(desc.lpSurface) + static_cast<ptrdiff_t>(y) * desc.lPitch;
      for (DWORD x = 0; x < desc.dwWidth; ++x, p += bytes) {
        DWORD v = 0;
        // Pixel bytes are assembled in little-endian order.
        for (DWORD i = 0; i < bytes; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
        const DWORD colour = v & colourMask;
        // Pixels of the key colour get their alpha bits cleared and all others get full alpha; a
        // format without alpha bits is left unchanged.
        v = colour == key ? colour : colour | pf.dwRGBAlphaBitMask;
        for (DWORD i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
      }
    }
  }
  m_pddsSurface->Unlock(nullptr);
  return S_OK;
}

HRESULT CTextureEntry::CopyRgbaToSurface() {
  if (!m_pddsSurface || m_RGBAData.size() < static_cast<size_t>(m_dwWidth) * m_dwHeight) return E_FAIL;
  LPDIRECTDRAWSURFACE7 staging = CreateStagingSurface(m_pddsSurface, m_dwWidth, m_dwHeight);
  if (!staging) return E_FAIL;
  DDSURFACEDESC2 desc;
  if (FAILED(LockWaiting(staging, desc))) {
    staging->Release();
    return E_FAIL;
  }
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  const DWORD masks[4] = {pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask, pf.dwRGBAlphaBitMask};
  int shifts[4], widths[4];
  for (int c = 0; c < 4; ++c) MaskShape(masks[c], shifts[c], widths[c]);
  const DWORD bytes = pf.dwRGBBitCount / 8;
  const DWORD* src = m_RGBAData.data();
  for (DWORD y = 0; y < m_dwHeight; ++y) {
    BYTE* p = static_cast<BYTE*>(desc.lpSurface) + static_cast<ptrdiff_t>(y) * desc.lPitch;
    for (DWORD x = 0; x < m_dwWidth; ++x, p += bytes) {
      const DWORD rgba = *src++;
      // The four channels of 0xRRGGBBAA, in the order of masks.
      const DWORD channel[4] = {rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255};
      DWORD v = 0;
      for (int c = 0; c < 4; ++c) {
        if (widths[c] == 0) continue;
        // Low bits are dropped to fit the channel: 8-bit red 255 shifted right by 3 gives 31,
        // shifted left by 11 gives 0xF800 in RGB565.
        const int cut = widths[c] < 8 ? 8 - widths[c] : 0;
        v |= ((channel[c] >> cut) << shifts[c]) & masks[c];
      }
      // Only 2- and 4-byte pixels are written; other sizes are not written.
      if (bytes == 4) {
        std::memcpy(p, &v, 4);
      } else if (bytes == 2) {
        const WORD w16 = static_cast<WORD>(v);
        std::memcpy(p, &w16, 2);
      }
    }
  }
  staging->Unlock(nullptr);
  // As in CopyBitmapToSurface, the Blt stretches the image to the full texture size.
  const HRESULT hr = m_pddsSurface->Blt(nullptr, staging, nullptr, DDBLT_WAIT, nullptr);
  staging->Release();
  return hr;
}

// ---------------------------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------------------------
void TextrSetPath(const char* path) { g_strTexturePath = path ? path : ""; }

CTextureEntry* TextrFind(const char* name) {
  if (!name) return nullptr;
  for (CTextureEntry* e = g_ptcTextureList; e; e = e->m_pNext) {
    // Linear search, names compared without regard to case, so the first entry whose name matches
    // is returned.
    if (strcasecmp(e->m_strName.c_str(), name) == 0) return e;
  }
  return nullptr;
}

HRESULT TextrCreateFromFile(const char* name, DWORD stage, DWORD flags) {
  if (!name) return E_INVALIDARG;
  // An existing name gives S_OK without reloading, and the stage and flags of this call are not
  // used.
  if (TextrFind(name)) return S_OK;
  CTextureEntry* entry = new (std::nothrow) CTextureEntry(name, stage, flags);
  if (!entry) return E_OUTOFMEMORY;
  // The entry is linked before loading, so a failed load's delete also takes it off the list.
  entry->m_pNext = g_ptcTextureList;
  g_ptcTextureList = entry;
  if (FAILED(entry->LoadImageData())) {
    delete entry;
    return E_FAIL;
  }
  // A bitmap's size and depth are read here; TGA data has set them in LoadTargaData.
  if (entry->m_hbmBitmap) {
    BITMAP bm;
    std::memset(&bm, 0, sizeof bm);
    if (!GetObjectA(entry->m_hbmBitmap, sizeof bm, &bm)) {
      delete entry;
      return E_FAIL;
    }
    entry->m_dwWidth = static_cast<DWORD>(bm.bmWidth);
    entry->m_dwHeight = static_cast<DWORD>(bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight);
    entry->m_dwBPP = bm.bmBitsPixel;
  }
  return S_OK;
}

HRESULT TextrCreateEmpty(const char* name, DWORD width, DWORD height, DWORD stage, DWORD flags) {
  if (!name) return E_INVALIDARG;
  // A duplicate name here is an error, unlike in TextrCreateFromFile.
  if (TextrFind(name)) return E_FAIL;
  CTextureEntry* entry = new (std::nothrow) CTextureEntry(name, stage, flags);
  if (!entry) return E_OUTOFMEMORY;
  entry->m_dwWidth = width;
  entry->m_dwHeight = height;
  // Anything but the 32-bit flag gives 16 bits.
  entry->m_dwBPP = (flags & D3DTEXTR_32BITSPERPIXEL) ? 32 : 16;
  entry->m_bHasAlpha = (flags & D3DTEXTR_CREATEWITHALPHA) ? TRUE : FALSE;
  entry->m_pNext = g_ptcTextureList;
  g_ptcTextureList = entry;
  return S_OK;
}

HRESULT TextrRestore(const char* name, LPDIRECT3DDEVICE7 device) {
  CTextureEntry* entry = TextrFind(name);
  if (!entry) return DDERR_NOTFOUND;
  return entry->Restore(device);
}

HRESULT TextrRestoreAll(LPDIRECT3DDEVICE7 device) {
  HRESULT result = S_OK;
  // Every entry is tried even after a failure; the last failure code is returned.
  for (CTextureEntry* e = g_ptcTextureList; e; e = e->m_pNext) {
    const HRESULT hr = e->Restore(device);
    if (FAILED(hr)) result = hr;
  }
  return result;
}

HRESULT TextrInvalidate(const char* name) {
  CTextureEntry* entry = TextrFind(name);
  if (!entry) return DDERR_NOTFOUND;
  entry->Invalidate();
  return S_OK;
}

HRESULT TextrInvalidateAll() {
  for (CTextureEntry* e = g_ptcTextureList; e; e = e->m_pNext) e->Invalidate();
  return S_OK;
}

HRESULT TextrDestroy(const char* name) {
  CTextureEntry* entry = TextrFind(name);
  if (!entry) return DDERR_NOTFOUND;
  // The destructor releases the surface and bitmap and unlinks the entry.
  delete entry;
  return S_OK;
}

void TextrDestroyAll() {
  while (g_ptcTextureList) delete g_ptcTextureList;
}

LPDIRECTDRAWSURFACE7 TextrGetSurface(const char* name) {
  CTextureEntry* entry = TextrFind(name);
  // The surface is returned without an AddRef; it lasts until that entry is next invalidated,
  // restored or destroyed.
  return entry ? entry->m_pddsSurface : nullptr;
}
