// GDI copies of the kinds stage start-up makes: a 24-bit picture file's DIB section into a
// R5G6B5 surface (LoadBitmapSurface), a X1R5G5B5 texture into a R5G6B5 buffer and back into an
// A1R5G5B5 texture (sprite cutting), a same-format copy, and a 24-bit DIB stretched into a surface.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi.h"
#include "raster/surface.h"
#include "surface_dc.h"

namespace {

// A 24-bit bottom-up DIB section (as BMP files are) in its own memory DC, filled with a pattern.
struct Picture24 {
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
  Picture24(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const size_t stride = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
    auto* p = static_cast<uint8_t*>(bits);
    for (size_t i = 0; p && i < stride * static_cast<size_t>(h); ++i) p[i] = static_cast<uint8_t>(i * 7 + i / 97);
    dc = CreateCompatibleDC(nullptr);
    previous = SelectObject(dc, bitmap);
  }
  ~Picture24() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

struct SurfaceDc {
  raster::Surface surface;
  HDC dc = nullptr;
  SurfaceDc(int w, int h, const raster::PixelFormat& format) : surface(w, h, format) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) surface.SetPixel(x, y, static_cast<uint32_t>(x * 31 + y * 17));
    dc = GdiCreateSurfaceDC(&surface);
  }
  ~SurfaceDc() { GdiReleaseSurfaceDC(dc); }
};

void BM_GdiPictureToSurface(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Picture24 picture(w, h);
  SurfaceDc surface(w, h, raster::PixelFormat::R5G6B5());
  for (auto _ : state) BitBlt(surface.dc, 0, 0, w, h, picture.dc, 0, 0, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_GdiPictureToSurface)->Args({256, 256})->Args({480, 360});

// Copies between surfaces, as sprite cutting makes them: a texture into a buffer, part of a buffer
// into a texture with alpha, and a same-format frame.
struct SurfaceCopy {
  const char* name;
  int fromW, fromH;
  raster::PixelFormat fromFormat;
  int toW, toH;
  raster::PixelFormat toFormat;
  int w, h, sx, sy;
};
const SurfaceCopy kSurfaceCopies[] = {
    {"texture to buffer", 128, 128, raster::PixelFormat::X1R5G5B5(), 128, 128, raster::PixelFormat::R5G6B5(), 128,
     128, 0, 0},
    {"buffer to texture", 480, 360, raster::PixelFormat::R5G6B5(), 160, 120, raster::PixelFormat::A1R5G5B5(), 160,
     120, 40, 30},
    {"same format", 640, 480, raster::PixelFormat::R5G6B5(), 640, 480, raster::PixelFormat::R5G6B5(), 640, 480, 0, 0},
};

void BM_GdiSurfaceCopy(benchmark::State& state) {
  const SurfaceCopy& c = kSurfaceCopies[state.range(0)];
  state.SetLabel(c.name);
  SurfaceDc from(c.fromW, c.fromH, c.fromFormat);
  SurfaceDc to(c.toW, c.toH, c.toFormat);
  for (auto _ : state) BitBlt(to.dc, 0, 0, c.w, c.h, from.dc, c.sx, c.sy, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * c.w * c.h);
}
BENCHMARK(BM_GdiSurfaceCopy)->DenseRange(0, 2);

void BM_GdiStretchPicture(benchmark::State& state) {
  const int w = 320, h = 240;
  std::vector<uint8_t> bits(static_cast<size_t>(w) * 3 * h);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 13 + i / 101);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  SurfaceDc to(640, 480, raster::PixelFormat::R5G6B5());
  for (auto _ : state) StretchDIBits(to.dc, 0, 0, 640, 480, 0, 0, w, h, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_GdiStretchPicture);

}  // namespace
