// Golden pictures of the renderer's tests: a surface is compared pixel by pixel with a binary PPM
// (8 bits per channel, channels widened by bit replication) in tests/platform/golden/. With
// VZ_UPDATE_GOLDEN=1 the picture is written instead. On a mismatch the actual picture is written
// to the test's working folder beside the golden's name, for a look.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/surface.h"

namespace vztest {

// Finds the channel's lowest set mask bit (shift) and the run of set bits above it (bits),
// extracts that field, then repeats it from the top of the byte down until 8 bits are filled. For
// example, a 5-bit field 22 (10110) gives 22<<3 = 176, then 22>>2 = 5, so the result is 181
// (10110101). A zero mask yields 0, and a field wider than 8 bits keeps only its top 8 bits.
inline uint8_t WidenChannel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0, bits = 0;
  while (!((mask >> shift) & 1u)) ++shift;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u)) ++bits;
  const uint32_t v = (pixel >> shift) & ((1u << bits) - 1u);
  uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += bits) {
    // A negative s means the remaining room is narrower than the field, so only its high bits are
    // shifted down into the low end.
    const int s = 8 - filled - bits;
    out |= s >= 0 ? v << s : v >> -s;
  }
  return static_cast<uint8_t>(out);
}

// Rows are read top to bottom and pixels left to right, 3 bytes each, which is the body order of a
// binary PPM; alpha and any other mask bits are dropped.
inline std::vector<uint8_t> ToRgb(const raster::Surface& s) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(s.Width()) * s.Height() * 3);
  const raster::PixelFormat& f = s.Format();
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      const uint32_t p = s.GetPixel(x, y);
      rgb.push_back(WidenChannel(p, f.rMask));
      rgb.push_back(WidenChannel(p, f.gMask));
      rgb.push_back(WidenChannel(p, f.bMask));
    }
  }
  return rgb;
}

// Returns false if opening, writing the whole body or closing fails; closing flushes the buffered
// bytes, so it is checked too.
inline bool WritePpm(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

inline bool ReadPpm(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int max = 0;
  // The spaces in the fscanf pattern skip any whitespace between header fields, and the fgetc
  // consumes the single separator byte after the 255, so the pixel bytes start right after it.
  // Sizes must be 1 to 9999; *w and *h are written even when the header is rejected.
  const bool header = std::fscanf(f, "P6 %d %d %d", w, h, &max) == 3 && max == 255 && std::fgetc(f) != EOF &&
                      *w > 0 && *h > 0 && *w < 10000 && *h < 10000;
  if (header) {
    rgb->resize(static_cast<size_t>(*w) * *h * 3);
    // A file shorter than w*h*3 body bytes counts as unreadable.
    const bool ok = std::fread(rgb->data(), 1, rgb->size(), f) == rgb->size();
    std::fclose(f);
    return ok;
  }
  std::fclose(f);
  return false;
}

inline bool MatchesGolden(const std::string& name, const raster::Surface& s) {
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  // Without VZ_TEST_SOURCE_DIR the golden folder is looked up relative to the current directory.
  const std::string path = std::string(root ? root : ".") + "/tests/platform/golden/" + name + ".ppm";
  const std::vector<uint8_t> actual = ToRgb(s);
  const char* update = std::getenv("VZ_UPDATE_GOLDEN");
  // In update mode the picture is never compared, so the call succeeds whenever the file is
  // written.
  if (update && std::string(update) == "1") {
    if (!WritePpm(path, s.Width(), s.Height(), actual)) {
      std::fprintf(stderr, "cannot write golden %s\n", path.c_str());
      return false;
    }
    return true;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  if (!ReadPpm(path, &w, &h, &expected)) {
    std::fprintf(stderr, "golden %s missing or unreadable (VZ_UPDATE_GOLDEN=1 writes it)\n", path.c_str());
    return false;
  }
  size_t differing = 0;
  if (w == s.Width() && h == s.Height()) {
    for (size_t i = 0; i < actual.size(); i += 3) {
      if (actual[i] != expected[i] || actual[i + 1] != expected[i + 1] || actual[i + 2] != expected[i + 2]) ++differing;
    }
  }
  if (differing == 0 && w == s.Width() && h == s.Height()) return true;
  // The relative name places the file in the working folder; its write result is ignored because
  // the test fails either way.
  WritePpm(name + ".actual.ppm", s.Width(), s.Height(), actual);
  std::fprintf(stderr, "golden %s: size %dx%d vs %dx%d, %zu pixels differ\n", name.c_str(), w, h, s.Width(),
               s.Height(), differing);
  return false;
}

}  // namespace vztest
