// Pixel surfaces of the software renderer: plain memory with a pitch and a pixel format. Every
// picture of the game lives in one of these: the primary surface, the render target and its depth
// buffer, plain surfaces, textures and GDI's DIB sections. No Windows types and no SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace raster {

// Bit masks of a packed pixel. Colour formats have r/g/b (and maybe a) masks; a depth format has
// only depthBits. bitsPerPixel is 8, 16, 24 or 32.
struct PixelFormat {
  uint32_t bitsPerPixel = 16;
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  uint32_t depthBits = 0;

  uint32_t BytesPerPixel() const { return (bitsPerPixel + 7) / 8; }
  bool IsDepth() const { return depthBits != 0; }
  bool operator==(const PixelFormat& o) const {
    return bitsPerPixel == o.bitsPerPixel && rMask == o.rMask && gMask == o.gMask &&
           bMask == o.bMask && aMask == o.aMask && depthBits == o.depthBits;
  }
  bool operator!=(const PixelFormat& o) const { return !(*this == o); }

  static PixelFormat R5G6B5() { return {16, 0xF800, 0x07E0, 0x001F, 0, 0}; }
  static PixelFormat X1R5G5B5() { return {16, 0x7C00, 0x03E0, 0x001F, 0, 0}; }
  static PixelFormat A1R5G5B5() { return {16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0}; }
  static PixelFormat A4R4G4B4() { return {16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0}; }
  static PixelFormat X8R8G8B8() { return {32, 0xFF0000, 0xFF00, 0xFF, 0, 0}; }
  static PixelFormat A8R8G8B8() { return {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0}; }
  static PixelFormat R8G8B8() { return {24, 0xFF0000, 0xFF00, 0xFF, 0, 0}; }
  static PixelFormat Depth16() { return {16, 0, 0, 0, 0, 16}; }
};

// A colour with 8 bits per channel.
struct Color8 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Packs a colour into a format, cutting each channel to the mask's width (truncation).
uint32_t PackColor(const PixelFormat& format, Color8 color);
// Expands a packed pixel to 8 bits per channel by bit replication; a format without alpha gives
// alpha 255.
Color8 UnpackColor(const PixelFormat& format, uint32_t pixel);

// Which of the renderer's fast paths may run, for the whole process. The general pixel loops are
// the reference: with `referenceOnly` every triangle and blit goes through them. `simd` turns the
// vector loops off feature by feature, so that a processor with AVX2 can still run (and tests can
// still compare) the SSE2 loops. Both start from the environment: VZ_RASTER_REFERENCE=1 and
// VZ_RASTER_SIMD=<mask of SimdFeature>. Set them while nothing draws. A feature's loops run only
// with every feature below it allowed too (AVX-512 here means its BW and VL parts).
enum SimdFeature : uint32_t {
  kSimdSse2 = 1u,
  kSimdAvx2 = 2u,
  kSimdAvx512 = 4u,
  kSimdUpToAvx2 = kSimdSse2 | kSimdAvx2,
  kSimdAll = 7u,
};
struct RasterPaths {
  bool referenceOnly = false;
  uint32_t simd = kSimdAll;
};
const RasterPaths& CurrentRasterPaths();
void SetRasterPaths(const RasterPaths& paths);

class Surface {
 public:
  Surface() = default;
  // Memory of width x height pixels, rows padded to 4 bytes, cleared to 0.
  Surface(int width, int height, const PixelFormat& format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return pitch_; }
  const PixelFormat& Format() const { return format_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // The memory; a fill still pending (below) is written out first.
  uint8_t* Bits() {
    Settle();
    return memory_.data();
  }
  const uint8_t* Bits() const {
    Settle();
    return memory_.data();
  }
  uint8_t* Row(int y) {
    Settle();
    return memory_.data() + static_cast<size_t>(y) * pitch_;
  }
  const uint8_t* Row(int y) const {
    Settle();
    return memory_.data() + static_cast<size_t>(y) * pitch_;
  }

  // Raw packed pixel access; (x, y) must lie inside the surface.
  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t pixel);

  // --- fills kept pending ---
  // A fill of the whole surface (a depth buffer cleared every frame and often never read, a
  // target cleared just before a full-screen copy covers it) may stay pending, band by band of
  // kBandRows rows, instead of being written. Every accessor above writes pending bands out
  // before it hands out memory, so nothing outside sees a difference. The renderer asks about the
  // bands of the rows it draws: it tests depth against the pending value without reading memory,
  // writes a band out before its first write there, and drops the bands a copy overwrites whole.
  static constexpr int kBandRows = 8;
  // Keeps a fill of every cell with `value` (cut to the pixel size) pending. Only for 16- and
  // 32-bit pixels; others are filled at once.
  void FillPending(uint32_t value);
  bool AnyPending() const { return pendingBands_ != 0; }
  bool RowPending(int y) const { return pendingBands_ != 0 && pending_[static_cast<size_t>(y / kBandRows)] != 0; }
  uint32_t PendingValue() const { return pendingValue_; }
  // Writes out the band of row y if it is pending.
  void SettleRow(int y) {
    if (RowPending(y)) SettleBand(y / kBandRows);
  }
  // Row y without writing anything out: only for a row whose band the caller has settled or
  // knows not to be pending (RowPending false), or whose cells it only overwrites whole.
  uint8_t* RowAsIs(int y) { return memory_.data() + static_cast<size_t>(y) * pitch_; }
  // Rows [top, bottom) are about to be overwritten, every cell: the pending bands inside them
  // are dropped, the ones they only cut are written out.
  void OverwriteRows(int top, int bottom);

 private:
  void Settle() const {
    if (pendingBands_ != 0) SettleAll();
  }
  void SettleAll() const;
  void SettleBand(int band) const;

  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  PixelFormat format_;
  // Mutable: writing out a pending fill changes no pixel anyone can see.
  mutable std::vector<uint8_t> memory_;
  mutable std::vector<uint8_t> pending_;  // per band: 1 while its fill is pending
  mutable int pendingBands_ = 0;
  uint32_t pendingValue_ = 0;
};

}  // namespace raster
