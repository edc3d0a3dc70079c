// The GDI object table: regions, fonts and device contexts behind their handles.
#pragma once

#include <memory>
#include <vector>

#include "gdi.h"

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

class DcObject : public GdiObject {
 public:
  HFONT font = nullptr;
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

// Region algebra used by the region functions and by clipping.
int RegionKind(const Region& region);
Region RectRegion(LONG left, LONG top, LONG right, LONG bottom);
Region CombineRegions(const Region& a, const Region& b, int mode);

}  // namespace vz
