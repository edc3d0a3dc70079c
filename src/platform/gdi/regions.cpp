// GDI regions in plain C++: banded span lists, polygon scan conversion and set operations.
#include <algorithm>
#include <cmath>

#include "gdi_objects.h"

namespace vz {
namespace {

// Joins neighbouring bands with equal spans and drops empty ones.
void Normalize(Region* region) {
  // Expects bands sorted by top. Rebuilds the list in order, so each band is compared only with
  // the last band kept. Example: rows [3,4) and [4,5) with the same spans become one band [3,5).
  std::vector<Band> out;
  for (Band& band : region->bands) {
    if (band.spans.empty() || band.bottom <= band.top) continue;
    if (!out.empty() && out.back().bottom == band.top && out.back().spans.size() == band.spans.size() &&
        std::equal(out.back().spans.begin(), out.back().spans.end(), band.spans.begin(),
                   [](const Span& a, const Span& b) { return a.left == b.left && a.right == b.right; })) {
      out.back().bottom = band.bottom;
      continue;
    }
    out.push_back(std::move(band));
  }
  region->bands = std::move(out);
}

// Adds a span to a sorted list, joining it with spans it overlaps or touches.
void AddSpan(std::vector<Span>* spans, LONG left, LONG right) {
  if (right <= left) return;
  // Spans must arrive in increasing left order, since only the last span is checked. A span that
  // touches the last one also joins it: adding {5,8} after {0,5} leaves {0,8}.
  if (!spans->empty() && left <= spans->back().right) {
    spans->back().right = std::max(spans->back().right, right);
    return;
  }
  spans->push_back(Span{left, right});
}

// Relies on bands being sorted by top, so the scan stops at the first band below y. Null means row
// y holds no pixels.
const std::vector<Span>* SpansAt(const Region& region, LONG y) {
  for (const Band& band : region.bands) {
    if (y >= band.top && y < band.bottom) return &band.spans;
    if (band.top > y) break;
  }
  return nullptr;
}

bool Inside(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    // RGN_COPY keeps the first operand and ignores the second.
    default: return a;  // RGN_COPY
  }
}

std::vector<Span> CombineSpans(const std::vector<Span>* a, const std::vector<Span>* b, int mode) {
  std::vector<LONG> xs;
  if (a) {
    for (const Span& s : *a) {
      xs.push_back(s.left);
      xs.push_back(s.right);
    }
  }
  if (b) {
    for (const Span& s : *b) {
      xs.push_back(s.left);
      xs.push_back(s.right);
    }
  }
  // After sorting and dropping duplicates, consecutive edges bound intervals that lie wholly
  // inside or wholly outside each input. Testing each interval's left end is therefore enough.
  // Example: a={0,4}, b={2,6} under XOR gives edges 0,2,4,6 and keeps [0,2) and [4,6).
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto covers = [](const std::vector<Span>* spans, LONG x) {
    if (!spans) return false;
    for (const Span& s : *spans) {
      if (x >= s.left && x < s.right) return true;
    }
    return false;
  };
  std::vector<Span> out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    // Intervals are visited left to right, which meets AddSpan's ordering rule. Kept intervals
    // that are neighbours merge into one span.
    if (Inside(mode, covers(a, xs[i]), covers(b, xs[i]))) AddSpan(&out, xs[i], xs[i + 1]);
  }
  return out;
}

LONG ClampCoordinate(double value) {
  // Clamps to ±2^30 so the conversion to LONG stays in range for far-off crossings.
  const double limit = static_cast<double>(1 << 30);
  return static_cast<LONG>(std::max(-limit, std::min(limit, value)));
}

}  // namespace

int RegionKind(const Region& region) {
  if (region.bands.empty()) return NULLREGION;
  // One band with one span is a rectangle. This depends on Normalize having merged equal rows
  // first.
  if (region.bands.size() == 1 && region.bands[0].spans.size() == 1) return SIMPLEREGION;
  return COMPLEXREGION;
}

Region RectRegion(LONG left, LONG top, LONG right, LONG bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  Region region;
  // A rectangle with zero width or height gives no bands, a NULLREGION.
  if (left < right && top < bottom) region.bands.push_back(Band{top, bottom, {Span{left, right}}});
  return region;
}

Region CombineRegions(const Region& a, const Region& b, int mode) {
  // Every band edge of either input splits the plane into horizontal slices. Within a slice each
  // input's spans stay the same, so they are looked up once at the slice top. For RGN_COPY the
  // second region plays no part.
  std::vector<LONG> ys;
  for (const Band& band : a.bands) {
    ys.push_back(band.top);
    ys.push_back(band.bottom);
  }
  if (mode != RGN_COPY) {
    for (const Band& band : b.bands) {
      ys.push_back(band.top);
      ys.push_back(band.bottom);
    }
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    std::vector<Span> spans = CombineSpans(SpansAt(a, ys[i]), mode == RGN_COPY ? nullptr : SpansAt(b, ys[i]), mode);
    if (!spans.empty()) out.bands.push_back(Band{ys[i], ys[i + 1], std::move(spans)});
  }
  // Slices with equal spans are joined back into taller bands.
  Normalize(&out);
  return out;
}

}  // namespace vz

using vz::Region;
using vz::RegionObject;

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  auto object = std::make_shared<RegionObject>();
  object->region = vz::RectRegion(x1, y1, x2, y2);
  return static_cast<HRGN>(vz::AddGdiObject(object));
}

HRGN CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) return nullptr;
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  // Fewer than two points, a null array or an unknown fill mode sets ERROR_INVALID_PARAMETER and
  // returns null.
  if (!pptl || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LONG minY = pptl[0].y, maxY = pptl[0].y;
  for (int i = 1; i < cPoint; ++i) {
    minY = std::min(minY, pptl[i].y);
    maxY = std::max(maxY, pptl[i].y);
  }
  // The row range is bounded by VZ_REGION_LIMIT, so a huge polygon cannot make the row loop run
  // away.
  minY = std::max<LONG>(minY, -VZ_REGION_LIMIT);
  maxY = std::min<LONG>(maxY, VZ_REGION_LIMIT);
  auto object = std::make_shared<RegionObject>();
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  for (LONG y = minY; y < maxY; ++y) {
    // Each row is sampled through pixel centres. Vertices have integer y, so the sample never hits
    // a vertex, and each edge is counted at most once per row.
    const double sample = y + 0.5;
    crossings.clear();
    for (int i = 0; i < cPoint; ++i) {
      const POINT& p0 = pptl[i];
      const POINT& p1 = pptl[(i + 1) % cPoint];  // the polygon closes itself
      if (p0.y == p1.y) continue;
      const double y0 = p0.y, y1 = p1.y;
      if (sample < std::min(y0, y1) || sample >= std::max(y0, y1)) continue;
      // The x difference is computed in double to avoid integer overflow. Direction is +1 for
      // edges that go down, which the WINDING rule sums.
      const double x = p0.x + (sample - y0) * (static_cast<double>(p1.x) - p0.x) / (y1 - y0);
      crossings.push_back(Crossing{x, p1.y > p0.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    std::vector<vz::Span> spans;
    auto addSpan = [&spans](double xa, double xb) {
      // Takes pixels whose centre lies in [xa, xb). For xa=2.3, ceil(1.8)=2 and centre 2.5 is
      // inside. For xa=2.6, ceil(2.1)=3.
      const LONG left = vz::ClampCoordinate(std::ceil(xa - 0.5));
      const LONG right = vz::ClampCoordinate(std::ceil(xb - 0.5));
      vz::AddSpan(&spans, left, right);
    };
    if (iMode == ALTERNATE) {
      // ALTERNATE pairs the sorted crossings even-odd. An odd last crossing is left unused.
      for (size_t k = 0; k + 1 < crossings.size(); k += 2) addSpan(crossings[k].x, crossings[k + 1].x);
    } else {
      int winding = 0;
      double start = 0;
      for (const Crossing& crossing : crossings) {
        const int before = winding;
        winding += crossing.direction;
        // WINDING fills from where the running count leaves zero to where it returns to zero.
        if (before == 0 && winding != 0) start = crossing.x;
        if (before != 0 && winding == 0) addSpan(start, crossing.x);
      }
    }
    // Each row becomes a band one pixel high. Normalize then stacks identical rows.
    if (!spans.empty()) object->region.bands.push_back(vz::Band{y, y + 1, std::move(spans)});
  }
  vz::Normalize(&object->region);
  return static_cast<HRGN>(vz::AddGdiObject(object));
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  auto dst = vz::FindGdiObjectAs<RegionObject>(hrgnDst);
  auto src1 = vz::FindGdiObjectAs<RegionObject>(hrgnSrc1);
  // For RGN_COPY the second handle is not looked up, so it may be anything. The mode check assumes
  // RGN_AND through RGN_COPY are consecutive values.
  auto src2 = iMode == RGN_COPY ? src1 : vz::FindGdiObjectAs<RegionObject>(hrgnSrc2);
  if (!dst || !src1 || !src2 || iMode < RGN_AND || iMode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // The result is computed before dst is overwritten, so dst may be the same handle as either
  // source.
  Region result = vz::CombineRegions(src1->region, src2->region, iMode);
  dst->region = std::move(result);
  return vz::RegionKind(dst->region);
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
  auto object = vz::FindGdiObjectAs<RegionObject>(hrgn);
  if (!object) return FALSE;
  const std::vector<vz::Span>* spans = vz::SpansAt(object->region, y);
  if (!spans) return FALSE;
  for (const vz::Span& span : *spans) {
    // Spans are half-open, so points on the right or bottom edge are outside.
    if (x >= span.left && x < span.right) return TRUE;
  }
  return FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect) {
  auto object = vz::FindGdiObjectAs<RegionObject>(hrgn);
  if (!object || !lprect) return FALSE;
  Region rect = vz::RectRegion(lprect->left, lprect->top, lprect->right, lprect->bottom);
  // Reversed corners are accepted, because RectRegion orders them.
  return vz::CombineRegions(object->region, rect, RGN_AND).bands.empty() ? FALSE : TRUE;
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = vz::FindGdiObjectAs<RegionObject>(hrgn1);
  auto b = vz::FindGdiObjectAs<RegionObject>(hrgn2);
  if (!a || !b) return ERROR;
  // Two regions are equal when their XOR leaves no pixels. A missing handle returns ERROR.
  return vz::CombineRegions(a->region, b->region, RGN_XOR).bands.empty() ? TRUE : FALSE;
}

int OffsetRgn(HRGN hrgn, int x, int y) {
  auto object = vz::FindGdiObjectAs<RegionObject>(hrgn);
  if (!object) return ERROR;
  // Every edge moves by the same amount, so ordering and merged bands stay valid without
  // Normalize.
  for (vz::Band& band : object->region.bands) {
    band.top += y;
    band.bottom += y;
    for (vz::Span& span : band.spans) {
      span.left += x;
      span.right += x;
    }
  }
  return vz::RegionKind(object->region);
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto object = vz::FindGdiObjectAs<RegionObject>(hrgn);
  if (!object) return FALSE;
  object->region = vz::RectRegion(left, top, right, bottom);
  return TRUE;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto object = vz::FindGdiObjectAs<RegionObject>(hrgn);
  if (!object || !lprc) return ERROR;
  const Region& region = object->region;
  if (region.bands.empty()) {
    SetRectEmpty(lprc);
    return NULLREGION;
  }
  // Within a band, spans are sorted and never empty after Normalize. The first span gives the
  // band's left edge and the last gives its right. The first and last bands give the top and
  // bottom.
  LONG left = region.bands[0].spans.front().left, right = region.bands[0].spans.back().right;
  for (const vz::Band& band : region.bands) {
    left = std::min(left, band.spans.front().left);
    right = std::max(right, band.spans.back().right);
  }
  SetRect(lprc, left, region.bands.front().top, right, region.bands.back().bottom);
  return vz::RegionKind(region);
}
