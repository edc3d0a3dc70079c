// The renderer's fast paths against its general (reference) loops: every state combination the
// game draws with is rendered once through the reference path and once per set of vector
// features (AVX2, SSE2 only, none), and every colour and depth value must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "raster/blit.h"
#include "raster/divide.h"
#include "raster/pipeline.h"
#include "raster/surface.h"

namespace {

using raster::Matrix;
using raster::Pipeline;
using raster::PixelFormat;
using raster::RasterPaths;
using raster::Surface;

constexpr int kW = 160, kH = 120;
constexpr uint32_t kFvfLit = raster::kFvfXyz | raster::kFvfDiffuse | raster::kFvfSpecular | raster::kFvfTex1;
constexpr uint32_t kFvfVertex = raster::kFvfXyz | raster::kFvfNormal | raster::kFvfTex1;

struct LitVertex {
  float x, y, z;
  uint32_t diffuse, specular;
  float u, v;
};
struct NormalVertex {
  float x, y, z, nx, ny, nz, u, v;
};

uint32_t g_seed = 1;
uint32_t Next() {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 17;
  g_seed ^= g_seed << 5;
  return g_seed;
}
float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 10000) / 10000.0f; }

// Restores the process-wide paths when a test ends, also on a failed assertion.
struct PathsGuard {
  RasterPaths saved = raster::CurrentRasterPaths();
  ~PathsGuard() { raster::SetRasterPaths(saved); }
};

enum class Tex { kNone, k565, k1555, k555, k4444 };
enum class Blend { kNone, kAdd, kAlpha };
enum class Z { kOff, kTest, kTestWrite, kNoBuffer };
enum class Shape { kUpright, kScaled, kTurned, kWrapped };
// The depth buffer before the draws: varied values, or cleared whole (the clear then stays
// pending until something reads or writes it) to the far end or to the middle of the range.
enum class DepthStart { kVaried, kClearedFar, kClearedMiddle };

struct Case {
  const char* name;
  Tex tex;
  bool lit;        // lit by the material and a light (sprites, meshes) or by vertex colours
  bool key;        // colour key on
  Blend blend;
  bool specular;   // specular added after the stage
  Z z;
  uint32_t diffuse;  // vertex colour of unlit quads
  bool mesh;       // a Gouraud-lit sphere-like fan instead of quads
  bool colorFan = false;  // unlit fans whose centre and rim colours differ (glowing debris)
  bool highlight = false;  // lit quads with a specular highlight, so their corners differ in colour
  // Translucent sprites: 1 blends the texel's alpha over the colour's by the colour's alpha; 2 also
  // the colours, the colour over the texel.
  int diffuseAlphaOps = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The state combinations the game draws with.
const Case kCases[] = {
    {"KeyedSprite", Tex::k1555, true, true, Blend::kNone, false, Z::kTest, 0, false},
    {"KeyedSpriteZWrite", Tex::k1555, true, true, Blend::kNone, false, Z::kTestWrite, 0, false},
    {"KeyedSpriteZOff", Tex::k1555, true, true, Blend::kNone, false, Z::kOff, 0, false},
    {"KeyedSprite565", Tex::k565, true, true, Blend::kNone, false, Z::kTest, 0, false},
    {"OpaqueSprite555", Tex::k555, true, false, Blend::kNone, false, Z::kTestWrite, 0, false},
    {"BlendedSprite1555", Tex::k1555, true, true, Blend::kAlpha, false, Z::kTest, 0, false},
    {"BlendedSprite4444", Tex::k4444, true, false, Blend::kAlpha, false, Z::kTest, 0, false},
    {"TintedSprite", Tex::k1555, false, true, Blend::kNone, false, Z::kTest, 0xFFC08040, false},
    {"AdditiveEffect", Tex::k565, false, false, Blend::kAdd, false, Z::kTest, 0xFFFFFFFF, false},
    {"AdditiveEffectZWrite", Tex::k565, false, false, Blend::kAdd, false, Z::kTestWrite, 0xFFFFFFFF, false},
    {"AdditiveEffectNoZBuffer", Tex::k565, false, false, Blend::kAdd, false, Z::kNoBuffer, 0xFFFFFFFF, false},
    {"TintedAdditiveEffect", Tex::k565, false, false, Blend::kAdd, true, Z::kTest, 0xFF808080, false},
    {"LitMesh", Tex::kNone, true, false, Blend::kNone, true, Z::kTestWrite, 0, true},
    {"LitTexturedMesh", Tex::k565, true, false, Blend::kNone, true, Z::kTestWrite, 0, true},
    {"Fill", Tex::kNone, false, false, Blend::kNone, false, Z::kOff, 0xFF3070B0, false},
    {"FillZ", Tex::kNone, false, false, Blend::kNone, true, Z::kTestWrite, 0xFF3070B0, false},
    {"FadeFill", Tex::kNone, false, false, Blend::kAlpha, false, Z::kOff, 0x80000000, false},
    {"AdditiveFill", Tex::kNone, false, false, Blend::kAdd, false, Z::kTest, 0xFF402010, false},
    {"GlowingDebris", Tex::kNone, false, false, Blend::kAdd, false, Z::kTest, 0, false, true},
    {"GlowingDebrisNoZBuffer", Tex::kNone, false, false, Blend::kAdd, false, Z::kNoBuffer, 0, false, true},
    {"ShadedFill", Tex::kNone, false, false, Blend::kNone, false, Z::kTestWrite, 0, false, true},
    {"ShadedFade", Tex::kNone, false, false, Blend::kAlpha, false, Z::kOff, 0, false, true},
    {"ShadedSpecularFan", Tex::kNone, false, false, Blend::kAdd, true, Z::kTest, 0, false, true},
    {"HighlightedSprite", Tex::k1555, true, true, Blend::kNone, true, Z::kTest, 0, false, false, true},
    {"HighlightedSprite565ZWrite", Tex::k565, true, true, Blend::kNone, true, Z::kTestWrite, 0, false, false, true},
    {"HighlightedBlendedSprite4444", Tex::k4444, true, false, Blend::kAlpha, true, Z::kTest, 0, false, false, true},
    {"HighlightedAdditive555", Tex::k555, true, false, Blend::kAdd, true, Z::kOff, 0, false, false, true},
    {"TranslucentSprite", Tex::k1555, true, true, Blend::kAlpha, false, Z::kTest, 0, false, false, false, 1},
    {"TranslucentHighlightedSprite4444", Tex::k4444, true, false, Blend::kAlpha, true, Z::kTest, 0, false, false, true,
     1},
    {"TranslucentTintedSprite", Tex::k565, false, true, Blend::kAlpha, false, Z::kTest, 0x80C08040, false, false,
     false, 2},
    {"TranslucentHighlightedTinted555", Tex::k555, true, false, Blend::kAlpha, true, Z::kOff, 0, false, false, true,
     2},
};

struct Frame {
  Surface target{kW, kH, PixelFormat::R5G6B5()};
  Surface depth{kW, kH, PixelFormat::Depth16()};
};

PixelFormat FormatOf(Tex t) {
  switch (t) {
    case Tex::k1555: return PixelFormat::A1R5G5B5();
    case Tex::k555: return PixelFormat::X1R5G5B5();
    case Tex::k4444: return PixelFormat::A4R4G4B4();
    default: return PixelFormat::R5G6B5();
  }
}

// A texture of varied texels with a disc-shaped key border, as the game's sprites have.
Surface MakeTexture(Tex t, int w, int h, uint32_t key) {
  Surface s(w, h, FormatOf(t));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
      uint32_t texel = Next() & 0xFFFF;
      if (dx * dx + dy * dy > 0.2f) texel = key;
      else if ((texel & 0x7FFF) == (key & 0x7FFF)) texel ^= 1;
      s.SetPixel(x, y, texel);
    }
  }
  return s;
}

void SetCamera(Pipeline& p) {
  Matrix proj;
  proj.m[0][0] = 2.0f / kW;
  proj.m[1][1] = 2.0f / kH;
  proj.m[2][2] = 1.0f / 999.0f;
  proj.m[3][2] = -1.0f / 999.0f;
  Matrix view;
  view.m[3][0] = -kW / 2.0f;
  view.m[3][1] = kH / 2.0f;
  view.m[3][2] = 240.0f;
  p.state.projection = proj;
  p.state.view = view;
  p.state.viewport = {0, 0, kW, kH, 0.0f, 1.0f};
}

// Draws the case's quads (or mesh) into a frame that starts from a varied picture and a varied
// depth buffer, so that blending and the depth test meet many values.
void Render(const Case& c, Shape shape, DepthStart depthStart, Frame* f) {
  g_seed = 12345;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      f->target.SetPixel(x, y, Next() & 0xFFFF);
      f->depth.SetPixel(x, y, 12000 + (Next() % 8000));
    }
  }
  if (depthStart != DepthStart::kVaried) {
    raster::FillDepth(&f->depth, 0, 0, kW, kH, depthStart == DepthStart::kClearedFar ? 1.0f : 0.24f);
  }
  const uint32_t key = c.tex == Tex::k565 ? 0x07E0u : 0x03E0u;
  const int texW = 24 + static_cast<int>(Next() % 20), texH = 16 + static_cast<int>(Next() % 24);
  Surface tex = MakeTexture(c.tex, texW, texH, key);
  Pipeline p;
  SetCamera(p);
  p.state.cullMode = raster::kCullNone;
  p.state.lighting = c.lit;
  p.state.zEnable = c.z != Z::kOff;
  p.state.zWriteEnable = c.z == Z::kTestWrite;
  p.state.colorKeyEnable = c.key;
  // The game keeps specular on for every draw; fans without a specular colour add black.
  p.state.specularEnable = c.specular || c.colorFan;
  p.state.alphaBlendEnable = c.blend != Blend::kNone;
  p.state.srcBlend = c.blend == Blend::kAlpha ? raster::kBlendSrcAlpha : raster::kBlendOne;
  p.state.destBlend = c.blend == Blend::kAlpha ? raster::kBlendInvSrcAlpha : raster::kBlendOne;
  p.state.stage.colorOp = raster::kOpModulate;
  p.state.stage.colorArg1 = raster::kArgTexture;
  p.state.stage.colorArg2 = raster::kArgDiffuse;
  p.state.stage.alphaOp = raster::kOpModulate;
  p.state.stage.alphaArg1 = raster::kArgTexture;
  p.state.stage.alphaArg2 = raster::kArgDiffuse;
  if (c.diffuseAlphaOps >= 1) {
    p.state.stage.alphaOp = raster::kOpBlendDiffuseAlpha;
    p.state.stage.alphaArg1 = raster::kArgTexture;
    p.state.stage.alphaArg2 = raster::kArgCurrent;
  }
  if (c.diffuseAlphaOps >= 2) {
    p.state.stage.colorOp = raster::kOpBlendDiffuseAlpha;
    p.state.stage.colorArg1 = raster::kArgDiffuse;
    p.state.stage.colorArg2 = raster::kArgTexture;
  }
  p.state.stage.addressU = p.state.stage.addressV = shape == Shape::kWrapped ? raster::kAddressWrap
                                                                             : raster::kAddressClamp;
  if (c.tex != Tex::kNone) p.state.texture = {&tex, true, key};
  raster::Light light;
  light.enabled = true;
  // Sprites face the light and come out white (their texels as they are); meshes are lit aslant.
  light.direction = c.mesh ? raster::Vec3{0.3f, -0.4f, 1} : raster::Vec3{0, 0, 1};
  light.diffuse = light.specular = {1, 1, 1, 0};
  light.ambient = {0.2f, 0.2f, 0.2f, 0};
  p.state.lights = {light};
  p.state.material.diffuse = {1, 1, 1, 1};
  if (c.blend == Blend::kAlpha) p.state.material.diffuse.a = 0.6f;
  if (c.highlight) {
    // A highlight depends on where a corner is: the corners of one quad take different colours.
    p.state.material.specular = {0.8f, 0.7f, 0.5f, 1};
    p.state.material.power = 4;
    light.direction = raster::Vec3{0.2f, -0.3f, 1};
    p.state.lights = {light};
  }
  Surface* depth = c.z == Z::kNoBuffer ? nullptr : &f->depth;

  if (c.mesh) {
    // A dome of triangles around a centre, normals leaning outwards: Gouraud colours and specular.
    p.state.material.specular = {1, 1, 1, 1};
    p.state.material.power = 8;
    p.state.material.diffuse = {0.9f, 0.6f, 0.3f, 1};
    for (int m = 0; m < 6; ++m) {
      const float cx = Uniform(-10, kW + 10), cy = Uniform(-10, kH + 10), r = Uniform(8, 40);
      std::vector<NormalVertex> fan;
      fan.push_back({cx, -cy, Uniform(-50, 50), 0, 0, -1, 0.5f, 0.5f});
      for (int i = 0; i <= 16; ++i) {
        const float a = i * 6.2831853f / 16;
        fan.push_back({cx + r * std::cos(a), -cy + r * std::sin(a), Uniform(-50, 50), std::cos(a), std::sin(a), -0.5f,
                       0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
      }
      p.state.world = Matrix();
      ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&f->target, depth, raster::kTriangleFan, kFvfVertex, fan.data(),
                                                static_cast<uint32_t>(fan.size())));
    }
    return;
  }
  if (c.colorFan) {
    // Discs of twelve triangles around a centre of another colour, small and large, some leaving
    // the viewport; depth flat or sloped. (The shape changes the mix of sizes.)
    const float maxR = shape == Shape::kUpright ? 12.0f : (shape == Shape::kScaled ? 30.0f : 70.0f);
    for (int m = 0; m < 30; ++m) {
      const float cx = Uniform(-10, kW + 10), cy = Uniform(-10, kH + 10), r = Uniform(2, maxR);
      const bool sloped = shape == Shape::kTurned || shape == Shape::kWrapped;
      const uint32_t centre = Next() | 0x80000000u, rim = (Next() & 0x7F7F7F7Fu) | 0x40000000u;
      const uint32_t spec = c.specular ? (Next() & 0x003F3F3Fu) : 0u;
      std::vector<LitVertex> fan;
      fan.push_back({cx, -cy, Uniform(-100, 100), centre, spec, 0, 0});
      for (int i = 0; i <= 12; ++i) {
        const float a = i * 0.5233334f + 0.5f;
        fan.push_back({cx + r * std::cos(a), -cy + r * std::sin(a), sloped ? Uniform(-100, 100) : fan[0].z, rim,
                       spec, 0, 0});
      }
      p.state.world = Matrix();
      ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&f->target, depth, raster::kTriangleFan, kFvfLit, fan.data(),
                                                static_cast<uint32_t>(fan.size())));
    }
    return;
  }
  for (int q = 0; q < 40; ++q) {
    // Quads of the texture's own size at whole pixels, and others scaled, turned or wrapping; some
    // leave the viewport. Depth at one value per quad (sprites) and spread over the frame's range.
    float w = static_cast<float>(texW), h = static_cast<float>(texH);
    float angle = 0, u1 = 1, v1 = 1;
    if (shape == Shape::kScaled) {
      w *= Uniform(0.3f, 2.5f);
      h *= Uniform(0.3f, 2.5f);
    } else if (shape == Shape::kTurned) {
      angle = Uniform(0, 6.2831853f);
    } else if (shape == Shape::kWrapped) {
      u1 = Uniform(1.2f, 3.0f);
      v1 = Uniform(-2.0f, 2.0f);
    }
    float cx = std::floor(Uniform(-20, kW + 20)) + (static_cast<int>(w) & 1 ? 0.5f : 0.0f);
    float cy = std::floor(Uniform(-20, kH + 20)) + (static_cast<int>(h) & 1 ? 0.5f : 0.0f);
    if (shape != Shape::kUpright) {
      cx = Uniform(-20, kW + 20);
      cy = Uniform(-20, kH + 20);
    }
    const float z = Uniform(-120, 120);
    Matrix world;
    world.m[0][0] = std::cos(angle);
    world.m[0][1] = std::sin(angle);
    world.m[1][0] = -std::sin(angle);
    world.m[1][1] = std::cos(angle);
    world.m[3][0] = cx;
    world.m[3][1] = -cy;
    world.m[3][2] = z;
    p.state.world = world;
    const float W = static_cast<float>(texW), H = static_cast<float>(texH);
    const float u0 = 0.5f / W, v0 = 0.5f / H;
    if (c.lit) {
      const NormalVertex v[4] = {{-w / 2, h / 2, 0, 0, 0, -1, u0, v0},
                                 {w / 2, h / 2, 0, 0, 0, -1, u1, v0},
                                 {w / 2, -h / 2, 0, 0, 0, -1, u1, v1},
                                 {-w / 2, -h / 2, 0, 0, 0, -1, u0, v1}};
      ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&f->target, depth, raster::kTriangleFan, kFvfVertex, v, 4));
    } else {
      const uint32_t spec = c.specular ? 0xFF201008u : 0u;
      const LitVertex v[4] = {{-w / 2, h / 2, 0, c.diffuse, spec, u0, v0},
                              {w / 2, h / 2, 0, c.diffuse, spec, u1, v0},
                              {w / 2, -h / 2, 0, c.diffuse, spec, u1, v1},
                              {-w / 2, -h / 2, 0, c.diffuse, spec, u0, v1}};
      ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&f->target, depth, raster::kTriangleFan, kFvfLit, v, 4));
    }
  }
}

// Counts the pixels where two surfaces differ and names the first.
std::string Differences(const Surface& expected, const Surface& actual) {
  int count = 0;
  std::string first;
  for (int y = 0; y < expected.Height(); ++y) {
    for (int x = 0; x < expected.Width(); ++x) {
      if (expected.GetPixel(x, y) == actual.GetPixel(x, y)) continue;
      if (count++ == 0) {
        first = " first at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                std::to_string(expected.GetPixel(x, y)) + " vs " + std::to_string(actual.GetPixel(x, y));
      }
    }
  }
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ;" + first;
}

struct PathSet {
  const char* name;
  RasterPaths paths;
};
const PathSet kFastPaths[] = {
    {"all vector features", {false, raster::kSimdAll}},
    {"SSE2 and AVX2", {false, raster::kSimdUpToAvx2}},
    {"SSE2 only", {false, raster::kSimdSse2}},
    {"no vector code", {false, 0u}},
};

class RasterPathsTest : public ::testing::TestWithParam<Case> {};

TEST_P(RasterPathsTest, FastPathsDrawWhatTheReferenceDraws) {
  PathsGuard guard;
  const Case& c = GetParam();
  for (Shape shape : {Shape::kUpright, Shape::kScaled, Shape::kTurned, Shape::kWrapped}) {
    for (DepthStart depthStart : {DepthStart::kVaried, DepthStart::kClearedFar, DepthStart::kClearedMiddle}) {
      Frame reference;
      raster::SetRasterPaths({true, raster::kSimdAll});
      Render(c, shape, depthStart, &reference);
      for (const PathSet& set : kFastPaths) {
        Frame fast;
        raster::SetRasterPaths(set.paths);
        Render(c, shape, depthStart, &fast);
        EXPECT_EQ("", Differences(reference.target, fast.target)) << "colour, shape " << static_cast<int>(shape)
                                                                  << ", depth " << static_cast<int>(depthStart)
                                                                  << ", " << set.name;
        EXPECT_EQ("", Differences(reference.depth, fast.depth)) << "depth, shape " << static_cast<int>(shape)
                                                                << ", depth " << static_cast<int>(depthStart) << ", "
                                                                << set.name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GameStates, RasterPathsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The blits the game makes (opaque and keyed copies at their own size, clipped at the edges,
// stretched and mirrored ones) through the fast and the reference paths.
TEST(RasterPathsBlitTest, FastBlitsCopyWhatTheReferenceCopies) {
  PathsGuard guard;
  struct BlitCase {
    int sw, sh;
    int dx, dy, dw, dh;
    bool key, mirror;
  };
  const BlitCase cases[] = {
      {kW, 48, 0, kH - 48, kW, 48, true, false},  {16, 16, 30, 40, 16, 16, true, false},
      {37, 9, -5, -3, 37, 9, true, false},        {37, 9, kW - 30, kH - 4, 37, 9, true, false},
      {1, 1, 3, 3, 1, 1, true, false},            {7, 5, 10, 10, 7, 5, true, false},
      {kW, kH, 0, 0, kW, kH, false, false},       {20, 20, 10, 10, 35, 12, true, false},
      {20, 20, 10, 10, 20, 20, true, true},
  };
  for (const PixelFormat& format : {PixelFormat::R5G6B5(), PixelFormat::X8R8G8B8()}) {
    for (const BlitCase& b : cases) {
      g_seed = 777;
      Surface source(b.sw, b.sh, format);
      for (int y = 0; y < b.sh; ++y) {
        for (int x = 0; x < b.sw; ++x) source.SetPixel(x, y, (Next() % 3) == 0 ? 0x07E0u : Next());
      }
      raster::BlitOptions options;
      options.useSourceKey = b.key;
      options.sourceKey = 0x07E0;
      options.mirrorLeftRight = b.mirror;
      Surface reference(kW, kH, format), fast(kW, kH, format);
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const uint32_t v = Next();
          reference.SetPixel(x, y, v);
          fast.SetPixel(x, y, v);
        }
      }
      const raster::Rect src{0, 0, b.sw, b.sh}, dst{b.dx, b.dy, b.dx + b.dw, b.dy + b.dh};
      raster::SetRasterPaths({true, raster::kSimdAll});
      ASSERT_TRUE(raster::Blit(reference, dst, source, src, options));
      for (const PathSet& set : kFastPaths) {
        Surface out = fast;
        raster::SetRasterPaths(set.paths);
        ASSERT_TRUE(raster::Blit(out, dst, source, src, options));
        EXPECT_EQ("", Differences(reference, out)) << b.sw << "x" << b.sh << " at " << b.dx << "," << b.dy << ", "
                                                   << format.bitsPerPixel << " bits, " << set.name;
      }
    }
  }
}

}  // namespace

namespace {

// A whole clear stays pending until something needs the cells: copies over whole rows drop the
// bands they cover, anything else sees the cleared colour. Bands are 8 rows; the copies start
// and end inside bands so that bands cut by a copy must be written out first.
TEST(PendingFillTest, CopiesOverAClearSeeTheClearWhereTheyDoNotReach) {
  struct CopyCase {
    raster::Rect dest;
  };
  const CopyCase cases[] = {
      {{0, 3, kW, 21}},    // whole rows, cutting the first and the third band
      {{0, 0, kW, kH}},    // everything
      {{0, 16, kW, 24}},   // exactly one band
      {{10, 30, 50, 45}},  // not whole rows
      {{-5, 50, kW + 5, 61}},  // whole rows after clipping
  };
  for (const CopyCase& c : cases) {
    for (const PixelFormat& format : {PixelFormat::R5G6B5(), PixelFormat::X8R8G8B8()}) {
      g_seed = 99;
      Surface source(c.dest.Width(), c.dest.Height(), format);
      for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x) source.SetPixel(x, y, Next());
      }
      Surface target(kW, kH, format);
      raster::FillColor(&target, 0, 0, kW, kH, 0xFF406080);
      const uint32_t cleared = target.GetPixel(0, 0);  // a read that writes the clear out ...
      raster::FillColor(&target, 0, 0, kW, kH, 0xFF102030);  // ... and a new pending one
      const uint32_t clearedAgain = raster::PackColor(format, {0x10, 0x20, 0x30, 0xFF});
      ASSERT_NE(cleared, clearedAgain);
      ASSERT_TRUE(raster::Blit(target, c.dest, source, raster::Bounds(source)));
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const bool copied = x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom;
          const uint32_t expected = copied ? source.GetPixel(x - c.dest.left, y - c.dest.top) : clearedAgain;
          ASSERT_EQ(expected, target.GetPixel(x, y)) << x << "," << y << " copy at " << c.dest.left << ","
                                                     << c.dest.top << ", " << format.bitsPerPixel << " bits";
        }
      }
    }
  }
}

// A pending depth clear reads back as the cleared value, and a triangle that writes depth into
// one band leaves the others pending and right.
TEST(PendingFillTest, DepthClearReadsBackAndSurvivesAWriteInOneBand) {
  Surface target(kW, kH, PixelFormat::R5G6B5());
  Surface depth(kW, kH, PixelFormat::Depth16());
  raster::FillDepth(&depth, 0, 0, kW, kH, 0.5f);
  EXPECT_TRUE(depth.AnyPending());
  Pipeline p;
  SetCamera(p);
  p.state.lighting = false;
  p.state.cullMode = raster::kCullNone;
  // An untextured quad over rows 9..12 at depth 239 / 999 (nearer than 0.5): drawn, depth written.
  const LitVertex v[4] = {{20, -9, 0, 0xFFFF0000, 0, 0, 0},
                          {60, -9, 0, 0xFFFF0000, 0, 0, 0},
                          {60, -13, 0, 0xFFFF0000, 0, 0, 0},
                          {20, -13, 0, 0xFFFF0000, 0, 0, 0}};
  ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&target, &depth, raster::kTriangleFan, kFvfLit, v, 4));
  EXPECT_TRUE(depth.RowPending(0));
  EXPECT_FALSE(depth.RowPending(9));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool drawn = x >= 20 && x < 60 && y >= 9 && y < 13;
      ASSERT_EQ(drawn ? 15679u : 32768u, depth.GetPixel(x, y)) << x << "," << y;
      ASSERT_EQ(drawn ? 0xF800u : 0u, target.GetPixel(x, y)) << x << "," << y;
    }
  }
  EXPECT_FALSE(depth.AnyPending());
}

}  // namespace

// The quick divisions give the integer division's quotients: near multiples of the divisor, at
// both signs, around the limit where they hand over to the integer division, and at random.
TEST(QuickDivisionTest, QuotientsAreThoseOfTheIntegerDivision) {
  std::vector<int64_t> divisors = {1, 2, 3, 7, 255, 256, 639, 65536, 16777216, (int64_t{1} << 49) - 1,
                                   int64_t{1} << 50, int64_t{1} << 52};
  std::vector<int64_t> numerators = {0, 1, -1, int64_t{1} << 49, -(int64_t{1} << 49), (int64_t{1} << 50) - 1,
                                     -((int64_t{1} << 50) - 1), int64_t{1} << 50, -(int64_t{1} << 50),
                                     int64_t{1} << 60, -(int64_t{1} << 60)};
  g_seed = 99;
  for (int i = 0; i < 2000; ++i) {
    const int64_t wide = (static_cast<int64_t>(Next()) << 18) ^ Next();
    divisors.push_back(1 + static_cast<int64_t>(Next() % 100000));
    numerators.push_back(i % 2 ? wide : -wide);
  }
  for (int64_t b : divisors) {
    std::vector<int64_t> values = numerators;
    for (int64_t k : {int64_t{1}, int64_t{3}, int64_t{1000}, int64_t{1} << 20}) {
      if (k > (int64_t{1} << 61) / b) continue;  // k * b would not fit
      for (int64_t d : {int64_t{-1}, int64_t{0}, int64_t{1}}) {
        values.push_back(k * b + d);
        values.push_back(-k * b + d);
      }
    }
    for (int64_t a : values) {
      const int64_t floorQ = a / b - ((a % b != 0 && a < 0) ? 1 : 0);
      ASSERT_EQ(a / b, raster::DivTruncBy(a, b, 1.0 / static_cast<double>(b))) << a << " / " << b;
      ASSERT_EQ(floorQ, raster::FloorDivQuick(a, b)) << a << " / " << b;
      ASSERT_EQ(floorQ, raster::FloorDiv(a, b)) << a << " / " << b;
    }
  }
}
