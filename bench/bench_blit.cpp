// Blits of a 640 x 480 R5G6B5 frame: the copy to the window, keyed sprites, a stretched keyed
// picture, a mirrored one, a format conversion and a colour fill; memcpy of the frame as the floor.
#include <benchmark/benchmark.h>

#include <cstring>

#include "raster/blit.h"
#include "raster/surface.h"

namespace {

using raster::PixelFormat;
using raster::Rect;
using raster::Surface;

// Pixels where (7x + 13y) % 5 == 0 take 0x07E0, the key the keyed benchmarks use. For example,
// (0,0) and (1,1) give 0 and 20, so both are keyed, while (1,0) gives 7 and takes 1 ^ 0 = 1. The
// other pixels take x ^ y.
Surface Picture(int w, int h, const PixelFormat& format) {
  Surface s(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, (x * 7 + y * 13) % 5 == 0 ? 0x07E0u : static_cast<uint32_t>(x ^ y));
  return s;
}

void BM_MemcpyFrame(benchmark::State& state) {
  Surface from = Picture(640, 480, PixelFormat::R5G6B5());
  Surface to(640, 480, PixelFormat::R5G6B5());
  for (auto _ : state) {
    // Copies pitch × 480 bytes, so any row padding is included. This is the floor the blits are
    // measured against.
    std::memcpy(to.Bits(), from.Bits(), static_cast<size_t>(from.Pitch()) * 480);
    benchmark::DoNotOptimize(to.Bits());
  }
}
BENCHMARK(BM_MemcpyFrame);

void BM_CopyFrame(benchmark::State& state) {
  Surface from = Picture(640, 480, PixelFormat::R5G6B5());
  Surface to(640, 480, PixelFormat::R5G6B5());
  // Same size and format on both sides, so no stretch, key or conversion applies.
  for (auto _ : state) raster::Blit(to, Rect{0, 0, 640, 480}, from, Rect{0, 0, 640, 480});
}
BENCHMARK(BM_CopyFrame);

void BM_KeyedSprites(benchmark::State& state) {
  Surface sprite = Picture(64, 64, PixelFormat::R5G6B5());
  Surface to(640, 480, PixelFormat::R5G6B5());
  raster::BlitOptions keyed;
  keyed.useSourceKey = true;
  keyed.sourceKey = 0x07E0;
  for (auto _ : state)
    for (int i = 0; i < 75; ++i) {
      const int x = (i % 10) * 64, y = (i / 10) * 64;
      raster::Blit(to, Rect{x, y, x + 64, y + 64}, sprite, Rect{0, 0, 64, 64}, keyed);
    }
}
BENCHMARK(BM_KeyedSprites);

void BM_StretchKeyedMirrored(benchmark::State& state) {
  Surface picture = Picture(320, 240, PixelFormat::R5G6B5());
  Surface to(640, 480, PixelFormat::R5G6B5());
  raster::BlitOptions options;
  options.useSourceKey = true;
  options.sourceKey = 0x07E0;
  // Arg 0 stretches plainly and Arg 1 mirrors left to right. Both scale 320 × 240 by 2 in each
  // direction to fill 640 × 480.
  options.mirrorLeftRight = state.range(0) != 0;
  for (auto _ : state) raster::Blit(to, Rect{0, 0, 640, 480}, picture, Rect{0, 0, 320, 240}, options);
}
BENCHMARK(BM_StretchKeyedMirrored)->Arg(0)->Arg(1);

void BM_ConvertFrameTo8888(benchmark::State& state) {
  Surface from = Picture(640, 480, PixelFormat::R5G6B5());
  Surface to(640, 480, PixelFormat::A8R8G8B8());
  // The formats differ, so every pixel is converted from R5G6B5 to A8R8G8B8.
  for (auto _ : state) raster::Blit(to, Rect{0, 0, 640, 480}, from, Rect{0, 0, 640, 480});
}
BENCHMARK(BM_ConvertFrameTo8888);

void BM_FillFrame(benchmark::State& state) {
  Surface to(640, 480, PixelFormat::R5G6B5());
  // 0xFFFF sets every bit of an R5G6B5 pixel.
  for (auto _ : state) raster::Fill(to, Rect{0, 0, 640, 480}, 0xFFFF);
}
BENCHMARK(BM_FillFrame);

}  // namespace
