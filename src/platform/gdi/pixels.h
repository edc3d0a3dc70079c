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

// The row paths below (the default) or, when off, every copy and conversion pixel by pixel
// through ReadRaw, DecodeRaw, EncodeColor and WriteRaw: both give the same pixels, the tests draw
// both ways and compare. VZ_GDI_REFERENCE=1 in the environment starts them off.
void SetRowPaths(bool on);
bool RowPaths();

// Bytes a pixel of a view takes when its rows can be walked a byte at a time (8, 16, 24 and 32
// bits); 0 for 1 and 4 bits.
inline int PixelBytes(const PixelView& view) { return view.bitCount >= 8 ? view.bitCount / 8 : 0; }
// The first byte of pixel (x, y) of such a view.
inline uint8_t* PixelAddress(const PixelView& view, int x, int y) {
  return view.top + view.stride * y + static_cast<ptrdiff_t>(x) * PixelBytes(view);
}

// Raw values of one view's format turned into another's, the same value as
// EncodeColor(to, DecodeRaw(from, raw)), through a table per channel (256 entries at most)
// instead of widening and cutting every channel of every pixel. Made for packed sources with
// contiguous masks and palettized ones, into packed destinations.
class ColorConverter {
 public:
  // False when the pair has no table: a palettized destination (whose colours are matched by
  // distance) or a source mask with a gap.
  bool Setup(const PixelView& from, const PixelView& to);
  uint32_t Convert(uint32_t raw) const {
    if (indexed_) return table_[0][raw & 0xFFu];
    return table_[0][(raw >> shift_[0]) & mask_[0]] | table_[1][(raw >> shift_[1]) & mask_[1]] |
           table_[2][(raw >> shift_[2]) & mask_[2]];
  }
  // count pixels of a row of `from` at s into a row of `to` at d (both views of 8 bits or more).
  void ConvertRun(const uint8_t* s, uint8_t* d, int count) const;

 private:
  bool indexed_ = false;
  int fromBytes_ = 0, toBytes_ = 0;
  int shift_[3] = {0, 0, 0};
  uint32_t mask_[3] = {0, 0, 0};
  uint32_t table_[3][256];
};

// count raw values from s to d, rows of `bytes` per pixel (1 to 4), each value and-ed with keep
// (the stored bytes are the value's low ones, as WriteRaw stores them).
void MaskRun(int bytes, const uint8_t* s, uint8_t* d, int count, uint32_t keep);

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
