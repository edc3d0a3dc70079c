// Pixels of the triangle pipeline against hand-computed values: texel-exact quads, the fill rule,
// colour key, blending, the texture stage, lighting, depth, culling, clipping and a golden scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "d3d_golden.h"
#include "raster/pipeline.h"
#include "raster/surface.h"

namespace {

using raster::Matrix;
using raster::Pipeline;
using raster::PixelFormat;
using raster::Surface;

constexpr uint32_t kFvfLit = raster::kFvfXyz | raster::kFvfDiffuse | raster::kFvfSpecular | raster::kFvfTex1;
constexpr uint32_t kFvfVertex = raster::kFvfXyz | raster::kFvfNormal | raster::kFvfTex1;

// XYZ | DIFFUSE | SPECULAR | TEX1 (28 bytes).
struct LitVertex {
  float x, y, z;
  uint32_t diffuse, specular;
  float u, v;
};
// XYZ | NORMAL | TEX1 (32 bytes).
struct NormalVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// The game's camera for a W x H target: an orthographic projection (near 1, far 1000) and a view
// from (W/2, -H/2, -240) along +z, so world (x, -y, 0) lands on pixel (x, y).
void SetGameCamera(Pipeline& p, int w, int h) {
  Matrix proj;
  proj.m[0][0] = 2.0f / w;
  proj.m[1][1] = 2.0f / h;
  proj.m[2][2] = 1.0f / 999.0f;
  proj.m[3][2] = -1.0f / 999.0f;
  Matrix view;
  view.m[3][0] = -w / 2.0f;
  view.m[3][1] = h / 2.0f;
  view.m[3][2] = 240.0f;
  p.state.projection = proj;
  p.state.view = view;
  p.state.world = Matrix();
  p.state.viewport = {0, 0, w, h, 0.0f, 1.0f};
}

struct Scene {
  Surface target{64, 48, PixelFormat::R5G6B5()};
  Surface depth{64, 48, PixelFormat::Depth16()};
  Pipeline p;
  Scene() {
    SetGameCamera(p, 64, 48);
    p.state.lighting = false;
    p.state.cullMode = raster::kCullNone;
    raster::FillDepth(&depth, 0, 0, 64, 48, 1.0f);
  }
  uint16_t At(int x, int y) const { return static_cast<uint16_t>(target.GetPixel(x, y)); }
  // An axis-aligned quad from pixel corner (x0, y0) to (x1, y1) as a fan, untextured.
  void Quad(float x0, float y0, float x1, float y1, uint32_t diffuse, float z = 0.0f, uint32_t specular = 0) {
    const LitVertex v[4] = {{x0, -y0, z, diffuse, specular, 0, 0},
                            {x1, -y0, z, diffuse, specular, 1, 0},
                            {x1, -y1, z, diffuse, specular, 1, 1},
                            {x0, -y1, z, diffuse, specular, 0, 1}};
    ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&target, &depth, raster::kTriangleFan, kFvfLit, v, 4));
  }
};

uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A sprite quad as the game builds it: image w x h in a texture W x H, centred at pixel (cx, cy),
// left and top texture coordinates inset by half a texel.
void SpriteQuad(NormalVertex out[4], float cx, float cy, int w, int h, int W, int H) {
  const float x0 = cx - w / 2.0f, x1 = cx + w / 2.0f, yTop = -cy + h / 2.0f, yBottom = -cy - h / 2.0f;
  out[0] = {x0, yTop, 0, 0, 0, -1, 0.5f / W, 0.5f / H};
  out[1] = {x1, yTop, 0, 0, 0, -1, static_cast<float>(w) / W, 0.5f / H};
  out[2] = {x1, yBottom, 0, 0, 0, -1, static_cast<float>(w) / W, static_cast<float>(h) / H};
  out[3] = {x0, yBottom, 0, 0, 0, -1, 0.5f / W, static_cast<float>(h) / H};
}

void SetSpriteStates(Pipeline& p) {
  p.state.lighting = true;
  raster::Light light;
  light.enabled = true;
  light.direction = {0, 0, 1};
  light.diffuse = light.specular = light.ambient = {1, 1, 1, 0};
  p.state.lights = {light};
  p.state.material = raster::Material();
  p.state.material.diffuse = {1, 1, 1, 1};
  p.state.stage.colorOp = raster::kOpModulate;
  p.state.stage.colorArg1 = raster::kArgTexture;
  p.state.stage.colorArg2 = raster::kArgDiffuse;
  p.state.stage.alphaOp = raster::kOpModulate;
  p.state.stage.alphaArg1 = raster::kArgTexture;
  p.state.stage.alphaArg2 = raster::kArgDiffuse;
  p.state.stage.addressU = p.state.stage.addressV = raster::kAddressClamp;
}

// 1555 texel with full alpha and 5-bit channels r, g, b.
uint16_t Texel1555(uint32_t r5, uint32_t g5, uint32_t b5) {
  return static_cast<uint16_t>(0x8000 | (r5 << 10) | (g5 << 5) | b5);
}
// The 565 pixel a 1555 texel becomes: channels widen by replication, then truncate.
uint16_t Texel1555To565(uint16_t t) {
  const uint32_t r5 = (t >> 10) & 31, g5 = (t >> 5) & 31, b5 = t & 31;
  const uint32_t g8 = (g5 << 3) | (g5 >> 2);
  return static_cast<uint16_t>((r5 << 11) | ((g8 >> 2) << 5) | b5);
}

struct SizeCase {
  int w, h, texW, texH;
  float cx, cy;
};

TEST(PipelineTest, TexturedQuadReproducesItsTexelsAtIdentity) {
  const SizeCase cases[] = {{16, 8, 16, 8, 20, 12}, {15, 7, 16, 8, 20, 12}, {13, 11, 13, 11, 31, 17},
                            {20, 10, 32, 16, 32, 24}, {1, 1, 1, 1, 5, 5},   {33, 21, 40, 30, 32, 24}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.texW << "x" << c.texH);
    Scene s;
    SetSpriteStates(s.p);
    Surface tex(c.texW, c.texH, PixelFormat::A1R5G5B5());
    uint32_t seed = 7;
    for (int y = 0; y < c.texH; ++y) {
      for (int x = 0; x < c.texW; ++x) {
        seed = seed * 1103515245u + 12345u;
        tex.SetPixel(x, y, Texel1555((seed >> 8) & 31, (seed >> 13) & 31, (seed >> 18) & 31));
      }
    }
    s.p.state.texture.surface = &tex;
    NormalVertex v[4];
    SpriteQuad(v, c.cx, c.cy, c.w, c.h, c.texW, c.texH);
    ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfVertex, v, 4));
    // The image's pixels start at the first pixel centre right of / below the left / top edge.
    const int left = static_cast<int>(std::ceil(c.cx - c.w / 2.0f));
    const int top = static_cast<int>(std::ceil(c.cy - c.h / 2.0f));
    int mismatches = 0, drawn = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= left && x < left + c.w && y >= top && y < top + c.h;
        const uint16_t expected = inside ? Texel1555To565(static_cast<uint16_t>(tex.GetPixel(x - left, y - top))) : 0;
        if (s.At(x, y) != expected) ++mismatches;
        if (s.At(x, y) != 0) ++drawn;
      }
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_GT(drawn, 0);
  }
}

TEST(PipelineTest, SharedEdgesAreDrawnOnce) {
  // A fan of triangles around an off-grid centre, drawn additively: a pixel drawn twice would be
  // brighter. The covered pixels are exactly those whose centres lie in the square [8, 40) x [6, 30).
  Scene s;
  s.p.state.alphaBlendEnable = true;
  s.p.state.srcBlend = raster::kBlendOne;
  s.p.state.destBlend = raster::kBlendOne;
  const uint32_t c = 0xFF080808;
  const float cx = 23.37f, cy = -17.61f;
  const float ring[][2] = {{8, -6}, {19.5f, -6}, {40, -6}, {40, -13.25f}, {40, -30}, {27, -30}, {8, -30}, {8, -21}};
  std::vector<LitVertex> fan = {{cx, cy, 0, c, 0, 0, 0}};
  for (const auto& r : ring) fan.push_back({r[0], r[1], 0, c, 0, 0, 0});
  fan.push_back(fan[1]);
  ASSERT_EQ(raster::DrawResult::kOk,
            s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfLit, fan.data(), static_cast<uint32_t>(fan.size())));
  // The same square as a strip of two triangles, further right, with the diagonal the other way.
  const LitVertex strip[4] = {{44, -6, 0, c, 0, 0, 0}, {44, -30, 0, c, 0, 0, 0}, {60, -6, 0, c, 0, 0, 0}, {60, -30, 0, c, 0, 0, 0}};
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleStrip, kFvfLit, strip, 4));
  const uint16_t once = Rgb565(8, 8, 8);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inFan = x >= 8 && x < 40 && y >= 6 && y < 30;
      const bool inStrip = x >= 44 && x < 60 && y >= 6 && y < 30;
      ASSERT_EQ((inFan || inStrip) ? once : 0, s.At(x, y)) << x << "," << y;
    }
  }
}

TEST(PipelineTest, ColorKeyDiscardsColourAndDepth) {
  Scene s;
  SetSpriteStates(s.p);
  s.p.state.colorKeyEnable = true;
  s.p.state.zWriteEnable = true;
  Surface tex(4, 4, PixelFormat::A1R5G5B5());
  const uint16_t key = 0x03E0;  // pure green, alpha 0
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) tex.SetPixel(x, y, (x + y) % 2 ? key : Texel1555(31, 0, 0));
  }
  s.p.state.texture = {&tex, true, 0x83E0};  // the key's alpha bit does not count
  raster::FillColor(&s.target, 0, 0, 64, 48, 0xFF0000FF);
  NormalVertex v[4];
  SpriteQuad(v, 10, 10, 4, 4, 4, 4);
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfVertex, v, 4));
  for (int y = 8; y < 12; ++y) {
    for (int x = 8; x < 12; ++x) {
      const bool keyed = ((x - 8) + (y - 8)) % 2 == 1;
      EXPECT_EQ(keyed ? Rgb565(0, 0, 255) : Rgb565(255, 0, 0), s.At(x, y)) << x << "," << y;
      EXPECT_EQ(keyed ? 0xFFFFu : 15679u, s.depth.GetPixel(x, y)) << x << "," << y;  // z = 239/999
    }
  }
  // Without COLORKEYENABLE the key colour is drawn.
  s.p.state.colorKeyEnable = false;
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfVertex, v, 4));
  EXPECT_EQ(Rgb565(0, 255, 0), s.At(9, 8));
}

struct BlendCase {
  uint32_t src, dst;
  uint32_t source;  // A8R8G8B8 of the quad
  uint32_t dest;    // A8R8G8B8 already on the target
  uint16_t expected;
};

TEST(PipelineTest, BlendModesOn565) {
  // dest 0xFF4080C0 on 565 reads back as (66, 130, 198) by replication.
  const BlendCase cases[] = {
      {raster::kBlendOne, raster::kBlendZero, 0x80FF8040, 0xFF4080C0, Rgb565(255, 128, 64)},
      {raster::kBlendOne, raster::kBlendOne, 0x80402010, 0xFF4080C0, Rgb565(66 + 64, 130 + 32, 198 + 16)},
      {raster::kBlendOne, raster::kBlendOne, 0x80FFFFFF, 0xFF4080C0, Rgb565(255, 255, 255)},
      // 0x80 = 128: (s * 128 + d * 127) / 255
      {raster::kBlendSrcAlpha, raster::kBlendInvSrcAlpha, 0x80FF0000, 0xFF4080C0,
       Rgb565((255 * 128 + 66 * 127) / 255, (0 * 128 + 130 * 127) / 255, (198 * 127) / 255)},
      // SRCCOLOR, ONE: s * s / 255 + d
      {raster::kBlendSrcColor, raster::kBlendOne, 0xFF804020, 0xFF000000,
       Rgb565(128 * 128 / 255, 64 * 64 / 255, 32 * 32 / 255)},
      {raster::kBlendZero, raster::kBlendOne, 0xFFFFFFFF, 0xFF4080C0, Rgb565(66, 130, 198)},
      {raster::kBlendDestColor, raster::kBlendZero, 0xFF808080, 0xFF4080C0,
       Rgb565(128 * 66 / 255, 128 * 130 / 255, 128 * 198 / 255)},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src << "/" << c.dst << " " << std::hex << c.source);
    Scene s;
    raster::FillColor(&s.target, 0, 0, 64, 48, c.dest);
    s.p.state.alphaBlendEnable = true;
    s.p.state.srcBlend = c.src;
    s.p.state.destBlend = c.dst;
    s.Quad(2, 2, 6, 6, c.source);
    EXPECT_EQ(c.expected, s.At(3, 3));
    EXPECT_EQ(Rgb565((c.dest >> 16) & 0xFF, (c.dest >> 8) & 0xFF, c.dest & 0xFF), s.At(7, 7));  // untouched
  }
}

struct StageCase {
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  uint32_t diffuse;      // A8R8G8B8
  uint16_t texel;        // A4R4G4B4
  bool blend;            // SRCALPHA / INVSRCALPHA over black
  uint16_t expected;
};

TEST(PipelineTest, TextureStageOperationsOn565) {
  // Texel 0x8C63 in 4444: a 0x88, r 0xCC, g 0x66, b 0x33.
  const uint16_t t = 0x8C63;
  const StageCase cases[] = {
      {raster::kOpModulate, raster::kArgTexture, raster::kArgDiffuse, raster::kOpModulate, raster::kArgTexture,
       raster::kArgDiffuse, 0xFF808080, t, false, Rgb565(0xCC * 128 / 255, 0x66 * 128 / 255, 0x33 * 128 / 255)},
      {raster::kOpSelectArg1, raster::kArgTexture, raster::kArgDiffuse, raster::kOpSelectArg1, raster::kArgTexture,
       raster::kArgDiffuse, 0xFF102030, t, false, Rgb565(0xCC, 0x66, 0x33)},
      {raster::kOpSelectArg2, raster::kArgTexture, raster::kArgDiffuse, raster::kOpSelectArg1, raster::kArgTexture,
       raster::kArgDiffuse, 0xFF102030, t, false, Rgb565(0x10, 0x20, 0x30)},
      {raster::kOpSelectArg2, raster::kArgCurrent, raster::kArgTexture, raster::kOpSelectArg1, raster::kArgTexture,
       raster::kArgCurrent, 0xFF102030, t, false, Rgb565(0xCC, 0x66, 0x33)},
      // BLENDDIFFUSEALPHA: arg1 * Ad + arg2 * (255 - Ad), Ad = 0x40.
      {raster::kOpBlendDiffuseAlpha, raster::kArgTexture, raster::kArgDiffuse, raster::kOpSelectArg1,
       raster::kArgTexture, raster::kArgDiffuse, 0x40102030, t, false,
       Rgb565((0xCC * 64 + 0x10 * 191) / 255, (0x66 * 64 + 0x20 * 191) / 255, (0x33 * 64 + 0x30 * 191) / 255)},
      // DISABLE: the diffuse colour.
      {raster::kOpDisable, raster::kArgTexture, raster::kArgDiffuse, raster::kOpDisable, raster::kArgTexture,
       raster::kArgDiffuse, 0xFF102030, t, false, Rgb565(0x10, 0x20, 0x30)},
      // Alpha operations, seen through SRCALPHA blending over black.
      {raster::kOpSelectArg1, raster::kArgTexture, raster::kArgDiffuse, raster::kOpModulate, raster::kArgTexture,
       raster::kArgDiffuse, 0x80FFFFFF, t, true,
       Rgb565(0xCC * (0x88 * 128 / 255) / 255, 0x66 * (0x88 * 128 / 255) / 255, 0x33 * (0x88 * 128 / 255) / 255)},
      {raster::kOpSelectArg1, raster::kArgTexture, raster::kArgDiffuse, raster::kOpSelectArg2, raster::kArgTexture,
       raster::kArgDiffuse, 0x40FFFFFF, t, true, Rgb565(0xCC * 64 / 255, 0x66 * 64 / 255, 0x33 * 64 / 255)},
      {raster::kOpSelectArg1, raster::kArgTexture, raster::kArgDiffuse, raster::kOpBlendDiffuseAlpha,
       raster::kArgTexture, raster::kArgCurrent, 0x40FFFFFF, t, true,
       Rgb565(0xCC * ((0x88 * 64 + 64 * 191) / 255) / 255, 0x66 * ((0x88 * 64 + 64 * 191) / 255) / 255,
              0x33 * ((0x88 * 64 + 64 * 191) / 255) / 255)},
  };
  int index = 0;
  for (const StageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << index++);
    Scene s;
    Surface tex(2, 2, PixelFormat::A4R4G4B4());
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) tex.SetPixel(x, y, c.texel);
    }
    s.p.state.texture.surface = &tex;
    s.p.state.stage = {c.colorOp, c.colorArg1, c.colorArg2, c.alphaOp, c.alphaArg1, c.alphaArg2,
                       raster::kAddressWrap, raster::kAddressWrap};
    s.p.state.alphaBlendEnable = c.blend;
    s.p.state.srcBlend = raster::kBlendSrcAlpha;
    s.p.state.destBlend = raster::kBlendInvSrcAlpha;
    s.Quad(4, 4, 12, 12, c.diffuse);
    EXPECT_EQ(c.expected, s.At(5, 5));
    EXPECT_EQ(c.expected, s.At(11, 11));
  }
}

TEST(PipelineTest, UntexturedStagePassesDiffuseColourAndAlpha) {
  // The fade's stage set-up (SELECTARG2 with TEXTURE, BLENDDIFFUSEALPHA) without a texture.
  Scene s;
  raster::FillColor(&s.target, 0, 0, 64, 48, 0xFF0000FF);
  s.p.state.stage = {raster::kOpSelectArg2, raster::kArgCurrent, raster::kArgTexture, raster::kOpBlendDiffuseAlpha,
                     raster::kArgTexture, raster::kArgCurrent, raster::kAddressClamp, raster::kAddressClamp};
  s.p.state.alphaBlendEnable = true;
  s.p.state.srcBlend = raster::kBlendSrcAlpha;
  s.p.state.destBlend = raster::kBlendInvSrcAlpha;
  s.Quad(0, 0, 64, 48, 0x99FFFFFF);  // alpha 153
  EXPECT_EQ(Rgb565(153, 153, 153 + (255 * 102) / 255), s.At(0, 0));
  EXPECT_EQ(s.At(0, 0), s.At(63, 47));
}

TEST(PipelineTest, LightingUsesMaterialAndItsAlpha) {
  Scene s;
  SetSpriteStates(s.p);
  s.p.state.texture.surface = nullptr;
  s.p.state.material.diffuse = {0.5f, 0.25f, 1.0f, 0.6f};
  s.p.state.material.ambient = {0.125f, 0.0f, 0.0f, 0.0f};
  s.p.state.material.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  s.p.state.ambient = 0xFF808080;  // global ambient 128/255
  s.p.state.alphaBlendEnable = true;
  s.p.state.srcBlend = raster::kBlendSrcAlpha;
  s.p.state.destBlend = raster::kBlendZero;
  NormalVertex v[4];
  SpriteQuad(v, 10, 10, 4, 4, 4, 4);
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfVertex, v, 4));
  // red: 0.5 * 1 + 0.125 * (128/255 + 1) = 0.688 -> 175; green 0.25 -> 64; blue 1 -> 255; alpha 0.6 -> 153.
  EXPECT_EQ(Rgb565(175 * 153 / 255, 64 * 153 / 255, 255 * 153 / 255), s.At(10, 10));
  // A normal facing away gets ambient and emissive only.
  for (NormalVertex& x : v) x.nz = 1.0f;
  s.p.state.material.emissive = {0.0f, 0.5f, 0.0f, 0.0f};
  s.p.state.destBlend = raster::kBlendZero;
  s.p.state.srcBlend = raster::kBlendOne;
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfVertex, v, 4));
  EXPECT_EQ(Rgb565(48, 128, 0), s.At(10, 10));  // 0.125 * 1.502 = 0.188 -> 48
}

TEST(PipelineTest, SpecularIsAddedAfterTheStage) {
  Scene s;
  s.p.state.specularEnable = true;
  s.Quad(0, 0, 8, 8, 0xFF404040, 0.0f, 0xFFF00010);
  EXPECT_EQ(Rgb565(255, 64, 0x50), s.At(1, 1));
  s.p.state.specularEnable = false;
  s.Quad(0, 0, 8, 8, 0xFF404040, 0.0f, 0xFFF00010);
  EXPECT_EQ(Rgb565(64, 64, 64), s.At(1, 1));
}

TEST(PipelineTest, DepthTestLessEqualAndWriteEnable) {
  Scene s;
  s.Quad(0, 0, 16, 16, 0xFFFF0000, 100.0f);   // nearer
  s.Quad(8, 0, 24, 16, 0xFF00FF00, 200.0f);   // farther: hidden where they overlap
  s.Quad(0, 8, 24, 16, 0xFF0000FF, 100.0f);   // equal depth passes LESSEQUAL
  EXPECT_EQ(Rgb565(255, 0, 0), s.At(10, 4));
  EXPECT_EQ(Rgb565(0, 255, 0), s.At(20, 4));
  EXPECT_EQ(Rgb565(0, 0, 255), s.At(4, 12));
  EXPECT_EQ(Rgb565(0, 0, 255), s.At(20, 12));
  // A near quad drawn without Z writes leaves the depth, so a farther one still passes there.
  s.p.state.zWriteEnable = false;
  s.Quad(30, 0, 40, 10, 0xFFFFFFFF, 50.0f);
  s.p.state.zWriteEnable = true;
  s.Quad(30, 0, 40, 10, 0xFF00FF00, 150.0f);
  EXPECT_EQ(Rgb565(0, 255, 0), s.At(35, 5));
  // With ZENABLE off nothing is tested or written.
  s.p.state.zEnable = false;
  const uint32_t before = s.depth.GetPixel(5, 5);
  s.Quad(0, 0, 16, 16, 0xFFFFFF00, 700.0f);
  EXPECT_EQ(Rgb565(255, 255, 0), s.At(5, 5));
  EXPECT_EQ(before, s.depth.GetPixel(5, 5));
}

TEST(PipelineTest, CullingFollowsScreenWinding) {
  struct CullCase {
    uint32_t mode;
    bool drawsClockwise, drawsCounterClockwise;
  };
  const CullCase cases[] = {{raster::kCullNone, true, true}, {raster::kCullCCW, true, false}, {raster::kCullCW, false, true}};
  for (const CullCase& c : cases) {
    Scene s;
    s.p.state.cullMode = c.mode;
    // Clockwise on screen: top-left, top-right, bottom-left.
    const LitVertex cw[3] = {{0, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {10, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {0, -10, 0, 0xFFFFFFFF, 0, 0, 0}};
    const LitVertex ccw[3] = {{20, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {20, -10, 0, 0xFFFFFFFF, 0, 0, 0}, {30, 0, 0, 0xFFFFFFFF, 0, 0, 0}};
    ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, cw, 3));
    ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, ccw, 3));
    EXPECT_EQ(c.drawsClockwise, s.At(2, 2) != 0) << c.mode;
    EXPECT_EQ(c.drawsCounterClockwise, s.At(22, 2) != 0) << c.mode;
  }
}

TEST(PipelineTest, ClipsToTheViewportAndDepthRange) {
  Scene s;
  s.p.state.viewport = {8, 8, 32, 24, 0.0f, 1.0f};
  Matrix proj = s.p.state.projection;
  proj.m[0][0] = 2.0f / 32;
  proj.m[1][1] = 2.0f / 24;
  s.p.state.projection = proj;
  s.p.state.view.m[3][0] = -16;
  s.p.state.view.m[3][1] = 12;
  // A quad far larger than the viewport fills exactly the viewport.
  s.Quad(-1000, -1000, 1000, 1000, 0xFFFFFFFF);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 8 && x < 40 && y >= 8 && y < 32;
      ASSERT_EQ(inside ? 0xFFFF : 0, s.At(x, y)) << x << "," << y;
    }
  }
  // Behind the far plane or in front of the near one: nothing.
  Scene t;
  t.Quad(0, 0, 64, 48, 0xFFFFFFFF, 2000.0f);
  t.Quad(0, 0, 64, 48, 0xFFFFFFFF, -500.0f);
  EXPECT_EQ(0, t.At(10, 10));
  // A triangle crossing the far plane is cut where depth passes 1.
  const LitVertex slope[3] = {{0, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {64, 0, 1500, 0xFFFFFFFF, 0, 0, 0}, {0, -48, 0, 0xFFFFFFFF, 0, 0, 0}};
  ASSERT_EQ(raster::DrawResult::kOk, t.p.Draw(&t.target, &t.depth, raster::kTriangleList, kFvfLit, slope, 3));
  EXPECT_NE(0, t.At(2, 2));
  EXPECT_EQ(0, t.At(60, 0));  // z there is about 1400: beyond the far plane
}

TEST(PipelineTest, UnsafeInputFailsCleanly) {
  Scene s;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const LitVertex bad[6] = {{nan, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {10, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {0, -10, 0, 0xFFFFFFFF, 0, 0, 0},
                            {1e30f, 1e30f, 0, 0xFFFFFFFF, 0, nan, inf}, {-1e30f, 0, 1e20f, 0xFFFFFFFF, 0, 0, 0}, {0, -1e30f, 0, 0xFFFFFFFF, 0, 0, 0}};
  EXPECT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, bad, 6));
  const uint16_t outOfRange[3] = {0, 1, 6};
  EXPECT_EQ(raster::DrawResult::kInvalid, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, bad, 6, outOfRange, 3));
  EXPECT_EQ(raster::DrawResult::kInvalid, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, nullptr, 3));
  EXPECT_EQ(raster::DrawResult::kInvalid, s.p.Draw(nullptr, &s.depth, raster::kTriangleList, kFvfLit, bad, 3));
  EXPECT_EQ(raster::DrawResult::kInvalid, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, bad, 2));
  EXPECT_EQ(raster::DrawResult::kInvalid, s.p.Draw(&s.target, &s.depth, 99, kFvfLit, bad, 3));
  EXPECT_EQ(raster::DrawResult::kInvalid, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, 0x4, bad, 3));
  // A list whose count is not a multiple of 3 draws its whole triangles.
  const LitVertex four[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {10, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {0, -10, 0, 0xFFFFFFFF, 0, 0, 0}, {nan, nan, nan, 0, 0, 0, 0}};
  EXPECT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, four, 4));
  EXPECT_EQ(0xFFFF, s.At(1, 1));
  // A texture coordinate far out of range with WRAP addressing.
  Surface tex(3, 3, PixelFormat::R5G6B5());
  s.p.state.texture.surface = &tex;
  const LitVertex huge[3] = {{0, 0, 0, 0xFFFFFFFF, 0, -1e20f, 3e9f}, {10, 0, 0, 0xFFFFFFFF, 0, 1e20f, 0}, {0, -10, 0, 0xFFFFFFFF, 0, 0, -1e25f}};
  EXPECT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, huge, 3));
}

TEST(PipelineTest, IndexedTriangleListsAndWrapAddressing) {
  Scene s;
  Surface tex(2, 1, PixelFormat::R5G6B5());
  tex.SetPixel(0, 0, 0xF800);
  tex.SetPixel(1, 0, 0x001F);
  s.p.state.texture.surface = &tex;
  s.p.state.stage.colorOp = raster::kOpSelectArg1;
  // u runs 0..4 over 8 pixels: texels repeat every 4 pixels.
  const LitVertex v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {8, 0, 0, 0xFFFFFFFF, 0, 2, 0},
                          {8, -2, 0, 0xFFFFFFFF, 0, 2, 1}, {0, -2, 0, 0xFFFFFFFF, 0, 0, 1}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, v, 4, idx, 6));
  const uint16_t expected[8] = {0xF800, 0xF800, 0x001F, 0x001F, 0xF800, 0xF800, 0x001F, 0x001F};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(expected[x], s.At(x, 1)) << x;
  // The same quad as a fan (drawn whole, as an upright rectangle) repeats the texels alike.
  raster::FillColor(&s.target, 0, 0, 64, 48, 0);
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfLit, v, 4));
  for (int x = 0; x < 8; ++x) EXPECT_EQ(expected[x], s.At(x, 1)) << x;
  s.p.state.stage.addressU = raster::kAddressClamp;
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleList, kFvfLit, v, 4, idx, 6));
  EXPECT_EQ(0x001F, s.At(7, 1));
  EXPECT_EQ(0xF800, s.At(0, 1));
}

TEST(PipelineTest, GoldenComposedScene) {
  Surface target(96, 64, PixelFormat::R5G6B5());
  Surface depth(96, 64, PixelFormat::Depth16());
  Pipeline p;
  SetGameCamera(p, 96, 64);
  raster::FillColor(&target, 0, 0, 96, 64, 0xFF203040);
  raster::FillDepth(&depth, 0, 0, 96, 64, 1.0f);
  // A keyed, lit sprite (a ring pattern) ...
  SetSpriteStates(p);
  p.state.colorKeyEnable = true;
  Surface tex(20, 20, PixelFormat::A1R5G5B5());
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
      tex.SetPixel(x, y, d2 < 30 || d2 > 90 ? 0x03E0 : Texel1555(31, static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    }
  }
  p.state.texture = {&tex, true, 0x03E0};
  p.state.material.diffuse = {1.0f, 0.8f, 0.6f, 1.0f};
  NormalVertex v[4];
  SpriteQuad(v, 30, 30, 20, 20, 20, 20);
  p.state.zWriteEnable = false;
  ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&target, &depth, raster::kTriangleFan, kFvfVertex, v, 4));
  // ... rotated and scaled through the world matrix ...
  Matrix world;
  const float a = 0.5f;
  world.m[0][0] = 1.5f * std::cos(a);
  world.m[0][1] = 1.5f * std::sin(a);
  world.m[1][0] = -1.5f * std::sin(a);
  world.m[1][1] = 1.5f * std::cos(a);
  world.m[3][0] = 50;
  world.m[3][1] = -14;
  p.state.world = world;
  SpriteQuad(v, 0, 0, 20, 20, 20, 20);
  ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&target, &depth, raster::kTriangleFan, kFvfVertex, v, 4));
  p.state.world = Matrix();
  // ... an additive Gouraud ring strip with specular ...
  p.state.lighting = false;
  p.state.texture = {};
  p.state.alphaBlendEnable = true;
  p.state.srcBlend = raster::kBlendOne;
  p.state.destBlend = raster::kBlendOne;
  p.state.specularEnable = true;
  p.state.cullMode = raster::kCullNone;
  std::vector<LitVertex> ring;
  for (int i = 0; i <= 24; ++i) {
    const float ang = i * 6.2831853f / 24;
    ring.push_back({70 + 18 * std::cos(ang), -40 + 18 * std::sin(ang), 0, 0xFF3060C0, 0xFF100000, 0, 0});
    ring.push_back({70 + 10 * std::cos(ang), -40 + 10 * std::sin(ang), 0, 0xFF000000, 0, 0, 0});
  }
  ASSERT_EQ(raster::DrawResult::kOk,
            p.Draw(&target, &depth, raster::kTriangleStrip, kFvfLit, ring.data(), static_cast<uint32_t>(ring.size())));
  // ... and a half-transparent fade quad over the lower band, through the depth test.
  p.state.specularEnable = false;
  p.state.srcBlend = raster::kBlendSrcAlpha;
  p.state.destBlend = raster::kBlendInvSrcAlpha;
  p.state.zWriteEnable = true;
  const LitVertex band[4] = {{0, -48, 0, 0x80FFFFFF, 0, 0, 0}, {96, -48, 0, 0x80FFFFFF, 0, 0, 0},
                             {96, -64, 0, 0x40000000, 0, 0, 0}, {0, -64, 0, 0x40000000, 0, 0, 0}};
  ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&target, &depth, raster::kTriangleFan, kFvfLit, band, 4));
  EXPECT_TRUE(vztest::MatchesGolden("pipeline_scene", target));
}

}  // namespace

namespace {

TEST(PipelineTest, SpriteRowsKeepDepthTestAndKeyPerPixel) {
  // Sprite rows drawn texel for texel (the quick path) still test and write depth per pixel.
  Scene s;
  s.Quad(10, 0, 20, 48, 0xFF0000FF, -100.0f);  // a nearer blue band across the sprite
  SetSpriteStates(s.p);
  s.p.state.colorKeyEnable = true;
  Surface tex(40, 4, PixelFormat::A1R5G5B5());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 40; ++x) tex.SetPixel(x, y, x % 7 == 3 ? 0x03E0 : Texel1555(31, static_cast<uint32_t>(x % 32), 0));
  }
  s.p.state.texture = {&tex, true, 0x03E0};
  NormalVertex v[4];
  SpriteQuad(v, 20, 10, 40, 4, 40, 4);  // x 0..40, y 8..12, depth of z = 0 (farther than the band)
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfVertex, v, 4));
  for (int y = 8; y < 12; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool keyed = x % 7 == 3, hidden = x >= 10 && x < 20;
      const uint16_t expected = hidden ? Rgb565(0, 0, 255)
                                       : (keyed ? 0 : Texel1555To565(Texel1555(31, static_cast<uint32_t>(x % 32), 0)));
      ASSERT_EQ(expected, s.At(x, y)) << x << "," << y;
      const uint32_t depth = s.depth.GetPixel(x, y);
      if (hidden) {
        EXPECT_EQ(9118u, depth) << x;  // 139 / 999 of the range
      } else if (keyed) {
        EXPECT_EQ(0xFFFFu, depth) << x;
      } else {
        EXPECT_EQ(15679u, depth) << x;
      }
    }
  }
}

}  // namespace

namespace {

TEST(PipelineTest, TexturedAdditiveAndTintedTexelsOn565) {
  // Texel 565 0x8410 widens to (132, 130, 132); the target 0xFF4080C0 reads (66, 130, 198).
  struct Case {
    uint32_t diffuse;
    bool additive;
    uint16_t expected;
  };
  const Case cases[] = {
      {0xFFFFFFFF, true, Rgb565(132 + 66, 255, 255)},                              // effects
      {0xFF808080, true, Rgb565(132 * 128 / 255 + 66, 130 * 128 / 255 + 130, 255)},  // tinted effect
      {0xFF808080, false, Rgb565(132 * 128 / 255, 130 * 128 / 255, 132 * 128 / 255)},
  };
  for (const Case& c : cases) {
    Scene s;
    raster::FillColor(&s.target, 0, 0, 64, 48, 0xFF4080C0);
    Surface tex(16, 16, PixelFormat::R5G6B5());
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) tex.SetPixel(x, y, 0x8410);
    }
    s.p.state.texture.surface = &tex;
    s.p.state.stage.colorArg2 = raster::kArgDiffuse;
    s.p.state.alphaBlendEnable = c.additive;
    s.p.state.srcBlend = raster::kBlendOne;
    s.p.state.destBlend = raster::kBlendOne;
    s.p.state.zWriteEnable = false;
    // Turned by 30 degrees, as the effects draw their quads.
    const float cs = std::cos(0.5236f) * 10, sn = std::sin(0.5236f) * 10;
    const LitVertex v[4] = {{30 - cs + sn, -(24 - sn - cs), 0, c.diffuse, 0, 0, 0},
                            {30 + cs + sn, -(24 + sn - cs), 0, c.diffuse, 0, 1, 0},
                            {30 + cs - sn, -(24 + sn + cs), 0, c.diffuse, 0, 1, 1},
                            {30 - cs - sn, -(24 - sn + cs), 0, c.diffuse, 0, 0, 1}};
    ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfLit, v, 4));
    EXPECT_EQ(c.expected, s.At(30, 24)) << std::hex << c.diffuse;
    EXPECT_EQ(c.expected, s.At(33, 20)) << std::hex << c.diffuse;
    EXPECT_EQ(Rgb565(66, 130, 198), s.At(2, 2));
  }
}

}  // namespace

namespace {

TEST(PipelineTest, PerspectiveCorrectTextureCoordinates) {
  // A floor quad from depth 2 to 6 under a perspective projection (w = z): texture v = 0.5 lies at
  // depth 4, screen row 27, not halfway between the rows of its near and far edges (30 and 26).
  Scene s;
  Matrix proj;
  proj.m[2][3] = 1.0f;   // w = z
  proj.m[3][2] = -1.0f;  // z' = z - 1
  proj.m[3][3] = 0.0f;
  s.p.state.projection = proj;
  s.p.state.view = Matrix();
  Surface tex(1, 2, PixelFormat::R5G6B5());
  tex.SetPixel(0, 0, 0xF800);
  tex.SetPixel(0, 1, 0x001F);
  s.p.state.texture.surface = &tex;
  s.p.state.stage.colorOp = raster::kOpSelectArg1;
  s.p.state.stage.addressU = s.p.state.stage.addressV = raster::kAddressClamp;
  const LitVertex v[4] = {{-1, -0.5f, 2, 0xFFFFFFFF, 0, 0, 0}, {1, -0.5f, 2, 0xFFFFFFFF, 0, 1, 0},
                          {1, -0.5f, 6, 0xFFFFFFFF, 0, 1, 1}, {-1, -0.5f, 6, 0xFFFFFFFF, 0, 0, 1}};
  ASSERT_EQ(raster::DrawResult::kOk, s.p.Draw(&s.target, &s.depth, raster::kTriangleFan, kFvfLit, v, 4));
  EXPECT_EQ(0xF800, s.At(32, 29));
  EXPECT_EQ(0xF800, s.At(32, 28));  // v = 0.25 here; an affine walk would give 0.5
  EXPECT_EQ(0x001F, s.At(32, 26));
  EXPECT_EQ(0, s.At(32, 31));
}

}  // namespace

namespace {

TEST(PipelineTest, AdditiveEffectSaturatesEveryChannelPair) {
  // The additive effect path adds 565 fields as they stand; it must give what the general rule
  // gives (widen both by replication, add, cut to 255, truncate) for every pair of field values.
  // Texel green x meets target green y: all 64 x 64 pairs; red and blue take all 32 x 32 pairs.
  Surface target(64, 64, PixelFormat::R5G6B5());
  Surface depth(64, 64, PixelFormat::Depth16());
  Surface tex(64, 64, PixelFormat::R5G6B5());
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
      tex.SetPixel(x, y, ((ux & 31) << 11) | (ux << 5) | (uy & 31));
      target.SetPixel(x, y, ((uy & 31) << 11) | (uy << 5) | (ux & 31));
    }
  }
  raster::FillDepth(&depth, 0, 0, 64, 64, 1.0f);
  Pipeline p;
  SetGameCamera(p, 64, 64);
  p.state.lighting = false;
  p.state.cullMode = raster::kCullNone;
  p.state.texture.surface = &tex;
  p.state.stage.colorArg2 = raster::kArgDiffuse;
  p.state.alphaBlendEnable = true;
  p.state.srcBlend = raster::kBlendOne;
  p.state.destBlend = raster::kBlendOne;
  p.state.zWriteEnable = false;
  const LitVertex v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0, 0},
                          {64, 0, 0, 0xFFFFFFFF, 0, 1, 0},
                          {64, -64, 0, 0xFFFFFFFF, 0, 1, 1},
                          {0, -64, 0, 0xFFFFFFFF, 0, 0, 1}};
  ASSERT_EQ(raster::DrawResult::kOk, p.Draw(&target, &depth, raster::kTriangleFan, kFvfLit, v, 4));
  auto widen5 = [](uint32_t f) { return (f << 3) | (f >> 2); };
  auto widen6 = [](uint32_t f) { return (f << 2) | (f >> 4); };
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
      const uint32_t r = std::min<uint32_t>(255, widen5(ux & 31) + widen5(uy & 31));
      const uint32_t g = std::min<uint32_t>(255, widen6(ux) + widen6(uy));
      const uint32_t b = std::min<uint32_t>(255, widen5(uy & 31) + widen5(ux & 31));
      ASSERT_EQ(Rgb565(r, g, b), target.GetPixel(x, y)) << x << "," << y;
    }
  }
}

// Coverage of triangles and convex quads against the edge functions themselves, pixel by pixel:
// a pixel centre (x, y) is inside when every edge, turned clockwise on the screen, has
// E = dx * (y - ay) - dy * (x - ax) >= 0 in 1/256 units, and strictly above 0 unless the edge is a
// top or a left one (the top-left rule). Corners lie on the 1/256 grid (a 64 x 64 target makes the
// camera exact), many of them on whole rows and columns, where edges meet on a pixel row.
struct CoverageCase {
  int corners;
  uint32_t seed;
};

class PipelineCoverage : public ::testing::TestWithParam<CoverageCase> {};

bool StrictlyConvexQuad(const int64_t* x, const int64_t* y) {
  int64_t sign = 0;
  for (int i = 0; i < 4; ++i) {
    const int a = i, b = (i + 1) % 4, c = (i + 2) % 4;
    const int64_t cross = (x[b] - x[a]) * (y[c] - y[b]) - (y[b] - y[a]) * (x[c] - x[b]);
    if (cross == 0 || (sign != 0 && (cross > 0) != (sign > 0))) return false;
    sign = cross;
  }
  return true;
}

TEST_P(PipelineCoverage, MatchesTheEdgeFunctionsPixelByPixel) {
  const CoverageCase c = GetParam();
  uint32_t seed = c.seed;
  auto next = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  // A coordinate in 1/256 units from 0 to 64 pixels (inside the viewport: nothing is clipped),
  // whole, half or any.
  auto coordinate = [&]() -> int64_t {
    const int64_t whole = static_cast<int64_t>(next() % 64);
    switch (next() % 3) {
      case 0: return whole * 256;
      case 1: return whole * 256 + 128;
      default: return whole * 256 + static_cast<int64_t>(next() % 256);
    }
  };
  Surface target(64, 64, PixelFormat::R5G6B5());
  Pipeline p;
  SetGameCamera(p, 64, 64);
  p.state.lighting = false;
  p.state.cullMode = raster::kCullNone;
  const int n = c.corners;
  int drawn = 0;
  for (int shape = 0; shape < 200; ++shape) {
    int64_t x[4], y[4];
    for (int i = 0; i < n; ++i) {
      x[i] = coordinate();
      y[i] = coordinate();
    }
    const int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (area == 0 || (n == 4 && !StrictlyConvexQuad(x, y))) continue;
    ++drawn;
    raster::FillColor(&target, 0, 0, 64, 64, 0xFF000000u);
    LitVertex v[4];
    for (int i = 0; i < n; ++i) {
      v[i] = {static_cast<float>(x[i]) / 256.0f, -static_cast<float>(y[i]) / 256.0f, 0, 0xFFFFFFFFu, 0, 0, 0};
    }
    ASSERT_EQ(raster::DrawResult::kOk,
              p.Draw(&target, nullptr, raster::kTriangleFan, kFvfLit, v, static_cast<uint32_t>(n)));
    int order[4] = {0, 1, 2, 3};
    if (area < 0) std::reverse(order + 1, order + n);
    for (int py = 0; py < 64; ++py) {
      for (int px = 0; px < 64; ++px) {
        bool inside = true;
        for (int e = 0; e < n && inside; ++e) {
          const int a = order[e], b = order[(e + 1) % n];
          const int64_t dx = x[b] - x[a], dy = y[b] - y[a];
          const int64_t E = dx * (py * 256 - y[a]) - dy * (px * 256 - x[a]);
          const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
          inside = E >= (topLeft ? 0 : 1);
        }
        ASSERT_EQ(inside ? 0xFFFFu : 0u, target.GetPixel(px, py)) << "shape " << shape << " pixel " << px << "," << py;
      }
    }
  }
  EXPECT_GT(drawn, 20);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PipelineCoverage,
                         ::testing::Values(CoverageCase{3, 11}, CoverageCase{3, 12345}, CoverageCase{4, 7},
                                           CoverageCase{4, 991}, CoverageCase{4, 4242}));

}  // namespace

// A 24-bit depth buffer is filled three bytes a cell: the last row of a surface without row
// padding (4 cells of 3 bytes) must not be written past its end.
TEST(PipelineTest, DepthFillOf24BitCellsStaysInsideItsRows) {
  const PixelFormat depth24{24, 0, 0, 0, 0, 24};
  Surface depth(4, 2, depth24);
  ASSERT_EQ(depth.Pitch(), 12);
  raster::FillDepth(&depth, 0, 0, 4, 2, 1.0f);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(depth.GetPixel(x, y), 0xFFFFFFu) << x << "," << y;
  }
  raster::FillDepth(&depth, 1, 1, 3, 2, 0.0f);
  EXPECT_EQ(depth.GetPixel(0, 1), 0xFFFFFFu);
  EXPECT_EQ(depth.GetPixel(1, 1), 0u);
  EXPECT_EQ(depth.GetPixel(2, 1), 0u);
  EXPECT_EQ(depth.GetPixel(3, 1), 0xFFFFFFu);
}
