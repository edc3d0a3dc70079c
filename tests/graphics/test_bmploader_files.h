// Small BMP and TGA files written by the bitmap tests, a scratch folder per test and a capture of
// the debugger output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform_testing.h"

namespace bmptest {

struct Rgb8 {
  uint8_t r, g, b;
  bool operator==(const Rgb8& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

struct BmpSpec {
  int width = 1;
  int height = 1;
  int bits = 24;
  bool topDown = false;
  uint32_t compression = 0;
  // Colour table for depths of 8 bits or less (padded with black to 2^bits entries).
  std::vector<Rgb8> palette;
  // The raw pixel value at (x, y) counted from the top row: an index for <= 8 bits, the packed
  // 16-bit 5-5-5 value, or 0xRRGGBB for 24 and 32 bits.
  std::function<uint32_t(int, int)> pixel;
};

// A complete BMP file (14 + 40 byte headers, colour table, rows padded to 4 bytes).
inline std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  const int stride = ((s.width * s.bits + 31) / 32) * 4;
  const int entries = s.bits <= 8 ? 1 << s.bits : 0;
  const uint32_t offBits = 14 + 40 + 4 * entries;
  const uint32_t imageSize = static_cast<uint32_t>(stride * s.height);
  std::vector<uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  Put32(v, offBits + imageSize);
  Put32(v, 0);
  Put32(v, offBits);
  Put32(v, 40);
  Put32(v, static_cast<uint32_t>(s.width));
  Put32(v, static_cast<uint32_t>(s.topDown ? -s.height : s.height));
  Put16(v, 1);
  Put16(v, static_cast<uint32_t>(s.bits));
  Put32(v, s.compression);
  Put32(v, imageSize);
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
  for (int i = 0; i < entries; ++i) {
    const Rgb8 c = i < static_cast<int>(s.palette.size()) ? s.palette[static_cast<size_t>(i)] : Rgb8{0, 0, 0};
    v.push_back(c.b);
    v.push_back(c.g);
    v.push_back(c.r);
    v.push_back(0);
  }
  for (int row = 0; row < s.height; ++row) {
    const int y = s.topDown ? row : s.height - 1 - row;
    std::vector<uint8_t> line(static_cast<size_t>(stride), 0);
    for (int x = 0; x < s.width; ++x) {
      const uint32_t p = s.pixel ? s.pixel(x, y) : 0;
      switch (s.bits) {
        case 1: line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>((p & 1) << (7 - x % 8)); break;
        case 4: line[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((p & 15) << (x % 2 ? 0 : 4)); break;
        case 8: line[static_cast<size_t>(x)] = static_cast<uint8_t>(p); break;
        case 16:
          line[static_cast<size_t>(2 * x)] = static_cast<uint8_t>(p);
          line[static_cast<size_t>(2 * x + 1)] = static_cast<uint8_t>(p >> 8);
          break;
        default: {
          const int bytes = s.bits / 8;
          line[static_cast<size_t>(bytes * x)] = static_cast<uint8_t>(p);
          line[static_cast<size_t>(bytes * x + 1)] = static_cast<uint8_t>(p >> 8);
          line[static_cast<size_t>(bytes * x + 2)] = static_cast<uint8_t>(p >> 16);
        }
      }
    }
    v.insert(v.end(), line.begin(), line.end());
  }
  return v;
}

// A TGA file: 18-byte header, optional image-ID field, then the given pixel bytes.
inline std::vector<uint8_t> MakeTga(int type, int width, int height, int bpp, int descriptor,
                                    const std::vector<uint8_t>& body, const std::string& id = std::string()) {
  std::vector<uint8_t> v;
  v.push_back(static_cast<uint8_t>(id.size()));
  v.push_back(0);
  v.push_back(static_cast<uint8_t>(type));
  for (int i = 0; i < 9; ++i) v.push_back(0);
  Put16(v, static_cast<uint32_t>(width));
  Put16(v, static_cast<uint32_t>(height));
  v.push_back(static_cast<uint8_t>(bpp));
  v.push_back(static_cast<uint8_t>(descriptor));
  v.insert(v.end(), id.begin(), id.end());
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

inline void WriteFile(std::string path, const std::vector<uint8_t>& bytes) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Collects the debugger output while it lives.
class DebugCapture {
 public:
  DebugCapture() {
    Text().clear();
    SetDebugSinkForTesting([](const char* t) { Text() += t; });
  }
  ~DebugCapture() { SetDebugSinkForTesting(nullptr); }
  const std::string& text() const { return Text(); }

 private:
  static std::string& Text() {
    static std::string s;
    return s;
  }
};

// Each test runs in a fresh folder of its own.
class ScratchFolder {
 public:
  ScratchFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("scratch_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    m_old = std::filesystem::current_path();
    m_dir = m_old / name;
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    std::filesystem::current_path(m_dir);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(m_old);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

 private:
  std::filesystem::path m_old, m_dir;
};

}  // namespace bmptest
