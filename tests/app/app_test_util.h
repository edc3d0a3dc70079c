// Small picture tools of the application tests: BMP files written and read without the game's
// own loaders, and pixels of the render target.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/globals.h"
#include "directdraw.h"
#include "device_fixture.h"

namespace apptest {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// Colours reduced to what the 16-bit screen keeps (5, 6, 5 bits).
inline uint32_t To565(uint32_t rgb) {
  return ((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F);
}

// Share of a picture's own (non-white, non-key) pixels whose colours appear in the capture: near 1
// when the picture is on screen unblended.
inline double PictureCoverage(const Picture& picture, const Picture& capture) {
  std::set<uint32_t> shown;
  for (uint32_t c : capture.rgb) shown.insert(To565(c));
  size_t own = 0, found = 0;
  for (uint32_t c : picture.rgb) {
    if (c == 0x00FF00 || To565(c) == To565(0xFFFFFF)) continue;
    ++own;
    if (shown.count(To565(c))) ++found;
  }
  return own ? static_cast<double>(found) / own : 0.0;
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An uncompressed 24-bit bottom-up BMP of one colour.
inline bool WriteSolidBmp(const std::string& path, int width, int height, uint32_t rgb) {
  const int rowBytes = (width * 3 + 3) & ~3;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + rowBytes * height);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(rowBytes * height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out.push_back(static_cast<uint8_t>(rgb));
      out.push_back(static_cast<uint8_t>(rgb >> 8));
      out.push_back(static_cast<uint8_t>(rgb >> 16));
    }
    for (int p = width * 3; p < rowBytes; ++p) out.push_back(0);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

// Reads a 24- or 32-bit uncompressed BMP (bottom-up or top-down). false for anything else.
inline bool ReadBmp(const std::string& path, Picture* picture) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  std::fclose(f);
  auto u32 = [&data](size_t at) -> uint32_t {
    return at + 4 <= data.size() ? (data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                    static_cast<uint32_t>(data[at + 3]) << 24)
                                 : 0;
  };
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offset = u32(10);
  const int width = static_cast<int>(u32(18));
  const int rawHeight = static_cast<int>(u32(22));
  const int bits = data[28] | data[29] << 8;
  const uint32_t compression = u32(30);
  if ((bits != 24 && bits != 32) || width <= 0 || rawHeight == 0 || width > 8192) return false;
  if (compression != 0 && !(compression == 3 && bits == 32)) return false;
  const int height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (height > 8192) return false;
  const size_t bytes = static_cast<size_t>(bits / 8);
  const size_t rowBytes = (static_cast<size_t>(width) * bytes + 3) & ~static_cast<size_t>(3);
  if (offset + rowBytes * static_cast<size_t>(height) > data.size()) return false;
  picture->width = width;
  picture->height = height;
  picture->rgb.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const int fileRow = rawHeight < 0 ? y : height - 1 - y;
    const uint8_t* row = data.data() + offset + rowBytes * static_cast<size_t>(fileRow);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * bytes;
      picture->rgb[static_cast<size_t>(y) * width + x] =
          static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
    }
  }
  return true;
}

// The frame-rate display's two pictures in the working folder: a red label and blue digits.
inline void WriteFpsPictures() {
  mkdir("Stage", 0755);
  WriteSolidBmp("Stage/FPS.bmp", 24, 14, 0xFF0000);
  WriteSolidBmp("Stage/FPSNumbers.bmp", 80, 14, 0x0000FF);
}

// Whether the render target shows pure red (R5G6B5) at (x, y).
inline bool BackPixelIsRed(int x, int y) { return vztest::ReadSurfacePixel(g_lpBack, x, y) == 0xF800u; }

}  // namespace apptest
