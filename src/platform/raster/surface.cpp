// Pixel surfaces: packing colours into formats and raw pixel access.
#include "raster/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace raster {
namespace {

// referenceOnly needs the variable's first character to be '1'. The SIMD mask is parsed with base
// 0, so "0x3" or "03" work too. Bits outside kSimdAll are dropped, and text with no leading number
// keeps the default of kSimdAll.
RasterPaths PathsFromEnvironment() {
  RasterPaths paths;
  const char* reference = std::getenv("VZ_RASTER_REFERENCE");
  paths.referenceOnly = reference && reference[0] == '1';
  if (const char* simd = std::getenv("VZ_RASTER_SIMD")) {
    char* end = nullptr;
    const unsigned long mask = std::strtoul(simd, &end, 0);
    if (end != simd) paths.simd = static_cast<uint32_t>(mask) & kSimdAll;
  }
  return paths;
}

RasterPaths& Paths() {
  // A function-local static, built on the first call only, so the environment is read once per
  // process.
  static RasterPaths paths = PathsFromEnvironment();
  return paths;
}

// Gives 32 for a zero mask; PackChannel and UnpackChannel return early on zero before calling it.
int LowestBit(uint32_t mask) {
  int shift = 0;
  while (shift < 32 && !(mask & (1u << shift))) ++shift;
  return shift;
}

int BitCount(uint32_t mask) {
  int count = 0;
  // Each pass clears the lowest set bit, so the loop runs once per set bit.
  for (; mask; mask &= mask - 1) ++count;
  return count;
}

// Places the top bits of an 8-bit channel into a mask's field.
uint32_t PackChannel(uint32_t mask, uint8_t value) {
  if (!mask) return 0;
  const int shift = LowestBit(mask);
  const int bits = BitCount(mask);
  // Example: red of R5G6B5, mask 0xF800, has shift 11 and 5 bits. Value 0xFF becomes 0xFF >> 3 =
  // 0x1F, then 0x1F << 11 = 0xF800. A field wider than 8 bits gets the value in its top bits with
  // zeros below.
  uint32_t field = bits >= 8 ? static_cast<uint32_t>(value) << (bits - 8) : value >> (8 - bits);
  return (field << shift) & mask;
}

// Reads a mask's field and widens it to 8 bits by repeating its bits (0x1F -> 0xFF, 0x10 -> 0x84).
uint8_t UnpackChannel(uint32_t mask, uint32_t pixel) {
  if (!mask) return 0;
  const int shift = LowestBit(mask);
  const int bits = BitCount(mask);
  uint32_t field = (pixel & mask) >> shift;
  // A field of 8 or more bits keeps only its top 8 bits.
  if (bits >= 8) return static_cast<uint8_t>(field >> (bits - 8));
  uint32_t result = 0;
  int filled = 0;
  // With 5 bits and field 0x10, the loop gives 0x10 and then 0x210 (10 bits). Shifting right by 2
  // leaves 0x84.
  while (filled < 8) {
    result = (result << bits) | field;
    filled += bits;
  }
  return static_cast<uint8_t>(result >> (filled - 8));
}

}  // namespace

uint32_t PackColor(const PixelFormat& format, Color8 color) {
  return PackChannel(format.rMask, color.r) | PackChannel(format.gMask, color.g) |
         PackChannel(format.bMask, color.b) | PackChannel(format.aMask, color.a);
}

Color8 UnpackColor(const PixelFormat& format, uint32_t pixel) {
  Color8 c;
  c.r = UnpackChannel(format.rMask, pixel);
  c.g = UnpackChannel(format.gMask, pixel);
  c.b = UnpackChannel(format.bMask, pixel);
  // A format without an alpha mask unpacks as opaque 255.
  c.a = format.aMask ? UnpackChannel(format.aMask, pixel) : 255;
  return c;
}

Surface::Surface(int width, int height, const PixelFormat& format) : format_(format) {
  // A non-positive size leaves the surface empty: zero size and pitch, and no memory.
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 2 bytes give 10 + 3 = 13, masked to
  // a pitch of 12; 3 pixels of 3 bytes give exactly 12.
  pitch_ = static_cast<int>((static_cast<uint32_t>(width) * format.BytesPerPixel() + 3u) & ~3u);
  memory_.assign(static_cast<size_t>(pitch_) * static_cast<size_t>(height), 0);
}

uint32_t Surface::GetPixel(int x, int y) const {
  const uint8_t* p = Row(y) + static_cast<size_t>(x) * format_.BytesPerPixel();
  // Bytes are read little-endian whatever the host's byte order, matching SetPixel.
  switch (format_.BytesPerPixel()) {
    case 1:
      return p[0];
    case 2:
      return static_cast<uint32_t>(p[0] | (p[1] << 8));
    case 3:
      return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    default:
      return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
}

void Surface::SetPixel(int x, int y, uint32_t pixel) {
  uint8_t* p = Row(y) + static_cast<size_t>(x) * format_.BytesPerPixel();
  const uint32_t bytes = format_.BytesPerPixel();
  // Writes the low BytesPerPixel bytes, lowest first, and never more than 4.
  for (uint32_t i = 0; i < bytes && i < 4; ++i) p[i] = static_cast<uint8_t>(pixel >> (8 * i));
}

void Surface::FillPending(uint32_t value) {
  if (Empty()) return;
  const uint32_t bytes = format_.BytesPerPixel();
  pendingValue_ = bytes == 2 ? (value & 0xFFFFu) : value;
  // The pending state is cleared before the loop, so the Row call inside SetPixel does not first
  // write out an earlier pending fill.
  if (bytes != 2 && bytes != 4) {
    pendingBands_ = 0;
    pending_.clear();
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) SetPixel(x, y, value);
    }
    return;
  }
  // One band per kBandRows rows, rounded up: a height of 20 gives 3 bands. Memory is left
  // untouched until a band is settled.
  const size_t bands = static_cast<size_t>((height_ + kBandRows - 1) / kBandRows);
  pending_.assign(bands, 1);
  pendingBands_ = static_cast<int>(bands);
}

void Surface::SettleBand(int band) const {
  if (!pending_[static_cast<size_t>(band)]) return;
  pending_[static_cast<size_t>(band)] = 0;
  --pendingBands_;
  const int top = band * kBandRows, bottom = std::min(height_, top + kBandRows);
  const uint32_t bytes = format_.BytesPerPixel();
  // When every byte of the value is equal (0, 0xFFFF, 0x80808080), a memset does the row.
  // Otherwise 16- or 32-bit cells are filled.
  const bool sameBytes = bytes == 2 ? (pendingValue_ & 0xFF) == (pendingValue_ >> 8)
                                    : pendingValue_ == (pendingValue_ & 0xFF) * 0x01010101u;
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = memory_.data() + static_cast<size_t>(y) * pitch_;
    if (sameBytes) {
      std::memset(row, static_cast<int>(pendingValue_ & 0xFF), static_cast<size_t>(width_) * bytes);
    } else if (bytes == 2) {
      uint16_t* cells = reinterpret_cast<uint16_t*>(row);
      std::fill(cells, cells + width_, static_cast<uint16_t>(pendingValue_));
    } else {
      uint32_t* cells = reinterpret_cast<uint32_t*>(row);
      std::fill(cells, cells + width_, pendingValue_);
    }
  }
}

void Surface::SettleAll() const {
  // Stops as soon as the count of pending bands reaches zero.
  for (size_t band = 0; band < pending_.size() && pendingBands_ != 0; ++band) SettleBand(static_cast<int>(band));
}

void Surface::OverwriteRows(int top, int bottom) {
  if (pendingBands_ == 0) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, height_);
  // Visits each band that meets [top, bottom). With top 4, bottom 20 and height 20, band 0 (rows
  // 0-7) is only cut and is settled. Bands 1 and 2 (rows 8-15 and 16-19, the last clipped to the
  // height) are dropped.
  for (int band = top / kBandRows; band * kBandRows < bottom; ++band) {
    if (!pending_[static_cast<size_t>(band)]) continue;
    const int first = band * kBandRows, last = std::min(height_, first + kBandRows);
    if (first >= top && last <= bottom) {
      pending_[static_cast<size_t>(band)] = 0;
      --pendingBands_;
    } else {
      SettleBand(band);
    }
  }
}

const RasterPaths& CurrentRasterPaths() { return Paths(); }

void SetRasterPaths(const RasterPaths& paths) {
  Paths() = paths;
  // The mask is clamped to kSimdAll, as when it is read from the environment.
  Paths().simd &= kSimdAll;
}

}  // namespace raster
