// Bitmaps and drawing between DCs: DIB sections, the stock bitmap, the screen DC, surface DCs,
// BitBlt, StretchDIBits and BMP files (LoadImageA).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "gdi_objects.h"
#include "handles.h"
#include "pixels.h"
#include "raster/surface.h"
#include "surface_dc.h"

#ifndef ERROR_INVALID_DATA
// Defined here only when the platform headers lack it. LoadImageA sets it when ParseBmp or
// ToDisplayBitmap gives back no bitmap.
#define ERROR_INVALID_DATA 13L
#endif

namespace vz {

// Only a bitmap built over a file mapping has a mappedView; one with its own memory leaves it null
// and frees nothing here.
BitmapObject::~BitmapObject() {
  if (mappedView) UnmapViewOfFile(mappedView);
}

namespace {

// Pictures above this many bytes are refused (the game's largest is a few megabytes).
const uint64_t kMaxImageBytes = uint64_t{1} << 28;

// The screen: what the desktop DC draws into, in the display format.
const int kScreenWidth = 640;
// Every desktop DC draws into this one 640 by 480 picture, at 2 bytes a pixel.
const int kScreenHeight = 480;

// The memory is allocated on the first call and then shared by every later view, so all desktop
// DCs write into the same 614400 bytes (rows of 1280 bytes). The masks give the R5G6B5 layout that
// ToDisplayBitmap also produces.
PixelView ScreenView() {
  static std::vector<uint8_t>* memory = new std::vector<uint8_t>(kScreenWidth * kScreenHeight * 2, 0);
  PixelView v;
  v.top = memory->data();
  v.stride = kScreenWidth * 2;
  v.width = kScreenWidth;
  v.height = kScreenHeight;
  v.bitCount = 16;
  v.rMask = 0xF800;
  v.gMask = 0x07E0;
  v.bMask = 0x001F;
  return v;
}

// DibView checks the header and fills the view's size, format and palette; this function then
// decides where the bytes live. The size is stride times height, refused above kMaxImageBytes (256
// MiB). With a section, the offset must be a multiple of 4 and offset plus size must fit inside
// the mapping. Without one, the memory is owned and zeroed, and a failed allocation becomes
// ERROR_NOT_ENOUGH_MEMORY instead of an exception. The stored header is rewritten as a 40-byte one
// with biSizeImage set, which is what GetBitmapObject later reports.
std::shared_ptr<BitmapObject> MakeBitmap(const BITMAPINFOHEADER& header, const DWORD* bitfields,
                                         const RGBQUAD* colors, int colorCount, HANDLE section, DWORD offset) {
  auto bitmap = std::make_shared<BitmapObject>();
  if (!DibView(header, bitfields, colors, colorCount, nullptr, &bitmap->view)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uint64_t stride = DibStride(header.biWidth, header.biBitCount);
  const uint64_t size = stride * static_cast<uint64_t>(bitmap->view.height);
  if (size > kMaxImageBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (section) {
    unsigned char* data = nullptr;
    size_t available = 0;
    if (!GetMappingMemory(section, &data, &available) || offset % 4 != 0 || offset > available ||
        size > available - offset) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // A view of its own keeps the memory alive for as long as the section exists.
    bitmap->mappedView = MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, offset, 0);
    if (!bitmap->mappedView) return nullptr;
    bitmap->bits = static_cast<uint8_t*>(bitmap->mappedView);
    bitmap->section = section;
    bitmap->offset = offset;
  } else {
    try {
      bitmap->own.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    bitmap->bits = bitmap->own.data();
  }
  bitmap->header = header;
  bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
  bitmap->header.biSizeImage = static_cast<DWORD>(size);
  // A positive biHeight means the rows are stored bottom-up, so the picture's top row is the last
  // row in memory. For example, height 3 and stride 32 put top at bits + 64.
  bitmap->view.top = header.biHeight > 0 ? bitmap->bits + stride * (bitmap->view.height - 1) : bitmap->bits;
  bitmap->bitfields[0] = bitmap->view.rMask;
  bitmap->bitfields[1] = bitmap->view.gMask;
  bitmap->bitfields[2] = bitmap->view.bMask;
  return bitmap;
}

// The bytes of a block of a view of 8 bits or more, from its lowest to past its highest.
void BlockBytes(const PixelView& v, int x, int y, int width, int height, uintptr_t* low, uintptr_t* high) {
  // Both the first and the last row are taken, and then ordered, because a bottom-up view has a
  // negative stride. Its last row can lie below its first in memory.
  const uintptr_t first = reinterpret_cast<uintptr_t>(PixelAddress(v, x, y));
  const uintptr_t last = reinterpret_cast<uintptr_t>(PixelAddress(v, x, y + height - 1));
  *low = std::min(first, last);
  *high = std::max(first, last) + static_cast<uintptr_t>(width) * static_cast<uintptr_t>(PixelBytes(v));
}

// CopyPixels a run at a time: rows of 8 bits or more, the source and destination blocks apart in
// memory (views of one mapping may share bytes: those are copied pixel by pixel, in the order
// that decides what such a copy leaves). False when the copy is not of that kind.
bool CopyRuns(const DcObject& dstDc, const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy,
              int width, int height, bool indexCopy, bool packedCopy, uint32_t colourBits) {
  // PixelBytes gives 0 for views that do not have whole bytes per pixel. Those copies go back to
  // the pixel loop in CopyPixels.
  const int sb = PixelBytes(src), db = PixelBytes(dst);
  if (sb == 0 || db == 0) return false;
  uintptr_t srcLow, srcHigh, dstLow, dstHigh;
  BlockBytes(src, sx, sy, width, height, &srcLow, &srcHigh);
  BlockBytes(dst, dx, dy, width, height, &dstLow, &dstHigh);
  // The two half-open byte ranges overlap. Views of one mapping can share bytes, so the copy
  // returns false and CopyPixels handles it pixel by pixel in row order.
  if (srcLow < dstHigh && dstLow < srcHigh) return false;
  enum { kBytes, kMasked, kConverted } kind;
  uint32_t keep = 0;
  ColorConverter converter;
  if (indexCopy) {
    kind = kBytes;  // 8 bits into 8 bits: the index is the whole byte
  } else if (packedCopy) {
    // Shifting by 32 is undefined, so 4-byte pixels take the full word directly. For 2 bytes,
    // whole is 0xFFFF: 565 masks fill it, so the copy is a plain memcpy. For 4-byte pixels with
    // masks 0x00FFFFFF, keep differs from whole and MaskRun gets the run with keep.
    const uint32_t whole = db == 4 ? 0xFFFFFFFFu : (1u << (8 * db)) - 1;
    keep = colourBits & whole;
    kind = keep == whole ? kBytes : kMasked;
  } else if (converter.Setup(src, dst)) {
    kind = kConverted;
  } else {
    return false;
  }
  for (int row = 0; row < height; ++row) {
    // ForEachVisibleRun clips each destination row against the DC's clip region and calls back
    // with half-open [left, right) spans. The source position moves by the same offset from (dx,
    // dy).
    ForEachVisibleRun(dstDc, dst, dy + row, dx, dx + width, [&](int y, int left, int right) {
      const uint8_t* s = PixelAddress(src, sx + (left - dx), sy + (y - dy));
      uint8_t* d = PixelAddress(dst, left, y);
      const int count = right - left;
      if (kind == kBytes) {
        std::memcpy(d, s, static_cast<size_t>(count) * static_cast<size_t>(db));
      } else if (kind == kMasked) {
        MaskRun(db, s, d, count, keep);
      } else {
        converter.ConvertRun(s, d, count);
      }
    });
  }
  return true;
}

// Copies the pixels of src (sx, sy, width, height) to dst at (dx, dy): both already clipped.
// Formats that match copy raw values; others go through colours (alpha bits end up 0).
void CopyPixels(const DcObject& dstDc, const PixelView& dst, int dx, int dy, const PixelView& src, int sx, int sy,
                int width, int height) {
  // Indices carry over unchanged only between views of 8 bits or less. The destination must have
  // no palette, or one that matches the source's entry for entry. Otherwise the indices would name
  // different colours, and the copy goes through colours instead.
  const bool indexCopy = dst.bitCount <= 8 && src.bitCount <= 8 &&
                         (dst.palette.empty() || (src.palette.size() == dst.palette.size() &&
                                                  std::memcmp(src.palette.data(), dst.palette.data(),
                                                              src.palette.size() * sizeof(RGBQUAD)) == 0));
  // The same bit count and masks mean raw values need only the colour bits kept. Alpha and unused
  // bits are left 0, as the function comment says.
  const bool packedCopy = dst.bitCount > 8 && src.bitCount == dst.bitCount && src.rMask == dst.rMask &&
                          src.gMask == dst.gMask && src.bMask == dst.bMask;
  const uint32_t colourBits = dst.rMask | dst.gMask | dst.bMask;
  // This keeps the source index within the destination's range: 0xFF for 8 bits, 0xF for 4 bits,
  // 0x1 for 1 bit.
  const uint32_t indexBits = dst.bitCount <= 8 ? (1u << dst.bitCount) - 1 : 0;
  // The run copier is tried first when RowPaths allows it. If it declines, by returning false, the
  // per-pixel loop below does the whole copy.
  if (RowPaths() && CopyRuns(dstDc, dst, dx, dy, src, sx, sy, width, height, indexCopy, packedCopy, colourBits)) return;
  // Palettized destinations: remember the last match, runs of one colour are common.
  uint32_t lastRaw = 0xFFFFFFFFu, lastValue = 0;
  for (int row = 0; row < height; ++row) {
    ForEachVisibleRun(dstDc, dst, dy + row, dx, dx + width, [&](int y, int left, int right) {
      for (int x = left; x < right; ++x) {
        const uint32_t raw = ReadRaw(src, sx + (x - dx), sy + (y - dy));
        uint32_t value;
        if (indexCopy) {
          value = raw & indexBits;
        } else if (packedCopy) {
          value = raw & colourBits;
        } else if (raw == lastRaw) {
          value = lastValue;
        } else {
          value = EncodeColor(dst, DecodeRaw(src, raw));
          lastRaw = raw;
          lastValue = value;
        }
        WriteRaw(dst, x, y, value);
      }
    });
  }
}

// A copy of a block of a view's raw values as 32-bit words (for copies inside one picture,
// which may overlap).
struct Snapshot {
  // Four bytes per value whatever the source's depth, so a raw value of any width fits.
  std::vector<uint8_t> memory;
  PixelView view;
};

// The snapshot is top-down, 32 bits a pixel, with stride width times 4. BitBlt reads it back with
// ReadRaw at (x - ox, y - oy), so the snapshot starts at the clipped source corner.
void TakeSnapshot(const PixelView& src, int sx, int sy, int width, int height, Snapshot* s) {
  s->memory.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  s->view = PixelView();
  s->view.top = s->memory.data();
  s->view.stride = static_cast<ptrdiff_t>(width) * 4;
  s->view.width = width;
  s->view.height = height;
  s->view.bitCount = 32;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) WriteRaw(s->view, x, y, ReadRaw(src, sx + x, sy + y));
}

// The sizes of the info headers GDI knows (40-byte BITMAPINFOHEADER and its longer versions);
// anything else is refused rather than used to find the colour table.
bool KnownHeaderSize(DWORD size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

}  // namespace

// The DC's pixels come from the first source that applies: a raster surface, then the desktop
// screen, then the selected bitmap. A surface that is empty, has no bits, is a depth format, or is
// not 8, 16, 24 or 32 bits gives false. An 8-bit surface takes the palette set by
// GdiSetSurfaceDCPalette.
bool DcPixels(const DcObject& dc, PixelView* view) {
  if (dc.surface) {
    raster::Surface& s = *dc.surface;
    const raster::PixelFormat& f = s.Format();
    if (s.Empty() || !s.Bits() || f.IsDepth()) return false;
    PixelView v;
    v.top = s.Bits();
    v.stride = s.Pitch();
    v.width = s.Width();
    v.height = s.Height();
    v.bitCount = static_cast<int>(f.bitsPerPixel);
    v.rMask = f.rMask;
    v.gMask = f.gMask;
    v.bMask = f.bMask;
    v.aMask = f.aMask;
    if (v.bitCount == 8) {
      v.palette = dc.surfacePalette;
    } else if (v.bitCount != 16 && v.bitCount != 24 && v.bitCount != 32) {
      return false;
    }
    *view = std::move(v);
    return true;
  }
  if (dc.desktop) {
    *view = ScreenView();
    return true;
  }
  if (dc.bitmapRef && dc.bitmapRef->view.Valid()) {
    *view = dc.bitmapRef->view;
    return true;
  }
  return false;
}

// This is built once, even under concurrent first calls: a 1 by 1, 1-bit bitmap with a black and a
// white entry. It is marked stock so that DetachDcBitmap never clears its selectedIn. isSection is
// false, so GetBitmapObject reports a plain BITMAP with null bmBits.
HBITMAP StockBitmap() {
  static std::once_flag once;
  static HBITMAP handle = nullptr;
  std::call_once(once, [] {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 1;
    const RGBQUAD colors[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    auto bitmap = MakeBitmap(header, nullptr, colors, 2, nullptr, 0);
    bitmap->stock = true;
    bitmap->isSection = false;
    handle = static_cast<HBITMAP>(AddGdiObject(bitmap));
  });
  return handle;
}

// The selected bitmap's back-link to this DC is cleared, except on the stock bitmap. After that
// the DC holds no bitmap reference and no handle.
void DetachDcBitmap(DcObject& dc) {
  if (dc.bitmapRef && !dc.bitmapRef->stock) dc.bitmapRef->selectedIn = nullptr;
  dc.bitmapRef.reset();
  dc.bitmap = nullptr;
}

// With no buffer, this returns the size the object needs. A buffer smaller than a BITMAP gets 0. A
// section gets a full DIBSECTION only when c covers one; otherwise it gets the BITMAP part alone.
// bmBits is given only for sections.
int GetBitmapObject(const BitmapObject& bitmap, int c, void* pv) {
  const bool dib = bitmap.isSection && c >= static_cast<int>(sizeof(DIBSECTION));
  if (!pv) return bitmap.isSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
  if (c < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = bitmap.view.width;
  bm.bmHeight = bitmap.view.height;
  bm.bmWidthBytes = static_cast<LONG>(DibStride(bitmap.view.width, bitmap.view.bitCount));
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(bitmap.view.bitCount);
  bm.bmBits = bitmap.isSection ? bitmap.bits : nullptr;
  if (!dib) {
    std::memcpy(pv, &bm, sizeof bm);
    return static_cast<int>(sizeof bm);
  }
  DIBSECTION ds{};
  ds.dsBm = bm;
  ds.dsBmih = bitmap.header;
  std::memcpy(ds.dsBitfields, bitmap.bitfields, sizeof ds.dsBitfields);
  ds.dshSection = bitmap.section;
  ds.dsOffset = bitmap.offset;
  std::memcpy(pv, &ds, sizeof ds);
  return static_cast<int>(sizeof ds);
}

}  // namespace vz

using vz::BitmapObject;
using vz::DcObject;
using vz::PixelView;

// The HDC is not used. *ppvBits is cleared first, so every failure leaves it null. Only
// DIB_RGB_COLORS and header sizes that KnownHeaderSize accepts get through.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset) {
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || usage != DIB_RGB_COLORS || !vz::KnownHeaderSize(pbmi->bmiHeader.biSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& header = pbmi->bmiHeader;
  // Bit masks follow the 40-byte header (or sit at that place inside a longer header); the colour
  // table follows the whole header.
  const uint8_t* base = reinterpret_cast<const uint8_t*>(pbmi);
  DWORD bitfields[3] = {0, 0, 0};
  // The masks are read at offset 40 from the start of the BITMAPINFO, whatever biSize says.
  if (header.biCompression == BI_BITFIELDS) std::memcpy(bitfields, base + sizeof(BITMAPINFOHEADER), sizeof bitfields);
  const int colorCount = vz::DibColorCount(header);
  // The colour table starts biSize bytes after the header's start. No colours are passed when
  // DibColorCount gives 0.
  const RGBQUAD* colors = reinterpret_cast<const RGBQUAD*>(base + header.biSize);
  auto bitmap = vz::MakeBitmap(header, bitfields, colorCount ? colors : nullptr, colorCount, hSection, offset);
  if (!bitmap) return nullptr;
  if (ppvBits) *ppvBits = bitmap->bits;
  return static_cast<HBITMAP>(vz::AddGdiObject(bitmap));
}

// Drawing here is never batched: every call has finished its pixels before it returns, so there is
// nothing to flush.
BOOL GdiFlush(void) { return TRUE; }

// Only SRCCOPY is drawn. Both DCs must resolve to pixels through DcPixels before a zero or
// negative size counts as success.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  auto dst = vz::FindGdiObjectAs<DcObject>(hdc);
  auto src = vz::FindGdiObjectAs<DcObject>(hdcSrc);
  if (!dst || !src) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (rop != SRCCOPY) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  PixelView dview, sview;
  if (!vz::DcPixels(*dst, &dview) || !vz::DcPixels(*src, &sview)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Handles and formats are checked first, so an empty blit between unusable DCs still fails.
  if (cx <= 0 || cy <= 0) return TRUE;
  // Clip to the source (in 64 bits: coordinates may be anything); the destination is clipped
  // row by row, with its clip region.
  int64_t dx = x, dy = y, sx = x1, sy = y1, w = cx, h = cy;
  // Each edge moves both rectangles and shrinks the size together. For example, x1 = -5, cx = 20
  // and x = 10 become sx = 0, w = 15 and dx = 15.
  if (sx < 0) {
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  if (sx + w > sview.width) w = sview.width - sx;
  if (sy + h > sview.height) h = sview.height - sy;
  // ... and to the destination's bounds before walking rows.
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  if (dx + w > dview.width) w = dview.width - dx;
  if (dy + h > dview.height) h = dview.height - dy;
  if (w <= 0 || h <= 0) return TRUE;
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  // The same top pointer means one picture, such as a DC copying onto itself. The blocks may
  // overlap, so the source is read out completely before anything is written.
  const bool sameMemory = dview.top == sview.top;
  // With whole-byte pixels, rows are copied to a temporary block with memcpy, then spread over the
  // visible runs. The offset into the block is (yy - oy, left - ox).
  if (sameMemory && vz::RowPaths() && sview.bitCount == dview.bitCount && vz::PixelBytes(sview) > 0) {
    // One picture of whole bytes a pixel: the block's rows through a copy, then into the visible runs.
    const size_t rowBytes = static_cast<size_t>(iw) * static_cast<size_t>(vz::PixelBytes(sview));
    std::vector<uint8_t> block(rowBytes * static_cast<size_t>(ih));
    for (int row = 0; row < ih; ++row)
      std::memcpy(block.data() + rowBytes * row,
                  vz::PixelAddress(sview, static_cast<int>(sx), static_cast<int>(sy) + row), rowBytes);
    const int ox = static_cast<int>(dx), oy = static_cast<int>(dy);
    const size_t pixelBytes = static_cast<size_t>(vz::PixelBytes(dview));
    for (int row = 0; row < ih; ++row)
      vz::ForEachVisibleRun(*dst, dview, oy + row, ox, ox + iw, [&](int yy, int left, int right) {
        std::memcpy(vz::PixelAddress(dview, left, yy), block.data() + rowBytes * (yy - oy) + pixelBytes * (left - ox),
                    pixelBytes * static_cast<size_t>(right - left));
      });
    return TRUE;
  }
  // Sub-byte pixels, or the case where RowPaths is off, go through a Snapshot of 32-bit raw values
  // instead.
  if (sameMemory) {
    // One picture (so one format): copy the raw values through a snapshot.
    vz::Snapshot snap;
    vz::TakeSnapshot(sview, static_cast<int>(sx), static_cast<int>(sy), iw, ih, &snap);
    const int ox = static_cast<int>(dx), oy = static_cast<int>(dy);
    for (int row = 0; row < ih; ++row)
      vz::ForEachVisibleRun(*dst, dview, oy + row, ox, ox + iw, [&](int yy, int left, int right) {
        for (int xx = left; xx < right; ++xx) vz::WriteRaw(dview, xx, yy, vz::ReadRaw(snap.view, xx - ox, yy - oy));
      });
    return TRUE;
  }
  // Two different pictures: CopyPixels converts formats as needed, and CopyRuns catches any shared
  // bytes between them.
  vz::CopyPixels(*dst, dview, static_cast<int>(dx), static_cast<int>(dy), sview, static_cast<int>(sx),
                 static_cast<int>(sy), iw, ih);
  return TRUE;
}

// The source is a packed DIB given by header and bits, not a DC, and only SRCCOPY with positive
// sizes is accepted. Each destination pixel takes the source pixel nearest its centre. Pixels that
// map outside either picture are skipped, yet the return is always DestHeight.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  auto dst = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dst) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpBits || !lpbmi || iUsage != DIB_RGB_COLORS || rop != SRCCOPY ||
      !vz::KnownHeaderSize(lpbmi->bmiHeader.biSize) || DestWidth <= 0 || DestHeight <= 0 || SrcWidth <= 0 ||
      SrcHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& header = lpbmi->bmiHeader;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(lpbmi);
  DWORD bitfields[3] = {0, 0, 0};
  if (header.biCompression == BI_BITFIELDS) std::memcpy(bitfields, base + sizeof(BITMAPINFOHEADER), sizeof bitfields);
  const int colorCount = vz::DibColorCount(header);
  PixelView sview, dview;
  if (!vz::DibView(header, bitfields, reinterpret_cast<const RGBQUAD*>(base + header.biSize), colorCount,
                   static_cast<uint8_t*>(const_cast<void*>(lpBits)), &sview) ||
      !vz::DcPixels(*dst, &dview)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The source rectangle's top row: a bottom-up DIB counts ySrc from its bottom row.
  const int64_t top = header.biHeight > 0 ? static_cast<int64_t>(sview.height) - ySrc - SrcHeight : ySrc;
  // Colours into a packed destination go through the converter's tables.
  vz::ColorConverter converter;
  const bool tables = vz::RowPaths() && converter.Setup(sview, dview);
  for (int j = 0; j < DestHeight; ++j) {
    // The destination row's centre is mapped into the source. SrcHeight 2 and DestHeight 4 give j
    // = 0, 1, 2, 3 → 0, 0, 1, 1, so each source row appears twice.
    const int64_t sy = top + (static_cast<int64_t>(2 * j + 1) * SrcHeight) / (2 * static_cast<int64_t>(DestHeight));
    const int64_t yy = static_cast<int64_t>(yDest) + j;
    if (sy < 0 || sy >= sview.height || yy < 0 || yy >= dview.height) continue;
    // Columns visible in the destination (clip region included) that map inside the source.
    vz::ForEachVisibleRun(*dst, dview, static_cast<int>(yy),
                          static_cast<int>(std::max<int64_t>(xDest, INT32_MIN)),
                          static_cast<int>(std::min<int64_t>(static_cast<int64_t>(xDest) + DestWidth, INT32_MAX)),
                          [&](int y, int left, int right) {
                            for (int x = left; x < right; ++x) {
                              const int64_t i = static_cast<int64_t>(x) - xDest;
                              // The same centre sampling is used for columns, measured from the x
                              // the run starts at, relative to xDest.
                              const int64_t sx =
                                  xSrc + ((2 * i + 1) * SrcWidth) / (2 * static_cast<int64_t>(DestWidth));
                              if (sx < 0 || sx >= sview.width) continue;
                              const uint32_t raw = vz::ReadRaw(sview, static_cast<int>(sx), static_cast<int>(sy));
                              if (tables)
                                vz::WriteRaw(dview, x, y, converter.Convert(raw));
                              else
                                vz::WriteRaw(dview, x, y, vz::EncodeColor(dview, vz::DecodeRaw(sview, raw)));
                            }
                          });
  }
  return DestHeight;
}

// ---------------------------------------------------------------------------------------------
// BMP files
// ---------------------------------------------------------------------------------------------
namespace {

// The size check refuses files of 4 GiB or more (high is not 0) and anything above kMaxImageBytes
// plus 4096 bytes. An empty file reads as an empty vector and succeeds; ParseBmp then refuses it.
bool ReadWholeFile(LPCSTR name, std::vector<uint8_t>* data) {
  HANDLE file =
      CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= vz::kMaxImageBytes + 4096;
  if (ok) {
    try {
      data->resize(size);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  DWORD read = 0;
  if (ok && size > 0) ok = ReadFile(file, data->data(), size, &read, nullptr) && read == size;
  CloseHandle(file);
  return ok;
}

// memcpy lets a header be read at any byte offset without alignment. The caller must already know
// that offset plus sizeof(T) is inside data.
template <class T>
T ReadAt(const std::vector<uint8_t>& data, size_t offset) {
  T value;
  std::memcpy(&value, data.data() + offset, sizeof value);
  return value;
}

// The bitmap a BMP file holds, as a DIB section of its own format; null when the file is
// damaged or of a kind we do not read (compressed, OS/2 headers).
std::shared_ptr<BitmapObject> ParseBmp(const std::vector<uint8_t>& data) {
  // Each table and the pixel rows are checked against the file's length before any memory is set
  // aside for them. An out-of-range offset or size returns null, never a partial bitmap.
  const size_t fileHeader = sizeof(BITMAPFILEHEADER);
  if (data.size() < fileHeader + sizeof(BITMAPINFOHEADER)) return nullptr;
  const auto file = ReadAt<BITMAPFILEHEADER>(data, 0);
  const auto header = ReadAt<BITMAPINFOHEADER>(data, fileHeader);
  if (file.bfType != 0x4D42 || header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > data.size() - fileHeader)
    return nullptr;
  DWORD bitfields[3] = {0, 0, 0};
  size_t colorsAt = fileHeader + header.biSize;
  if (header.biCompression == BI_BITFIELDS) {
    // The masks follow a 40-byte header, or are part of a longer one.
    const size_t masksAt = fileHeader + sizeof(BITMAPINFOHEADER);
    if (masksAt + sizeof bitfields > data.size()) return nullptr;
    std::memcpy(bitfields, data.data() + masksAt, sizeof bitfields);
    // With a 40-byte header the three masks sit between it and the colour table, so the table
    // starts 12 bytes later.
    if (header.biSize == sizeof(BITMAPINFOHEADER)) colorsAt += sizeof bitfields;
  }
  const int colorCount = vz::DibColorCount(header);
  if (colorsAt + static_cast<size_t>(colorCount) * sizeof(RGBQUAD) > data.size()) return nullptr;
  // The file must hold every row before any memory is set aside for them.
  const uint64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  const uint64_t needed = static_cast<uint64_t>(vz::DibStride(header.biWidth, header.biBitCount)) * rows;
  if (file.bfOffBits > data.size() || needed > data.size() - file.bfOffBits) return nullptr;
  std::vector<RGBQUAD> colors(static_cast<size_t>(colorCount));
  if (colorCount) std::memcpy(colors.data(), data.data() + colorsAt, colors.size() * sizeof(RGBQUAD));
  auto bitmap = vz::MakeBitmap(header, bitfields, colors.empty() ? nullptr : colors.data(), colorCount, nullptr, 0);
  if (!bitmap) return nullptr;
  const size_t size = bitmap->own.size();
  // This checks again against the size MakeBitmap actually allocated, since that size is the one
  // copied.
  if (file.bfOffBits > data.size() || size > data.size() - file.bfOffBits) return nullptr;
  // Rows are copied in the file's order. The view's top, set in MakeBitmap, handles which row is
  // at the top of the picture.
  std::memcpy(bitmap->bits, data.data() + file.bfOffBits, size);
  return bitmap;
}

// The picture converted to the display format (R5G6B5, top-down), shown as a plain bitmap.
std::shared_ptr<BitmapObject> ToDisplayBitmap(const BitmapObject& dib) {
  // The negative height makes the copy top-down.
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = dib.view.width;
  header.biHeight = -dib.view.height;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biCompression = BI_BITFIELDS;
  const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  auto bitmap = vz::MakeBitmap(header, masks, nullptr, 0, nullptr, 0);
  if (!bitmap) return nullptr;
  vz::ColorConverter converter;
  const bool tables = vz::RowPaths() && converter.Setup(dib.view, bitmap->view);
  // There are three paths. A whole-byte source with tables converts each row at once. A sub-byte
  // source with tables converts pixel by pixel. Without tables, each pixel goes through ReadPixel
  // and WritePixel.
  for (int y = 0; y < dib.view.height; ++y) {
    if (tables && vz::PixelBytes(dib.view) > 0) {
      converter.ConvertRun(vz::PixelAddress(dib.view, 0, y), vz::PixelAddress(bitmap->view, 0, y), dib.view.width);
    } else if (tables) {
      for (int x = 0; x < dib.view.width; ++x)
        vz::WriteRaw(bitmap->view, x, y, converter.Convert(vz::ReadRaw(dib.view, x, y)));
    } else {
      for (int x = 0; x < dib.view.width; ++x) vz::WritePixel(bitmap->view, x, y, vz::ReadPixel(dib.view, x, y));
    }
  }
  // Marked as not a section, so GetBitmapObject reports a plain BITMAP with no bits pointer.
  bitmap->isSection = false;
  return bitmap;
}

}  // namespace

// Only bitmaps from files at their own size are loaded. Any failure to read the file, including
// size or memory limits, is reported as ERROR_FILE_NOT_FOUND.
HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  (void)hInst;  // files only: no module resources
  if (!name || type != IMAGE_BITMAP || !(fuLoad & LR_LOADFROMFILE) || cx != 0 || cy != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::vector<uint8_t> data;
  if (!ReadWholeFile(name, &data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto bitmap = ParseBmp(data);
  // Without LR_CREATEDIBSECTION the file's own-format bitmap is swapped for its 16-bit display
  // copy, and only that copy gets a handle.
  if (bitmap && !(fuLoad & LR_CREATEDIBSECTION)) bitmap = ToDisplayBitmap(*bitmap);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return vz::AddGdiObject(bitmap);
}

// ---------------------------------------------------------------------------------------------
// The screen DC and surface DCs
// ---------------------------------------------------------------------------------------------
HDC GetDC(HWND) {
  // The window is ignored: each call makes a new DC on the shared screen picture. Each such DC
  // holds a handle until ReleaseDC removes it.
  auto dc = std::make_shared<DcObject>();
  dc->desktop = true;
  dc->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  dc->fontRef = vz::FindGdiObjectAs<vz::FontObject>(dc->font);
  return static_cast<HDC>(vz::AddGdiObject(dc));
}

// Only desktop DCs are released here; surface DCs go through GdiReleaseSurfaceDC.
int ReleaseDC(HWND, HDC hDC) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hDC);
  if (!dc || !dc->desktop) return 0;
  return vz::RemoveGdiObject(hDC) ? 1 : 0;
}

// DcPixels is run as a probe, so a surface of a format it refuses gets no handle at all. The DC
// keeps the raw surface pointer for its later draws.
HDC GdiCreateSurfaceDC(raster::Surface* surface) {
  if (!surface) return nullptr;
  auto dc = std::make_shared<DcObject>();
  dc->surface = surface;
  PixelView probe;
  if (!vz::DcPixels(*dc, &probe)) return nullptr;
  dc->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  dc->fontRef = vz::FindGdiObjectAs<vz::FontObject>(dc->font);
  return static_cast<HDC>(vz::AddGdiObject(dc));
}

BOOL GdiReleaseSurfaceDC(HDC hdc) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc || !dc->surface) return FALSE;
  return vz::RemoveGdiObject(hdc) ? TRUE : FALSE;
}

// Each colour is read as 0x00RRGGBB: 0x00FF8000 gives red 255, green 128 and blue 0. A count of 0
// empties the palette, and more than 256 is refused.
BOOL GdiSetSurfaceDCPalette(HDC hdc, const uint32_t* colors, int count) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc || !dc->surface || count < 0 || count > 256 || (count > 0 && !colors)) return FALSE;
  dc->surfacePalette.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    RGBQUAD& q = dc->surfacePalette[static_cast<size_t>(i)];
    q.rgbRed = static_cast<BYTE>(colors[i] >> 16);
    q.rgbGreen = static_cast<BYTE>(colors[i] >> 8);
    q.rgbBlue = static_cast<BYTE>(colors[i]);
    q.rgbReserved = 0;
  }
  return TRUE;
}
