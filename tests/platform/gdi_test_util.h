// Small fixtures for the GDI drawing tests: DIB sections in a DC, surfaces and pixel access.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gdi.h"
#include "raster/surface.h"
#include "surface_dc.h"

namespace gditest {

// A DIB section selected into its own memory DC.
struct Dib {
  // Owned bitmap, deleted in the destructor.
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  // The object SelectObject replaced in dc; it is selected back before the DC is deleted.
  HGDIOBJ previous = nullptr;
  // Pixel memory owned by the bitmap, null if CreateDIBSection failed.
  uint8_t* bits = nullptr;
  int width = 0, height = 0, bitCount = 0, stride = 0;
  bool topDown = true;

  Dib(int w, int h, int bpp, bool topDownRows = true, const std::vector<RGBQUAD>& colors = {},
      const DWORD* masks = nullptr)
      : width(w), height(h), bitCount(bpp), topDown(topDownRows) {
    // Room for the header plus a full 256-entry table; masks and palette are both copied right
    // after the header, so a non-empty palette overwrites the masks.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = w;
    // A negative height asks for top-down rows, matching how Row reads topDown.
    header.biHeight = topDownRows ? -h : h;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bpp);
    header.biCompression = masks ? BI_BITFIELDS : BI_RGB;
    header.biClrUsed = static_cast<DWORD>(colors.size());
    std::memcpy(info.data(), &header, sizeof header);
    if (masks) std::memcpy(info.data() + sizeof header, masks, 3 * sizeof(DWORD));
    if (!colors.empty()) std::memcpy(info.data() + sizeof header, colors.data(), colors.size() * sizeof(RGBQUAD));
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 72 bits, giving
    // (72+31)/32 = 3 words, i.e. 12 bytes.
    stride = ((w * bpp + 31) / 32) * 4;
    dc = CreateCompatibleDC(nullptr);
    if (bitmap) previous = SelectObject(dc, bitmap);
  }
  // Selecting the old object back first releases the bitmap from the DC before either is deleted.
  ~Dib() {
    if (dc) {
      SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  // Memory of row y counted from the top of the picture.
  uint8_t* Row(int y) const { return bits + static_cast<size_t>(topDown ? y : height - 1 - y) * stride; }
  // 1-bit pixels are packed most significant bit first and 4-bit pixels high nibble first, so x=3
  // at 4 bits is the low nibble of byte 1; wider pixels are little-endian.
  uint32_t Get(int x, int y) const {
    const uint8_t* r = Row(y);
    switch (bitCount) {
      case 1:
        return (r[x / 8] >> (7 - x % 8)) & 1;
      case 4:
        return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
      case 8:
        return r[x];
      case 16:
        return r[2 * x] | r[2 * x + 1] << 8;
      case 24:
        return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
      default:
        // The top byte is widened to uint32_t before shifting by 24 so values of 128 and up do not
        // overflow int.
        return r[4 * x] | r[4 * x + 1] << 8 | r[4 * x + 2] << 16 | static_cast<uint32_t>(r[4 * x + 3]) << 24;
    }
  }
  // Sub-byte writes clear and set only the pixel's own bits, e.g. x=10 at 1 bit changes bit 0x20
  // of byte 1; 16, 24 and 32-bit values are stored low byte first.
  void Set(int x, int y, uint32_t v) const {
    uint8_t* r = Row(y);
    switch (bitCount) {
      case 1:
        r[x / 8] = static_cast<uint8_t>((r[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8)));
        break;
      case 4:
        r[x / 2] = static_cast<uint8_t>(x % 2 ? (r[x / 2] & 0xF0) | (v & 15) : (r[x / 2] & 0x0F) | (v & 15) << 4);
        break;
      case 8:
        r[x] = static_cast<uint8_t>(v);
        break;
      default:
        for (int i = 0; i < bitCount / 8; ++i) r[bitCount / 8 * x + i] = static_cast<uint8_t>(v >> (8 * i));
    }
  }
};

// A surface with its DC.
struct SurfaceDc {
  // Declared before dc, so the surface exists when the constructor hands its address to
  // GdiCreateSurfaceDC; copying is deleted because the DC refers to this member.
  raster::Surface surface;
  HDC dc = nullptr;
  SurfaceDc(int w, int h, const raster::PixelFormat& format) : surface(w, h, format) {
    dc = GdiCreateSurfaceDC(&surface);
  }
  // The destructor body runs before members are destroyed, so the DC is released while its surface
  // is still alive.
  ~SurfaceDc() {
    if (dc) GdiReleaseSurfaceDC(dc);
  }
  SurfaceDc(const SurfaceDc&) = delete;
  SurfaceDc& operator=(const SurfaceDc&) = delete;
  uint32_t Get(int x, int y) const { return surface.GetPixel(x, y); }
  void Set(int x, int y, uint32_t v) { surface.SetPixel(x, y, v); }
  void Fill(uint32_t v) {
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x) surface.SetPixel(x, y, v);
  }
};

}  // namespace gditest
