// The GDI object table: regions, fonts and device contexts behind their handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gdi.h"

namespace raster {
class Surface;
}

namespace vz {

// A region: horizontal bands (sorted by y, disjoint, no two neighbours alike), each with sorted,
// disjoint, non-touching spans [left, right).
struct Span {
  LONG left;
  LONG right;
};
struct Band {
  LONG top;
  LONG bottom;
  std::vector<Span> spans;
};
struct Region {
  std::vector<Band> bands;
};

class GdiObject {
 public:
  virtual ~GdiObject() = default;
  bool stock = false;
};

class RegionObject : public GdiObject {
 public:
  Region region;
};

class FontObject : public GdiObject {
 public:
  LOGFONTA logfont;
};

// Where a DC's pixels are: rows from the top, `stride` bytes apart (negative for bottom-up
// memory). 1, 4 and 8 bits are indices into `palette` (which may be empty for a palettized surface
// whose colours GDI does not know); 16, 24 and 32 bits are packed with the masks.
struct PixelView {
  uint8_t* top = nullptr;
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  int bitCount = 0;
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  std::vector<RGBQUAD> palette;
  bool Valid() const { return top != nullptr && width > 0 && height > 0; }
};

// A bitmap: a DIB section (own memory or a view of a page-file mapping) or, for LoadImageA
// without LR_CREATEDIBSECTION, a display-format bitmap that does not show its memory.
class BitmapObject : public GdiObject {
 public:
  ~BitmapObject() override;
  BITMAPINFOHEADER header{};  // biHeight keeps its sign; biSizeImage filled in
  DWORD bitfields[3] = {0, 0, 0};
  PixelView view;
  uint8_t* bits = nullptr;     // first byte of the pixel memory
  std::vector<uint8_t> own;    // the memory when there is no mapping
  void* mappedView = nullptr;  // MapViewOfFile of the mapping, keeping it alive
  HANDLE section = nullptr;
  DWORD offset = 0;
  bool isSection = true;
  HDC selectedIn = nullptr;  // the memory DC holding it, if any (stock bitmaps: never set)
};

class DcObject : public GdiObject {
 public:
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;                // memory DCs: the selected bitmap
  std::shared_ptr<BitmapObject> bitmapRef;  // keeps a deleted but selected bitmap usable
  raster::Surface* surface = nullptr;       // surface DCs: the surface drawn into
  std::vector<RGBQUAD> surfacePalette;      // colours of an 8-bit surface, when known
  bool desktop = false;                     // the screen DC from GetDC
  std::shared_ptr<FontObject> fontRef;  // keeps a deleted but selected font usable
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  std::shared_ptr<Region> clip;  // null: no clip region
};

HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> FindGdiObjectAs(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(FindGdiObject(handle));
}
bool RemoveGdiObject(HGDIOBJ handle);

// The pixels of a DC (a memory DC's bitmap, a surface, the screen); false when it has none.
bool DcPixels(const DcObject& dc, PixelView* view);
// The 1 x 1 monochrome bitmap a memory DC starts with.
HBITMAP StockBitmap();
// Called by DeleteDC / surface DC release: lets the DC's bitmap go.
void DetachDcBitmap(DcObject& dc);
// GetObjectA for bitmaps: BITMAP, or DIBSECTION for a DIB section when c is large enough.
int GetBitmapObject(const BitmapObject& bitmap, int c, void* pv);

// Region algebra used by the region functions and by clipping.
int RegionKind(const Region& region);
Region RectRegion(LONG left, LONG top, LONG right, LONG bottom);
Region CombineRegions(const Region& a, const Region& b, int mode);

}  // namespace vz
