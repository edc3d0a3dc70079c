// Pixel access and format conversion for GDI drawing.
#include "pixels.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vz {
namespace {

// A mask's lowest set bit and the length of the run of ones starting there; e.g. 0x03E0 gives
// shift 5, width 5.
struct Channel {
  int shift = 0;
  int width = 0;
};

Channel MaskChannel(uint32_t mask) {
  Channel c;
  // A zero mask yields width 0, which Expand, Shrink and the converter tables all treat as an
  // absent channel.
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1u) == 0) ++c.shift;
  // Only the first run of ones is counted, so a mask with a gap is measured up to the gap;
  // Contiguous uses this to reject such masks.
  uint32_t rest = mask >> c.shift;
  while (rest & 1u) {
    ++c.width;
    rest >>= 1;
  }
  return c;
}

// A channel's bits widened to 8 by repeating them (5 bits abcde -> abcdeabc).
uint8_t Expand(uint32_t raw, uint32_t mask, Channel c) {
  if (c.width == 0) return 0;
  const uint32_t v = (raw & mask) >> c.shift;
  // Channels of 8 bits or more keep their top 8 bits; e.g. a 10-bit value 0x3FF shifts right by 2
  // to 0xFF.
  if (c.width >= 8) return static_cast<uint8_t>(v >> (c.width - 8));
  uint32_t out = 0;
  // The value is laid in at falling positions until the low bits are filled; e.g. 5-bit v = 22
  // (10110): pos 3 gives 10110000, pos -2 adds 101, result 181.
  for (int pos = 8 - c.width;; pos -= c.width) {
    out |= pos >= 0 ? v << pos : v >> -pos;
    if (pos <= 0) break;
  }
  return static_cast<uint8_t>(out);
}

uint8_t Expand(uint32_t raw, uint32_t mask) { return Expand(raw, mask, MaskChannel(mask)); }

// An 8-bit channel cut to the mask's width (the low bits dropped).
uint32_t Shrink(uint8_t value, uint32_t mask, Channel c) {
  if (c.width == 0) return 0;
  // Shrink undoes Expand: 181 in a 5-bit channel gives 181 >> 3 = 22 again.
  const uint32_t v = c.width >= 8 ? static_cast<uint32_t>(value) << (c.width - 8) : value >> (8 - c.width);
  return (v << c.shift) & mask;
}

uint32_t Shrink(uint8_t value, uint32_t mask) { return Shrink(value, mask, MaskChannel(mask)); }

bool Contiguous(uint32_t mask) {
  if (mask == 0) return false;
  const Channel c = MaskChannel(mask);
  // A full 32-bit mask is handled apart because 1u << 32 is undefined; e.g. 0x07E0 passes (run
  // 0x3F), 0x0505 fails (width 1, rest 0x505).
  return c.width == 32 || (mask >> c.shift) == ((1u << c.width) - 1);
}

}  // namespace

uint32_t DibStride(LONG width, int bitCount) {
  if (width <= 0 || bitCount <= 0) return 0;
  // Computed in 64 bits so wide rows cannot wrap; e.g. width 3 at 24 bits is 72 bits, rounded up
  // to 3 words, 12 bytes.
  const uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount);
  const uint64_t stride = ((bits + 31) / 32) * 4;
  // A stride past 0x7FFFFFFF yields 0, the same value as bad input, and callers treat 0 as
  // failure.
  return stride > 0x7FFFFFFFull ? 0 : static_cast<uint32_t>(stride);
}

int DibColorCount(const BITMAPINFOHEADER& header) {
  if (header.biBitCount > 8) return 0;
  const int full = 1 << header.biBitCount;
  // A zero or too-large biClrUsed means the full table; e.g. 8 bits with biClrUsed 300 gives 256.
  if (header.biClrUsed == 0 || header.biClrUsed > static_cast<DWORD>(full)) return full;
  return static_cast<int>(header.biClrUsed);
}

bool DibView(const BITMAPINFOHEADER& header, const DWORD* bitfields, const RGBQUAD* colors, int colorCount,
             uint8_t* bits, PixelView* view) {
  // Limits far beyond any picture of the game keep every size computation inside 32 bits.
  const LONG kMaxSide = 1 << 15;
  // A negative height means top-down rows; zero height, non-positive width, or either side past
  // 32768 is refused.
  if (header.biWidth <= 0 || header.biWidth > kMaxSide || header.biHeight == 0 || header.biHeight < -kMaxSide ||
      header.biHeight > kMaxSide || header.biPlanes != 1)
    return false;
  PixelView v;
  v.bitCount = header.biBitCount;
  switch (header.biBitCount) {
    case 1:
    case 4:
    case 8:
      if (header.biCompression != BI_RGB) return false;
      // Without colours the palette stays empty, which DecodeRaw and Setup read as grey levels.
      if (colors && colorCount > 0) v.palette.assign(colors, colors + colorCount);
      break;
    case 16:
    case 32:
      if (header.biCompression == BI_BITFIELDS) {
        // Gapped masks are refused here, so every packed view carries only contiguous masks; aMask
        // stays 0 on every path.
        if (!bitfields || !Contiguous(bitfields[0]) || !Contiguous(bitfields[1]) || !Contiguous(bitfields[2]))
          return false;
        v.rMask = bitfields[0];
        v.gMask = bitfields[1];
        v.bMask = bitfields[2];
        // ReadRaw assembles only two bytes for 16-bit pixels, so any mask bit above bit 15 is
        // refused.
        if (header.biBitCount == 16 && ((v.rMask | v.gMask | v.bMask) >> 16) != 0) return false;
      } else if (header.biCompression == BI_RGB) {
        if (header.biBitCount == 16) {
          v.rMask = 0x7C00;
          v.gMask = 0x03E0;
          v.bMask = 0x001F;
        } else {
          v.rMask = 0xFF0000;
          v.gMask = 0x00FF00;
          v.bMask = 0x0000FF;
        }
      } else {
        return false;
      }
      break;
    case 24:
      if (header.biCompression != BI_RGB) return false;
      v.rMask = 0xFF0000;
      v.gMask = 0x00FF00;
      v.bMask = 0x0000FF;
      break;
    default:
      return false;
  }
  const uint32_t stride = DibStride(header.biWidth, header.biBitCount);
  if (stride == 0) return false;
  v.width = header.biWidth;
  v.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (header.biHeight > 0) {  // bottom-up: the top row is the last one in memory
    // Bottom-up example: height 10 and stride 12 put top at bits + 108 with stride -12; null bits
    // leave top null, which Valid() rejects.
    v.top = bits ? bits + static_cast<size_t>(stride) * static_cast<size_t>(v.height - 1) : nullptr;
    v.stride = -static_cast<ptrdiff_t>(stride);
  } else {
    v.top = bits;
    v.stride = static_cast<ptrdiff_t>(stride);
  }
  *view = std::move(v);
  return true;
}

uint32_t ReadRaw(const PixelView& view, int x, int y) {
  // No bounds checks: x and y must lie inside the view; a negative stride walks rows backwards
  // from top.
  const uint8_t* row = view.top + view.stride * y;
  switch (view.bitCount) {
    case 1:
      // The leftmost pixel is the byte's high bit; e.g. x = 10 reads byte 1, bit 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      // Even x is the high nibble, odd x the low one.
      return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
    case 8:
      return row[x];
    case 16:
      return static_cast<uint32_t>(row[2 * x]) | static_cast<uint32_t>(row[2 * x + 1]) << 8;
    case 24: {
      const uint8_t* p = row + 3 * static_cast<size_t>(x);
      return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    }
    case 32: {
      const uint8_t* p = row + 4 * static_cast<size_t>(x);
      return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
             static_cast<uint32_t>(p[3]) << 24;
    }
    default:
      return 0;
  }
}

void WriteRaw(const PixelView& view, int x, int y, uint32_t value) {
  uint8_t* row = view.top + view.stride * y;
  switch (view.bitCount) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>((value & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4: {
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0x0F))
                  : static_cast<uint8_t>((b & 0x0F) | ((value & 0x0F) << 4));
      break;
    }
    case 8:
      row[x] = static_cast<uint8_t>(value);
      break;
    case 16:
      row[2 * x] = static_cast<uint8_t>(value);
      row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
      break;
    case 24: {
      uint8_t* p = row + 3 * static_cast<size_t>(x);
      p[0] = static_cast<uint8_t>(value);
      p[1] = static_cast<uint8_t>(value >> 8);
      p[2] = static_cast<uint8_t>(value >> 16);
      break;
    }
    case 32: {
      uint8_t* p = row + 4 * static_cast<size_t>(x);
      p[0] = static_cast<uint8_t>(value);
      p[1] = static_cast<uint8_t>(value >> 8);
      p[2] = static_cast<uint8_t>(value >> 16);
      p[3] = static_cast<uint8_t>(value >> 24);
      break;
    }
    default:
      break;
  }
}

Rgb DecodeRaw(const PixelView& view, uint32_t raw) {
  Rgb c;
  if (view.bitCount <= 8) {
    // An index beyond a non-empty palette leaves c as Rgb's default.
    if (raw < view.palette.size()) {
      const RGBQUAD& q = view.palette[raw];
      c.r = q.rgbRed;
      c.g = q.rgbGreen;
      c.b = q.rgbBlue;
    } else if (view.palette.empty()) {
      // A palettized surface whose colours GDI was not told: show the index as a grey level.
      c.r = c.g = c.b = static_cast<uint8_t>(raw);
    }
    return c;
  }
  c.r = Expand(raw, view.rMask);
  c.g = Expand(raw, view.gMask);
  c.b = Expand(raw, view.bMask);
  return c;
}

uint32_t EncodeColor(const PixelView& view, Rgb color) {
  if (view.bitCount <= 8) {
    uint32_t best = 0;
    int bestDistance = INT_MAX;
    // Nearest colour by squared distance (at most 3 x 255 squared, inside int); ties keep the
    // lower index, an exact hit stops early, and an empty palette gives 0.
    for (size_t i = 0; i < view.palette.size(); ++i) {
      const RGBQUAD& q = view.palette[i];
      const int dr = q.rgbRed - color.r, dg = q.rgbGreen - color.g, db = q.rgbBlue - color.b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<uint32_t>(i);
        if (d == 0) break;
      }
    }
    return best;
  }
  // Each channel is cut to its mask and placed; alpha bits are left 0.
  return Shrink(color.r, view.rMask) | Shrink(color.g, view.gMask) | Shrink(color.b, view.bMask);
}

Rgb ReadPixel(const PixelView& view, int x, int y) { return DecodeRaw(view, ReadRaw(view, x, y)); }

void WritePixel(const PixelView& view, int x, int y, Rgb color) { WriteRaw(view, x, y, EncodeColor(view, color)); }

// ---------------------------------------------------------------------------------------------
// Row paths
// ---------------------------------------------------------------------------------------------
namespace {

// Rows are read and stored as whole words: the raw values are little-endian, as ReadRaw and
// WriteRaw assemble them byte by byte.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel rows are read as little-endian words");

// On unless VZ_GDI_REFERENCE=1 is in the environment (so that one build can time both ways).
std::atomic<bool>& RowPathsSwitch() {
  // The environment is read once, on first use; SetRowPaths overrides it afterwards.
  static std::atomic<bool> on{[] {
    const char* reference = std::getenv("VZ_GDI_REFERENCE");
    return !(reference && reference[0] == '1');
  }()};
  return on;
}

template <int Bytes>
inline uint32_t Load(const uint8_t* p) {
  if constexpr (Bytes == 1) {
    return p[0];
  } else if constexpr (Bytes == 2) {
    uint16_t v;
    // memcpy keeps unaligned rows legal; three-byte pixels are assembled byte by byte, as in
    // ReadRaw.
    std::memcpy(&v, p, 2);
    return v;
  } else if constexpr (Bytes == 3) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
  } else {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

template <int Bytes>
inline void Store(uint8_t* p, uint32_t value) {
  if constexpr (Bytes == 1) {
    p[0] = static_cast<uint8_t>(value);
  } else if constexpr (Bytes == 2) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(p, &v, 2);
  } else if constexpr (Bytes == 3) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
  } else {
    std::memcpy(p, &value, 4);
  }
}

template <int Bytes>
void MaskRunOf(const uint8_t* s, uint8_t* d, int count, uint32_t keep) {
  // Every pixel is ANDed with keep; e.g. keep 0x00FFFFFF on 4-byte pixels clears the top byte.
  for (int i = 0; i < count; ++i, s += Bytes, d += Bytes) Store<Bytes>(d, Load<Bytes>(s) & keep);
}

// A packed row through the three channel tables, each indexed by its channel's top 8 bits (all of
// them when the channel is narrower).
template <int From, int To>
void ConvertPackedRun(const uint32_t (&table)[3][256], const int (&shift)[3], const uint32_t (&mask)[3],
                      const uint8_t* s, uint8_t* d, int count) {
  for (int i = 0; i < count; ++i, s += From, d += To) {
    const uint32_t raw = Load<From>(s);
    // Each channel is looked up by its widened bits and the three results ORed; the tables already
    // hold the destination's shifted bits.
    Store<To>(d, table[0][(raw >> shift[0]) & mask[0]] | table[1][(raw >> shift[1]) & mask[1]] |
                     table[2][(raw >> shift[2]) & mask[2]]);
  }
}

template <int To>
void ConvertIndexedRun(const uint32_t (&table)[256], const uint8_t* s, uint8_t* d, int count) {
  for (int i = 0; i < count; ++i, ++s, d += To) Store<To>(d, table[*s]);
}

template <int From>
void ConvertPackedRunTo(int toBytes, const uint32_t (&table)[3][256], const int (&shift)[3], const uint32_t (&mask)[3],
                        const uint8_t* s, uint8_t* d, int count) {
  // A destination width other than 2, 3 or 4 bytes writes nothing.
  switch (toBytes) {
    case 2:
      ConvertPackedRun<From, 2>(table, shift, mask, s, d, count);
      break;
    case 3:
      ConvertPackedRun<From, 3>(table, shift, mask, s, d, count);
      break;
    case 4:
      ConvertPackedRun<From, 4>(table, shift, mask, s, d, count);
      break;
    default:
      break;
  }
}

}  // namespace

// Relaxed order suffices: the flag guards no other data.
void SetRowPaths(bool on) { RowPathsSwitch().store(on, std::memory_order_relaxed); }

bool RowPaths() { return RowPathsSwitch().load(std::memory_order_relaxed); }

bool ColorConverter::Setup(const PixelView& from, const PixelView& to) {
  // A palettized destination would need a nearest-colour search per pixel, so no table is built
  // and the caller must take another path.
  if (to.bitCount <= 8) return false;
  indexed_ = from.bitCount <= 8;
  fromBytes_ = PixelBytes(from);
  toBytes_ = PixelBytes(to);
  const Channel r = MaskChannel(to.rMask), g = MaskChannel(to.gMask), b = MaskChannel(to.bMask);
  if (indexed_) {
    // Every index a row can hold, through the palette (or the grey levels of an unknown one).
    for (uint32_t i = 0; i < 256; ++i) {
      const Rgb c = DecodeRaw(from, i);
      table_[0][i] = Shrink(c.r, to.rMask, r) | Shrink(c.g, to.gMask, g) | Shrink(c.b, to.bMask, b);
    }
    return true;
  }
  const uint32_t fromMasks[3] = {from.rMask, from.gMask, from.bMask};
  const uint32_t toMasks[3] = {to.rMask, to.gMask, to.bMask};
  const Channel toChannels[3] = {r, g, b};
  for (int k = 0; k < 3; ++k) {
    // A gap in the mask would bring bits past it into the widened channel: no table for that.
    if (fromMasks[k] != 0 && !Contiguous(fromMasks[k])) return false;
    const Channel c = MaskChannel(fromMasks[k]);
    const int bits = c.width < 8 ? c.width : 8;
    // Only the top 8 bits of a wide channel index the table; e.g. mask 0x3FF00000 (shift 20, width
    // 10) gives shift_ 22 and mask_ 255, while 565 green gives shift_ 5, mask_ 63.
    shift_[k] = c.shift + (c.width - bits);
    mask_[k] = (1u << bits) - 1;
    for (uint32_t i = 0; i <= mask_[k]; ++i)
      table_[k][i] = Shrink(Expand(i << shift_[k], fromMasks[k], c), toMasks[k], toChannels[k]);
  }
  return true;
}

void ColorConverter::ConvertRun(const uint8_t* s, uint8_t* d, int count) const {
  if (indexed_) {
    if (fromBytes_ != 1) return;  // 1- and 4-bit rows are not walked a byte a pixel
    switch (toBytes_) {
      case 2:
        ConvertIndexedRun<2>(table_[0], s, d, count);
        break;
      case 3:
        ConvertIndexedRun<3>(table_[0], s, d, count);
        break;
      case 4:
        ConvertIndexedRun<4>(table_[0], s, d, count);
        break;
      default:
        break;
    }
    return;
  }
  // A packed source of any other width writes nothing.
  switch (fromBytes_) {
    case 2:
      ConvertPackedRunTo<2>(toBytes_, table_, shift_, mask_, s, d, count);
      break;
    case 3:
      ConvertPackedRunTo<3>(toBytes_, table_, shift_, mask_, s, d, count);
      break;
    case 4:
      ConvertPackedRunTo<4>(toBytes_, table_, shift_, mask_, s, d, count);
      break;
    default:
      break;
  }
}

void MaskRun(int bytes, const uint8_t* s, uint8_t* d, int count, uint32_t keep) {
  // A byte count outside 1 to 4 writes nothing.
  switch (bytes) {
    case 1:
      MaskRunOf<1>(s, d, count, keep);
      break;
    case 2:
      MaskRunOf<2>(s, d, count, keep);
      break;
    case 3:
      MaskRunOf<3>(s, d, count, keep);
      break;
    case 4:
      MaskRunOf<4>(s, d, count, keep);
      break;
    default:
      break;
  }
}

}  // namespace vz
