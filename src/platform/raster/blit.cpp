// Rectangle copies between surfaces (see blit.h).
#include "raster/blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VZ_BLIT_AVX2 1
#endif

namespace raster {
namespace {

uint32_t PixelMask(const PixelFormat& format) {
  return format.bitsPerPixel >= 32 ? 0xFFFFFFFFu : ((1u << format.bitsPerPixel) - 1u);
}

bool CanConvert(const PixelFormat& from, const PixelFormat& to) {
  if (from == to) return true;
  return !from.IsDepth() && !to.IsDepth();
}

// One colour channel of a format, measured once per blit.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!(m & (1u << shift))) ++shift;
    for (uint32_t rest = m >> shift; rest & 1u; rest >>= 1) ++bits;
  }
  // The field widened to 8 bits by bit replication (as UnpackColor does).
  uint32_t Read(uint32_t pixel, uint32_t absent) const {
    if (!mask) return absent;
    const uint32_t field = (pixel & mask) >> shift;
    if (bits >= 8) return field >> (bits - 8);
    uint32_t result = 0;
    int filled = 0;
    while (filled < 8) {
      result = (result << bits) | field;
      filled += bits;
    }
    return result >> (filled - 8);
  }
  // An 8-bit value cut to the field (as PackColor does).
  uint32_t Write(uint32_t value) const {
    if (!mask) return 0;
    const uint32_t field = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (field << shift) & mask;
  }
};

// Converts raw pixels between two colour formats with the same results as
// PackColor(to, UnpackColor(from, pixel)).
struct Converter {
  Channel fr, fg, fb, fa, tr, tg, tb, ta;
  Converter(const PixelFormat& from, const PixelFormat& to)
      : fr(from.rMask), fg(from.gMask), fb(from.bMask), fa(from.aMask),
        tr(to.rMask), tg(to.gMask), tb(to.bMask), ta(to.aMask) {}
  uint32_t operator()(uint32_t pixel) const {
    return tr.Write(fr.Read(pixel, 0)) | tg.Write(fg.Read(pixel, 0)) | tb.Write(fb.Read(pixel, 0)) |
           ta.Write(fa.Read(pixel, 255));
  }
};

int SourceRow(const Rect& destRect, const Rect& fromRect, int y, bool mirror) {
  int offset = static_cast<int>(static_cast<int64_t>(y - destRect.top) * fromRect.Height() / destRect.Height());
  if (mirror) offset = fromRect.Height() - 1 - offset;
  return fromRect.top + offset;
}

// The common case of the game's blits: same format, 16 or 32 bits, one pixel read and written
// as a whole word.
template <typename Pixel>
void BlitRows(Surface& dest, const Rect& visible, const Rect& destRect, const Surface& from, const Rect& fromRect,
              const std::vector<int>& columns, const BlitOptions& options, uint32_t key) {
  const Pixel keyPixel = static_cast<Pixel>(key);
  for (int y = visible.top; y < visible.bottom; ++y) {
    const uint8_t* sourceRow = from.Row(SourceRow(destRect, fromRect, y, options.mirrorUpDown));
    uint8_t* destRow = dest.Row(y);
    for (int x = visible.left; x < visible.right; ++x) {
      Pixel pixel;
      std::memcpy(&pixel, sourceRow + static_cast<size_t>(columns[static_cast<size_t>(x - visible.left)]) * sizeof(Pixel),
                  sizeof(Pixel));
      if (options.useSourceKey && pixel == keyPixel) continue;
      std::memcpy(destRow + static_cast<size_t>(x) * sizeof(Pixel), &pixel, sizeof(Pixel));
    }
  }
}

// A keyed copy of one row at its own size: every source pixel that is not the key replaces the
// destination pixel. The vector loops work in blocks and end on a block that finishes at the
// row's end, overlapping the one before: a pixel done twice comes out the same, as the source is
// never the destination (a copy within one surface reads from a snapshot).
template <typename Pixel>
void KeyedRowScalar(Pixel* dest, const Pixel* source, int count, Pixel key) {
  for (int i = 0; i < count; ++i) {
    const Pixel p = source[i];
    if (p != key) dest[i] = p;
  }
}

#if defined(__SSE2__)
template <typename Pixel>
void KeyedRowSse2(Pixel* dest, const Pixel* source, int count, Pixel key) {
  constexpr int kLanes = 16 / sizeof(Pixel);
  if (count < kLanes) {
    KeyedRowScalar(dest, source, count, key);
    return;
  }
  const __m128i vkey = sizeof(Pixel) == 2 ? _mm_set1_epi16(static_cast<short>(key)) : _mm_set1_epi32(static_cast<int>(key));
  for (int at = 0;;) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + at));
    const __m128i keyed = sizeof(Pixel) == 2 ? _mm_cmpeq_epi16(s, vkey) : _mm_cmpeq_epi32(s, vkey);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + at), _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, s)));
    if (at + kLanes == count) break;
    at = std::min(at + kLanes, count - kLanes);
  }
}
#endif

#if defined(VZ_BLIT_AVX2)
template <typename Pixel>
__attribute__((target("avx2"))) void KeyedRowAvx2(Pixel* dest, const Pixel* source, int count, Pixel key) {
  constexpr int kLanes = 32 / sizeof(Pixel);
  if (count < kLanes) {
    KeyedRowSse2(dest, source, count, key);
    return;
  }
  const __m256i vkey =
      sizeof(Pixel) == 2 ? _mm256_set1_epi16(static_cast<short>(key)) : _mm256_set1_epi32(static_cast<int>(key));
  for (int at = 0;;) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + at));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + at));
    const __m256i keyed = sizeof(Pixel) == 2 ? _mm256_cmpeq_epi16(s, vkey) : _mm256_cmpeq_epi32(s, vkey);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + at), _mm256_blendv_epi8(s, d, keyed));
    if (at + kLanes == count) break;
    at = std::min(at + kLanes, count - kLanes);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// With AVX-512 (BW and VL) the pixels that are not the key are stored under a mask: the
// destination is not read.
template <typename Pixel>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void KeyedRowAvx512(Pixel* dest, const Pixel* source,
                                                                              int count, Pixel key) {
  constexpr int kLanes = 32 / sizeof(Pixel);
  if (count < kLanes) {
    KeyedRowSse2(dest, source, count, key);
    return;
  }
  const __m256i vkey =
      sizeof(Pixel) == 2 ? _mm256_set1_epi16(static_cast<short>(key)) : _mm256_set1_epi32(static_cast<int>(key));
  for (int at = 0;;) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + at));
    if (sizeof(Pixel) == 2) {
      _mm256_mask_storeu_epi16(dest + at, _mm256_cmpneq_epi16_mask(s, vkey), s);
    } else {
      _mm256_mask_storeu_epi32(dest + at, _mm256_cmpneq_epi32_mask(s, vkey), s);
    }
    if (at + kLanes == count) break;
    at = std::min(at + kLanes, count - kLanes);
  }
}

bool HasAvx512() {
  static const bool has =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  return has;
}
#endif

// Keyed copy of the visible rows of a same-size, same-format, unmirrored blit.
template <typename Pixel>
void KeyedCopy(Surface& dest, const Rect& visible, const Rect& destRect, const Surface& from, const Rect& fromRect,
               uint32_t key) {
  void (*row)(Pixel*, const Pixel*, int, Pixel) = KeyedRowScalar<Pixel>;
#if defined(__SSE2__)
  const uint32_t simd = CurrentRasterPaths().simd;
  if (simd & kSimdSse2) row = KeyedRowSse2<Pixel>;
#if defined(VZ_BLIT_AVX2)
  if ((simd & kSimdUpToAvx2) == kSimdUpToAvx2 && HasAvx2()) row = KeyedRowAvx2<Pixel>;
  if ((simd & kSimdAll) == kSimdAll && HasAvx2() && HasAvx512()) row = KeyedRowAvx512<Pixel>;
#endif
#endif
  const int sx = fromRect.left + (visible.left - destRect.left);
  for (int y = visible.top; y < visible.bottom; ++y) {
    const int sy = fromRect.top + (y - destRect.top);
    row(reinterpret_cast<Pixel*>(dest.Row(y)) + visible.left, reinterpret_cast<const Pixel*>(from.Row(sy)) + sx,
        visible.Width(), static_cast<Pixel>(key));
  }
}

}  // namespace

Rect Bounds(const Surface& surface) { return Rect{0, 0, surface.Width(), surface.Height()}; }

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.Empty()) return Rect{};
  return r;
}

bool Contains(const Rect& outer, const Rect& inner) {
  return !inner.Empty() && inner.left >= outer.left && inner.top >= outer.top &&
         inner.right <= outer.right && inner.bottom <= outer.bottom;
}

uint32_t ConvertPixel(const PixelFormat& from, const PixelFormat& to, uint32_t pixel) {
  if (from == to) return pixel;
  return PackColor(to, UnpackColor(from, pixel));
}

bool Blit(Surface& dest, const Rect& destRect, const Surface& source, const Rect& sourceRect,
          const BlitOptions& options) {
  if (destRect.Empty() || !Contains(Bounds(source), sourceRect)) return false;
  if (!CanConvert(source.Format(), dest.Format())) return false;

  Rect visible = Intersect(destRect, Bounds(dest));
  if (options.clip) visible = Intersect(visible, *options.clip);
  if (visible.Empty()) return true;

  // A copy within one surface reads from a snapshot of the source rectangle, so overlapping
  // rectangles see the picture as it was before the blit.
  const Surface* from = &source;
  Rect fromRect = sourceRect;
  Surface snapshot;
  if (&source == &dest) {
    snapshot = Surface(sourceRect.Width(), sourceRect.Height(), source.Format());
    const size_t rowBytes = static_cast<size_t>(sourceRect.Width()) * source.Format().BytesPerPixel();
    for (int y = 0; y < sourceRect.Height(); ++y)
      std::memcpy(snapshot.Row(y),
                  source.Row(sourceRect.top + y) +
                      static_cast<size_t>(sourceRect.left) * source.Format().BytesPerPixel(),
                  rowBytes);
    from = &snapshot;
    fromRect = Rect{0, 0, sourceRect.Width(), sourceRect.Height()};
  }

  const int dw = destRect.Width(), dh = destRect.Height();
  const int sw = fromRect.Width(), sh = fromRect.Height();
  const bool sameFormat = from->Format() == dest.Format();
  const uint32_t bpp = dest.Format().BytesPerPixel();

  // Plain copy of rows: same size, same format, no key, no mirror.
  if (dw == sw && dh == sh && sameFormat && !options.useSourceKey && !options.mirrorLeftRight &&
      !options.mirrorUpDown) {
    const size_t rowBytes = static_cast<size_t>(visible.Width()) * bpp;
    // Whole rows are overwritten: a fill still pending there need not be written first.
    if (visible.left == 0 && visible.right == dest.Width()) dest.OverwriteRows(visible.top, visible.bottom);
    for (int y = visible.top; y < visible.bottom; ++y) {
      const int sy = fromRect.top + (y - destRect.top);
      const int sx = fromRect.left + (visible.left - destRect.left);
      std::memcpy(dest.Row(y) + static_cast<size_t>(visible.left) * bpp,
                  from->Row(sy) + static_cast<size_t>(sx) * bpp, rowBytes);
    }
    return true;
  }

  const uint32_t keyMask = PixelMask(from->Format());
  const uint32_t key = options.sourceKey & keyMask;
  // Keyed copy at the same size (the game's sprites and blocks).
  if (dw == sw && dh == sh && sameFormat && (bpp == 2 || bpp == 4) && options.useSourceKey &&
      !options.mirrorLeftRight && !options.mirrorUpDown && !CurrentRasterPaths().referenceOnly) {
    if (bpp == 2) {
      KeyedCopy<uint16_t>(dest, visible, destRect, *from, fromRect, key);
    } else {
      KeyedCopy<uint32_t>(dest, visible, destRect, *from, fromRect, key);
    }
    return true;
  }

  // Source column of each visible destination column (nearest neighbour, mirrored if asked).
  std::vector<int> columns(static_cast<size_t>(visible.Width()));
  for (int x = visible.left; x < visible.right; ++x) {
    int offset = static_cast<int>(static_cast<int64_t>(x - destRect.left) * sw / dw);
    if (options.mirrorLeftRight) offset = sw - 1 - offset;
    columns[static_cast<size_t>(x - visible.left)] = fromRect.left + offset;
  }
  if (sameFormat && bpp == 2) {
    BlitRows<uint16_t>(dest, visible, destRect, *from, fromRect, columns, options, key);
    return true;
  }
  if (sameFormat && bpp == 4) {
    BlitRows<uint32_t>(dest, visible, destRect, *from, fromRect, columns, options, key);
    return true;
  }
  const Converter convert(from->Format(), dest.Format());
  for (int y = visible.top; y < visible.bottom; ++y) {
    const int sy = SourceRow(destRect, fromRect, y, options.mirrorUpDown);
    for (int x = visible.left; x < visible.right; ++x) {
      const uint32_t pixel = from->GetPixel(columns[static_cast<size_t>(x - visible.left)], sy);
      if (options.useSourceKey && pixel == key) continue;
      dest.SetPixel(x, y, sameFormat ? pixel : convert(pixel));
    }
  }
  return true;
}

void Fill(Surface& dest, const Rect& rect, uint32_t value, const Rect* clip) {
  Rect visible = Intersect(rect, Bounds(dest));
  if (clip) visible = Intersect(visible, *clip);
  if (visible.Empty()) return;
  const uint32_t pixel = value & PixelMask(dest.Format());
  // The first row pixel by pixel, the others copied from it.
  for (int x = visible.left; x < visible.right; ++x) dest.SetPixel(x, visible.top, pixel);
  const size_t offset = static_cast<size_t>(visible.left) * dest.Format().BytesPerPixel();
  const size_t bytes = static_cast<size_t>(visible.Width()) * dest.Format().BytesPerPixel();
  for (int y = visible.top + 1; y < visible.bottom; ++y)
    std::memcpy(dest.Row(y) + offset, dest.Row(visible.top) + offset, bytes);
}

}  // namespace raster
