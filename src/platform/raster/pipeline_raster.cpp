// Pixel side of the pipeline: triangle set-up with the top-left rule, span walking and the
// per-pixel stage (depth test, texture stage 0, colour key, specular, blending, write).
//
// Edges are walked in 24.8 fixed point, row by row with exact quotients, so coverage is decided
// exactly; a convex, affine quad (a sprite) is walked as one polygon with the coverage of its two
// triangles. Along a span the depth, the texel coordinates (u * width, v * height) and the colours
// step in fixed point from values computed in double precision; a triangle whose vertices do not
// share one w takes the perspective-correct path, pixel by pixel. Triangles of one colour on a
// 565 target take fast loops (below) that give the same pixels as the general one: sprite rows
// copied eight (or, with AVX2, sixteen; with AVX-512, sixteen stored under a mask) texels at a
// time, additive effects blended eight pixels at a time (with AVX-512, the last few of a span
// under a mask), and the start values of rows worked out in batches ahead of their pixels. On
// rows whose depth clear is still pending (see Surface) the fast loops test against the cleared
// value without reading the buffer. RasterPaths can send everything through the general loop or keep
// vector code off, which is how the tests compare the two.
//
// The shape: SetupPolygon (projection, culling, edges, planes, choice of loop), one row walker
// (WalkRows over an EdgeWalker) and span operations it calls for each batch of rows
// (UprightSpans, AffineSpans, PerspectiveSpans), which hand spans to the pixel loops.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/divide.h"
#include "raster/pipeline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace raster {

namespace {

// Bit replication tables: kExpand.table[bits][value] widens a field of 1 to 8 bits to 8 bits.
struct ExpandTable {
  uint8_t table[9][256];
  ExpandTable() {
    std::memset(table, 0, sizeof(table));
    for (int bits = 1; bits <= 8; ++bits) {
      for (int v = 0; v < (1 << bits); ++v) {
        uint32_t out = 0;
        int filled = 0;
        while (filled < 8) {
          const int shift = 8 - filled - bits;
          out |= shift >= 0 ? static_cast<uint32_t>(v) << shift : static_cast<uint32_t>(v) >> -shift;
          filled += bits;
        }
        table[bits][v] = static_cast<uint8_t>(out & 0xFF);
      }
    }
  }
};
const ExpandTable kExpand;

struct Channel {
  uint32_t shift = 0, bits = 0;
};

Channel Describe(uint32_t mask) {
  Channel c;
  if (!mask) return c;
#if defined(__GNUC__)
  // Formats are described for every triangle: count the bits without loops.
  c.shift = static_cast<uint32_t>(__builtin_ctz(mask));
  mask >>= c.shift;
  c.bits = mask == 0xFFFFFFFFu ? 32u : static_cast<uint32_t>(__builtin_ctz(~mask));
#else
  while (!(mask & 1u)) {
    mask >>= 1;
    ++c.shift;
  }
  while (mask & 1u) {
    mask >>= 1;
    ++c.bits;
  }
#endif
  if (c.bits > 8) {  // keep the top 8 bits of a wide field
    c.shift += c.bits - 8;
    c.bits = 8;
  }
  return c;
}

struct Format {
  // R5G6B5 unless described otherwise (set without work: contexts are made for every polygon).
  Channel r{11, 5}, g{5, 6}, b{0, 5}, a;
  uint32_t bytes = 2;
  uint32_t colorMask = 0xFFFF;
  bool hasAlpha = false;
  bool is565 = true;

  Format() = default;
  explicit Format(const PixelFormat& f) {
    r = Describe(f.rMask);
    g = Describe(f.gMask);
    b = Describe(f.bMask);
    a = Describe(f.aMask);
    bytes = f.BytesPerPixel();
    colorMask = f.rMask | f.gMask | f.bMask;
    hasAlpha = f.aMask != 0;
    is565 = f == PixelFormat::R5G6B5();
  }
};

// A pixel format described once: draws ask for the same few formats again and again, so the
// descriptions of the last ones are kept (per thread, as draws on different threads may meet).
const Format& Described(const PixelFormat& f) {
  struct Entry {
    PixelFormat key;
    Format format;
  };
  constexpr int kEntries = 4;
  thread_local Entry entries[kEntries];
  thread_local int used = 0, next = 0;
  for (int i = 0; i < used; ++i) {
    if (entries[i].key == f) return entries[i].format;
  }
  Entry& e = entries[next];
  next = (next + 1) % kEntries;
  used = std::max(used, next == 0 ? kEntries : next);
  e.key = f;
  e.format = Format(f);
  return e.format;
}

// llround without the library call: rounds half away from zero, the same for every double it is
// given here (|x| < 2^62; the difference of x and its truncation is exact).
inline int64_t RoundHalfAway(double x) {
  const int64_t t = static_cast<int64_t>(x);
  const double rest = x - static_cast<double>(t);
  return t + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

struct Rgba {
  uint32_t r, g, b, a;
};

inline uint32_t Field(uint32_t p, const Channel& c) { return (p >> c.shift) & ((1u << c.bits) - 1u); }

inline Rgba Unpack(uint32_t p, const Format& f) {
  Rgba c;
  c.r = f.r.bits ? kExpand.table[f.r.bits][Field(p, f.r)] : 0;
  c.g = f.g.bits ? kExpand.table[f.g.bits][Field(p, f.g)] : 0;
  c.b = f.b.bits ? kExpand.table[f.b.bits][Field(p, f.b)] : 0;
  c.a = f.hasAlpha ? kExpand.table[f.a.bits][Field(p, f.a)] : 255;
  return c;
}

inline Rgba Unpack565(uint32_t p) {
  return {kExpand.table[5][p >> 11], kExpand.table[6][(p >> 5) & 63], kExpand.table[5][p & 31], 255};
}

inline uint32_t PackChannel(uint32_t v, const Channel& c) { return c.bits ? (v >> (8 - c.bits)) << c.shift : 0; }

inline uint32_t Pack(const Rgba& c, const Format& f) {
  return PackChannel(c.r, f.r) | PackChannel(c.g, f.g) | PackChannel(c.b, f.b) | PackChannel(c.a, f.a);
}

inline uint32_t Pack565(const Rgba& c) { return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3); }

// floor(a * b / 255) for 8-bit a and b.
inline uint32_t Mul8(uint32_t a, uint32_t b) { return (a * b) / 255u; }

inline uint32_t Read(const uint8_t* p, uint32_t bytes) {
  if (bytes == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void Write(uint8_t* p, uint32_t bytes, uint32_t value) {
  if (bytes == 2) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(p, &v, 2);
  } else {
    std::memcpy(p, &value, 4);
  }
}

inline bool DepthPasses(uint32_t func, uint32_t z, uint32_t stored) {
  switch (func) {
    case kCmpNever: return false;
    case kCmpLess: return z < stored;
    case kCmpEqual: return z == stored;
    case kCmpLessEqual: return z <= stored;
    case kCmpGreater: return z > stored;
    case kCmpNotEqual: return z != stored;
    case kCmpGreaterEqual: return z >= stored;
    default: return true;
  }
}

inline uint32_t BlendFactorValue(uint32_t factor, uint32_t src, uint32_t srcA, uint32_t dst, uint32_t dstA,
                                 bool alphaChannel) {
  switch (factor) {
    case kBlendZero: return 0;
    case kBlendOne: return 255;
    case kBlendSrcColor: return src;
    case kBlendInvSrcColor: return 255 - src;
    case kBlendSrcAlpha: return srcA;
    case kBlendInvSrcAlpha: return 255 - srcA;
    case kBlendDestAlpha: return dstA;
    case kBlendInvDestAlpha: return 255 - dstA;
    case kBlendDestColor: return dst;
    case kBlendInvDestColor: return 255 - dst;
    case kBlendSrcAlphaSat: return alphaChannel ? 255 : std::min(srcA, 255 - dstA);
    default: return 255;
  }
}

inline uint32_t BlendChannel(uint32_t s, uint32_t sf, uint32_t d, uint32_t df) {
  const uint32_t v = (s * sf + d * df) / 255u;
  return v > 255 ? 255 : v;
}

// The framebuffer blend of colour `c` onto the target's colour `d`, any pair of factors.
inline Rgba Blend(uint32_t srcBlend, uint32_t destBlend, const Rgba& c, const Rgba& d) {
  const uint32_t sfR = BlendFactorValue(srcBlend, c.r, c.a, d.r, d.a, false);
  const uint32_t sfG = BlendFactorValue(srcBlend, c.g, c.a, d.g, d.a, false);
  const uint32_t sfB = BlendFactorValue(srcBlend, c.b, c.a, d.b, d.a, false);
  const uint32_t sfA = BlendFactorValue(srcBlend, c.a, c.a, d.a, d.a, true);
  const uint32_t dfR = BlendFactorValue(destBlend, c.r, c.a, d.r, d.a, false);
  const uint32_t dfG = BlendFactorValue(destBlend, c.g, c.a, d.g, d.a, false);
  const uint32_t dfB = BlendFactorValue(destBlend, c.b, c.a, d.b, d.a, false);
  const uint32_t dfA = BlendFactorValue(destBlend, c.a, c.a, d.a, d.a, true);
  return {BlendChannel(c.r, sfR, d.r, dfR), BlendChannel(c.g, sfG, d.g, dfG), BlendChannel(c.b, sfB, d.b, dfB),
          BlendChannel(c.a, sfA, d.a, dfA)};
}

// The specular colour added after the texture stage, each channel cut to 255.
inline void AddSpecular(Rgba* c, uint32_t r, uint32_t g, uint32_t b) {
  c->r = std::min<uint32_t>(255, c->r + r);
  c->g = std::min<uint32_t>(255, c->g + g);
  c->b = std::min<uint32_t>(255, c->b + b);
}


// An attribute as a plane over the screen: value(x, y) = a0 + dx * (x - X0) + dy * (y - Y0).
struct Plane {
  double a0 = 0, dx = 0, dy = 0;
};

constexpr int kTexFrac = 32;    // fraction bits of texel coordinates
constexpr int kDepthFrac = 24;  // fraction bits of depth values
constexpr int kColorFrac = 16;  // fraction bits of colours
constexpr double kTexLimit = 536870912.0;  // |texel coordinate| is cut to 2^29

// Values at the first pixel of a span and their steps.
struct SpanValues {
  int64_t z = 0, s = 0, t = 0;
  int32_t r = 0, g = 0, b = 0, a = 0, sr = 0, sg = 0, sb = 0;
};

// Everything the pixel loop needs that stays fixed for a draw.
struct PixelContext {
  const PipelineState* state = nullptr;
  Format target;
  Format texture;
  const Surface* tex = nullptr;
  int texW = 0, texH = 0;
  uint32_t keyMasked = 0;
  bool colorKey = false;
  bool zTest = false, zWrite = false;
  uint32_t zFunc = kCmpLessEqual;
  uint32_t depthBytes = 2;
  bool blend = false;
  bool specular = false;
  uint32_t simd = kSimdAll;  // vector loops allowed (SimdFeature bits)
};

// Texture stage 0 for one pixel; `t` is the texel (unused without a texture).
inline Rgba Stage(const PixelContext& ctx, const Rgba& t, const Rgba& d) {
  const StageState& st = ctx.state->stage;
  if (!ctx.tex || st.colorOp == kOpDisable) return d;
  auto arg = [&](uint32_t which) -> const Rgba& { return (which & 0xF) == kArgTexture ? t : d; };
  Rgba out;
  const Rgba& c1 = arg(st.colorArg1);
  const Rgba& c2 = arg(st.colorArg2);
  switch (st.colorOp) {
    case kOpSelectArg2: out.r = c2.r; out.g = c2.g; out.b = c2.b; break;
    case kOpModulate: out.r = Mul8(c1.r, c2.r); out.g = Mul8(c1.g, c2.g); out.b = Mul8(c1.b, c2.b); break;
    case kOpBlendDiffuseAlpha:
      out.r = (c1.r * d.a + c2.r * (255 - d.a)) / 255u;
      out.g = (c1.g * d.a + c2.g * (255 - d.a)) / 255u;
      out.b = (c1.b * d.a + c2.b * (255 - d.a)) / 255u;
      break;
    default: out.r = c1.r; out.g = c1.g; out.b = c1.b; break;  // SELECTARG1
  }
  const uint32_t a1 = arg(st.alphaArg1).a, a2 = arg(st.alphaArg2).a;
  switch (st.alphaOp) {
    case kOpDisable: out.a = d.a; break;
    case kOpSelectArg2: out.a = a2; break;
    case kOpModulate: out.a = Mul8(a1, a2); break;
    case kOpBlendDiffuseAlpha: out.a = (a1 * d.a + a2 * (255 - d.a)) / 255u; break;
    default: out.a = a1; break;
  }
  return out;
}

inline int AddressTexel(int64_t coord, int size, uint32_t mode) {
  int64_t i = coord >> kTexFrac;
  if (i >= 0 && i < size) return static_cast<int>(i);
  if (mode == kAddressClamp) return i < 0 ? 0 : size - 1;
  if (mode == kAddressMirror) {
    int64_t period = 2 * static_cast<int64_t>(size);
    int64_t m = i % period;
    if (m < 0) m += period;
    return static_cast<int>(m < size ? m : period - 1 - m);
  }
  int64_t m = i % size;
  if (m < 0) m += size;
  return static_cast<int>(m);
}

// The general pixel loop: any target, any texture format, every state.
void ShadeSpanGeneral(const PixelContext& ctx, uint8_t* color, uint8_t* depth, int count, SpanValues v,
                      const SpanValues& step) {
  const PipelineState& st = *ctx.state;
  const uint32_t cb = ctx.target.bytes;
  // Without a depth buffer `depth` is null and stays so (no arithmetic on a null pointer).
  const uint32_t depthStep = depth ? ctx.depthBytes : 0;
  for (int i = 0; i < count; ++i, color += cb, depth += depthStep) {
    uint32_t zq = 0;
    if (ctx.zTest) {
      zq = static_cast<uint32_t>(v.z >> kDepthFrac);
      const uint32_t stored = Read(depth, ctx.depthBytes);
      if (!DepthPasses(ctx.zFunc, zq, stored)) goto next;
    }
    {
      const Rgba diffuse{static_cast<uint32_t>(v.r >> kColorFrac), static_cast<uint32_t>(v.g >> kColorFrac),
                         static_cast<uint32_t>(v.b >> kColorFrac), static_cast<uint32_t>(v.a >> kColorFrac)};
      Rgba texel{0, 0, 0, 255};
      if (ctx.tex) {
        const int tx = AddressTexel(v.s, ctx.texW, st.stage.addressU);
        const int ty = AddressTexel(v.t, ctx.texH, st.stage.addressV);
        const uint32_t raw = Read(ctx.tex->Row(ty) + static_cast<size_t>(tx) * ctx.texture.bytes, ctx.texture.bytes);
        if (ctx.colorKey && (raw & ctx.texture.colorMask) == ctx.keyMasked) goto next;
        texel = Unpack(raw, ctx.texture);
      }
      Rgba c = Stage(ctx, texel, diffuse);
      if (ctx.specular) {
        AddSpecular(&c, static_cast<uint32_t>(v.sr >> kColorFrac), static_cast<uint32_t>(v.sg >> kColorFrac),
                    static_cast<uint32_t>(v.sb >> kColorFrac));
      }
      if (ctx.blend) c = Blend(st.srcBlend, st.destBlend, c, Unpack(Read(color, cb), ctx.target));
      Write(color, cb, Pack(c, ctx.target));
      if (ctx.zWrite) Write(depth, ctx.depthBytes, zq);
    }
  next:
    v.z += step.z;
    v.s += step.s;
    v.t += step.t;
    v.r += step.r;
    v.g += step.g;
    v.b += step.b;
    v.a += step.a;
    v.sr += step.sr;
    v.sg += step.sg;
    v.sb += step.sb;
  }
}

// value * 2^frac, cut to [lo, hi] first (NaN becomes lo), rounded down.
// Written without branches (the compares become min/max and a flag): it runs several times a row.
inline int64_t ToFixed(double value, double scale, double lo, double hi) {
  value = value > lo ? value : lo;
  value = value > hi ? hi : value;
  const double v = value * scale;
  const int64_t i = static_cast<int64_t>(v);
  return i - (static_cast<double>(i) > v ? 1 : 0);
}
constexpr double kTexScale = 4294967296.0;  // 2^kTexFrac
constexpr double kDepthScale = 16777216.0;  // 2^kDepthFrac
constexpr double kColorScale = 65536.0;     // 2^kColorFrac

// --- the fast pixel loops ---------------------------------------------------------------------
// For the frames the game draws: a 565 target, an affine triangle of one colour (all vertices
// lit alike), a 16-bit texture or none, Z off or LESSEQUAL on a 16-bit buffer, and no blending,
// additive blending or source-alpha blending. They give the same pixels as the general loop.

enum TexFormatKind { kTexNone = 0, kTex565 = 1, kTex1555 = 2, kTex555 = 3, kTex4444 = 4 };
// Where the stage takes a channel from: the diffuse colour, the texel, their product, or the one
// blended over the other by the diffuse alpha (texel over diffuse, or diffuse over texel).
enum ColorSource { kFromDiffuse, kFromTexture, kFromTextureTimesDiffuse, kTextureOverDiffuse, kDiffuseOverTexture };

// One channel from its source: texel channel t, diffuse channel d, diffuse alpha da.
inline uint32_t FromSource(ColorSource source, uint32_t t, uint32_t d, uint32_t da) {
  switch (source) {
    case kFromTexture: return t;
    case kFromTextureTimesDiffuse: return Mul8(t, d);
    case kTextureOverDiffuse: return (t * da + d * (255 - da)) / 255u;
    case kDiffuseOverTexture: return (d * da + t * (255 - da)) / 255u;
    default: return d;
  }
}

// The stage's colour from texel tc and diffuse colour d, colour and alpha each from its source.
inline Rgba StageColor(const Rgba& tc, const Rgba& d, ColorSource color, ColorSource alpha) {
  return {FromSource(color, tc.r, d.r, d.a), FromSource(color, tc.g, d.g, d.a), FromSource(color, tc.b, d.b, d.a),
          FromSource(alpha, tc.a, d.a, d.a)};
}
enum FastBlend { kBlendNone, kBlendAdd, kBlendSrcAlphaInv };

struct FastSetup {
  int texKind = kTexNone;
  ColorSource color = kFromDiffuse;
  ColorSource alpha = kFromDiffuse;
  FastBlend blend = kBlendNone;
  bool direct = false;  // texel converts straight to the pixel: no colour change, no blending
  Rgba diffuse{0, 0, 0, 0};
  Rgba specular{0, 0, 0, 0};
  bool addSpecular = false;
};

template <int kKind>
inline Rgba UnpackTexel(uint32_t t) {
  if (kKind == kTex565) return Unpack565(t);
  if (kKind == kTex1555 || kKind == kTex555) {
    const uint32_t r = (t >> 10) & 31, g = (t >> 5) & 31, b = t & 31;
    return {(r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2),
            kKind == kTex1555 ? ((t & 0x8000u) ? 255u : 0u) : 255u};
  }
  // 4444
  return {((t >> 8) & 15) * 17, ((t >> 4) & 15) * 17, (t & 15) * 17, ((t >> 12) & 15) * 17};
}

// The 565 pixel of a texel taken as it is (widened by replication, then cut to 565).
template <int kKind>
inline uint16_t DirectTexel(uint32_t t) {
  if (kKind == kTex565) return static_cast<uint16_t>(t);
  if (kKind == kTex1555 || kKind == kTex555) {
    return static_cast<uint16_t>(((t & 0x7FE0u) << 1) | ((t >> 4) & 0x20u) | (t & 0x1Fu));
  }
  const Rgba c = UnpackTexel<kKind>(t);
  return static_cast<uint16_t>(Pack565(c));
}

// The commonest span of all: an opaque sprite row, one texture row, texels taken as they are.
template <int kKind, bool kZTest, bool kZWrite, bool kKey>
void ShadeSpanDirectRow(uint16_t* color, uint16_t* depth, int count, int64_t z, int64_t zStep, const uint16_t* row,
                        int64_t s, int64_t sStep, uint32_t colorMask, uint32_t key) {
  for (int i = 0; i < count; ++i, z += zStep, s += sStep) {
    const uint32_t zq = static_cast<uint32_t>(z >> kDepthFrac);
    if (kZTest && zq > depth[i]) continue;
    const uint32_t texel = row[s >> kTexFrac];
    if (kKey && (texel & colorMask) == key) continue;
    color[i] = DirectTexel<kKind>(texel);
    if (kZWrite) depth[i] = static_cast<uint16_t>(zq);
  }
}

// The additive blend of two 565 pixels as the general loop computes it: both widened by bit
// replication, added, cut to 255 and truncated back. For a 5-bit field that is exactly
// min(31, a + b) and for a 6-bit field min(63, a + b): the replicated low bits add at most 7 (or
// 3) below the cut, so they carry into the kept bits only when the sum saturates anyway. The
// fields can therefore be added as they stand, saturating.
inline uint16_t AddSaturate565(uint32_t a, uint32_t b) {
  const uint32_t r = std::min<uint32_t>(31, (a >> 11) + (b >> 11));
  const uint32_t g = std::min<uint32_t>(63, ((a >> 5) & 63) + ((b >> 5) & 63));
  const uint32_t bl = std::min<uint32_t>(31, (a & 31) + (b & 31));
  return static_cast<uint16_t>((r << 11) | (g << 5) | bl);
}

#if defined(__SSE2__)
// Eight of them at once: each field is moved to the top of its 16-bit lane, where the unsigned
// saturating add clips it, and moved back.
inline __m128i AddSaturate565x8(__m128i a, __m128i b) {
  const __m128i rMask = _mm_set1_epi16(static_cast<short>(0xF800)), gMask = _mm_set1_epi16(0x07E0);
  const __m128i r = _mm_and_si128(_mm_adds_epu16(_mm_and_si128(a, rMask), _mm_and_si128(b, rMask)), rMask);
  const __m128i g = _mm_and_si128(
      _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(_mm_and_si128(a, gMask), 5), _mm_slli_epi16(_mm_and_si128(b, gMask), 5)), 5),
      gMask);
  const __m128i bl = _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(a, 11), _mm_slli_epi16(b, 11)), 11);
  return _mm_or_si128(_mm_or_si128(r, g), bl);
}
#endif

// An additive effect: 565 texels added as they are onto the 565 target. The texels are fetched
// one by one (the quads turn, so texel rows change along a span) and blended eight at a time.
// The vector loop needs the depth values of the span inside 16 bits (then the 16-bit compare and
// write are those of the scalar loop); `zFits` says so.
template <bool zTest, bool zWrite, bool colorKey>
void AddSpan565(const PixelContext& ctx, uint16_t* color, uint16_t* depth, int count, int64_t z, int64_t zStep,
                int64_t s, int64_t sStep, int64_t t, int64_t tStep, bool zFits) {
  const uint32_t colorMask = ctx.texture.colorMask, key = ctx.keyMasked;
  const uint8_t* texBits = ctx.tex->Bits();
  const size_t texPitch = static_cast<size_t>(ctx.tex->Pitch());
  auto texel = [&](int64_t ts, int64_t tt) {
    return reinterpret_cast<const uint16_t*>(texBits + static_cast<size_t>(tt >> kTexFrac) * texPitch)[ts >> kTexFrac];
  };
  int i = 0;
#if defined(__SSE2__)
  if ((!zTest || zFits) && (ctx.simd & kSimdSse2)) {
    const __m128i vMask = _mm_set1_epi16(static_cast<short>(colorMask)), vKey = _mm_set1_epi16(static_cast<short>(key));
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(-1);
    // Depth of one value along the span (the usual flat effect) is set once, not per pixel.
    const bool zFlat = zStep == 0;
    const __m128i zConst = _mm_set1_epi16(static_cast<short>(z >> kDepthFrac));
    // Eight pixels from `at`, lanes set in `done` left as they are.
    auto eight = [&](int at, int64_t bz, int64_t bs, int64_t bt, __m128i done) {
      // Eight texels into eight lanes (the lane of an insert must be a constant, hence the macro).
      __m128i tex = zero, zq = zConst;
#define VZ_GATHER(k)                                                                        \
  tex = _mm_insert_epi16(tex, texel(bs, bt), k);                                            \
  if (zTest && !zFlat) zq = _mm_insert_epi16(zq, static_cast<int>(bz >> kDepthFrac), k); \
  bz += zStep;                                                                              \
  bs += sStep;                                                                              \
  bt += tStep;
      VZ_GATHER(0) VZ_GATHER(1) VZ_GATHER(2) VZ_GATHER(3) VZ_GATHER(4) VZ_GATHER(5) VZ_GATHER(6) VZ_GATHER(7)
#undef VZ_GATHER
      __m128i drop = colorKey ? _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(tex, vMask), vKey), done) : done;
      __m128i stored = zero;
      if (zTest) {
        stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + at));
        // zq <= stored  <=>  the saturating difference zq - stored is 0
        drop = _mm_or_si128(drop, _mm_andnot_si128(_mm_cmpeq_epi16(_mm_subs_epu16(zq, stored), zero), ones));
      }
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color + at));
      const __m128i sum = AddSaturate565x8(tex, old);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(color + at),
                       _mm_or_si128(_mm_and_si128(drop, old), _mm_andnot_si128(drop, sum)));
      if (zWrite) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + at),
                         _mm_or_si128(_mm_and_si128(drop, stored), _mm_andnot_si128(drop, zq)));
      }
    };
    // Blocks of eight; the last few pixels go as the last eight of the span, the lanes already
    // blended kept as they are (an additive blend must not be done twice): no scalar tail.
    if (count >= 8) {
      const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
      for (;;) {
        const int at = std::min(i, count - 8), back = i - at;
        const __m128i done = _mm_cmplt_epi16(lanes, _mm_set1_epi16(static_cast<short>(back)));
        eight(at, z - back * zStep, s - back * sStep, t - back * tStep, done);
        const int advanced = 8 - back;
        i += advanced;
        if (i >= count) return;
        z += advanced * zStep;
        s += advanced * sStep;
        t += advanced * tStep;
      }
    }
  }
#endif
  for (; i < count; ++i, z += zStep, s += sStep, t += tStep) {
    const uint32_t zq = static_cast<uint32_t>(z >> kDepthFrac);
    if (zTest && zq > depth[i]) continue;
    const uint32_t a = texel(s, t);
    if (colorKey && (a & colorMask) == key) continue;
    color[i] = AddSaturate565(a, color[i]);
    if (zWrite) depth[i] = static_cast<uint16_t>(zq);
  }
}

// A sprite row drawn at its own size: texel i of the row lands on pixel i, at one depth. Eight
// pixels at a time where the processor has SSE2 (keyed, depth-tested and converted alike). The
// depth `zq` must fit 16 bits, as the vector compare works on 16-bit lanes.
// Inlined into the loops over rows, which then set up their constants once, not once a row.
#if defined(__GNUC__)
#define VZ_ROW_INLINE inline __attribute__((always_inline))
#else
#define VZ_ROW_INLINE inline
#endif

template <int kKind, bool kZTest, bool kZWrite, bool kVector = true>
VZ_ROW_INLINE void CopySpanOneToOne(uint16_t* color, uint16_t* depth, int count, const uint16_t* src, uint32_t zq,
                                    uint32_t mask, uint32_t key) {
  int i = 0;
#if defined(__SSE2__)
  if (kVector && (kKind == kTex565 || kKind == kTex1555 || kKind == kTex555)) {
    const __m128i vmask = _mm_set1_epi16(static_cast<short>(mask));
    const __m128i vkey = _mm_set1_epi16(static_cast<short>(key));
    const __m128i vz = _mm_set1_epi16(static_cast<short>(zq));
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(-1);
    const __m128i m7fe0 = _mm_set1_epi16(0x7FE0), m20 = _mm_set1_epi16(0x20), m1f = _mm_set1_epi16(0x1F);
    auto eight = [&](int at) {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
      __m128i drop = _mm_cmpeq_epi16(_mm_and_si128(t, vmask), vkey);
      __m128i d = zero;
      if (kZTest) {
        d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + at));
        // zq <= stored  <=>  saturating zq - stored == 0
        const __m128i pass = _mm_cmpeq_epi16(_mm_subs_epu16(vz, d), zero);
        drop = _mm_or_si128(drop, _mm_andnot_si128(pass, ones));
      }
      const __m128i out =
          kKind == kTex565 ? t
                           : _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(t, m7fe0), 1),
                                                       _mm_and_si128(_mm_srli_epi16(t, 4), m20)),
                                          _mm_and_si128(t, m1f));
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(color + at),
                       _mm_or_si128(_mm_and_si128(drop, old), _mm_andnot_si128(drop, out)));
      if (kZWrite) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + at),
                         _mm_or_si128(_mm_and_si128(drop, d), _mm_andnot_si128(drop, vz)));
      }
    };
    for (; i + 8 <= count; i += 8) eight(i);
    // The last few pixels as the last eight of the span: the ones done twice come out the same
    // (a pixel written with zq passes zq <= zq again and takes the same texel; a dropped one is
    // dropped again), so no scalar tail is needed.
    if (i < count && count >= 8) {
      eight(count - 8);
      return;
    }
  }
#endif
  for (; i < count; ++i) {
    if (kZTest && zq > depth[i]) continue;
    const uint32_t texel = src[i];
    if ((texel & mask) == key) continue;
    color[i] = DirectTexel<kKind>(texel);
    if (kZWrite) depth[i] = static_cast<uint16_t>(zq);
  }
}

#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VZ_RASTER_AVX2 1
// The same with sixteen pixels at a time, for processors with AVX2 (chosen at run time; the
// rest of the renderer keeps to SSE2). Spans under sixteen pixels go to the SSE2 loop.
template <int kKind, bool kZTest, bool kZWrite>
VZ_ROW_INLINE __attribute__((target("avx2"))) void CopySpanOneToOneAvx2(uint16_t* color, uint16_t* depth, int count,
                                                                        const uint16_t* src, uint32_t zq, uint32_t mask,
                                                                        uint32_t key) {
  if (count < 16) {
    CopySpanOneToOne<kKind, kZTest, kZWrite>(color, depth, count, src, zq, mask, key);
    return;
  }
  const __m256i vmask = _mm256_set1_epi16(static_cast<short>(mask));
  const __m256i vkey = _mm256_set1_epi16(static_cast<short>(key));
  const __m256i vz = _mm256_set1_epi16(static_cast<short>(zq));
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi16(-1);
  const __m256i m7fe0 = _mm256_set1_epi16(0x7FE0), m20 = _mm256_set1_epi16(0x20), m1f = _mm256_set1_epi16(0x1F);
  // Blocks of sixteen; the last block ends at the span's end and may overlap the one before
  // (harmless, as in the SSE2 loop).
  for (int at = 0;;) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + at));
    __m256i drop = _mm256_cmpeq_epi16(_mm256_and_si256(t, vmask), vkey);
    __m256i d = zero;
    if (kZTest) {
      d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + at));
      const __m256i pass = _mm256_cmpeq_epi16(_mm256_subs_epu16(vz, d), zero);
      drop = _mm256_or_si256(drop, _mm256_andnot_si256(pass, ones));
    }
    const __m256i out =
        kKind == kTex565 ? t
                         : _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(t, m7fe0), 1),
                                                           _mm256_and_si256(_mm256_srli_epi16(t, 4), m20)),
                                           _mm256_and_si256(t, m1f));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(color + at));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(color + at), _mm256_blendv_epi8(out, old, drop));
    if (kZWrite) _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth + at), _mm256_blendv_epi8(vz, d, drop));
    if (at + 16 == count) break;
    at = std::min(at + 16, count - 16);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The same again where the processor has AVX-512 (BW and VL): the pixels kept are stored under a
// mask, so the target is neither read nor blended. Same blocks, same overlap at the end.
template <int kKind, bool kZTest, bool kZWrite>
VZ_ROW_INLINE __attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void CopySpanOneToOneAvx512(
    uint16_t* color, uint16_t* depth, int count, const uint16_t* src, uint32_t zq, uint32_t mask, uint32_t key) {
  if (count < 16) {
    CopySpanOneToOne<kKind, kZTest, kZWrite>(color, depth, count, src, zq, mask, key);
    return;
  }
  const __m256i vmask = _mm256_set1_epi16(static_cast<short>(mask));
  const __m256i vkey = _mm256_set1_epi16(static_cast<short>(key));
  const __m256i vz = _mm256_set1_epi16(static_cast<short>(zq));
  const __m256i m7fe0 = _mm256_set1_epi16(0x7FE0), m20 = _mm256_set1_epi16(0x20), m1f = _mm256_set1_epi16(0x1F);
  for (int at = 0;;) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + at));
    __mmask16 keep = _mm256_cmpneq_epi16_mask(_mm256_and_si256(t, vmask), vkey);
    if (kZTest) {
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + at));
      keep &= _mm256_cmple_epu16_mask(vz, d);
    }
    const __m256i out = kKind == kTex565
                            ? t
                            : _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(t, m7fe0), 1),
                                                              _mm256_and_si256(_mm256_srli_epi16(t, 4), m20)),
                                              _mm256_and_si256(t, m1f));
    _mm256_mask_storeu_epi16(color + at, keep, out);
    if (kZWrite) _mm256_mask_storeu_epi16(depth + at, keep, vz);
    if (at + 16 == count) break;
    at = std::min(at + 16, count - 16);
  }
}

bool HasAvx512() {
  static const bool has =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  return has;
}
#endif

typedef void (*OneToOneFn)(uint16_t*, uint16_t*, int, const uint16_t*, uint32_t, uint32_t, uint32_t);

template <int kKind>
OneToOneFn PickOneToOneOf(bool zTest, bool zWrite, uint32_t simd) {
#if defined(VZ_RASTER_AVX2)
  if ((kKind == kTex565 || kKind == kTex1555 || kKind == kTex555) && (simd & kSimdAll) == kSimdAll && HasAvx2() &&
      HasAvx512()) {
    if (!zTest) return CopySpanOneToOneAvx512<kKind, false, false>;
    return zWrite ? CopySpanOneToOneAvx512<kKind, true, true> : CopySpanOneToOneAvx512<kKind, true, false>;
  }
  // The AVX2 loop hands short spans to the SSE2 one: it needs both.
  if ((kKind == kTex565 || kKind == kTex1555 || kKind == kTex555) && (simd & kSimdUpToAvx2) == kSimdUpToAvx2 &&
      HasAvx2()) {
    if (!zTest) return CopySpanOneToOneAvx2<kKind, false, false>;
    return zWrite ? CopySpanOneToOneAvx2<kKind, true, true> : CopySpanOneToOneAvx2<kKind, true, false>;
  }
#endif
  if (!(simd & kSimdSse2)) {
    if (!zTest) return CopySpanOneToOne<kKind, false, false, false>;
    return zWrite ? CopySpanOneToOne<kKind, true, true, false> : CopySpanOneToOne<kKind, true, false, false>;
  }
  if (!zTest) return CopySpanOneToOne<kKind, false, false>;
  return zWrite ? CopySpanOneToOne<kKind, true, true> : CopySpanOneToOne<kKind, true, false>;
}

OneToOneFn PickOneToOne(int kind, bool zTest, bool zWrite, uint32_t simd) {
  switch (kind) {
    case kTex565: return PickOneToOneOf<kTex565>(zTest, zWrite, simd);
    case kTex1555: return PickOneToOneOf<kTex1555>(zTest, zWrite, simd);
    case kTex555: return PickOneToOneOf<kTex555>(zTest, zWrite, simd);
    case kTex4444: return PickOneToOneOf<kTex4444>(zTest, zWrite, simd);
    default: return nullptr;
  }
}

// Rows of an upright sprite copy in one call: `rows` rows one pitch apart, texel row r from
// src[r], every row at depth zq (a depth pointer of null goes with no depth test or write).
typedef void (*OneToOneRowsFn)(uint8_t* color, size_t colorPitch, uint8_t* depth, size_t depthPitch, int rows,
                               int count, const uint16_t* const* src, uint32_t zq, uint32_t mask, uint32_t key);

template <int kKind, bool kZTest, bool kZWrite, bool kVector>
void CopyRowsOneToOne(uint8_t* color, size_t colorPitch, uint8_t* depth, size_t depthPitch, int rows, int count,
                      const uint16_t* const* src, uint32_t zq, uint32_t mask, uint32_t key) {
  for (int r = 0; r < rows; ++r, color += colorPitch, depth += depthPitch) {
    CopySpanOneToOne<kKind, kZTest, kZWrite, kVector>(reinterpret_cast<uint16_t*>(color),
                                                      reinterpret_cast<uint16_t*>(depth), count, src[r], zq, mask, key);
  }
}

#if defined(VZ_RASTER_AVX2)
template <int kKind, bool kZTest, bool kZWrite>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void CopyRowsOneToOneAvx512(
    uint8_t* color, size_t colorPitch, uint8_t* depth, size_t depthPitch, int rows, int count,
    const uint16_t* const* src, uint32_t zq, uint32_t mask, uint32_t key) {
  for (int r = 0; r < rows; ++r, color += colorPitch, depth += depthPitch) {
    CopySpanOneToOneAvx512<kKind, kZTest, kZWrite>(reinterpret_cast<uint16_t*>(color),
                                                   reinterpret_cast<uint16_t*>(depth), count, src[r], zq, mask, key);
  }
}

template <int kKind, bool kZTest, bool kZWrite>
__attribute__((target("avx2"))) void CopyRowsOneToOneAvx2(uint8_t* color, size_t colorPitch, uint8_t* depth,
                                                          size_t depthPitch, int rows, int count,
                                                          const uint16_t* const* src, uint32_t zq, uint32_t mask,
                                                          uint32_t key) {
  for (int r = 0; r < rows; ++r, color += colorPitch, depth += depthPitch) {
    CopySpanOneToOneAvx2<kKind, kZTest, kZWrite>(reinterpret_cast<uint16_t*>(color), reinterpret_cast<uint16_t*>(depth),
                                                 count, src[r], zq, mask, key);
  }
}
#endif

template <int kKind>
OneToOneRowsFn PickOneToOneRowsOf(bool zTest, bool zWrite, uint32_t simd) {
#if defined(VZ_RASTER_AVX2)
  if ((kKind == kTex565 || kKind == kTex1555 || kKind == kTex555) && (simd & kSimdAll) == kSimdAll && HasAvx2() &&
      HasAvx512()) {
    if (!zTest) return CopyRowsOneToOneAvx512<kKind, false, false>;
    return zWrite ? CopyRowsOneToOneAvx512<kKind, true, true> : CopyRowsOneToOneAvx512<kKind, true, false>;
  }
  if ((kKind == kTex565 || kKind == kTex1555 || kKind == kTex555) && (simd & kSimdUpToAvx2) == kSimdUpToAvx2 &&
      HasAvx2()) {
    if (!zTest) return CopyRowsOneToOneAvx2<kKind, false, false>;
    return zWrite ? CopyRowsOneToOneAvx2<kKind, true, true> : CopyRowsOneToOneAvx2<kKind, true, false>;
  }
#endif
  if (!(simd & kSimdSse2)) {
    if (!zTest) return CopyRowsOneToOne<kKind, false, false, false>;
    return zWrite ? CopyRowsOneToOne<kKind, true, true, false> : CopyRowsOneToOne<kKind, true, false, false>;
  }
  if (!zTest) return CopyRowsOneToOne<kKind, false, false, true>;
  return zWrite ? CopyRowsOneToOne<kKind, true, true, true> : CopyRowsOneToOne<kKind, true, false, true>;
}

OneToOneRowsFn PickOneToOneRows(int kind, bool zTest, bool zWrite, uint32_t simd) {
  switch (kind) {
    case kTex565: return PickOneToOneRowsOf<kTex565>(zTest, zWrite, simd);
    case kTex1555: return PickOneToOneRowsOf<kTex1555>(zTest, zWrite, simd);
    case kTex555: return PickOneToOneRowsOf<kTex555>(zTest, zWrite, simd);
    case kTex4444: return PickOneToOneRowsOf<kTex4444>(zTest, zWrite, simd);
    default: return nullptr;
  }
}

// The blends of the fast loops: a colour onto a 565 pixel, written back as 565.
template <int kBlend>
inline uint16_t BlendOnto565(Rgba c, uint16_t pixel) {
  if (kBlend == kBlendAdd) {
    const Rgba d = Unpack565(pixel);
    c = {std::min<uint32_t>(255, c.r + d.r), std::min<uint32_t>(255, c.g + d.g), std::min<uint32_t>(255, c.b + d.b), 0};
  } else if (kBlend == kBlendSrcAlphaInv) {
    const Rgba d = Unpack565(pixel);
    const uint32_t ia = 255 - c.a;
    c = {(c.r * c.a + d.r * ia) / 255u, (c.g * c.a + d.g * ia) / 255u, (c.b * c.a + d.b * ia) / 255u, 0};
  }
  return static_cast<uint16_t>(Pack565(c));
}

// Texture stage 0 of the fast loops: colour and alpha each from the texel, the diffuse colour or
// their product.
template <int kKind>
inline Rgba FastStage(uint32_t texel, const FastSetup& fs) {
  const Rgba tc = UnpackTexel<kKind>(texel);
  Rgba c = StageColor(tc, fs.diffuse, fs.color, fs.alpha);
  if (fs.addSpecular) AddSpecular(&c, fs.specular.r, fs.specular.g, fs.specular.b);
  return c;
}

// Pixel bodies of the fast span loop. Each gets the texel coordinates and the target's pixel and
// answers false for a pixel it drops (a keyed texel), else the pixel to write in *out.

// Untextured: the triangle's one colour (with its specular), blended.
template <int kBlend>
struct FlatPixel {
  Rgba color;
  explicit FlatPixel(const FastSetup& fs) : color(fs.diffuse) {
    if (fs.addSpecular) AddSpecular(&color, fs.specular.r, fs.specular.g, fs.specular.b);
  }
  bool operator()(int64_t, int64_t, uint16_t pixel, uint16_t* out) const {
    *out = BlendOnto565<kBlend>(color, pixel);
    return true;
  }
};

// Textured: the texel, keyed, through the stage (or taken as it is), blended.
template <int kKind, bool kDirect, int kBlend>
struct TexelPixel {
  const FastSetup& fs;
  const uint8_t* bits;
  size_t pitch;
  bool colorKey;
  uint32_t mask, key;
  TexelPixel(const PixelContext& ctx, const FastSetup& setup)
      : fs(setup), bits(ctx.tex->Bits()), pitch(static_cast<size_t>(ctx.tex->Pitch())), colorKey(ctx.colorKey),
        mask(ctx.texture.colorMask), key(ctx.keyMasked) {}
  bool operator()(int64_t s, int64_t t, uint16_t pixel, uint16_t* out) const {
    const uint32_t texel =
        reinterpret_cast<const uint16_t*>(bits + static_cast<size_t>(t >> kTexFrac) * pitch)[s >> kTexFrac];
    if (colorKey && (texel & mask) == key) return false;
    *out = kDirect ? DirectTexel<kKind>(texel) : BlendOnto565<kBlend>(FastStage<kKind>(texel, fs), pixel);
    return true;
  }
};

// The loop of a fast span: depth test, pixel body, colour and depth writes.
template <typename Pixel>
inline void FastSpanLoop(const Pixel& pixel, bool zTest, bool zWrite, uint16_t* color, uint16_t* depth, int count,
                         int64_t z, int64_t zStep, int64_t s, int64_t sStep, int64_t t, int64_t tStep) {
  for (int i = 0; i < count; ++i, z += zStep, s += sStep, t += tStep) {
    const uint32_t zq = static_cast<uint32_t>(z >> kDepthFrac);
    if (zTest && zq > depth[i]) continue;
    uint16_t out;
    if (!pixel(s, t, color[i], &out)) continue;
    color[i] = out;
    if (zWrite) depth[i] = static_cast<uint16_t>(zq);
  }
}

template <int kKind, bool kDirect, int kBlend>
void ShadeSpanFast(const PixelContext& ctx, const FastSetup& fs, uint16_t* color, uint16_t* depth, int count,
                   int64_t z, int64_t zStep, int64_t s, int64_t sStep, int64_t t, int64_t tStep) {
  const bool zTest = ctx.zTest, zWrite = ctx.zWrite;
  if (kDirect && tStep == 0) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(ctx.tex->Bits() + static_cast<size_t>(t >> kTexFrac) *
                                                                                   static_cast<size_t>(ctx.tex->Pitch()));
    const uint32_t mask = ctx.texture.colorMask, key = ctx.keyMasked;
    // Texel i on pixel i: floor(s) climbs by exactly one texel a pixel.
    const int64_t last = s + sStep * (count - 1);
    if (zStep == 0 && sStep > 0 && sStep <= (int64_t{1} << kTexFrac) &&
        (last >> kTexFrac) - (s >> kTexFrac) == count - 1 && (!zTest || (z >> kDepthFrac) <= 0xFFFF)) {
      const bool keyed = ctx.colorKey;
      PickOneToOne(kKind, zTest, zWrite, ctx.simd)(color, depth, count, row + (s >> kTexFrac),
                                                   static_cast<uint32_t>(z >> kDepthFrac), keyed ? mask : 0u,
                                                   keyed ? key : 1u);
      return;
    }
    const int which = (zTest ? 4 : 0) | (zTest && zWrite ? 2 : 0) | (ctx.colorKey ? 1 : 0);
    switch (which) {
      case 0: ShadeSpanDirectRow<kKind, false, false, false>(color, depth, count, z, zStep, row, s, sStep, mask, key); break;
      case 1: ShadeSpanDirectRow<kKind, false, false, true>(color, depth, count, z, zStep, row, s, sStep, mask, key); break;
      case 4: ShadeSpanDirectRow<kKind, true, false, false>(color, depth, count, z, zStep, row, s, sStep, mask, key); break;
      case 5: ShadeSpanDirectRow<kKind, true, false, true>(color, depth, count, z, zStep, row, s, sStep, mask, key); break;
      case 6: ShadeSpanDirectRow<kKind, true, true, false>(color, depth, count, z, zStep, row, s, sStep, mask, key); break;
      default: ShadeSpanDirectRow<kKind, true, true, true>(color, depth, count, z, zStep, row, s, sStep, mask, key); break;
    }
    return;
  }
  // (Plain additive effects of 565 texels have a loop of their own, AddSpanFast.)
  if (kKind == kTexNone) {
    FastSpanLoop(FlatPixel<kBlend>(fs), zTest, zWrite, color, depth, count, z, zStep, s, sStep, t, tStep);
  } else {
    FastSpanLoop(TexelPixel<kKind, kDirect, kBlend>(ctx, fs), zTest, zWrite, color, depth, count, z, zStep, s, sStep,
                 t, tStep);
  }
}

typedef void (*FastSpanFn)(const PixelContext&, const FastSetup&, uint16_t*, uint16_t*, int, int64_t, int64_t,
                           int64_t, int64_t, int64_t, int64_t);

template <int kKind>
FastSpanFn PickFastSpanOf(bool direct, int blend) {
  if (direct) return ShadeSpanFast<kKind, true, kBlendNone>;
  switch (blend) {
    case kBlendAdd: return ShadeSpanFast<kKind, false, kBlendAdd>;
    case kBlendSrcAlphaInv: return ShadeSpanFast<kKind, false, kBlendSrcAlphaInv>;
    default: return ShadeSpanFast<kKind, false, kBlendNone>;
  }
}

#if defined(VZ_RASTER_AVX2)
// The additive loop where the processor has AVX-512 (BW and VL): the last block of a span, and a
// span under eight pixels, is read and stored under a mask of the pixels it has, so every span
// goes eight at a time without going back over pixels already blended; only the texels of the
// span are fetched. Kept pixels are stored under a mask, the others not written.
template <bool zTest, bool zWrite, bool colorKey>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void AddSpan565Avx512(
    const PixelContext& ctx, uint16_t* color, uint16_t* depth, int count, int64_t z, int64_t zStep, int64_t s,
    int64_t sStep, int64_t t, int64_t tStep) {
  const uint8_t* texBits = ctx.tex->Bits();
  const size_t texPitch = static_cast<size_t>(ctx.tex->Pitch());
  const __m128i vMask = _mm_set1_epi16(static_cast<short>(ctx.texture.colorMask));
  const __m128i vKey = _mm_set1_epi16(static_cast<short>(ctx.keyMasked));
  const bool zFlat = zStep == 0;
  const __m128i zConst = _mm_set1_epi16(static_cast<short>(z >> kDepthFrac));
  for (int at = 0; at < count; at += 8) {
    const int n = std::min(8, count - at);
    __m128i tex = _mm_setzero_si128(), zq = zConst;
#define VZ_FETCH(k)                                                                                                  \
  tex = _mm_insert_epi16(                                                                                            \
      tex, reinterpret_cast<const uint16_t*>(texBits + static_cast<size_t>(t >> kTexFrac) * texPitch)[s >> kTexFrac], \
      k);                                                                                                            \
  if (zTest && !zFlat) zq = _mm_insert_epi16(zq, static_cast<int>(z >> kDepthFrac), k);                             \
  z += zStep;                                                                                                        \
  s += sStep;                                                                                                        \
  t += tStep;
    if (n == 8) {
      VZ_FETCH(0) VZ_FETCH(1) VZ_FETCH(2) VZ_FETCH(3) VZ_FETCH(4) VZ_FETCH(5) VZ_FETCH(6) VZ_FETCH(7)
    } else {
      // The texels the span has, and no more (the lane of an insert must be a constant).
      VZ_FETCH(0)
      if (n > 1) { VZ_FETCH(1) }
      if (n > 2) { VZ_FETCH(2) }
      if (n > 3) { VZ_FETCH(3) }
      if (n > 4) { VZ_FETCH(4) }
      if (n > 5) { VZ_FETCH(5) }
      if (n > 6) { VZ_FETCH(6) }
    }
#undef VZ_FETCH
    const __mmask8 lanes = static_cast<__mmask8>((1u << n) - 1u);
    __mmask8 keep = lanes;
    if (colorKey) keep &= _mm_mask_cmpneq_epi16_mask(lanes, _mm_and_si128(tex, vMask), vKey);
    if (zTest) keep &= _mm_cmple_epu16_mask(zq, _mm_maskz_loadu_epi16(lanes, depth + at));
    const __m128i old = _mm_maskz_loadu_epi16(lanes, color + at);
    _mm_mask_storeu_epi16(color + at, keep, AddSaturate565x8(tex, old));
    if (zWrite) _mm_mask_storeu_epi16(depth + at, keep, zq);
  }
}
#endif

// An additive effect's span on its vector loop, the depth states fixed when the polygon is set
// up (the loop is chosen once a polygon, not once a row).
template <bool kZTest, bool kZWrite, bool kKey>
void AddSpanFast(const PixelContext& ctx, const FastSetup&, uint16_t* color, uint16_t* depth, int count, int64_t z,
                 int64_t zStep, int64_t s, int64_t sStep, int64_t t, int64_t tStep) {
  bool zFits = true;
  if (kZTest) {
    // Depth at both ends of the span (it changes linearly) inside 0..0xFFFF: 16-bit lanes hold it.
    const int64_t zLast = z + zStep * (count - 1);
    zFits = std::min(z, zLast) >= 0 && (std::max(z, zLast) >> kDepthFrac) <= 0xFFFF;
  }
#if defined(VZ_RASTER_AVX2)
  if (zFits && (ctx.simd & kSimdAll) == kSimdAll && HasAvx2() && HasAvx512()) {
    AddSpan565Avx512<kZTest, kZWrite, kKey>(ctx, color, depth, count, z, zStep, s, sStep, t, tStep);
    return;
  }
#endif
  AddSpan565<kZTest, kZWrite, kKey>(ctx, color, depth, count, z, zStep, s, sStep, t, tStep, zFits);
}

template <bool kKey>
FastSpanFn PickAddSpan(bool zTest, bool zWrite) {
  if (!zTest) return AddSpanFast<false, false, kKey>;
  return zWrite ? AddSpanFast<true, true, kKey> : AddSpanFast<true, false, kKey>;
}

FastSpanFn PickFastSpan(int kind, bool direct, int blend) {
  switch (kind) {
    case kTex565: return PickFastSpanOf<kTex565>(direct, blend);
    case kTex1555: return PickFastSpanOf<kTex1555>(direct, blend);
    case kTex555: return PickFastSpanOf<kTex555>(direct, blend);
    case kTex4444: return PickFastSpanOf<kTex4444>(direct, blend);
    default: return PickFastSpanOf<kTexNone>(false, blend);
  }
}

// Polygons whose colours change over them (the explosions' glowing debris, lit sprites with a
// highlight): the colours step along the span as in the general loop (start plus i steps, the top
// 8 bits of each 16.16 channel: r, g, b, a, sr, sg, sb), go through the texture stage as the fast
// loops of one colour do (texel keyed, taken, or times the colour), get their specular added and
// are blended onto the 565 pixel.
typedef void (*ShadedSpanFn)(const PixelContext& ctx, const FastSetup& fs, uint16_t* color, uint16_t* depth,
                             int count, int64_t z, int64_t zStep, int64_t s, int64_t sStep, int64_t t, int64_t tStep,
                             const int32_t* start, const int32_t* step);

template <int kKind, int kBlend, bool kZTest, bool kZWrite>
void ShadedSpan(const PixelContext& ctx, const FastSetup& fs, uint16_t* color, uint16_t* depth, int count, int64_t z,
                int64_t zStep, int64_t s, int64_t sStep, int64_t t, int64_t tStep, const int32_t* start,
                const int32_t* step) {
  int32_t c[7];
  for (int k = 0; k < 7; ++k) c[k] = start[k];
  const bool specular = ctx.specular;
  const uint8_t* bits = kKind != kTexNone ? ctx.tex->Bits() : nullptr;
  const size_t pitch = kKind != kTexNone ? static_cast<size_t>(ctx.tex->Pitch()) : 0;
  const bool keyed = kKind != kTexNone && ctx.colorKey;
  const uint32_t mask = ctx.texture.colorMask, key = ctx.keyMasked;
  for (int i = 0; i < count; ++i) {
    const uint32_t zq = static_cast<uint32_t>(z >> kDepthFrac);
    if (!kZTest || zq <= depth[i]) {
      const Rgba d{static_cast<uint32_t>(c[0] >> kColorFrac), static_cast<uint32_t>(c[1] >> kColorFrac),
                   static_cast<uint32_t>(c[2] >> kColorFrac), static_cast<uint32_t>(c[3] >> kColorFrac)};
      Rgba out = d;
      bool drawn = true;
      if (kKind != kTexNone) {
        const uint32_t texel =
            reinterpret_cast<const uint16_t*>(bits + static_cast<size_t>(t >> kTexFrac) * pitch)[s >> kTexFrac];
        if (keyed && (texel & mask) == key) {
          drawn = false;
        } else {
          const Rgba tc = UnpackTexel<kKind>(texel);
          out = StageColor(tc, d, fs.color, fs.alpha);
        }
      }
      if (drawn) {
        if (specular) {
          AddSpecular(&out, static_cast<uint32_t>(c[4] >> kColorFrac), static_cast<uint32_t>(c[5] >> kColorFrac),
                      static_cast<uint32_t>(c[6] >> kColorFrac));
        }
        color[i] = BlendOnto565<kBlend>(out, color[i]);
        if (kZWrite) depth[i] = static_cast<uint16_t>(zq);
      }
    }
    z += zStep;
    s += sStep;
    t += tStep;
    for (int k = 0; k < 7; ++k) c[k] += step[k];
  }
}

template <int kKind, int kBlend>
ShadedSpanFn PickShadedSpanOf(bool zTest, bool zWrite) {
  if (!zTest) return ShadedSpan<kKind, kBlend, false, false>;
  return zWrite ? ShadedSpan<kKind, kBlend, true, true> : ShadedSpan<kKind, kBlend, true, false>;
}

template <int kKind>
ShadedSpanFn PickShadedSpanOfKind(int blend, bool zTest, bool zWrite) {
  switch (blend) {
    case kBlendAdd: return PickShadedSpanOf<kKind, kBlendAdd>(zTest, zWrite);
    case kBlendSrcAlphaInv: return PickShadedSpanOf<kKind, kBlendSrcAlphaInv>(zTest, zWrite);
    default: return PickShadedSpanOf<kKind, kBlendNone>(zTest, zWrite);
  }
}

ShadedSpanFn PickShadedSpan(int kind, int blend, bool zTest, bool zWrite) {
  switch (kind) {
    case kTex565: return PickShadedSpanOfKind<kTex565>(blend, zTest, zWrite);
    case kTex1555: return PickShadedSpanOfKind<kTex1555>(blend, zTest, zWrite);
    case kTex555: return PickShadedSpanOfKind<kTex555>(blend, zTest, zWrite);
    case kTex4444: return PickShadedSpanOfKind<kTex4444>(blend, zTest, zWrite);
    default: return PickShadedSpanOfKind<kTexNone>(blend, zTest, zWrite);
  }
}

// Where a stage argument comes from in the fast loops (the texture or the diffuse colour).
bool ArgIsTexture(uint32_t arg) { return (arg & 0xF) == kArgTexture; }
bool ArgIsDiffuse(uint32_t arg) { return (arg & 0xF) == kArgDiffuse || (arg & 0xF) == kArgCurrent; }

bool StageSource(uint32_t op, uint32_t arg1, uint32_t arg2, ColorSource* out) {
  if ((arg1 & ~0xFu) || (arg2 & ~0xFu)) return false;  // modifiers: the general loop
  switch (op) {
    case kOpSelectArg1:
    case kOpSelectArg2: {
      const uint32_t a = op == kOpSelectArg1 ? arg1 : arg2;
      if (ArgIsTexture(a)) *out = kFromTexture;
      else if (ArgIsDiffuse(a)) *out = kFromDiffuse;
      else return false;
      return true;
    }
    case kOpModulate:
      if ((ArgIsTexture(arg1) && ArgIsDiffuse(arg2)) || (ArgIsDiffuse(arg1) && ArgIsTexture(arg2))) {
        *out = kFromTextureTimesDiffuse;
        return true;
      }
      return false;
    case kOpBlendDiffuseAlpha:  // the translucent sprites: the texel over the colour by its alpha
      if (ArgIsTexture(arg1) && ArgIsDiffuse(arg2)) {
        *out = kTextureOverDiffuse;
        return true;
      }
      if (ArgIsDiffuse(arg1) && ArgIsTexture(arg2)) {
        *out = kDiffuseOverTexture;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Whether a triangle of one colour may take a fast loop, and how.
bool ChooseFast(const PixelContext& ctx, const PipelineState& st, const Rgba& diffuse, const Rgba& specular,
                FastSetup* fs) {
  if (!ctx.target.is565) return false;
  if (ctx.zTest && (ctx.zFunc != kCmpLessEqual || ctx.depthBytes != 2)) return false;
  fs->diffuse = diffuse;
  fs->specular = specular;
  fs->addSpecular = ctx.specular && (specular.r | specular.g | specular.b) != 0;
  if (ctx.tex) {
    const PixelFormat& f = ctx.tex->Format();
    if (f == PixelFormat::R5G6B5()) fs->texKind = kTex565;
    else if (f == PixelFormat::A1R5G5B5()) fs->texKind = kTex1555;
    else if (f == PixelFormat::X1R5G5B5()) fs->texKind = kTex555;
    else if (f == PixelFormat::A4R4G4B4()) fs->texKind = kTex4444;
    else return false;
  }
  if (!ctx.tex || st.stage.colorOp == kOpDisable) {
    if (ctx.tex) return false;  // a texture still keys its texels: the general loop
    fs->color = fs->alpha = kFromDiffuse;
  } else {
    if (!StageSource(st.stage.colorOp, st.stage.colorArg1, st.stage.colorArg2, &fs->color)) return false;
    if (st.stage.alphaOp == kOpDisable) {
      fs->alpha = kFromDiffuse;
    } else if (!StageSource(st.stage.alphaOp, st.stage.alphaArg1, st.stage.alphaArg2, &fs->alpha)) {
      return false;
    }
  }
  if (!ctx.blend || (st.srcBlend == kBlendOne && st.destBlend == kBlendZero)) {
    fs->blend = kBlendNone;
  } else if (st.srcBlend == kBlendOne && st.destBlend == kBlendOne) {
    fs->blend = kBlendAdd;
  } else if (st.srcBlend == kBlendSrcAlpha && st.destBlend == kBlendInvSrcAlpha) {
    fs->blend = kBlendSrcAlphaInv;
  } else {
    return false;
  }
  const bool white = diffuse.r == 255 && diffuse.g == 255 && diffuse.b == 255;
  // Texels times white (or times full alpha) are the texels.
  if (fs->color == kFromTextureTimesDiffuse && white) fs->color = kFromTexture;
  if (fs->alpha == kFromTextureTimesDiffuse && diffuse.a == 255) fs->alpha = kFromTexture;
  fs->direct = fs->texKind != kTexNone && fs->blend == kBlendNone && !fs->addSpecular &&
               fs->color == kFromTexture;
  return true;
}

// Whether a blend factor reads the source colour's alpha.
bool FactorReadsSourceAlpha(uint32_t factor) {
  return factor != kBlendZero && factor != kBlendOne && factor != kBlendSrcColor && factor != kBlendInvSrcColor &&
         factor != kBlendDestColor && factor != kBlendInvDestColor && factor != kBlendDestAlpha &&
         factor != kBlendInvDestAlpha;
}

// --- polygon set-up ----------------------------------------------------------------------------

using ClipVertex = Pipeline::ClipVertex;

enum PlaneIndex { kS, kT, kR, kG, kB, kA, kSR, kSG, kSB, kQ, kPlaneCount };

// An edge in 24.8 fixed point: a pixel is inside when E >= bias, bias 0 on top and left edges and
// 1 elsewhere (the top-left rule).
struct Edge {
  int64_t ax, ay, dx, dy, bias;
};

// Along a span an attribute steps by its constant x gradient when no value of the triangle comes
// near the limits; otherwise each span steps between its two clamped end values.
struct ConstStep {
  bool use = false;
  int64_t step = 0;
};

constexpr double kDepthLimit = 4294967295.0;
// Texel coordinates start a hair above their exact value, so that accumulated rounding of the
// steps never drops a coordinate that lands exactly on a texel edge into the texel before.
constexpr int64_t kTexBias = int64_t{1} << 10;

// Where a draw goes: the colour target, the depth buffer (null without Z) and the drawable
// rectangle, inclusive-exclusive.
struct DrawTarget {
  Surface* color;
  Surface* depth;
  int clipLeft, clipTop, clipRight, clipBottom;
  uint64_t draw;  // the draw it belongs to (a number no other draw has)
};

// Everything a polygon needs before its rows are walked.
struct Polygon {
  int n = 3;
  bool perspective = false;
  Edge edges[4];
  int64_t yStart = 0, yEnd = -1, xLimitL = 0, xLimitR = -1;  // rows and columns it may cover
  double X0 = 0, Y0 = 0;                                      // the origin of the planes
  Plane zPlane;
  Plane planes[kPlaneCount];
  ConstStep zConst, sConst, tConst;
  PixelContext ctx;
  FastSetup fast;
  FastSpanFn fastSpan = nullptr;  // the fast loop of a polygon of one colour, if one fits
  FastSpanFn fastSpanNoDepth = nullptr;  // the same for spans that neither test nor write depth
  ShadedSpanFn shadedSpan = nullptr;  // the fast loop of a polygon of changing colours, if one fits
  ShadedSpanFn shadedSpanNoDepth = nullptr;
  uint32_t colorChannels = 0x7F;  // the colour planes the pixels read: bit k for r, g, b, a, sr, sg, sb
};

enum class SetupResult { kDraw, kNothing, kSplit };

// Screen positions of the corners, and the same snapped to 24.8 fixed point. False when a corner
// is not finite or lies far outside (clipping keeps drawn corners near the viewport).
bool ProjectCorners(const Viewport& vp, const ClipVertex* const* v, int n, double* sx, double* sy, double* sz,
                    double* invW, int64_t* fx, int64_t* fy) {
  const double halfW = vp.width * 0.5, halfH = vp.height * 0.5;
  for (int i = 0; i < n; ++i) {
    invW[i] = 1.0 / static_cast<double>(v[i]->w);
    sx[i] = vp.x + (v[i]->x * invW[i] + 1.0) * halfW;
    sy[i] = vp.y + (1.0 - v[i]->y * invW[i]) * halfH;
    sz[i] = vp.minZ + v[i]->z * invW[i] * (static_cast<double>(vp.maxZ) - vp.minZ);
    if (!std::isfinite(sx[i]) || !std::isfinite(sy[i]) || !std::isfinite(sz[i])) return false;
    if (std::fabs(sx[i]) > 1e6 || std::fabs(sy[i]) > 1e6) return false;
    fx[i] = RoundHalfAway(sx[i] * 256.0);
    fy[i] = RoundHalfAway(sy[i] * 256.0);
  }
  return true;
}

// Whether four snapped corners make a strictly convex quad (every turn the same way, none flat).
bool StrictlyConvex(const int64_t* fx, const int64_t* fy) {
  int64_t sign = 0;
  for (int i = 0; i < 4; ++i) {
    const int a = i, b = (i + 1) % 4, c = (i + 2) % 4;
    const int64_t cross = (fx[b] - fx[a]) * (fy[c] - fy[b]) - (fy[b] - fy[a]) * (fx[c] - fx[b]);
    if (cross == 0 || (sign != 0 && (cross > 0) != (sign > 0))) return false;
    sign = cross;
  }
  return true;
}

// The pixel context of a draw: target and texture formats, key, depth and blending states.
// Answers the depth buffer's largest value (0 without one).
uint32_t MakePixelContext(const PipelineState& state, const DrawTarget& dt, PixelContext* ctx) {
  ctx->state = &state;
  ctx->target = Described(dt.color->Format());
  const Surface* tex = state.texture.surface;
  if (tex && !tex->Empty() && !tex->Format().IsDepth() &&
      (tex->Format().bitsPerPixel == 16 || tex->Format().bitsPerPixel == 32)) {
    ctx->tex = tex;
    ctx->texture = Described(tex->Format());
    ctx->texW = tex->Width();
    ctx->texH = tex->Height();
    ctx->colorKey = state.colorKeyEnable && state.texture.hasColorKey;
    ctx->keyMasked = state.texture.colorKey & ctx->texture.colorMask;
  }
  uint32_t depthMax = 0;
  if (dt.depth) {
    ctx->zTest = true;
    ctx->zWrite = state.zWriteEnable;
    ctx->zFunc = state.zFunc;
    ctx->depthBytes = dt.depth->Format().BytesPerPixel();
    const uint32_t bits = std::min<uint32_t>(dt.depth->Format().depthBits, 32);
    depthMax = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
  }
  ctx->blend = state.alphaBlendEnable;
  ctx->specular = state.specularEnable;
  ctx->simd = CurrentRasterPaths().simd;
  return depthMax;
}

// Triangle set-up: projection, winding and culling, edges, the rows and columns covered, the
// attribute planes, and the choice of pixel loop. A quad that is not strictly convex and affine,
// or whose fourth corner's attributes do not lie on the planes of the first three, answers
// kSplit (it must go as two triangles).
SetupResult SetupPolygon(const PipelineState& state, const DrawTarget& dt, const ClipVertex* const* v, int n,
                         Polygon* poly) {
  double sx[4], sy[4], sz[4], invW[4];
  int64_t fx[4], fy[4];
  if (!ProjectCorners(state.viewport, v, n, sx, sy, sz, invW, fx, fy)) return SetupResult::kNothing;
  const bool perspective = !(v[0]->w == v[1]->w && v[1]->w == v[2]->w && (n == 3 || v[2]->w == v[3]->w));
  if (n == 4 && (perspective || !StrictlyConvex(fx, fy))) return SetupResult::kSplit;
  poly->n = n;
  poly->perspective = perspective;

  // Signed area in fixed point; positive is clockwise as seen on the screen (y grows downward).
  const int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
  if (area == 0) return SetupResult::kNothing;
  if (state.cullMode == kCullCCW && area < 0) return SetupResult::kNothing;
  if (state.cullMode == kCullCW && area > 0) return SetupResult::kNothing;
  int order[4] = {0, 1, 2, 3};
  if (area < 0) std::reverse(order + 1, order + n);
  for (int e = 0; e < n; ++e) {
    const int a = order[e], b = order[(e + 1) % n];
    Edge& E = poly->edges[e];
    E.ax = fx[a];
    E.ay = fy[a];
    E.dx = fx[b] - fx[a];
    E.dy = fy[b] - fy[a];
    const bool topLeft = E.dy < 0 || (E.dy == 0 && E.dx > 0);
    E.bias = topLeft ? 0 : 1;
  }
  const int64_t minY = *std::min_element(fy, fy + n), maxY = *std::max_element(fy, fy + n);
  const int64_t minX = *std::min_element(fx, fx + n), maxX = *std::max_element(fx, fx + n);
  poly->yStart = std::max<int64_t>(CeilDiv(minY, 256), dt.clipTop);
  poly->yEnd = std::min<int64_t>(FloorDiv(maxY, 256), dt.clipBottom - 1);
  poly->xLimitL = std::max<int64_t>(CeilDiv(minX, 256), dt.clipLeft);
  poly->xLimitR = std::min<int64_t>(FloorDiv(maxX, 256), dt.clipRight - 1);
  if (poly->yStart > poly->yEnd || poly->xLimitL > poly->xLimitR) return SetupResult::kNothing;

  // Attribute planes from the snapped positions.
  const double X0 = fx[0] / 256.0, Y0 = fy[0] / 256.0;
  poly->X0 = X0;
  poly->Y0 = Y0;
  const double d1x = fx[1] / 256.0 - X0, d1y = fy[1] / 256.0 - Y0;
  const double d2x = fx[2] / 256.0 - X0, d2y = fy[2] / 256.0 - Y0;
  const double det = d1x * d2y - d2x * d1y;
  auto plane = [&](double a0, double a1, double a2) {
    Plane p;
    p.a0 = a0;
    p.dx = ((a1 - a0) * d2y - (a2 - a0) * d1y) / det;
    p.dy = ((a2 - a0) * d1x - (a1 - a0) * d2x) / det;
    return p;
  };
  // With perspective every attribute but depth is interpolated divided by w, and 1/w beside it.
  auto attr = [&](int i, float value) { return perspective ? value * invW[i] : static_cast<double>(value); };

  PixelContext& ctx = poly->ctx;
  // The pixel context depends on the draw's states and surfaces alone: made for its first
  // polygon and kept for the others (a draw may have hundreds).
  struct ContextOfDraw {
    uint64_t draw = 0;
    PixelContext ctx;
    uint32_t depthMax = 0;
    bool referenceOnly = false;
  };
  thread_local ContextOfDraw kept;
  if (kept.draw != dt.draw || dt.draw == 0) {
    kept.ctx = PixelContext();
    kept.depthMax = MakePixelContext(state, dt, &kept.ctx);
    kept.referenceOnly = CurrentRasterPaths().referenceOnly;
    kept.draw = dt.draw;
  }
  ctx = kept.ctx;
  const uint32_t depthMax = kept.depthMax;
  const bool referenceOnly = kept.referenceOnly;
  const double texW = ctx.tex ? ctx.texW : 0, texH = ctx.tex ? ctx.texH : 0;
  Plane* planes = poly->planes;
  const double depthScale = static_cast<double>(depthMax);
  // Depth rounds to the nearest step of the buffer.
  poly->zPlane = plane(sz[0] * depthScale + 0.5, sz[1] * depthScale + 0.5, sz[2] * depthScale + 0.5);
  auto makePlane = [&](int index, float ClipVertex::*member, double scale) {
    planes[index] = plane(attr(0, v[0]->*member) * scale, attr(1, v[1]->*member) * scale, attr(2, v[2]->*member) * scale);
  };
  if (ctx.tex) {  // (untextured, the texel planes are never read)
    makePlane(kS, &ClipVertex::u, texW);
    makePlane(kT, &ClipVertex::v, texH);
  }
  if (perspective) planes[kQ] = plane(invW[0], invW[1], invW[2]);

  // One colour for the whole triangle (every vertex lit alike: sprites, effects, the fade)?
  auto sameColor = [](const ClipVertex& a, const ClipVertex& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.sr == b.sr && a.sg == b.sg && a.sb == b.sb;
  };
  const bool flat = sameColor(*v[0], *v[1]) && sameColor(*v[1], *v[2]);
  if (n == 4) {
    // The fourth corner must lie on the planes of the first three (a parallelogram mapping).
    // Colour planes of a quad of one colour are flat: its fourth corner lies on them.
    const double x3 = fx[3] / 256.0 - X0, y3 = fy[3] / 256.0 - Y0;
    auto on = [&](const Plane& p, double actual, double tolerance) {
      return std::fabs(p.a0 + p.dx * x3 + p.dy * y3 - actual) <= tolerance;
    };
    auto onColor = [&](float ClipVertex::*member) {
      return on(plane(v[0]->*member, v[1]->*member, v[2]->*member), v[3]->*member, 1e-3);
    };
    const bool colorsOn = (flat && sameColor(*v[0], *v[3])) ||
                          (onColor(&ClipVertex::r) && onColor(&ClipVertex::g) && onColor(&ClipVertex::b) &&
                           onColor(&ClipVertex::a) && onColor(&ClipVertex::sr) && onColor(&ClipVertex::sg) &&
                           onColor(&ClipVertex::sb));
    if (!on(poly->zPlane, sz[3] * depthScale + 0.5, 1e-2) || (ctx.tex && !on(planes[kS], v[3]->u * texW, 1e-3)) ||
        (ctx.tex && !on(planes[kT], v[3]->v * texH, 1e-3)) || !colorsOn) {
      return SetupResult::kSplit;
    }
  }
  if (flat && !perspective && !referenceOnly) {
    auto byte = [](float f) { return static_cast<uint32_t>(std::min(255.0f, std::max(0.0f, std::floor(f + 0.5f)))); };
    const Rgba diffuse{byte(v[0]->r), byte(v[0]->g), byte(v[0]->b), byte(v[0]->a)};
    const Rgba specular{byte(v[0]->sr), byte(v[0]->sg), byte(v[0]->sb), 0};
    if (ChooseFast(ctx, state, diffuse, specular, &poly->fast)) {
      const FastSetup& f = poly->fast;
      if (f.texKind == kTex565 && f.blend == kBlendAdd && f.color == kFromTexture && !f.addSpecular) {
        poly->fastSpan = ctx.colorKey ? PickAddSpan<true>(ctx.zTest, ctx.zWrite) : PickAddSpan<false>(ctx.zTest, ctx.zWrite);
        poly->fastSpanNoDepth = ctx.colorKey ? PickAddSpan<true>(false, false) : PickAddSpan<false>(false, false);
      } else {
        poly->fastSpan = poly->fastSpanNoDepth = PickFastSpan(f.texKind, f.direct, f.blend);
      }
    }
  }
  if (!poly->fastSpan) {
    // Only the colours the pixels read: alpha where blending, the target or the texture stage may
    // use it, specular where it is added and not black at every corner (a plane of zeros adds
    // nothing). The others stay at zero and are never looked at.
    const bool alpha = ctx.tex || ctx.target.hasAlpha ||
                       (ctx.blend && (FactorReadsSourceAlpha(state.srcBlend) || FactorReadsSourceAlpha(state.destBlend)));
    auto black = [](const ClipVertex& c) { return c.sr == 0.0f && c.sg == 0.0f && c.sb == 0.0f; };
    const bool addsSpecular = ctx.specular && !(black(*v[0]) && black(*v[1]) && black(*v[2]));
    poly->colorChannels = 0x7u | (alpha ? 0x8u : 0u) | (addsSpecular ? 0x70u : 0u);
    // Colours round to the nearest of 0..255.
    static float ClipVertex::*const kColorMembers[7] = {&ClipVertex::r,  &ClipVertex::g,  &ClipVertex::b,
                                                               &ClipVertex::a,  &ClipVertex::sr, &ClipVertex::sg,
                                                               &ClipVertex::sb};
    for (int k = 0; k < 7; ++k) {
      if (poly->colorChannels & (1u << k)) makePlane(kR + k, kColorMembers[k], 1);
    }
    // The fast loops' choice, made with no colour (so that no colour is taken for white): the
    // colours come from the planes, pixel by pixel.
    if (!perspective && !referenceOnly && ChooseFast(ctx, state, Rgba{0, 0, 0, 0}, Rgba{0, 0, 0, 0}, &poly->fast)) {
      poly->shadedSpan = PickShadedSpan(poly->fast.texKind, poly->fast.blend, ctx.zTest, ctx.zWrite);
      poly->shadedSpanNoDepth = PickShadedSpan(poly->fast.texKind, poly->fast.blend, false, false);
    }
  }

  const double spanMax = static_cast<double>(dt.clipRight - dt.clipLeft) + 1.0;
  auto constStep = [&](const Plane& p, double scale, double limit, double a0, double a1, double a2) {
    ConstStep c;
    const double m = std::max({std::fabs(a0), std::fabs(a1), std::fabs(a2)});
    if (!perspective && m < limit * 0.25 && std::fabs(p.dx) * spanMax < limit * 0.25) {
      c.use = true;
      c.step = RoundHalfAway(p.dx * scale);
    }
    return c;
  };
  poly->zConst = constStep(poly->zPlane, kDepthScale, kDepthLimit, sz[0] * depthScale, sz[1] * depthScale,
                           sz[2] * depthScale);
  if (ctx.tex) {
    poly->sConst = constStep(planes[kS], kTexScale, kTexLimit, v[0]->u * texW, v[1]->u * texW, v[2]->u * texW);
    poly->tConst = constStep(planes[kT], kTexScale, kTexLimit, v[0]->v * texH, v[1]->v * texH, v[2]->v * texH);
  }
  return SetupResult::kDraw;
}

// --- the row walker ----------------------------------------------------------------------------

constexpr int kBatch = 32;  // rows prepared ahead of their pixels

// Each sloped edge bounds the span on one side at x = floor(N / K) (or minus it), N growing by a
// constant per row: walked exactly with quotient and remainder, no division per row. An upright
// edge bounds every row at the same x and is taken into the column limits once; a horizontal edge
// leaves a whole row inside or outside, and as its value grows by the same amount every row, the
// rows it leaves inside are one run, worked out once: the walk covers only those rows.
//
// A sloped edge is walked only over the rows its own two corners span (the rows of its side of the
// polygon it bounds). Elsewhere it cannot decide a pixel: polygons here are convex (triangles, and
// quads only when strictly convex), so on a row that lies inside the rows of another edge of the
// same side, strictly convex corners put this edge's line strictly outside that edge's, and a
// pixel that edge lets in lies strictly inside this one too (E > 0, an integer, so E >= bias). On
// a row through a corner both edges there are walked.
class EdgeWalker {
 public:
  // Starts at the polygon's first row inside every horizontal edge; the column limits are
  // narrowed by the upright edges.
  explicit EdgeWalker(const Polygon& poly)
      : xLimitL_(poly.xLimitL), xLimitR_(poly.xLimitR), firstRow_(poly.yStart), lastRow_(poly.yEnd) {
    // Horizontal edges: inside while E = C - bias + k * dx * 256 >= 0 on row yStart + k.
    for (int e = 0; e < poly.n; ++e) {
      const Edge& E = poly.edges[e];
      if (E.dy != 0) continue;
      const int64_t e0 = E.dx * (poly.yStart * 256 - E.ay) - E.bias, de = E.dx * 256;
      if (de > 0) {
        firstRow_ = std::max(firstRow_, poly.yStart + CeilDiv(-e0, de));
      } else if (de < 0) {
        lastRow_ = std::min(lastRow_, poly.yStart + FloorDiv(e0, -de));
      } else if (e0 < 0) {
        lastRow_ = firstRow_ - 1;  // a horizontal edge of no length that leaves every row out
      }
    }
    if (firstRow_ > lastRow_) return;
    for (int e = 0; e < poly.n; ++e) {
      const Edge& E = poly.edges[e];
      if (E.dy == 0) continue;
      const bool left = E.dy < 0;
      Sloped w;
      // The rows of its corners.
      const int64_t yTop = std::min(E.ay, E.ay + E.dy), yBottom = std::max(E.ay, E.ay + E.dy);
      w.rowA = std::max(firstRow_, CeilDiv(yTop, 256));
      w.rowB = std::min(lastRow_, FloorDiv(yBottom, 256));
      if (E.dx != 0 && w.rowA > w.rowB) continue;
      // Inside while C - dy * 256 * x >= bias, C at row rowA.
      const int64_t C = E.dx * (w.rowA * 256 - E.ay) + E.dy * E.ax;
      w.K = (left ? -E.dy : E.dy) * 256;
      const int64_t N = C - E.bias;
      w.q = FloorDivQuick(N, w.K);
      w.r = N - w.q * w.K;
      const int64_t D = E.dx * 256;  // N's change per row
      w.dq = D == 0 ? 0 : FloorDivQuick(D, w.K);
      w.dr = D - w.dq * w.K;
      if (w.dq == 0 && w.dr == 0) {
        if (left) {
          xLimitL_ = std::max(xLimitL_, -w.q);
        } else {
          xLimitR_ = std::min(xLimitR_, w.q);
        }
        continue;
      }
      if (left) {
        left_[leftCount_++] = w;
      } else {
        right_[rightCount_++] = w;
      }
    }
  }

  // The spans of rows y0 .. y0 + n - 1 (the rows after the last ones asked for; n <= kBatch) into
  // xl[] and xr[], each row's columns cut by every edge (an empty row has xl > xr).
  void Rows(int64_t y0, int n, int64_t* xl, int64_t* xr) {
    for (int k = 0; k < n; ++k) {
      xl[k] = xLimitL_;
      xr[k] = xLimitR_;
    }
    const int64_t y1 = y0 + n - 1;
    // Left edges (dy < 0): x >= (bias - C) / K, so the first x is ceil(-N / K) = -floor(N / K);
    // right edges: the last x is floor(N / K).
    for (int i = 0; i < leftCount_; ++i) {
      Sloped& w = left_[i];
      const int64_t a = std::max(w.rowA, y0), b = std::min(w.rowB, y1);
      if (a > b) continue;
      int64_t q = w.q, r = w.r;
      const int64_t K = w.K, dq = w.dq, dr = w.dr;
      for (int64_t k = a - y0; k <= b - y0; ++k) {
        xl[k] = std::max(xl[k], -q);
        Step(&q, &r, K, dq, dr);
      }
      w.q = q;
      w.r = r;
    }
    for (int i = 0; i < rightCount_; ++i) {
      Sloped& w = right_[i];
      const int64_t a = std::max(w.rowA, y0), b = std::min(w.rowB, y1);
      if (a > b) continue;
      int64_t q = w.q, r = w.r;
      const int64_t K = w.K, dq = w.dq, dr = w.dr;
      for (int64_t k = a - y0; k <= b - y0; ++k) {
        xr[k] = std::min(xr[k], q);
        Step(&q, &r, K, dq, dr);
      }
      w.q = q;
      w.r = r;
    }
  }

  // The rows inside every horizontal edge (none when FirstRow() > LastRow()).
  int64_t FirstRow() const { return firstRow_; }
  int64_t LastRow() const { return lastRow_; }
  // The columns every row may cover.
  int64_t XLimitL() const { return xLimitL_; }
  int64_t XLimitR() const { return xLimitR_; }

 private:
  struct Sloped {
    int64_t rowA = 0, rowB = -1;  // the rows it is walked over; q and r are those of the next one
    int64_t q = 0, r = 0, K = 1, dq = 0, dr = 0;
  };
  static void Step(int64_t* q, int64_t* r, int64_t K, int64_t dq, int64_t dr) {
    *q += dq;
    *r += dr;
    const int64_t carry = *r >= K ? 1 : 0;  // without a branch: it comes and goes with the slope
    *q += carry;
    *r -= carry * K;
  }
  Sloped left_[4], right_[4];
  int leftCount_ = 0, rightCount_ = 0;
  int64_t xLimitL_, xLimitR_;
  int64_t firstRow_, lastRow_;
};

// Walks the rows of a polygon and hands each span to `op`. Rows go in batches, in two passes:
// first op.Prepare for every non-empty row of the batch (the span's start values, double-precision
// work whose latency would otherwise stall each row), then op.DrawBatch for all of them.
template <typename SpanOp>
void WalkRows(const Polygon& poly, EdgeWalker& edges, SpanOp& op) {
  if (edges.XLimitL() > edges.XLimitR()) return;
  typename SpanOp::Row rows[kBatch];
  int64_t xl[kBatch], xr[kBatch];
  for (int64_t y0 = edges.FirstRow(); y0 <= edges.LastRow(); y0 += kBatch) {
    const int n = static_cast<int>(std::min<int64_t>(edges.LastRow() - y0 + 1, kBatch));
    edges.Rows(y0, n, xl, xr);
    int m = 0;
    for (int k = 0; k < n; ++k) {
      if (xl[k] <= xr[k]) op.Prepare(&rows[m++], y0 + k, xl[k], static_cast<int>(xr[k] - xl[k] + 1));
    }
    op.DrawBatch(rows, m);
  }
}

// --- span operations ---------------------------------------------------------------------------

// Whether a span's texels all lie inside the texture (the fast loops read them without
// addressing).
inline bool SpanInside(const PixelContext& ctx, int64_t s, int64_t sStep, int64_t t, int64_t tStep, int count) {
  if (!ctx.tex) return true;
  const int64_t s1 = s + sStep * (count - 1), t1 = t + tStep * (count - 1);
  const int64_t sLo = std::min(s, s1) >> kTexFrac, sHi = std::max(s, s1) >> kTexFrac;
  const int64_t tLo = std::min(t, t1) >> kTexFrac, tHi = std::max(t, t1) >> kTexFrac;
  return sLo >= 0 && sHi < ctx.texW && tLo >= 0 && tHi < ctx.texH;
}

// The start colours of a span of a polygon of one colour (for the general loop).
inline void SetOneColor(const FastSetup& fast, SpanValues* start) {
  start->r = static_cast<int32_t>(fast.diffuse.r) << kColorFrac;
  start->g = static_cast<int32_t>(fast.diffuse.g) << kColorFrac;
  start->b = static_cast<int32_t>(fast.diffuse.b) << kColorFrac;
  start->a = static_cast<int32_t>(fast.diffuse.a) << kColorFrac;
  start->sr = static_cast<int32_t>(fast.specular.r) << kColorFrac;
  start->sg = static_cast<int32_t>(fast.specular.g) << kColorFrac;
  start->sb = static_cast<int32_t>(fast.specular.b) << kColorFrac;
}

inline uint8_t* ColorAt(const DrawTarget& dt, const PixelContext& ctx, int64_t y, int64_t x) {
  return dt.color->Row(static_cast<int>(y)) + static_cast<size_t>(x) * ctx.target.bytes;
}

// The depth cells of a span, its band written out if its clear was pending.
inline uint8_t* DepthAt(const DrawTarget& dt, const PixelContext& ctx, int64_t y, int64_t x) {
  if (!dt.depth) return nullptr;
  dt.depth->SettleRow(static_cast<int>(y));
  return dt.depth->RowAsIs(static_cast<int>(y)) + static_cast<size_t>(x) * ctx.depthBytes;
}

// What the depth test of a fast span (LESSEQUAL on 16 bits) gives on a row whose clear to
// `value` is still pending, for depths running from z0 to z1 (fixed point, linear along the
// span): every pixel passes, none does, or it depends (then the band is written out and the
// span tested as usual). Written depth always needs the band.
enum class PendingDepth { kAllPass, kNonePass, kMixed };
inline PendingDepth TestPendingDepth(int64_t z0, int64_t z1, uint32_t value) {
  const int64_t lo = std::min(z0, z1), hi = std::max(z0, z1);
  if (lo < 0) return PendingDepth::kMixed;
  if ((hi >> kDepthFrac) <= static_cast<int64_t>(value)) return PendingDepth::kAllPass;
  if ((lo >> kDepthFrac) > static_cast<int64_t>(value)) return PendingDepth::kNonePass;
  return PendingDepth::kMixed;
}

// An upright rectangle of one depth on the fast loops (a sprite at its own size): every row has
// the same span, the same texel columns and depth; only the texel row changes from row to row.
class UprightSpans {
 public:
  struct Row {
    int64_t y, t;
    const uint16_t* texels;  // the texel row at the span's first column (null: needs addressing)
  };

  static bool Applies(const Polygon& poly, const DrawTarget& dt) {
    if (poly.n != 4 || !poly.fastSpan || !dt.depth || !poly.zConst.use || !poly.sConst.use || !poly.tConst.use ||
        poly.zPlane.dx != 0 || poly.zPlane.dy != 0 || poly.planes[kS].dy != 0 || poly.planes[kT].dx != 0 ||
        !poly.ctx.tex) {
      return false;
    }
    for (int e = 0; e < 4; ++e) {
      if (poly.edges[e].dx != 0 && poly.edges[e].dy != 0) return false;
    }
    return true;
  }

  // The span of every row is the polygon's columns cut by its upright edges, as the edge walker
  // has them.
  UprightSpans(const Polygon& poly, const DrawTarget& dt, const EdgeWalker& edges)
      : poly_(poly), dt_(dt), ctx_(poly.ctx), xl_(edges.XLimitL()), xr_(edges.XLimitR()) {
    if (xl_ > xr_) return;
    count_ = static_cast<int>(xr_ - xl_ + 1);
    const double xa = static_cast<double>(xl_);
    z0_ = ToFixed(poly.zPlane.a0, kDepthScale, 0, kDepthLimit);
    s0_ = ToFixed(poly.planes[kS].a0 + poly.planes[kS].dx * (xa - poly.X0), kTexScale, -kTexLimit, kTexLimit) +
          kTexBias;
    const int64_t s1 = s0_ + poly.sConst.step * (count_ - 1);
    sInside_ = std::min(s0_, s1) >= 0 && (std::max(s0_, s1) >> kTexFrac) < ctx_.texW;
    // Texels taken as they are, one texel a pixel (floor(s) climbs by one each step) and a depth
    // inside 16 bits: every row is a straight copy of a texture row, chosen once here.
    if (poly.fast.direct && sInside_ && poly.sConst.step > 0 && poly.sConst.step <= (int64_t{1} << kTexFrac) &&
        (s1 >> kTexFrac) - (s0_ >> kTexFrac) == count_ - 1 && (z0_ >> kDepthFrac) <= 0xFFFF &&
        ctx_.depthBytes == 2) {
      copy_ = PickOneToOne(poly.fast.texKind, ctx_.zTest, ctx_.zWrite, ctx_.simd);
    }
    if (copy_) {
      copyNoDepth_ = PickOneToOne(poly.fast.texKind, false, false, ctx_.simd);
      copyRows_ = PickOneToOneRows(poly.fast.texKind, ctx_.zTest, ctx_.zWrite, ctx_.simd);
      copyRowsNoDepth_ = PickOneToOneRows(poly.fast.texKind, false, false, ctx_.simd);
    }
    noDepth_ = ctx_;
    noDepth_.zTest = noDepth_.zWrite = false;
    keyMask_ = ctx_.colorKey ? ctx_.texture.colorMask : 0u;
    keyValue_ = ctx_.colorKey ? ctx_.keyMasked : 1u;
    texBits_ = ctx_.tex->Bits() + static_cast<size_t>(s0_ >> kTexFrac) * 2;
    texPitch_ = static_cast<size_t>(ctx_.tex->Pitch());
  }

  bool Empty() const { return xl_ > xr_; }

  // The texel row coordinate of row y. It never falls as y grows where the plane rises (nor rises
  // where it falls): every step of it (the difference, the product, the sum, the cut, the
  // rounding down) keeps the order of its input.
  int64_t RowT(int64_t y) const {
    return ToFixed(poly_.planes[kT].a0 + poly_.planes[kT].dy * (static_cast<double>(y) - poly_.Y0), kTexScale,
                   -kTexLimit, kTexLimit) +
           kTexBias;
  }

  void Prepare(Row* row, int64_t y, int64_t, int) const {
    row->y = y;
    row->t = RowT(y);
    const bool inside = sInside_ && row->t >= 0 && (row->t >> kTexFrac) < ctx_.texH;
    row->texels =
        inside ? reinterpret_cast<const uint16_t*>(texBits_ + static_cast<size_t>(row->t >> kTexFrac) * texPitch_)
               : nullptr;
  }

  // A sprite copied texel for texel goes a run of rows per call: rows one after the other that
  // read inside the texture and test depth alike (all against memory, or all against a pending
  // clear they all pass). Anything else goes row by row.
  void DrawBatch(const Row* rows, int m) const {
    if (!copyRows_) {
      for (int k = 0; k < m; ++k) Draw(rows[k]);
      return;
    }
    const uint32_t zq = static_cast<uint32_t>(z0_ >> kDepthFrac);
    const bool nonePassPending = TestPendingDepth(z0_, z0_, dt_.depth->PendingValue()) == PendingDepth::kNonePass;
    const bool allPassPending = TestPendingDepth(z0_, z0_, dt_.depth->PendingValue()) == PendingDepth::kAllPass;
    const size_t colorPitch = static_cast<size_t>(dt_.color->Pitch());
    const size_t depthPitch = static_cast<size_t>(dt_.depth->Pitch());
    const uint16_t* src[kBatch];
    for (int k = 0; k < m;) {
      if (!rows[k].texels) {
        Draw(rows[k++]);
        continue;
      }
      const bool pending = !ctx_.zWrite && dt_.depth->RowPending(static_cast<int>(rows[k].y));
      if (pending && !nonePassPending && !allPassPending) {
        Draw(rows[k++]);
        continue;
      }
      int end = k;
      while (end < m && end - k < kBatch && rows[end].texels && rows[end].y == rows[k].y + (end - k)) {
        const int y = static_cast<int>(rows[end].y);
        const bool rowPending = !ctx_.zWrite && dt_.depth->RowPending(y);
        if (rowPending != pending) break;
        if (!pending) dt_.depth->SettleRow(y);
        src[end - k] = rows[end].texels;
        ++end;
      }
      const int y0 = static_cast<int>(rows[k].y);
      if (!(pending && nonePassPending)) {
        uint8_t* color = dt_.color->Row(y0) + static_cast<size_t>(xl_) * 2;
        if (pending) {
          copyRowsNoDepth_(color, colorPitch, nullptr, 0, end - k, count_, src, zq, keyMask_, keyValue_);
        } else {
          uint8_t* depth = dt_.depth->RowAsIs(y0) + static_cast<size_t>(xl_) * ctx_.depthBytes;
          copyRows_(color, colorPitch, depth, depthPitch, end - k, count_, src, zq, keyMask_, keyValue_);
        }
      }
      k = end;
    }
  }

  // Rows first..last of a sprite copied texel for texel, all of whose texel rows lie inside the
  // texture: as the texel row only moves one way, that holds when it holds for the first and the
  // last row. Then the rows need no walk: each is one texel row pointer, and runs of rows that
  // test depth alike go a call each. Answers false, drawing nothing, otherwise.
  bool DrawRows(int64_t first, int64_t last) const {
    if (!copyRows_) return false;
    const int64_t tFirst = RowT(first), tLast = RowT(last);
    const int64_t texH = ctx_.texH;
    if (!(tFirst >= 0 && tLast >= 0 && (tFirst >> kTexFrac) < texH && (tLast >> kTexFrac) < texH) ||
        texH >= (int64_t{1} << 20)) {
      return false;
    }
    // Where the coordinates before the bias are not negative either (as good as always), every
    // row's coordinate lies in [0, texH), far inside the cut of RowT and below 2^20 (as texH is), so
    // RowT reduces to its plain expression: the cut changes nothing and, the scaled value being
    // positive and below 2^52, rounding down is the conversion's truncation. y - Y0 (a multiple of
    // 1/256, small) is exact, and so is adding 1 to it from row to row.
    const bool plain = tFirst >= kTexBias && tLast >= kTexBias;
    const double a0 = poly_.planes[kT].a0, dy = poly_.planes[kT].dy;
    Surface* depth = dt_.depth;
    const PendingDepth pendingTest = TestPendingDepth(z0_, z0_, depth->PendingValue());
    const uint32_t zq = static_cast<uint32_t>(z0_ >> kDepthFrac);
    const size_t colorPitch = static_cast<size_t>(dt_.color->Pitch());
    const size_t depthPitch = static_cast<size_t>(depth->Pitch());
    const uint16_t* src[kBatch];
    for (int64_t y0 = first; y0 <= last;) {
      // A run: rows of bands alike (depth clear pending or not), up to kBatch of them.
      const bool pending = !ctx_.zWrite && depth->RowPending(static_cast<int>(y0));
      int64_t end = std::min<int64_t>(last + 1, y0 + kBatch);
      for (int64_t band = (y0 / Surface::kBandRows + 1) * Surface::kBandRows; band < end; band += Surface::kBandRows) {
        if ((!ctx_.zWrite && depth->RowPending(static_cast<int>(band))) != pending) {
          end = band;
          break;
        }
      }
      if (pending && pendingTest == PendingDepth::kMixed) {
        for (int64_t y = y0; y < end; ++y) {
          Row row;
          Prepare(&row, y, xl_, count_);
          Draw(row);
        }
        y0 = end;
        continue;
      }
      if (!(pending && pendingTest == PendingDepth::kNonePass)) {
        const int rows = static_cast<int>(end - y0);
        if (plain) {
          double py = static_cast<double>(y0) - poly_.Y0;
          for (int k = 0; k < rows; ++k, py += 1.0) {
            const int64_t t = static_cast<int64_t>((a0 + dy * py) * kTexScale) + kTexBias;
            src[k] = reinterpret_cast<const uint16_t*>(texBits_ + static_cast<size_t>(t >> kTexFrac) * texPitch_);
          }
        } else {
          for (int k = 0; k < rows; ++k) {
            src[k] =
                reinterpret_cast<const uint16_t*>(texBits_ + static_cast<size_t>(RowT(y0 + k) >> kTexFrac) * texPitch_);
          }
        }
        uint8_t* color = dt_.color->Row(static_cast<int>(y0)) + static_cast<size_t>(xl_) * 2;
        if (pending) {
          copyRowsNoDepth_(color, colorPitch, nullptr, 0, rows, count_, src, zq, keyMask_, keyValue_);
        } else {
          for (int64_t y = y0; y < end; y += Surface::kBandRows) depth->SettleRow(static_cast<int>(y));
          depth->SettleRow(static_cast<int>(end - 1));
          uint8_t* depthRow = depth->RowAsIs(static_cast<int>(y0)) + static_cast<size_t>(xl_) * ctx_.depthBytes;
          copyRows_(color, colorPitch, depthRow, depthPitch, rows, count_, src, zq, keyMask_, keyValue_);
        }
      }
      y0 = end;
    }
    return true;
  }

  void Draw(const Row& row) const {
    uint8_t* colorRow = ColorAt(dt_, ctx_, row.y, xl_);
    if (sInside_ && row.t >= 0 && (row.t >> kTexFrac) < ctx_.texH) {
      // On a row whose depth clear is pending, one depth against one value: all pass or none.
      const bool pending = !ctx_.zWrite && dt_.depth->RowPending(static_cast<int>(row.y));
      if (pending && TestPendingDepth(z0_, z0_, dt_.depth->PendingValue()) == PendingDepth::kNonePass) return;
      uint8_t* depthRow = pending ? dt_.depth->RowAsIs(static_cast<int>(row.y)) : DepthAt(dt_, ctx_, row.y, xl_);
      if (copy_) {
        const uint8_t* texels = texBits_ + static_cast<size_t>(row.t >> kTexFrac) * texPitch_;
        (pending ? copyNoDepth_ : copy_)(reinterpret_cast<uint16_t*>(colorRow), reinterpret_cast<uint16_t*>(depthRow),
                                         count_, reinterpret_cast<const uint16_t*>(texels),
                                         static_cast<uint32_t>(z0_ >> kDepthFrac), keyMask_, keyValue_);
        return;
      }
      (pending ? poly_.fastSpanNoDepth : poly_.fastSpan)(pending ? noDepth_ : ctx_, poly_.fast, reinterpret_cast<uint16_t*>(colorRow),
                     reinterpret_cast<uint16_t*>(depthRow), count_, z0_, 0, s0_, poly_.sConst.step, row.t, 0);
      return;
    }
    uint8_t* depthRow = DepthAt(dt_, ctx_, row.y, xl_);
    // Addressing needed: the general loop.
    SpanValues start, step;
    start.z = z0_;
    start.s = s0_;
    step.s = poly_.sConst.step;
    start.t = row.t;
    SetOneColor(poly_.fast, &start);
    ShadeSpanGeneral(ctx_, colorRow, depthRow, count_, start, step);
  }

 private:
  const Polygon& poly_;
  const DrawTarget& dt_;
  const PixelContext& ctx_;
  int64_t xl_, xr_;
  int count_ = 0;
  int64_t z0_ = 0, s0_ = 0;
  bool sInside_ = false;
  OneToOneFn copy_ = nullptr;
  OneToOneFn copyNoDepth_ = nullptr;  // the same copy where every depth test passes
  OneToOneRowsFn copyRows_ = nullptr, copyRowsNoDepth_ = nullptr;  // the same, a run of rows a call
  PixelContext noDepth_;              // the context without depth test and write
  uint32_t keyMask_ = 0, keyValue_ = 1;
  const uint8_t* texBits_ = nullptr;  // the first texel column of the span, in texture row 0
  size_t texPitch_ = 0;
};

// Spans of an affine polygon: start values and steps of depth, texel coordinates and (unless the
// polygon is of one colour) colours, each attribute by its constant gradient where that is exact
// enough, else between the span's clamped end values. A polygon of one colour takes its fast loop
// where the texels stay inside, else the general loop; any other takes the general loop.
template <bool kOneColor>
class AffineSpans {
 public:
  struct Row {
    int64_t y, xl;
    int count;
    int64_t z, s, t, zStep, sStep, tStep;
    int32_t color[7], colorStep[7];  // r, g, b, a, sr, sg, sb (not set for one colour)
  };

  AffineSpans(const Polygon& poly, const DrawTarget& dt) : poly_(poly), dt_(dt), ctx_(poly.ctx), noDepth_(poly.ctx) {
    noDepth_.zTest = noDepth_.zWrite = false;
    // A polygon at one depth (the effects) starts every span at the same depth: worked out once.
    // (a0 + 0 * x + 0 * y is a0 exactly.)
    zOne_ = dt.depth && poly.zConst.use && poly.zPlane.dx == 0 && poly.zPlane.dy == 0;
    if (zOne_) zOneValue_ = ToFixed(poly.zPlane.a0, kDepthScale, 0, kDepthLimit);
    // And where it does not step along a span either, the outcome of its test against a pending
    // clear is the same on every row.
    zFlat_ = zOne_ && poly.zConst.step == 0;
    if (zFlat_) zFlatPending_ = TestPendingDepth(zOneValue_, zOneValue_, dt.depth->PendingValue());
  }


  void Prepare(Row* row, int64_t y, int64_t xl, int count) const {
    row->y = y;
    row->xl = xl;
    row->count = count;
    const double py = static_cast<double>(y) - poly_.Y0;
    const double xa = static_cast<double>(xl), xb = static_cast<double>(xl + count - 1);
    auto value = [&](const Plane& p, double x) { return p.a0 + p.dx * (x - poly_.X0) + p.dy * py; };
    // Start value and step of one attribute along the span, from its values at both ends.

    const double inverseSteps = count > 1 ? 1.0 / static_cast<double>(count - 1) : 0.0;
    auto ends = [&](const Plane& p, double scale, double lo, double hi, int64_t* s0, int64_t* st) {
      const int64_t a = ToFixed(value(p, xa), scale, lo, hi);
      const int64_t b = count > 1 ? ToFixed(value(p, xb), scale, lo, hi) : a;
      *s0 = a;
      *st = count > 1 ? DivTruncBy(b - a, count - 1, inverseSteps) : 0;
    };
    // The same, by the constant gradient where it may be used.
    // (A value from 0 up to the cut needs no cut and rounds down by truncation: from 2^52 up a
    // double holds whole numbers only.)
    auto attribute = [&](const Plane& p, const ConstStep& c, double scale, double lo, double hi, int64_t bias,
                         int64_t* s0, int64_t* st) {
      if (c.use) {
        const double v = value(p, xa);
        *s0 = (v >= 0 && v <= hi ? static_cast<int64_t>(v * scale) : ToFixed(v, scale, lo, hi)) + bias;
        *st = c.step;
      } else {
        ends(p, scale, lo, hi, s0, st);
      }
    };
    row->z = row->zStep = 0;
    row->s = row->t = row->sStep = row->tStep = 0;
    if (zOne_) {
      row->z = zOneValue_;
      row->zStep = poly_.zConst.step;
    } else if (dt_.depth) {
      attribute(poly_.zPlane, poly_.zConst, kDepthScale, 0, kDepthLimit, 0, &row->z, &row->zStep);
    }
    if (ctx_.tex) {
      attribute(poly_.planes[kS], poly_.sConst, kTexScale, -kTexLimit, kTexLimit, kTexBias, &row->s, &row->sStep);
      attribute(poly_.planes[kT], poly_.tConst, kTexScale, -kTexLimit, kTexLimit, kTexBias, &row->t, &row->tStep);
    }
    if (kOneColor) return;
    for (int k = 0; k < 7; ++k) {
      if (!(poly_.colorChannels & (1u << k))) {
        row->color[k] = row->colorStep[k] = 0;
        continue;
      }
      // Colours round to the nearest of 0..255.
      const Plane p{poly_.planes[kR + k].a0 + 0.5, poly_.planes[kR + k].dx, poly_.planes[kR + k].dy};
      int64_t a, st;
      ends(p, kColorScale, 0, 255.999, &a, &st);
      row->color[k] = static_cast<int32_t>(a);
      row->colorStep[k] = static_cast<int32_t>(st);
    }
  }

  void DrawBatch(const Row* rows, int m) const {
    for (int k = 0; k < m; ++k) Draw(rows[k]);
  }

  void Draw(const Row& row) const {
    uint8_t* colorRow = ColorAt(dt_, ctx_, row.y, row.xl);
    const bool fast = kOneColor ? poly_.fastSpan != nullptr : poly_.shadedSpan != nullptr;
    if (fast && SpanInside(ctx_, row.s, row.sStep, row.t, row.tStep, row.count)) {
      // On a row whose depth clear is pending the fast loops (LESSEQUAL) may know the outcome.
      bool noDepth = false;
      if (dt_.depth && !ctx_.zWrite && dt_.depth->RowPending(static_cast<int>(row.y))) {
        switch (zFlat_ ? zFlatPending_
                       : TestPendingDepth(row.z, row.z + row.zStep * (row.count - 1), dt_.depth->PendingValue())) {
          case PendingDepth::kNonePass: return;
          case PendingDepth::kAllPass: noDepth = true; break;
          case PendingDepth::kMixed: break;
        }
      }
      const PixelContext& ctx = noDepth ? noDepth_ : ctx_;
      uint16_t* color = reinterpret_cast<uint16_t*>(colorRow);
      uint16_t* depth = reinterpret_cast<uint16_t*>(noDepth ? nullptr : DepthAt(dt_, ctx_, row.y, row.xl));
      if (kOneColor) {
        (noDepth ? poly_.fastSpanNoDepth : poly_.fastSpan)(ctx, poly_.fast, color, depth, row.count, row.z,
                                                           row.zStep, row.s, row.sStep, row.t, row.tStep);
      } else {
        (noDepth ? poly_.shadedSpanNoDepth : poly_.shadedSpan)(ctx, poly_.fast, color, depth, row.count, row.z,
                                                               row.zStep, row.s, row.sStep, row.t, row.tStep,
                                                               row.color, row.colorStep);
      }
      return;
    }
    uint8_t* depthRow = DepthAt(dt_, ctx_, row.y, row.xl);
    SpanValues start, step;
    start.z = row.z;
    start.s = row.s;
    start.t = row.t;
    step.z = row.zStep;
    step.s = row.sStep;
    step.t = row.tStep;
    if (kOneColor) {
      SetOneColor(poly_.fast, &start);
    } else {
      int32_t* colorStart[7] = {&start.r, &start.g, &start.b, &start.a, &start.sr, &start.sg, &start.sb};
      int32_t* colorStep[7] = {&step.r, &step.g, &step.b, &step.a, &step.sr, &step.sg, &step.sb};
      for (int k = 0; k < 7; ++k) {
        *colorStart[k] = row.color[k];
        *colorStep[k] = row.colorStep[k];
      }
    }
    ShadeSpanGeneral(ctx_, colorRow, depthRow, row.count, start, step);
  }

 private:
  const Polygon& poly_;
  const DrawTarget& dt_;
  const PixelContext& ctx_;
  PixelContext noDepth_;  // the context without depth test and write
  bool zOne_ = false;      // one depth over the whole polygon, zOneValue_
  int64_t zOneValue_ = 0;
  bool zFlat_ = false;  // ... and no step along a span: the test against a pending clear is
  PendingDepth zFlatPending_ = PendingDepth::kMixed;  // zFlatPending_ on every row
};

// Spans of a polygon in perspective: every pixel divides its attributes by the interpolated 1/w.
class PerspectiveSpans {
 public:
  struct Row {
    int64_t y, xl;
    int count;
  };

  PerspectiveSpans(const Polygon& poly, const DrawTarget& dt) : poly_(poly), dt_(dt), ctx_(poly.ctx) {}

  void Prepare(Row* row, int64_t y, int64_t xl, int count) const { *row = {y, xl, count}; }

  void DrawBatch(const Row* rows, int m) const {
    for (int k = 0; k < m; ++k) Draw(rows[k]);
  }

  void Draw(const Row& row) const {
    uint8_t* colorRow = ColorAt(dt_, ctx_, row.y, row.xl);
    uint8_t* depthRow = DepthAt(dt_, ctx_, row.y, row.xl);
    const double py = static_cast<double>(row.y) - poly_.Y0;
    auto value = [&](const Plane& p, double x) { return p.a0 + p.dx * (x - poly_.X0) + p.dy * py; };
    const Plane* planes = poly_.planes;
    const SpanValues none;
    for (int i = 0; i < row.count; ++i) {
      const double x = static_cast<double>(row.xl + i);
      const double q = value(planes[kQ], x);
      if (!(q > 0.0)) continue;
      const double w = 1.0 / q;
      SpanValues px;
      px.z = ToFixed(value(poly_.zPlane, x), kDepthScale, 0, kDepthLimit);
      px.s = ToFixed(value(planes[kS], x) * w, kTexScale, -kTexLimit, kTexLimit);
      px.t = ToFixed(value(planes[kT], x) * w, kTexScale, -kTexLimit, kTexLimit);
      int32_t* out[7] = {&px.r, &px.g, &px.b, &px.a, &px.sr, &px.sg, &px.sb};
      for (int k = 0; k < 7; ++k) {
        *out[k] = static_cast<int32_t>(ToFixed(value(planes[kR + k], x) * w + 0.5, kColorScale, 0, 255.999));
      }
      ShadeSpanGeneral(ctx_, colorRow + static_cast<size_t>(i) * ctx_.target.bytes,
                       depthRow ? depthRow + static_cast<size_t>(i) * ctx_.depthBytes : nullptr, 1, px, none);
    }
  }

 private:
  const Polygon& poly_;
  const DrawTarget& dt_;
  const PixelContext& ctx_;
};

}  // namespace

bool Pipeline::RasterPolygon(const ClipVertex* const* v, int n) {
  const DrawTarget dt{target_, depth_, clipLeft_, clipTop_, clipRight_, clipBottom_, drawNumber_};
  Polygon poly;
  switch (SetupPolygon(state, dt, v, n, &poly)) {
    case SetupResult::kSplit: return false;
    case SetupResult::kNothing: return true;
    case SetupResult::kDraw: break;
  }
  EdgeWalker edges(poly);
  if (UprightSpans::Applies(poly, dt)) {
    UprightSpans op(poly, dt, edges);
    // Upright edges only: every row between the first and the last has the same span.
    if (!op.Empty() && !op.DrawRows(edges.FirstRow(), edges.LastRow())) WalkRows(poly, edges, op);
  } else if (poly.perspective) {
    PerspectiveSpans op(poly, dt);
    WalkRows(poly, edges, op);
  } else if (poly.fastSpan) {
    AffineSpans<true> op(poly, dt);
    WalkRows(poly, edges, op);
  } else {
    AffineSpans<false> op(poly, dt);
    WalkRows(poly, edges, op);
  }
  return true;
}

namespace {

// Fills `count` 16- or 32-bit cells from `p` with `value`: a byte fill when all bytes of the
// value are the same (white, black, the far depth), wide stores otherwise. Writes only, so a clear
// costs one pass over the memory.
void FillCells(uint8_t* p, size_t count, uint32_t bytes, uint32_t value) {
  const bool sameBytes = bytes == 2 ? (value & 0xFF) == ((value >> 8) & 0xFF)
                                    : value == (value & 0xFF) * 0x01010101u;
  if (sameBytes) {
    std::memset(p, static_cast<int>(value & 0xFF), count * bytes);
    return;
  }
  if (bytes == 2) {
    uint16_t* q = reinterpret_cast<uint16_t*>(p);
    std::fill(q, q + count, static_cast<uint16_t>(value));
  } else {
    uint32_t* q = reinterpret_cast<uint32_t*>(p);
    std::fill(q, q + count, value);
  }
}

// Fills the rectangle of 16- or 32-bit cells; one run when its rows lie back to back.
void FillRect(Surface* s, int left, int top, int right, int bottom, uint32_t bytes, uint32_t value) {
  const size_t cells = static_cast<size_t>(right - left);
  if (left == 0 && right == s->Width() && static_cast<size_t>(s->Pitch()) == cells * bytes) {
    FillCells(s->Row(top), cells * static_cast<size_t>(bottom - top), bytes, value);
    return;
  }
  for (int y = top; y < bottom; ++y) FillCells(s->Row(y) + static_cast<size_t>(left) * bytes, cells, bytes, value);
}

// Fills the rectangle of cells of any other size (24-bit): the first row cell by cell from the
// value's low bytes, the other rows copied from it.
void FillRectBytewise(Surface* s, int left, int top, int right, int bottom, uint32_t bytes, uint32_t value) {
  const size_t rowBytes = static_cast<size_t>(right - left) * bytes;
  uint8_t* first = s->Row(top) + static_cast<size_t>(left) * bytes;
  for (size_t i = 0; i < rowBytes; ++i) first[i] = static_cast<uint8_t>(value >> (8 * (i % bytes)));
  for (int y = top + 1; y < bottom; ++y) std::memcpy(s->Row(y) + static_cast<size_t>(left) * bytes, first, rowBytes);
}

}  // namespace

void FillColor(Surface* target, int left, int top, int right, int bottom, uint32_t argb) {
  if (!target || target->Empty() || target->Format().IsDepth()) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, target->Width());
  bottom = std::min(bottom, target->Height());
  if (left >= right || top >= bottom) return;
  const Format f(target->Format());
  const Rgba c{(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24};
  const uint32_t packed = Pack(c, f);
  const uint32_t bytes = f.bytes;
  if ((bytes == 2 || bytes == 4) && left == 0 && top == 0 && right == target->Width() &&
      bottom == target->Height()) {
    // A whole clear stays pending: a full-width copy that follows (the game's background) drops
    // the bands it covers unwritten; anything else writes them out first.
    target->FillPending(packed);
    return;
  }
  if (bytes == 2 || bytes == 4) {
    FillRect(target, left, top, right, bottom, bytes, packed);
    return;
  }
  FillRectBytewise(target, left, top, right, bottom, bytes, packed);
}

void FillDepth(Surface* depth, int left, int top, int right, int bottom, float z) {
  if (!depth || depth->Empty() || !depth->Format().IsDepth()) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, depth->Width());
  bottom = std::min(bottom, depth->Height());
  if (left >= right || top >= bottom) return;
  const uint32_t bits = std::min<uint32_t>(depth->Format().depthBits, 32);
  const double max = bits >= 32 ? 4294967295.0 : static_cast<double>((1u << bits) - 1u);
  const double zc = std::isfinite(z) ? std::min(1.0, std::max(0.0, static_cast<double>(z))) : 1.0;
  const uint32_t value = static_cast<uint32_t>(std::floor(zc * max + 0.5));
  const uint32_t bytes = depth->Format().BytesPerPixel();
  if ((bytes == 2 || bytes == 4) && left == 0 && top == 0 && right == depth->Width() && bottom == depth->Height()) {
    // A whole clear, as every frame makes: kept pending; the rasterizer tests against the value
    // and writes a band out only where depth is written.
    depth->FillPending(value);
    return;
  }
  if (bytes == 2 || bytes == 4) {
    FillRect(depth, left, top, right, bottom, bytes, bytes == 2 ? (value & 0xFFFFu) : value);
    return;
  }
  FillRectBytewise(depth, left, top, right, bottom, bytes, value);
}

}  // namespace raster
