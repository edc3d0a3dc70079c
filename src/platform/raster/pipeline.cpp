// Vertex side of the pipeline: reading the vertex formats, transform, lighting, primitive
// assembly, culling by winding and clipping in homogeneous space.
#include "raster/pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace raster {

// With row vectors, Multiply(a, b) applies a first and then b; each entry is row i of a dotted
// with column j of b.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

// Any bit outside the six known ones, or a format without a position, gives 0. Parts lie in a
// fixed order; for example, Xyz|Diffuse|Tex1 is 12 + 4 + 8 = 24 bytes.
uint32_t VertexStride(uint32_t fvf) {
  const uint32_t known = kFvfXyz | kFvfNormal | kFvfReserved1 | kFvfDiffuse | kFvfSpecular | kFvfTex1;
  if ((fvf & ~known) != 0 || (fvf & kFvfXyz) == 0) return 0;
  uint32_t stride = 12;
  if (fvf & kFvfNormal) stride += 12;
  if (fvf & kFvfReserved1) stride += 4;
  if (fvf & kFvfDiffuse) stride += 4;
  if (fvf & kFvfSpecular) stride += 4;
  if (fvf & kFvfTex1) stride += 8;
  return stride;
}

namespace {

// memcpy reads a float at any byte offset, so vertex data needs no alignment.
float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof(f));
  return f;
}

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// A NaN fails both tests and comes back unchanged; To255 later turns it into 0.
float Saturate(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// 0..1 to 0..255, rounded; NaN becomes 0.
float To255(float v) {
  // The negated test also catches NaN. For example, 0.5 becomes floor(127.5 + 0.5) = 128.
  if (!(v > 0.0f)) return 0.0f;
  if (v >= 1.0f) return 255.0f;
  return std::floor(v * 255.0f + 0.5f);
}

// Only the upper 3x3 part is used, so the translation in row 3 does not move a direction.
Vec3 TransformNormal(const Vec3& n, const Matrix& m) {
  return {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0], n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
          n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
}

Vec3 Normalize(const Vec3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero or NaN length gives the zero vector, whose dot product with any light is 0, so it adds
  // no light.
  if (!(len > 0.0f)) return {0, 0, 0};
  return {v.x / len, v.y / len, v.z / len};
}

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool Finite(const float* values, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

constexpr int kAttributes = 13;  // floats in a ClipVertex

// Signed distance of a vertex to one clip plane; inside when >= 0.
float PlaneDistance(const float* v, int plane) {
  switch (plane) {
    case 0: return v[3] + v[0];  // x >= -w
    case 1: return v[3] - v[0];  // x <= w
    case 2: return v[3] + v[1];  // y >= -w
    case 3: return v[3] - v[1];  // y <= w
    case 4: return v[2];         // z >= 0
    case 5: return v[3] - v[2];  // z <= w
    // Keeps w strictly above zero, so the x / w of the viewport mapping never divides by zero or
    // by a negative w.
    default: return v[3] - 1e-6f;  // w > 0
  }
}
// The six viewport planes plus the w plane.
constexpr int kPlanes = 7;
// The outcode bit of a vertex with an attribute that is not finite (its triangles are dropped).
constexpr uint32_t kNotFinite = 1u << kPlanes;

// The clip planes a vertex lies outside of (bit p for plane p), or kNotFinite.
uint32_t Outcode(const Pipeline::ClipVertex& vertex) {
  static_assert(sizeof(Pipeline::ClipVertex) == kAttributes * sizeof(float), "ClipVertex is a plain array of floats");
  const float* f = reinterpret_cast<const float*>(&vertex);
  // A non-finite vertex gets only kNotFinite rather than plane bits, so its triangles are dropped
  // instead of clipped.
  if (!Finite(f, kAttributes)) return kNotFinite;
  uint32_t code = 0;
  for (int p = 0; p < kPlanes; ++p) {
    if (!(PlaneDistance(f, p) >= 0.0f)) code |= 1u << p;
  }
  return code;
}

}  // namespace

// These offsets follow the same order as VertexStride. For Xyz|Normal|Tex1 the normal is at 12 and
// the texture coordinates at 24; offsets of absent parts are never read.
void Pipeline::ProcessVertices(uint32_t fvf, const uint8_t* vertices, uint32_t count) {
  const uint32_t stride = VertexStride(fvf);
  uint32_t offset = 12;
  const uint32_t normalOffset = offset;
  if (fvf & kFvfNormal) offset += 12;
  if (fvf & kFvfReserved1) offset += 4;
  const uint32_t diffuseOffset = offset;
  if (fvf & kFvfDiffuse) offset += 4;
  const uint32_t specularOffset = offset;
  if (fvf & kFvfSpecular) offset += 4;
  const uint32_t texOffset = offset;

  // With row vectors, world comes first; worldView is kept because normals and eye-space positions
  // need it without the projection.
  const Matrix worldView = Multiply(state.world, state.view);
  const Matrix wvp = Multiply(worldView, state.projection);
  // Lighting needs normals; without them the vertex's own colours are used.
  const bool lit = state.lighting && (fvf & kFvfNormal);

  // Lights in view space; lighting happens there, with the viewer at the origin. The list is
  // kept from draw to draw so that a draw allocates nothing.
  std::vector<ViewLight>& viewLights = viewLights_;
  viewLights.clear();
  // The global ambient comes from the colour bytes of an A8R8G8B8 value; its alpha is ignored.
  ColorF ambient{((state.ambient >> 16) & 0xFF) / 255.0f, ((state.ambient >> 8) & 0xFF) / 255.0f,
                 (state.ambient & 0xFF) / 255.0f, 0};
  if (lit) {
    for (const Light& light : state.lights) {
      if (!light.enabled) continue;
      // Every enabled light adds its ambient part, including non-directional lights, which are
      // skipped only after this.
      ambient.r += light.ambient.r;
      ambient.g += light.ambient.g;
      ambient.b += light.ambient.b;
      if (!light.directional) continue;
      // The direction is where the light travels, so it is negated to give the direction toward
      // the light in view space.
      Vec3 d = Normalize(TransformNormal(light.direction, state.view));
      viewLights.push_back({{-d.x, -d.y, -d.z}, light.diffuse, light.specular});
    }
  }
  const Material& mat = state.material;

  // Without a specular power the lit colours depend on the normal alone: a vertex with the same
  // normal as the one before (every corner of a sprite) takes its colours as they are.
  const bool byNormalOnly = lit && !(mat.power > 0.0f);
  // lastNormal is compared only after the first lit vertex has written it. Every later lit vertex
  // either reuses it or overwrites it, so it always belongs to vertex i - 1.
  bool lastLit = false;
  uint8_t lastNormal[12];

  processed_.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The size_t cast keeps i * stride from wrapping at 32 bits.
    const uint8_t* p = vertices + static_cast<size_t>(i) * stride;
    const float x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8);
    ClipVertex& out = processed_[i];
    // The position is taken as the row vector (x, y, z, 1) times world * view * projection.
    out.x = x * wvp.m[0][0] + y * wvp.m[1][0] + z * wvp.m[2][0] + wvp.m[3][0];
    out.y = x * wvp.m[0][1] + y * wvp.m[1][1] + z * wvp.m[2][1] + wvp.m[3][1];
    out.z = x * wvp.m[0][2] + y * wvp.m[1][2] + z * wvp.m[2][2] + wvp.m[3][2];
    out.w = x * wvp.m[0][3] + y * wvp.m[1][3] + z * wvp.m[2][3] + wvp.m[3][3];
    if (fvf & kFvfTex1) {
      out.u = ReadFloat(p + texOffset);
      out.v = ReadFloat(p + texOffset + 4);
    } else {
      out.u = out.v = 0;
    }
    // The comparison is bytewise, so +0 and -0 count as different; that only costs a fresh
    // computation. Position and texture coordinates are still this vertex's own.
    if (lit && byNormalOnly && lastLit && std::memcmp(lastNormal, p + normalOffset, sizeof(lastNormal)) == 0) {
      const ClipVertex& before = processed_[i - 1];
      out.r = before.r;
      out.g = before.g;
      out.b = before.b;
      out.a = before.a;
      out.sr = before.sr;
      out.sg = before.sg;
      out.sb = before.sb;
    } else if (lit) {
      if (byNormalOnly) {
        std::memcpy(lastNormal, p + normalOffset, sizeof(lastNormal));
        lastLit = true;
      }
      // The normal goes to view space, where the lights are.
      const Vec3 n = Normalize(TransformNormal({ReadFloat(p + normalOffset), ReadFloat(p + normalOffset + 4),
                                                ReadFloat(p + normalOffset + 8)},
                                               worldView));
      ColorF diffuse{0, 0, 0, 0}, specular{0, 0, 0, 0};
      Vec3 toEye{0, 0, 0};
      if (mat.power > 0.0f) {
        const Vec3 pos{x * worldView.m[0][0] + y * worldView.m[1][0] + z * worldView.m[2][0] + worldView.m[3][0],
                       x * worldView.m[0][1] + y * worldView.m[1][1] + z * worldView.m[2][1] + worldView.m[3][1],
                       x * worldView.m[0][2] + y * worldView.m[1][2] + z * worldView.m[2][2] + worldView.m[3][2]};
        // The viewer sits at the origin of view space, so the direction to the eye is the negated
        // position.
        toEye = Normalize({-pos.x, -pos.y, -pos.z});
      }
      for (const ViewLight& light : viewLights) {
        const float ndl = Dot(n, light.toLight);
        // Faces turned away from the light, and NaN products, add nothing.
        if (!(ndl > 0.0f)) continue;
        diffuse.r += light.diffuse.r * ndl;
        diffuse.g += light.diffuse.g * ndl;
        diffuse.b += light.diffuse.b * ndl;
        if (mat.power > 0.0f) {
          // This is the half vector between the light and eye directions; its cosine with the
          // normal, raised to the material power, weighs the specular part.
          const Vec3 h = Normalize({light.toLight.x + toEye.x, light.toLight.y + toEye.y, light.toLight.z + toEye.z});
          const float ndh = Dot(n, h);
          if (ndh > 0.0f) {
            const float f = std::pow(ndh, mat.power);
            specular.r += light.specular.r * f;
            specular.g += light.specular.g * f;
            specular.b += light.specular.b * f;
          }
        }
      }
      // Example: emissive 0, material ambient 1, ambient sum 0.2, material diffuse 0.5 and an n.l
      // of 0.6 give 0.2 + 0.3 = 0.5, stored as 128.
      out.r = To255(Saturate(mat.emissive.r + mat.ambient.r * ambient.r + mat.diffuse.r * diffuse.r));
      out.g = To255(Saturate(mat.emissive.g + mat.ambient.g * ambient.g + mat.diffuse.g * diffuse.g));
      out.b = To255(Saturate(mat.emissive.b + mat.ambient.b * ambient.b + mat.diffuse.b * diffuse.b));
      out.a = To255(Saturate(mat.diffuse.a));
      out.sr = To255(Saturate(mat.specular.r * specular.r));
      out.sg = To255(Saturate(mat.specular.g * specular.g));
      out.sb = To255(Saturate(mat.specular.b * specular.b));
    } else {
      // A missing diffuse reads as opaque white and a missing specular as black; both are unpacked
      // as A8R8G8B8.
      const uint32_t d = (fvf & kFvfDiffuse) ? ReadU32(p + diffuseOffset) : 0xFFFFFFFFu;
      const uint32_t s = (fvf & kFvfSpecular) ? ReadU32(p + specularOffset) : 0u;
      out.a = static_cast<float>(d >> 24);
      out.r = static_cast<float>((d >> 16) & 0xFF);
      out.g = static_cast<float>((d >> 8) & 0xFF);
      out.b = static_cast<float>(d & 0xFF);
      out.sr = static_cast<float>((s >> 16) & 0xFF);
      out.sg = static_cast<float>((s >> 8) & 0xFF);
      out.sb = static_cast<float>(s & 0xFF);
    }
  }
  // Where each vertex lies against the clip planes, once for all the triangles that share it.
  outcodes_.resize(count);
  for (uint32_t i = 0; i < count; ++i) outcodes_[i] = Outcode(processed_[i]);
}

DrawResult Pipeline::Draw(Surface* target, Surface* depth, uint32_t type, uint32_t fvf, const void* vertices,
                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount) {
  if (!target || !vertices || VertexStride(fvf) == 0) return DrawResult::kInvalid;
  if (type != kTriangleList && type != kTriangleStrip && type != kTriangleFan) return DrawResult::kInvalid;
  const uint32_t count = indices ? indexCount : vertexCount;
  // More than 65535 vertices are refused even without indices.
  if (count < 3 || vertexCount == 0 || vertexCount > 0xFFFFu) return DrawResult::kInvalid;
  if (indices) {
    // Every index is checked before anything is drawn, so one bad index draws nothing at all.
    for (uint32_t i = 0; i < indexCount; ++i) {
      if (indices[i] >= vertexCount) return DrawResult::kInvalid;
    }
  }
  const int bpp = static_cast<int>(target->Format().bitsPerPixel);
  if (target->Empty() || (bpp != 16 && bpp != 32) || target->Format().IsDepth()) return DrawResult::kInvalid;

  // The drawable rectangle: the viewport cut to the target.
  const Viewport& vp = state.viewport;
  clipLeft_ = std::max(vp.x, 0);
  clipTop_ = std::max(vp.y, 0);
  // The 64-bit sum keeps x + width from overflowing. For example, x 100 and width 800 on a
  // 640-wide target give a right edge of 640.
  clipRight_ = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(vp.x) + vp.width, target->Width()));
  clipBottom_ = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(vp.y) + vp.height, target->Height()));
  // A viewport entirely off the target draws nothing but still answers kOk.
  if (clipLeft_ >= clipRight_ || clipTop_ >= clipBottom_) return DrawResult::kOk;
  target_ = target;
  depth_ = nullptr;
  // The counter is static and atomic, so numbers stay unique across all Pipelines and threads.
  static std::atomic<uint64_t> draws{0};
  drawNumber_ = ++draws;
  // Depth is used only when it is enabled and its format is a 16- or 32-bit depth format; the
  // drawable area then also shrinks to the depth surface, so every drawn pixel has a depth value.
  if (depth && state.zEnable && !depth->Empty() && depth->Format().IsDepth() &&
      (depth->Format().bitsPerPixel == 16 || depth->Format().bitsPerPixel == 32)) {
    depth_ = depth;
    clipRight_ = std::min(clipRight_, depth->Width());
    clipBottom_ = std::min(clipBottom_, depth->Height());
  }

  // All vertexCount vertices are processed, whether or not an index refers to them.
  ProcessVertices(fvf, static_cast<const uint8_t*>(vertices), vertexCount);
  auto index = [&](uint32_t i) { return indices ? indices[i] : i; };
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    a = index(a);
    b = index(b);
    c = index(c);
    DrawTriangle(processed_[a], processed_[b], processed_[c], outcodes_[a], outcodes_[b], outcodes_[c]);
  };
  switch (type) {
    case kTriangleList:
      // One or two leftover vertices are ignored; for example, 7 vertices make two triangles.
      for (uint32_t i = 0; i + 2 < count; i += 3) triangle(i, i + 1, i + 2);
      break;
    case kTriangleStrip:
      // Every second triangle of a strip is turned round so that all keep one winding.
      for (uint32_t i = 0; i + 2 < count; ++i) {
        // Swapping the first two vertices of odd triangles keeps the winding: triangle 1 is (2, 1,
        // 3).
        if (i & 1) {
          triangle(i + 1, i, i + 2);
        } else {
          triangle(i, i + 1, i + 2);
        }
      }
      break;
    case kTriangleFan:
      if (count == 4) {
        // The sprites' and effects' quads.
        const uint32_t q[4] = {index(0), index(1), index(2), index(3)};
        const uint32_t codes[4] = {outcodes_[q[0]], outcodes_[q[1]], outcodes_[q[2]], outcodes_[q[3]]};
        // A quad's fallback in DrawQuad splits it along a to c, which gives the same two triangles
        // as the fan (0, 1, 2) and (0, 2, 3).
        DrawQuad(processed_[q[0]], processed_[q[1]], processed_[q[2]], processed_[q[3]], codes);
        break;
      }
      for (uint32_t i = 1; i + 1 < count; ++i) triangle(0, i, i + 1);
      break;
    default:
      break;
  }
  target_ = nullptr;
  depth_ = nullptr;
  return DrawResult::kOk;
}


void Pipeline::DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t codeA,
                            uint32_t codeB, uint32_t codeC) {
  if ((codeA | codeB | codeC) & kNotFinite) return;
  const ClipVertex* tri[3] = {&a, &b, &c};
  const uint32_t outside[3] = {codeA, codeB, codeC};
  if ((outside[0] | outside[1] | outside[2]) == 0) {
    RasterPolygon(tri, 3);
    return;
  }
  // A triangle whose three vertices all lie outside one common plane cannot be seen.
  if (outside[0] & outside[1] & outside[2]) return;

  // Sutherland-Hodgman against every plane some vertex lies outside of.
  ClipVertex bufferA[12], bufferB[12];
  ClipVertex* in = bufferA;
  ClipVertex* out = bufferB;
  int n = 3;
  in[0] = a;
  in[1] = b;
  in[2] = c;
  const uint32_t planes = outside[0] | outside[1] | outside[2];
  // Clipping stops once fewer than three vertices are left, because nothing remains to draw.
  for (int p = 0; p < kPlanes && n >= 3; ++p) {
    if (!(planes & (1u << p))) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const ClipVertex& cur = in[i];
      const ClipVertex& next = in[(i + 1) % n];
      const float* fc = reinterpret_cast<const float*>(&cur);
      const float* fn = reinterpret_cast<const float*>(&next);
      const float dc = PlaneDistance(fc, p), dn = PlaneDistance(fn, p);
      const bool inC = dc >= 0.0f, inN = dn >= 0.0f;
      if (inC && m < 12) out[m++] = cur;
      if (inC != inN && m < 12) {
        // t is where the distance reaches zero; for example, dc 2 and dn -1 give t = 2/3. All 13
        // attributes are interpolated linearly in clip space.
        const float t = dc / (dc - dn);
        float* fo = reinterpret_cast<float*>(&out[m++]);
        for (int k = 0; k < kAttributes; ++k) fo[k] = fc[k] + (fn[k] - fc[k]) * t;
      }
    }
    // The output of one plane becomes the input of the next.
    std::swap(in, out);
    n = m;
  }
  // The clipped polygon is convex, so a fan from its first vertex covers it.
  for (int i = 1; i + 1 < n; ++i) {
    const ClipVertex* t[3] = {&in[0], &in[i], &in[i + 1]};
    RasterPolygon(t, 3);
  }
}

void Pipeline::DrawQuad(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d,
                        const uint32_t* codes) {
  // Drawn whole when all four corners are finite and inside every clip plane; the coverage is
  // that of the two triangles of the fan, each pixel once.
  const ClipVertex* quad[4] = {&a, &b, &c, &d};
  // Whenever a corner is outside or RasterPolygon refuses the quad, the quad goes as two triangles
  // sharing the diagonal a to c.
  if ((codes[0] | codes[1] | codes[2] | codes[3]) == 0 && RasterPolygon(quad, 4)) return;
  DrawTriangle(a, b, c, codes[0], codes[1], codes[2]);
  DrawTriangle(a, c, d, codes[0], codes[2], codes[3]);
}

}  // namespace raster
