// The triangle pipeline of the software renderer: vertex transform and lighting, clipping,
// rasterization and the pixel stage (texture stage 0, colour key, specular, blending, depth).
// Plain C++ with no Windows types; the Direct3D device keeps one Pipeline and fills its state.
//
// Conventions (those of Direct3D 7):
// - Row vectors: a position p becomes p * World * View * Projection.
// - Viewport mapping X = vx + (x / w + 1) * W / 2, Y = vy + (1 - y / w) * H / 2,
//   Z = minZ + z / w * (maxZ - minZ); clipping to the viewport and to 0 <= z <= w.
// - Pixel centres lie at integer coordinates; the top-left fill rule decides pixels on edges, so
//   triangles that share an edge never draw a pixel twice.
// - Colours are 8 bits per channel everywhere after the vertex stage; texels expand by bit
//   replication, writes to the target truncate. Products of two 8-bit values are floor(a*b/255).
#pragma once

#include <cstdint>
#include <vector>

#include "raster/surface.h"

namespace raster {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct ColorF {
  float r = 0, g = 0, b = 0, a = 0;
};

// Row-major 4x4 matrix, m[row][column]; translation sits in row 3.
struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
Matrix Multiply(const Matrix& a, const Matrix& b);

// The enumerations carry Direct3D 7's numeric values so the device passes them through.
enum PrimitiveType : uint32_t {
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleStrip = 5,
  kTriangleFan = 6,
};
enum CullMode : uint32_t { kCullNone = 1, kCullCW = 2, kCullCCW = 3 };
enum CompareFunc : uint32_t {
  kCmpNever = 1,
  kCmpLess = 2,
  kCmpEqual = 3,
  kCmpLessEqual = 4,
  kCmpGreater = 5,
  kCmpNotEqual = 6,
  kCmpGreaterEqual = 7,
  kCmpAlways = 8,
};
enum BlendFactor : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
  kBlendSrcAlphaSat = 11,
};
enum TextureOp : uint32_t {
  kOpDisable = 1,
  kOpSelectArg1 = 2,
  kOpSelectArg2 = 3,
  kOpModulate = 4,
  kOpBlendDiffuseAlpha = 12,
};
enum TextureArg : uint32_t { kArgDiffuse = 0, kArgCurrent = 1, kArgTexture = 2 };
enum TextureAddress : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };

// Flexible vertex format bits understood by the pipeline.
enum VertexFormatBits : uint32_t {
  kFvfXyz = 0x002,
  kFvfNormal = 0x010,
  kFvfReserved1 = 0x020,
  kFvfDiffuse = 0x040,
  kFvfSpecular = 0x080,
  kFvfTex1 = 0x100,
};
// Bytes per vertex of a format the pipeline accepts, or 0 for any other format.
uint32_t VertexStride(uint32_t fvf);

struct Light {
  bool directional = true;  // only directional lights add light; others are ignored
  ColorF diffuse, specular, ambient;
  Vec3 direction{0, 0, 1};  // the direction the light travels, in world space
  bool enabled = false;
};

struct Material {
  ColorF diffuse, ambient, specular, emissive;
  float power = 0;
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

// Texture stage 0.
struct StageState {
  uint32_t colorOp = kOpModulate;
  uint32_t colorArg1 = kArgTexture;
  uint32_t colorArg2 = kArgCurrent;
  uint32_t alphaOp = kOpSelectArg1;
  uint32_t alphaArg1 = kArgTexture;
  uint32_t alphaArg2 = kArgCurrent;
  uint32_t addressU = kAddressWrap;
  uint32_t addressV = kAddressWrap;
};

// A bound texture: its pixels and, when it has one, its source colour key.
struct TextureBinding {
  const Surface* surface = nullptr;
  bool hasColorKey = false;
  uint32_t colorKey = 0;
};

struct PipelineState {
  Matrix world, view, projection;
  Viewport viewport;
  std::vector<Light> lights;
  Material material;
  uint32_t ambient = 0;  // global ambient light, A8R8G8B8
  bool lighting = true;
  bool zEnable = true;
  bool zWriteEnable = true;
  uint32_t zFunc = kCmpLessEqual;
  bool alphaBlendEnable = false;
  uint32_t srcBlend = kBlendOne;
  uint32_t destBlend = kBlendZero;
  uint32_t cullMode = kCullCCW;
  bool colorKeyEnable = false;
  bool specularEnable = false;
  StageState stage;
  TextureBinding texture;
};

enum class DrawResult { kOk, kInvalid };

class Pipeline {
 public:
  PipelineState state;

  // Draws triangles of `type` from `vertexCount` vertices of format `fvf` into `target` (and
  // tests/writes `depth` when it is not null and Z is enabled). With `indices`, `indexCount`
  // 16-bit indices pick the vertices. Invalid input (null pointers, an unknown format or
  // primitive type, an index out of range, fewer vertices than one primitive needs) draws
  // nothing and answers kInvalid; vertices that are not finite drop their triangles.
  DrawResult Draw(Surface* target, Surface* depth, uint32_t type, uint32_t fvf, const void* vertices,
                  uint32_t vertexCount, const uint16_t* indices = nullptr, uint32_t indexCount = 0);

  // A vertex after transform and lighting.
  struct ClipVertex {
    float x, y, z, w;                 // clip space
    float r, g, b, a;                 // diffuse 0..255
    float sr, sg, sb;                 // specular 0..255
    float u, v;                       // texture coordinates
  };

 private:
  void ProcessVertices(uint32_t fvf, const uint8_t* vertices, uint32_t count);
  // `code*` are the vertices' outcodes (the clip planes each lies outside of; see Outcode).
  void DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t codeA, uint32_t codeB,
                    uint32_t codeC);
  void DrawQuad(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d,
                const uint32_t* codes);
  // Rasterizes a triangle (n = 3) or a convex, affine quad (n = 4) that needs no clipping.
  // Answers false, drawing nothing, for a quad that must go as two triangles.
  bool RasterPolygon(const ClipVertex* const* v, int n);

  struct ViewLight {
    Vec3 toLight;
    ColorF diffuse, specular;
  };
  std::vector<ClipVertex> processed_;
  std::vector<uint32_t> outcodes_;  // of processed_, one a vertex
  std::vector<ViewLight> viewLights_;
  // Per-draw context.
  Surface* target_ = nullptr;
  Surface* depth_ = nullptr;
  int clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;  // inclusive-exclusive
  uint64_t drawNumber_ = 0;  // of the draw under way: unique in the process, so per-draw results may be kept
};

// Fills `rect` (left, top, right, bottom; clipped to the surface) of a colour surface with the
// A8R8G8B8 colour packed into its format, or of a depth surface with depth z (0..1).
void FillColor(Surface* target, int left, int top, int right, int bottom, uint32_t argb);
void FillDepth(Surface* depth, int left, int top, int right, int bottom, float z);

}  // namespace raster
