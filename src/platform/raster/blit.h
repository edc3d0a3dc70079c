// Rectangle copies between surfaces: plain copy, nearest-neighbour stretch, source colour key,
// mirroring, colour fill and conversion between formats. Every routine clips to the destination
// (and to an optional clip rectangle) and never reads outside the source rectangle it is given.
#pragma once

#include <cstdint>

#include "raster/surface.h"

namespace raster {

// Half-open rectangle [left, right) x [top, bottom).
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The whole of a surface.
Rect Bounds(const Surface& surface);
// The common part of two rectangles (Empty() when they do not meet).
Rect Intersect(const Rect& a, const Rect& b);
// Whether inner is non-empty and lies completely inside outer.
bool Contains(const Rect& outer, const Rect& inner);

struct BlitOptions {
  // Skip source pixels whose raw value equals sourceKey (compared in the source's format).
  bool useSourceKey = false;
  uint32_t sourceKey = 0;
  bool mirrorLeftRight = false;
  bool mirrorUpDown = false;
  // Extra clip rectangle on the destination (nullptr: the destination's bounds only).
  const Rect* clip = nullptr;
};

// Converts a raw pixel between two colour formats (through 8 bits per channel; a format without
// alpha reads as opaque). Same formats give the pixel back unchanged.
uint32_t ConvertPixel(const PixelFormat& from, const PixelFormat& to, uint32_t pixel);

// Copies sourceRect of source onto destRect of dest. When the sizes differ the picture is
// stretched by nearest neighbour: destination column i of a w-wide rectangle reads source column
// i * sourceWidth / w. The mapping is that of the whole destRect; clipping only drops pixels.
// Different colour formats are converted; depth surfaces only copy to the same depth format.
// sourceRect must lie inside source; returns false (drawing nothing) when it does not, when a
// rectangle is empty or inverted, or when the formats cannot be converted.
// source and dest may be the same surface, also with overlapping rectangles.
bool Blit(Surface& dest, const Rect& destRect, const Surface& source, const Rect& sourceRect,
          const BlitOptions& options = BlitOptions());

// Writes the raw value, cut to the pixel size, into rect clipped to dest (and to clip).
void Fill(Surface& dest, const Rect& rect, uint32_t value, const Rect* clip = nullptr);

}  // namespace raster
