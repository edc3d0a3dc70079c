// Golden pictures of the blit tests: binary PPM files (8 bits per channel, channels widened by
// bit replication) in tests/platform/golden/. VZ_UPDATE_GOLDEN=1 rewrites them instead of
// comparing; a mismatch leaves the picture drawn beside the test as <name>.actual.ppm.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/surface.h"

namespace blit_golden {

// raster::UnpackColor supplies the 8-bit channels, so this reader does not do its own bit
// replication; alpha is not stored.
inline std::vector<uint8_t> ToRgb(const raster::Surface& surface) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(surface.Width()) * surface.Height() * 3);
  for (int y = 0; y < surface.Height(); ++y)
    for (int x = 0; x < surface.Width(); ++x) {
      const raster::Color8 c = raster::UnpackColor(surface.Format(), surface.GetPixel(x, y));
      rgb.push_back(c.r);
      rgb.push_back(c.g);
      rgb.push_back(c.b);
    }
  return rgb;
}

// The header is the same text WritePpm in the renderer's helper writes; stream errors are not
// checked here.
inline void WritePpm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

inline bool ReadPpm(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  // Stream extraction skips whitespace between the magic, sizes and 255, and any failed field or
  // wrong magic or maximum rejects the file.
  if (!(in >> magic >> *width >> *height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  // Consumes the single whitespace byte after the 255 so the body read starts at the first pixel
  // byte.
  in.get();
  rgb->resize(static_cast<size_t>(*width) * *height * 3);
  in.read(reinterpret_cast<char*>(rgb->data()), static_cast<std::streamsize>(rgb->size()));
  // A short body leaves the stream failed, so a truncated file returns false.
  return static_cast<bool>(in);
}

// Compares the surface with golden/<name>.ppm pixel by pixel.
inline void ExpectMatchesGolden(const raster::Surface& surface, const std::string& name) {
  // Without VZ_TEST_SOURCE_DIR the path is relative to the current directory.
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  const std::string path = std::string(root ? root : ".") + "/tests/platform/golden/" + name + ".ppm";
  const std::vector<uint8_t> actual = ToRgb(surface);
  const char* update = std::getenv("VZ_UPDATE_GOLDEN");
  // Update mode writes the golden and returns without any assertion, so the test passes.
  if (update && std::string(update) == "1") {
    WritePpm(path, surface.Width(), surface.Height(), actual);
    return;
  }
  int width = 0, height = 0;
  std::vector<uint8_t> expected;
  // ASSERT_* returns from this void function on failure, so the comparison loop below never
  // indexes expected when the file is missing or sized differently from actual.
  ASSERT_TRUE(ReadPpm(path, &width, &height, &expected)) << "missing golden " << path;
  ASSERT_EQ(width, surface.Width());
  ASSERT_EQ(height, surface.Height());
  size_t differing = 0;
  std::ostringstream first;
  for (size_t i = 0; i < actual.size(); i += 3)
    if (actual[i] != expected[i] || actual[i + 1] != expected[i + 1] || actual[i + 2] != expected[i + 2]) {
      // Only the first mismatch is located: byte i is pixel i/3, e.g. width 4 and i=21 give pixel
      // 7, so x=3 and y=1.
      if (differing++ == 0) first << "first at x=" << (i / 3) % width << " y=" << (i / 3) / width;
    }
  // The actual picture goes to the working folder only when pixels differ.
  if (differing) WritePpm(name + ".actual.ppm", surface.Width(), surface.Height(), actual);
  // EXPECT is non-fatal, so the calling test keeps running after a mismatch.
  EXPECT_EQ(differing, 0u) << first.str();
}

}  // namespace blit_golden
