/*
 * Software rasteriser for generated images. Colours and Paints map a pixel position to RGB, and a
 * Canvas holds a row-major pixel array. Every antialiased shape computes a signed distance or
 * coverage per pixel and funnels it through plot, which applies paint alpha, the blend mode and
 * key-colour rules. Text goes through FreeType into a trimmed coverage mask, optionally dilated
 * for an outline, and is plotted as shadow, outline and fill layers in that order. A seeded
 * shift-and-xor generator supplies repeatable random numbers. BMP and PNG encoders turn a canvas
 * into bytes and write files, creating parent directories; BMP can also be read back.
 */
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace content {

namespace {

// Rounds to nearest and saturates, e.g. 127.4 gives 127, 254.6 gives 255 and -3 gives 0.
uint8_t ClampByte(float v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Coverage of a pixel whose centre lies 'd' pixels outside an edge (negative = inside).
float EdgeCoverage(float d) { return Clamp01(0.5f - d); }

// Piecewise-linear lookup over stops in ascending 'at' order. Before the first stop it returns the
// first colour and after the last stop the last colour; an empty list yields black. Example: stops
// {0: black, 1: white} at t = 0.25 give span 1 and u 0.25, so each channel is 63.75, rounded to
// 64. Two stops at the same position give span 0, so u is 1 and the later colour wins.
Rgb StopsAt(const std::vector<Paint::Stop>& stops, float t) {
  if (stops.empty()) return kBlack;
  if (t <= stops.front().at) return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      float span = stops[i].at - stops[i - 1].at;
      float u = span > 0 ? (t - stops[i - 1].at) / span : 1.0f;
      return Mix(stops[i - 1].color, stops[i].color, u);
    }
  }
  return stops.back().color;
}

struct Box {
  int x0, y0, x1, y1;  // inclusive-exclusive
};

// Pads the float bounds by one pixel before and two after so the half-pixel antialiased rim and
// rounding stay inside, then clips to the canvas. Example: minX 10.3 gives 9 and maxX 20.2 gives
// 23 (exclusive). A shape fully off-canvas yields an empty box, and the callers' loops then do
// nothing.
Box ClipBox(float minX, float minY, float maxX, float maxY, int w, int h) {
  Box b;
  b.x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
  b.y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
  b.x1 = std::min(w, static_cast<int>(std::ceil(maxX)) + 2);
  b.y1 = std::min(h, static_cast<int>(std::ceil(maxY)) + 2);
  return b;
}

// Little-endian writers for the BMP header; PNG chunks use PutBe32 because that format is
// big-endian.
void PutLe16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void PutLe32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void PutBe32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
// Reads bytes at+0..at+3 without bounds checks; DecodeBmp only calls it on header offsets after
// confirming at least 54 bytes.
uint32_t GetLe32(const std::vector<uint8_t>& v, size_t at) {
  return static_cast<uint32_t>(v[at]) | (static_cast<uint32_t>(v[at + 1]) << 8) |
         (static_cast<uint32_t>(v[at + 2]) << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}
uint16_t GetLe16(const std::vector<uint8_t>& v, size_t at) {
  return static_cast<uint16_t>(v[at] | (v[at + 1] << 8));
}

// Directory-creation errors land in ec and are otherwise ignored, so a bad path only surfaces when
// the open fails. Existing files are truncated. Failures print a message to stderr and return
// false.
bool WriteBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
  std::error_code ec;
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) {
    std::cerr << "cannot create " << path << "\n";
    return false;
  }
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    std::cerr << "cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colours

Rgb Hex(uint32_t v) {
  // Reads the low 24 bits as 0xRRGGBB and drops the top byte, e.g. 0x336699 gives (0x33, 0x66,
  // 0x99).
  return Rgb(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
}

// Per-channel linear interpolation with t clamped to [0,1], so t = 0 returns a and t = 1 returns
// b.
Rgb Mix(Rgb a, Rgb b, float t) {
  t = Clamp01(t);
  return Rgb(ClampByte(a.r + (b.r - a.r) * t), ClampByte(a.g + (b.g - a.g) * t),
             ClampByte(a.b + (b.b - a.b) * t));
}

// Moves t of the way toward white; Darken does the same toward black, and Scale multiplies each
// channel and saturates at 255.
Rgb Lighten(Rgb c, float t) { return Mix(c, kWhite, t); }
Rgb Darken(Rgb c, float t) { return Mix(c, kBlack, t); }
Rgb Scale(Rgb c, float f) { return Rgb(ClampByte(c.r * f), ClampByte(c.g * f), ClampByte(c.b * f)); }

// True for colours in the near-key band (red and blue below 8, green at least 248) that are not
// exactly kKey; clearNearKeys moves these out of the band.
bool IsNearKey(Rgb c) { return c != kKey && c.r < 8 && c.g >= 248 && c.b < 8; }

// ---------------------------------------------------------------------------------------------
// Paint

Paint::Paint(Rgb c) : colorAt([c](float, float) { return c; }) {}

// Both two-colour overloads differ only in argument order and build stops at 0 and 1.
Paint Paint::Linear(float x0, float y0, Rgb c0, float x1, float y1, Rgb c1) {
  return Linear(x0, y0, x1, y1, {{0.0f, c0}, {1.0f, c1}});
}

Paint Paint::Linear(float x0, float y0, float x1, float y1, Rgb c0, Rgb c1) {
  return Linear(x0, y0, x1, y1, {{0.0f, c0}, {1.0f, c1}});
}

// Projects each sample onto the start-to-end vector, divided by its squared length, so t is 0 at
// the start point and 1 at the end. Clamping extends the end colours flat beyond the segment.
// Example: (0,0) to (100,0) at x = 25 gives t 0.25. Equal endpoints force len2 to 1 with dx = dy =
// 0, so t is 0 and the first stop fills everything.
Paint Paint::Linear(float x0, float y0, float x1, float y1, std::vector<Stop> stops) {
  float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  if (len2 <= 0) len2 = 1;
  return Paint([=](float x, float y) {
    float t = ((x - x0) * dx + (y - y0) * dy) / len2;
    return StopsAt(stops, Clamp01(t));
  });
}

Paint Paint::Radial(float cx, float cy, float r, Rgb inner, Rgb outer) {
  return Radial(cx, cy, r, {{0.0f, inner}, {1.0f, outer}});
}

// t is distance from the centre divided by r and is clamped at 1, so everything beyond r takes the
// last stop; a non-positive radius is treated as 1.
Paint Paint::Radial(float cx, float cy, float r, std::vector<Stop> stops) {
  if (r <= 0) r = 1;
  return Paint([=](float x, float y) {
    float t = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r;
    return StopsAt(stops, Clamp01(t));
  });
}

// ---------------------------------------------------------------------------------------------
// Canvas

Canvas::Canvas(int width, int height, Rgb fill)
    : w_(std::max(0, width)), h_(std::max(0, height)),
      px_(static_cast<size_t>(w_) * static_cast<size_t>(h_), fill) {}

// Starts fully filled with the key colour and sets keyed_, which changes how plot, highlight,
// downsample and crop treat key pixels.
Canvas Canvas::Keyed(int width, int height) {
  Canvas c(width, height, kKey);
  c.keyed_ = true;
  return c;
}

// Shared per-pixel write behind every antialiased primitive. Effective coverage is coverage times
// paint alpha, capped at 1; zero or less writes nothing. Paint is sampled at the pixel centre.
void Canvas::plot(int x, int y, const Paint& paint, float coverage) {
  if (!inside(x, y)) return;
  float cov = coverage * paint.alpha;
  if (cov <= 0.0f) return;
  if (cov > 1.0f) cov = 1.0f;
  Rgb& d = px_[static_cast<size_t>(y) * w_ + x];
  Rgb c = paint.colorAt(x + 0.5f, y + 0.5f);
  // A key pixel on a keyed canvas has no colour to blend with, so it either becomes the opaque
  // paint colour (cov of at least 0.5) or stays key. Keyed edges therefore stay hard; e.g. cov 0.3
  // leaves the key.
  if (keyed_ && d == kKey) {
    if (cov >= 0.5f) d = c;
    return;
  }
  // Normal lerps toward c by cov. Add adds c scaled by cov with saturation. Multiply lerps toward
  // d*c/255, e.g. d 200 and c 128 give m 100, so cov 0.5 gives 150.
  switch (paint.blend) {
    case Blend::Normal:
      d = Mix(d, c, cov);
      break;
    case Blend::Add:
      d = Rgb(ClampByte(d.r + c.r * cov), ClampByte(d.g + c.g * cov), ClampByte(d.b + c.b * cov));
      break;
    case Blend::Multiply: {
      Rgb m(ClampByte(d.r * c.r / 255.0f), ClampByte(d.g * c.g / 255.0f),
            ClampByte(d.b * c.b / 255.0f));
      d = Mix(d, m, cov);
      break;
    }
  }
}

void Canvas::fill(const Paint& paint) { fillRect(0, 0, w_, h_, paint); }

// Clipped to the canvas; zero or negative sizes draw nothing. Full coverage still goes through
// plot, so alpha and blend apply.
void Canvas::fillRect(int x, int y, int w, int h, const Paint& paint) {
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(w_, x + w), y1 = std::min(h_, y + h);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) plot(i, j, paint, 1.0f);
}

// Top and bottom bands span the full width, while the side bands sit between them, so corners are
// not plotted twice; a double plot would double-blend translucent paint. When h is below 2t the
// side heights are negative and fillRect draws nothing for them.
void Canvas::frameRect(int x, int y, int w, int h, int t, const Paint& paint) {
  fillRect(x, y, w, t, paint);
  fillRect(x, y + h - t, w, t, paint);
  fillRect(x, y + t, t, h - 2 * t, paint);
  fillRect(x + w - t, y + t, t, h - 2 * t, paint);
}

// Signed distance to a rounded box. q is the pixel's offset beyond the rectangle shrunk by the
// radius; outside, the Euclidean length of its positive parts counts, inside the larger negative
// component does, and the radius is subtracted. The radius is capped at half the shorter side,
// giving a stadium or circle. Example: a 10x10 box with radius 2 at its centre pixel gives qx = qy
// = -3 and d = -5, so full coverage.
void Canvas::roundRect(float x, float y, float w, float h, float radius, const Paint& paint) {
  float cx = x + w / 2, cy = y + h / 2, hw = w / 2, hh = h / 2;
  radius = std::min(radius, std::min(hw, hh));
  Box b = ClipBox(x, y, x + w, y + h, w_, h_);
  for (int j = b.y0; j < b.y1; ++j) {
    for (int i = b.x0; i < b.x1; ++i) {
      float qx = std::fabs(i + 0.5f - cx) - (hw - radius);
      float qy = std::fabs(j + 0.5f - cy) - (hh - radius);
      float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
      float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
      plot(i, j, paint, EdgeCoverage(d));
    }
  }
}

void Canvas::circle(float cx, float cy, float r, const Paint& paint) {
  ellipse(cx, cy, r, r, paint);
}

// angle is in radians. Rotates the offset into the ellipse frame (u, v), and f is 1 on the
// boundary. (f-1) divided by the gradient length approximates the distance in pixels. Example: a
// circle with r 10 at distance 10.5 gives f - 1 = 0.1025 and g = 0.21, so d is about 0.49 and
// coverage about 0.01. The box uses the larger radius on both axes so any rotation fits.
void Canvas::ellipse(float cx, float cy, float rx, float ry, const Paint& paint, float angle) {
  if (rx <= 0 || ry <= 0) return;
  float c = std::cos(angle), s = std::sin(angle);
  float ext = std::max(rx, ry);
  Box b = ClipBox(cx - ext, cy - ext, cx + ext, cy + ext, w_, h_);
  float rx2 = rx * rx, ry2 = ry * ry;
  for (int j = b.y0; j < b.y1; ++j) {
    for (int i = b.x0; i < b.x1; ++i) {
      float dx = i + 0.5f - cx, dy = j + 0.5f - cy;
      float u = dx * c + dy * s, v = -dx * s + dy * c;
      float f = u * u / rx2 + v * v / ry2;
      float gx = 2 * u / rx2, gy = 2 * v / ry2;
      float g = std::sqrt(gx * gx + gy * gy);
      // At the exact centre the gradient vanishes, so the distance is set to deep inside instead
      // of dividing by zero.
      float d = g > 1e-6f ? (f - 1) / g : -std::min(rx, ry);
      plot(i, j, paint, EdgeCoverage(d));
    }
  }
}

// The band spans r plus or minus thickness/2. Example: r 20 and thickness 4 give a pixel at
// distance 21 d = -1 (full coverage) and one at 22.5 d = 0.5 (none).
void Canvas::ring(float cx, float cy, float r, float thickness, const Paint& paint) {
  float ext = r + thickness;
  Box b = ClipBox(cx - ext, cy - ext, cx + ext, cy + ext, w_, h_);
  for (int j = b.y0; j < b.y1; ++j) {
    for (int i = b.x0; i < b.x1; ++i) {
      float dx = i + 0.5f - cx, dy = j + 0.5f - cy;
      float d = std::fabs(std::sqrt(dx * dx + dy * dy) - r) - thickness / 2;
      plot(i, j, paint, EdgeCoverage(d));
    }
  }
}

// With round caps the distance is to the nearest point of the segment (along clamped to [0, len])
// minus half the thickness, giving a capsule. Butt caps take the larger of the perpendicular
// excess and how far the pixel lies before the start or past the end. A zero-length segment
// defaults its direction to +x.
void Canvas::line(float x0, float y0, float x1, float y1, float thickness, const Paint& paint,
                  bool roundCaps) {
  float hw = thickness / 2;
  float dx = x1 - x0, dy = y1 - y0;
  float len = std::sqrt(dx * dx + dy * dy);
  float ux = len > 0 ? dx / len : 1, uy = len > 0 ? dy / len : 0;
  Box b = ClipBox(std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw,
                  std::max(y0, y1) + hw, w_, h_);
  for (int j = b.y0; j < b.y1; ++j) {
    for (int i = b.x0; i < b.x1; ++i) {
      float px = i + 0.5f - x0, py = j + 0.5f - y0;
      float along = px * ux + py * uy;
      float perp = std::fabs(-px * uy + py * ux);
      float d;
      if (roundCaps) {
        float t = std::min(std::max(along, 0.0f), len);
        float ex = px - ux * t, ey = py - uy * t;
        d = std::sqrt(ex * ex + ey * ey) - hw;
      } else {
        d = std::max(perp - hw, std::max(-along, along - len));
      }
      plot(i, j, paint, EdgeCoverage(d));
    }
  }
}

// Round caps let consecutive segments join without gaps; with translucent paint, each shared point
// is covered by two caps and blends twice. Fewer than two points draw nothing.
void Canvas::polyline(const std::vector<PointF>& pts, float thickness, const Paint& paint) {
  for (size_t i = 1; i < pts.size(); ++i)
    line(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, thickness, paint, true);
}

// Nonzero-winding scanline fill; the last point connects back to the first. Fewer than three
// points enclose no area.
void Canvas::polygon(const std::vector<PointF>& pts, const Paint& paint) {
  if (pts.size() < 3) return;
  float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (const PointF& p : pts) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  Box b = ClipBox(minX, minY, maxX, maxY, w_, h_);
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  // Each pixel row is sampled on four horizontal sub-rows at their centres; horizontal coverage
  // along each sub-row is exact, and each sub-row contributes a quarter.
  const int kSub = 4;
  std::vector<float> acc(static_cast<size_t>(b.x1 - b.x0));
  struct Cross {
    float x;
    int dir;
  };
  std::vector<Cross> xs;
  for (int j = b.y0; j < b.y1; ++j) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int s = 0; s < kSub; ++s) {
      float sy = j + (s + 0.5f) / kSub;
      xs.clear();
      for (size_t e = 0; e < pts.size(); ++e) {
        PointF a = pts[e], c = pts[(e + 1) % pts.size()];
        // Horizontal edges never cross a sub-row. The half-open [lo, hi) test counts a vertex
        // shared by two edges only once.
        if (a.y == c.y) continue;
        // Downward edges add +1 and upward ones -1, so spans inside oppositely wound loops cancel
        // to zero and stay empty.
        int dir = c.y > a.y ? 1 : -1;
        float lo = std::min(a.y, c.y), hi = std::max(a.y, c.y);
        if (sy < lo || sy >= hi) continue;
        float x = a.x + (sy - a.y) * (c.x - a.x) / (c.y - a.y);
        xs.push_back({x, dir});
      }
      std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
      int wind = 0;
      // Between each pair of adjacent sorted crossings, the running winding after the left
      // crossing decides whether that span is inside.
      for (size_t k = 0; k + 1 < xs.size(); ++k) {
        wind += xs[k].dir;
        if (wind == 0) continue;
        // The span is clipped to the box, and each pixel gains its fractional overlap with [xa,
        // xb), e.g. xa 3.25 adds 0.75/4 to pixel 3 for that sub-row.
        float xa = std::max(xs[k].x, static_cast<float>(b.x0));
        float xb = std::min(xs[k + 1].x, static_cast<float>(b.x1));
        if (xb <= xa) continue;
        for (int i = static_cast<int>(std::floor(xa)); i < b.x1 && i < xb; ++i) {
          float o = std::min(xb, i + 1.0f) - std::max(xa, static_cast<float>(i));
          if (o > 0) acc[static_cast<size_t>(i - b.x0)] += o / kSub;
        }
      }
    }
    for (int i = b.x0; i < b.x1; ++i) {
      float cov = acc[static_cast<size_t>(i - b.x0)];
      // Tiny residual coverage is skipped so empty pixels are not touched at all.
      if (cov > 0.001f) plot(i, j, paint, cov);
    }
  }
}

// Hard-edged border band `size` pixels deep, written with set (no blending): the top and left
// sides take light, the bottom and right dark. Ties split the top-right and bottom-left corners on
// the diagonal. Example: with w = h = 10 and size 2, pixel (9,0) has top 0 and right 0, so it is
// lit, while (9,1) has right 0 and top 1, so it is dark.
void Canvas::bevel(int x, int y, int w, int h, int size, Rgb light, Rgb dark) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      int top = j, left = i, bottom = h - 1 - j, right = w - 1 - i;
      int m = std::min(std::min(top, left), std::min(bottom, right));
      if (m >= size) continue;
      bool lit;
      if (top == m && top <= right) lit = true;
      else if (left == m && left <= bottom) lit = true;
      else lit = false;
      set(x + i, y + j, lit ? light : dark);
    }
  }
}

// Soft elliptical glow: t is 1 at the centre and 0 on the ellipse edge, eased by smoothstep
// 3t²-2t³ and scaled by strength as coverage. Example: t 0.5 gives 0.5 and the centre gives 1. Key
// pixels on a keyed canvas are skipped so the glow never fills transparent areas.
void Canvas::highlight(float cx, float cy, float rx, float ry, Rgb color, float strength) {
  if (rx <= 0 || ry <= 0) return;
  Box b = ClipBox(cx - rx, cy - ry, cx + rx, cy + ry, w_, h_);
  Paint p(color);
  for (int j = b.y0; j < b.y1; ++j) {
    for (int i = b.x0; i < b.x1; ++i) {
      if (keyed_ && get(i, j) == kKey) continue;
      float dx = (i + 0.5f - cx) / rx, dy = (j + 0.5f - cy) / ry;
      float t = 1 - std::sqrt(dx * dx + dy * dy);
      if (t <= 0) continue;
      float a = t * t * (3 - 2 * t);
      plot(i, j, p, a * strength);
    }
  }
}

void Canvas::shadow(float cx, float cy, float rx, float ry, float strength) {
  highlight(cx, cy, rx, ry, kBlack, strength);
}

void Canvas::blit(const Canvas& src, int dx, int dy, std::optional<Rgb> key) {
  blit(src, 0, 0, src.width(), src.height(), dx, dy, key);
}

// Copies raw pixels with set, bypassing plot, so there is no alpha or blending. Source positions
// outside src are skipped, and so are pixels equal to key when key is given.
void Canvas::blit(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy,
                  std::optional<Rgb> key) {
  for (int j = 0; j < sh; ++j) {
    for (int i = 0; i < sw; ++i) {
      int x = sx + i, y = sy + j;
      if (!src.inside(x, y)) continue;
      Rgb c = src.get(x, y);
      if (key && c == *key) continue;
      set(dx + i, dy + j, c);
    }
  }
}

// Parts of the rectangle outside this canvas keep the fill: the key colour on keyed canvases,
// black otherwise. No key is passed to blit, so key pixels copy through unchanged.
Canvas Canvas::crop(int x, int y, int w, int h) const {
  Canvas out(w, h, keyed_ ? kKey : kBlack);
  out.keyed_ = keyed_;
  out.blit(*this, x, y, w, h, 0, 0);
  return out;
}

Canvas Canvas::flippedX() const {
  Canvas out(w_, h_);
  out.keyed_ = keyed_;
  for (int j = 0; j < h_; ++j)
    for (int i = 0; i < w_; ++i) out.px_[static_cast<size_t>(j) * w_ + i] = get(w_ - 1 - i, j);
  return out;
}

// Box filter by an integer factor; trailing rows and columns that do not fill a whole block are
// dropped. Key pixels are left out of the average, and a block becomes key when at least half its
// samples are key. Example: f 2 with one key sample averages the other three as (sum + 1) / 3. In
// the averaging branch n is never zero. f of 1 or less returns a copy.
Canvas Canvas::downsample(int f) const {
  if (f <= 1) return *this;
  int nw = w_ / f, nh = h_ / f;
  Canvas out(nw, nh);
  out.keyed_ = keyed_;
  for (int j = 0; j < nh; ++j) {
    for (int i = 0; i < nw; ++i) {
      int keys = 0, n = 0;
      unsigned r = 0, g = 0, b = 0;
      for (int v = 0; v < f; ++v) {
        for (int u = 0; u < f; ++u) {
          Rgb c = get(i * f + u, j * f + v);
          if (keyed_ && c == kKey) {
            ++keys;
            continue;
          }
          r += c.r, g += c.g, b += c.b, ++n;
        }
      }
      Rgb o;
      if (keyed_ && keys * 2 >= f * f) {
        o = kKey;
      } else {
        o = Rgb(static_cast<uint8_t>((r + n / 2) / n), static_cast<uint8_t>((g + n / 2) / n),
                static_cast<uint8_t>((b + n / 2) / n));
      }
      out.px_[static_cast<size_t>(j) * nw + i] = o;
    }
  }
  // Averages can land in the near-key band, so clearNearKeys runs afterwards.
  out.clearNearKeys();
  return out;
}

// Setting green to 240 moves such colours below the 248 threshold, so afterwards only exact kKey
// pixels lie in that band.
void Canvas::clearNearKeys() {
  for (Rgb& c : px_)
    if (IsNearKey(c)) c.g = 240;
}

namespace {

// The outline mask: every pixel within 'o' pixels of ink, with a smooth rim.
std::vector<uint8_t> Dilate(const Font::Mask& m, int o, int& ow, int& oh) {
  // The output grows by o on every side so the outline can extend past the glyph. Each inked pixel
  // stamps a disc whose weight falls from 1 to 0 over the pixel around radius o, scaled by its
  // coverage, and the maximum is kept. Example: with o 1, offset (1,0) gets 0.5, (1,1) about 0.09
  // and (0,0) 1.
  ow = m.width + 2 * o;
  oh = m.height + 2 * o;
  std::vector<uint8_t> out(static_cast<size_t>(ow) * oh, 0);
  std::vector<std::pair<int, int>> offs;
  std::vector<float> weight;
  for (int v = -o - 1; v <= o + 1; ++v) {
    for (int u = -o - 1; u <= o + 1; ++u) {
      float w = Clamp01(o + 0.5f - std::sqrt(static_cast<float>(u * u + v * v)));
      if (w > 0) offs.push_back({u, v}), weight.push_back(w);
    }
  }
  for (int j = 0; j < m.height; ++j) {
    for (int i = 0; i < m.width; ++i) {
      uint8_t c = m.cov[static_cast<size_t>(j) * m.width + i];
      if (!c) continue;
      for (size_t k = 0; k < offs.size(); ++k) {
        int x = i + o + offs[k].first, y = j + o + offs[k].second;
        if (x < 0 || y < 0 || x >= ow || y >= oh) continue;
        uint8_t val = static_cast<uint8_t>(c * weight[k] + 0.5f);
        uint8_t& d = out[static_cast<size_t>(y) * ow + x];
        if (val > d) d = val;
      }
    }
  }
  return out;
}

// Layers are plotted shadow, then outline, then fill, so each lies over the previous. When an
// outline is requested, the shadow uses the dilated mask and so matches the outline's shape.
void DrawText(Canvas& cv, const Font::Mask& m, int x, int y, const TextStyle& st) {
  const uint8_t* cov = m.cov.data();
  int ow = m.width, oh = m.height;
  std::vector<uint8_t> outline;
  if (st.outline > 0) {
    outline = Dilate(m, st.outline, ow, oh);
    cov = outline.data();
  }
  // The dilated mask is larger by the outline width on each side, so its origin shifts back by
  // that much to keep the glyph ink at (x, y).
  int ox = x - st.outline, oy = y - st.outline;
  if (st.shadowDx || st.shadowDy) {
    Paint sp(st.shadowColor);
    for (int j = 0; j < oh; ++j)
      for (int i = 0; i < ow; ++i)
        cv.plot(ox + i + st.shadowDx, oy + j + st.shadowDy, sp,
                cov[static_cast<size_t>(j) * ow + i] / 255.0f);
  }
  if (st.outline > 0) {
    Paint op(st.outlineColor);
    for (int j = 0; j < oh; ++j)
      for (int i = 0; i < ow; ++i)
        cv.plot(ox + i, oy + j, op, outline[static_cast<size_t>(j) * ow + i] / 255.0f);
  }
  for (int j = 0; j < m.height; ++j)
    for (int i = 0; i < m.width; ++i)
      cv.plot(x + i, y + j, st.fill, m.cov[static_cast<size_t>(j) * m.width + i] / 255.0f);
}

}  // namespace

// (x, y) is the top-left of the trimmed ink box, not the baseline origin.
void Canvas::text(const Font& font, const std::string& s, int x, int y, const TextStyle& style) {
  DrawText(*this, font.render(s), x, y, style);
}

// Centres the ink box on (cx, cy); e.g. width 31 at cx 100 gives 84.5, which lround takes to 85.
void Canvas::textCentered(const Font& font, const std::string& s, float cx, float cy,
                          const TextStyle& style) {
  Font::Mask m = font.render(s);
  int x = static_cast<int>(std::lround(cx - m.width / 2.0f));
  int y = static_cast<int>(std::lround(cy - m.height / 2.0f));
  DrawText(*this, m, x, y, style);
}

// ---------------------------------------------------------------------------------------------
// Fonts

const char* const kFontSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kFontSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kFontSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
const char* const kFontGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Owns the FreeType library and face; the face is released before the library.
struct Font::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

// On failure it logs to stderr and leaves a null handle, so ok() is false and render returns an
// empty mask. Pixel height is set with width 0, which FreeType takes to match the height.
Font::Font(const std::string& path, int pixelSize) : impl_(new Impl), size_(pixelSize) {
  if (FT_Init_FreeType(&impl_->lib) != 0) {
    impl_->lib = nullptr;
    std::cerr << "cannot start FreeType\n";
    return;
  }
  if (FT_New_Face(impl_->lib, path.c_str(), 0, &impl_->face) != 0) {
    impl_->face = nullptr;
    std::cerr << "cannot open font " << path << "\n";
    return;
  }
  FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize));
}

Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

bool Font::ok() const { return impl_ && impl_->face; }

namespace {

// Lead byte picks the sequence length, and continuation bytes contribute their low six bits
// without validation; a sequence cut off at the end keeps the bits it has. Example: C3 A9 gives
// (0x03 << 6) | 0x29 = 0xE9.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (int k = 1; k < n && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace

// Lays glyphs along a float pen in pixels, with FreeType 26.6 values divided by 64. Kerning
// between consecutive indices is added, and letterSpacing follows each advance. Each glyph is an
// 8-bit antialiased bitmap placed relative to the baseline; overlaps merge by maximum. The union
// is trimmed to inked pixels. A failed font, empty text or all-blank glyphs give the default empty
// mask.
Font::Mask Font::render(const std::string& s) const {
  Mask m;
  if (!ok()) return m;
  FT_Face face = impl_->face;
  struct Glyph {
    int x, y, w, h;  // y relative to the baseline (down is positive)
    std::vector<uint8_t> bits;
  };
  std::vector<Glyph> glyphs;
  float pen = 0;
  FT_UInt prev = 0;
  for (uint32_t cp : DecodeUtf8(s)) {
    FT_UInt index = FT_Get_Char_Index(face, cp);
    // Index 0 is the missing-glyph index, so kerning needs two real indices.
    if (prev && index && FT_HAS_KERNING(face)) {
      FT_Vector k;
      if (FT_Get_Kerning(face, prev, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x / 64.0f;
    }
    // A glyph that fails to load or render is skipped entirely, with no advance and no update of
    // prev.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    Glyph gl;
    gl.x = static_cast<int>(std::lround(pen)) + g->bitmap_left;
    gl.y = -g->bitmap_top;
    gl.w = static_cast<int>(g->bitmap.width);
    gl.h = static_cast<int>(g->bitmap.rows);
    gl.bits.resize(static_cast<size_t>(gl.w) * gl.h);
    for (int j = 0; j < gl.h; ++j)
      for (int i = 0; i < gl.w; ++i)
        gl.bits[static_cast<size_t>(j) * gl.w + i] = g->bitmap.buffer[j * g->bitmap.pitch + i];
    // Blank glyphs such as spaces add no bitmap but still advance the pen below.
    if (gl.w > 0 && gl.h > 0) glyphs.push_back(std::move(gl));
    pen += g->advance.x / 64.0f + letterSpacing;
    prev = index;
  }
  if (glyphs.empty()) return m;
  int x0 = glyphs[0].x, y0 = glyphs[0].y, x1 = x0, y1 = y0;
  for (const Glyph& g : glyphs) {
    x0 = std::min(x0, g.x), y0 = std::min(y0, g.y);
    x1 = std::max(x1, g.x + g.w), y1 = std::max(y1, g.y + g.h);
  }
  int w = x1 - x0, h = y1 - y0;
  std::vector<uint8_t> cov(static_cast<size_t>(w) * h, 0);
  for (const Glyph& g : glyphs)
    for (int j = 0; j < g.h; ++j)
      for (int i = 0; i < g.w; ++i) {
        uint8_t& d = cov[static_cast<size_t>(g.y - y0 + j) * w + (g.x - x0 + i)];
        d = std::max(d, g.bits[static_cast<size_t>(j) * g.w + i]);
      }
  // Trim to the inked box.
  int tx0 = w, ty0 = h, tx1 = -1, ty1 = -1;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (cov[static_cast<size_t>(j) * w + i]) {
        tx0 = std::min(tx0, i), ty0 = std::min(ty0, j);
        tx1 = std::max(tx1, i), ty1 = std::max(ty1, j);
      }
  if (tx1 < 0) return m;
  m.width = tx1 - tx0 + 1;
  m.height = ty1 - ty0 + 1;
  // y0 + ty0 is the top ink row relative to the baseline (negative above it), so negating gives
  // rows from the mask top to the baseline; e.g. bitmap_top 12 gives baseline 12.
  m.baseline = -(y0 + ty0);
  m.cov.resize(static_cast<size_t>(m.width) * m.height);
  for (int j = 0; j < m.height; ++j)
    for (int i = 0; i < m.width; ++i)
      m.cov[static_cast<size_t>(j) * m.width + i] = cov[static_cast<size_t>(j + ty0) * w + i + tx0];
  return m;
}

// Reports the inked box from a full render, not the advance width, so leading and trailing spaces
// add nothing.
Font::Size Font::measure(const std::string& s) const {
  Mask m = render(s);
  return {m.width, m.height};
}

// ---------------------------------------------------------------------------------------------
// Random numbers

Rng::Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}

// Shift-and-xor step on 64-bit state, then a multiply whose high 32 bits are returned. The
// constructor replaces a zero seed because shifts and xors keep an all-zero state at zero forever.
uint32_t Rng::next() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  return static_cast<uint32_t>((s_ * 2685821657736338717ull) >> 32);
}

// The top 24 bits divided by 2^24 give [0,1); 24 bits fit a float mantissa exactly, so 1.0 is
// never returned.
float Rng::uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

float Rng::range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

// Inclusive on both ends, e.g. range(1, 6) gives span 6 and results 1..6; hi at or below lo
// returns lo.
int Rng::range(int lo, int hi) {
  if (hi <= lo) return lo;
  uint32_t span = static_cast<uint32_t>(hi - lo) + 1;
  return lo + static_cast<int>(next() % span);
}

// ---------------------------------------------------------------------------------------------
// Files

std::vector<uint8_t> EncodeBmp(const Canvas& c) {
  // Rows are padded to four bytes, e.g. width 5 gives 15 bytes, which rounds up to 18. The 54-byte
  // prefix is the 14-byte file header plus the 40-byte info header.
  uint32_t row = (static_cast<uint32_t>(c.width()) * 3 + 3) & ~3u;
  uint32_t image = row * static_cast<uint32_t>(c.height());
  std::vector<uint8_t> v;
  v.reserve(54 + image);
  v.push_back('B');
  v.push_back('M');
  PutLe32(v, 54 + image);
  PutLe32(v, 0);
  PutLe32(v, 54);
  PutLe32(v, 40);
  PutLe32(v, static_cast<uint32_t>(c.width()));
  PutLe32(v, static_cast<uint32_t>(c.height()));
  PutLe16(v, 1);
  PutLe16(v, 24);
  PutLe32(v, 0);  // BI_RGB
  PutLe32(v, image);
  PutLe32(v, 2835);
  PutLe32(v, 2835);
  PutLe32(v, 0);
  PutLe32(v, 0);
  // A positive height means bottom-up storage, so rows are written from the last to the first,
  // each pixel in B, G, R order.
  for (int y = c.height() - 1; y >= 0; --y) {
    for (int x = 0; x < c.width(); ++x) {
      Rgb p = c.get(x, y);
      v.push_back(p.b);
      v.push_back(p.g);
      v.push_back(p.r);
    }
    for (uint32_t k = static_cast<uint32_t>(c.width()) * 3; k < row; ++k) v.push_back(0);
  }
  return v;
}

std::vector<uint8_t> EncodePng(const Canvas& c) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(c.height()) * (c.width() * 3 + 1));
  for (int y = 0; y < c.height(); ++y) {
    // Each scanline starts with filter type 0 (none), followed by 8-bit R, G, B.
    raw.push_back(0);
    for (int x = 0; x < c.width(); ++x) {
      Rgb p = c.get(x, y);
      raw.push_back(p.r);
      raw.push_back(p.g);
      raw.push_back(p.b);
    }
  }
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(zlen);
  // compress2 produces the zlib stream that IDAT carries; level 6 balances size and speed.
  compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6);
  z.resize(zlen);

  std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Each chunk is a length, type, data and CRC; the CRC covers type plus data but not the length,
  // hence start is taken after PutBe32.
  auto chunk = [&v](const char* type, const std::vector<uint8_t>& data) {
    PutBe32(v, static_cast<uint32_t>(data.size()));
    size_t start = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data.begin(), data.end());
    uLong crc = crc32(0, v.data() + start, static_cast<uInt>(v.size() - start));
    PutBe32(v, static_cast<uint32_t>(crc));
  };
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, static_cast<uint32_t>(c.width()));
  PutBe32(ihdr, static_cast<uint32_t>(c.height()));
  ihdr.push_back(8);  // bit depth
  ihdr.push_back(2);  // RGB
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return v;
}

bool WriteBmp(const Canvas& c, const std::string& path) { return WriteBytes(EncodeBmp(c), path); }
bool WritePng(const Canvas& c, const std::string& path) { return WriteBytes(EncodePng(c), path); }

// Accepts only uncompressed 24-bit images with at least a 40-byte info header; a negative height
// means top-down rows. Pixel data must fit in the buffer before anything is allocated, and out is
// assigned only after every check passes, so each false return leaves it untouched.
bool DecodeBmp(const std::vector<uint8_t>& v, Canvas& out) {
  if (v.size() < 54 || v[0] != 'B' || v[1] != 'M') return false;
  uint32_t offset = GetLe32(v, 10);
  uint32_t hdr = GetLe32(v, 14);
  if (hdr < 40) return false;
  int32_t w = static_cast<int32_t>(GetLe32(v, 18));
  int32_t h = static_cast<int32_t>(GetLe32(v, 22));
  if (GetLe16(v, 28) != 24 || GetLe32(v, 30) != 0 || w <= 0 || h == 0) return false;
  bool topDown = h < 0;
  if (topDown) h = -h;
  size_t row = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
  if (offset + row * static_cast<size_t>(h) > v.size()) return false;
  out = Canvas(w, h);
  for (int y = 0; y < h; ++y) {
    size_t at = offset + row * static_cast<size_t>(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x, at += 3) out.set(x, y, Rgb(v[at + 2], v[at + 1], v[at]));
  }
  return true;
}

// Reads the whole file into memory and decodes it; an unopenable file returns false.
bool ReadBmp(const std::string& path, Canvas& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return DecodeBmp(bytes, out);
}

}  // namespace content
