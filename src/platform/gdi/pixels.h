// Pixel access and format conversion for GDI drawing over PixelViews.
#pragma once

#include <cstdint>

#include "gdi_objects.h"

namespace vz {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// A view of DIB memory described by a header (and the colour table / bit masks that follow it).
// `bits` is the first byte of the memory. False for unsupported formats (compressed, odd bit
// counts, zero or absurd sizes).
bool DibView(const BITMAPINFOHEADER& header, const DWORD* bitfields, const RGBQUAD* colors, int colorCount,
             uint8_t* bits, PixelView* view);
// Bytes per row of a DIB (padded to 4), or 0 when width x bits does not fit.
uint32_t DibStride(LONG width, int bitCount);
// Colour table entries a header asks for (biClrUsed, else 2^bits for up to 8 bits), at most 256.
int DibColorCount(const BITMAPINFOHEADER& header);

// Reads pixel (x, y) as a colour / writes a colour there (alpha bits 0; palettized views get the
// nearest colour of their palette). (x, y) must lie inside the view.
Rgb ReadPixel(const PixelView& view, int x, int y);
void WritePixel(const PixelView& view, int x, int y, Rgb color);
// The raw value (index or packed bits) at (x, y) / written at (x, y).
uint32_t ReadRaw(const PixelView& view, int x, int y);
void WriteRaw(const PixelView& view, int x, int y, uint32_t value);
// The raw value a colour becomes in a view (alpha bits 0).
uint32_t EncodeColor(const PixelView& view, Rgb color);
Rgb DecodeRaw(const PixelView& view, uint32_t raw);

// A rectangle's clip against the DC: calls fn(y, left, right) for each run of pixels of row y
// in [left, right) that lies inside the view and the DC's clip region.
template <class Fn>
void ForEachVisibleRun(const DcObject& dc, const PixelView& view, int y, int left, int right, Fn fn) {
  if (y < 0 || y >= view.height) return;
  if (left < 0) left = 0;
  if (right > view.width) right = view.width;
  if (left >= right) return;
  if (!dc.clip) {
    fn(y, left, right);
    return;
  }
  for (const Band& band : dc.clip->bands) {
    if (y < band.top) break;
    if (y >= band.bottom) continue;
    for (const Span& span : band.spans) {
      const int l = span.left > left ? static_cast<int>(span.left) : left;
      const int r = span.right < right ? static_cast<int>(span.right) : right;
      if (l < r) fn(y, l, r);
    }
    break;
  }
}

}  // namespace vz
