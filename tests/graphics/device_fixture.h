// A headless drawing set-up for the tests of the drawing classes: the graphics device singleton
// set up windowed for 640 x 480 (DirectDraw object, render target with its 16-bit Z-buffer,
// Direct3D device; the alpha texture format is chosen), transformed the way
// start-up sets them (orthographic 640 x 480 projection, near 1, far 1000, view from
// (320, -240, -240) towards (320, -240, 0)), so that world point (x, -y, 0) lands on pixel (x, y).
//
// Use:  class MyTest : public vztest::DeviceFixture {};  TEST_F(MyTest, ...) { Clear(0); ... }
//
// Golden pictures are binary PPM files under tests/graphics/golden/<name>.ppm; with
// VZ_UPDATE_GOLDEN=1 they are (re)written instead of compared. On a mismatch the actual picture is
// written into the test's working folder as <name>.actual.ppm.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d3dx.h"
#include "direct3d.h"
#include "directdraw.h"
#include "graphics/GraphicsDevice.h"

namespace vztest {

// Widens a channel of a pixel to 8 bits by bit replication.
inline uint8_t WidenChannel8(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0, bits = 0;
  while (!((mask >> shift) & 1u)) ++shift;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u)) ++bits;
  const uint32_t v = (pixel >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1u));
  uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += bits) {
    const int s = 8 - filled - bits;
    out |= s >= 0 ? v << s : v >> -s;
  }
  return static_cast<uint8_t>(out);
}

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Reads one raw pixel of any surface (0 when outside or when the lock fails).
inline uint32_t ReadSurfacePixel(IDirectDrawSurface7* surface, int x, int y) {
  if (!surface) return 0;
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  if (surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return 0;
  uint32_t value = 0;
  if (x >= 0 && y >= 0 && static_cast<DWORD>(x) < d.dwWidth && static_cast<DWORD>(y) < d.dwHeight) {
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    const uint8_t* p = static_cast<const uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch + x * bytes;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
  }
  surface->Unlock(nullptr);
  return value;
}

// Reads one pixel of any surface widened to 8 bits per channel.
inline Rgb ReadSurfaceRgb(IDirectDrawSurface7* surface, int x, int y) {
  DDPIXELFORMAT pf;
  std::memset(&pf, 0, sizeof pf);
  pf.dwSize = sizeof pf;
  if (!surface || surface->GetPixelFormat(&pf) != DD_OK) return Rgb{0, 0, 0};
  const uint32_t p = ReadSurfacePixel(surface, x, y);
  return Rgb{WidenChannel8(p, pf.dwRBitMask), WidenChannel8(p, pf.dwGBitMask), WidenChannel8(p, pf.dwBBitMask)};
}

// The whole surface as 8-bit RGB triples, row by row.
inline std::vector<uint8_t> SurfaceToRgb(IDirectDrawSurface7* surface, int* width, int* height) {
  std::vector<uint8_t> rgb;
  *width = *height = 0;
  if (!surface) return rgb;
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  if (surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return rgb;
  const DDPIXELFORMAT& f = d.ddpfPixelFormat;
  const int bytes = static_cast<int>(f.dwRGBBitCount / 8);
  *width = static_cast<int>(d.dwWidth);
  *height = static_cast<int>(d.dwHeight);
  rgb.reserve(static_cast<size_t>(*width) * *height * 3);
  for (int y = 0; y < *height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch;
    for (int x = 0; x < *width; ++x) {
      uint32_t p = 0;
      for (int i = 0; i < bytes; ++i) p |= static_cast<uint32_t>(row[x * bytes + i]) << (8 * i);
      rgb.push_back(WidenChannel8(p, f.dwRBitMask));
      rgb.push_back(WidenChannel8(p, f.dwGBitMask));
      rgb.push_back(WidenChannel8(p, f.dwBBitMask));
    }
  }
  surface->Unlock(nullptr);
  return rgb;
}

inline bool WriteRgbPpm(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

inline bool ReadRgbPpm(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int max = 0;
  const bool header = std::fscanf(f, "P6 %d %d %d", w, h, &max) == 3 && max == 255 && std::fgetc(f) != EOF &&
                      *w > 0 && *h > 0 && *w < 10000 && *h < 10000;
  bool ok = false;
  if (header) {
    rgb->resize(static_cast<size_t>(*w) * *h * 3);
    ok = std::fread(rgb->data(), 1, rgb->size(), f) == rgb->size();
  }
  std::fclose(f);
  return ok;
}

// Cuts the rectangle (left, top, right, bottom; clipped to the picture) out of an RGB picture.
inline std::vector<uint8_t> CropRgb(const std::vector<uint8_t>& rgb, int* w, int* h, const RECT& r) {
  const int left = std::max(0, static_cast<int>(r.left)), top = std::max(0, static_cast<int>(r.top));
  const int right = std::min(*w, static_cast<int>(r.right)), bottom = std::min(*h, static_cast<int>(r.bottom));
  std::vector<uint8_t> out;
  if (right <= left || bottom <= top) {
    *w = *h = 0;
    return out;
  }
  for (int y = top; y < bottom; ++y)
    out.insert(out.end(), rgb.begin() + (static_cast<ptrdiff_t>(y) * *w + left) * 3,
               rgb.begin() + (static_cast<ptrdiff_t>(y) * *w + right) * 3);
  *w = right - left;
  *h = bottom - top;
  return out;
}

// Compares a surface (or the region of it, when given) with tests/graphics/golden/<name>.ppm, or
// writes that file with VZ_UPDATE_GOLDEN=1. Prefer a region around what the test draws: small
// goldens are quick to look at.
inline ::testing::AssertionResult MatchesGoldenImage(const std::string& name, IDirectDrawSurface7* surface,
                                                     const RECT* region = nullptr) {
  int w = 0, h = 0;
  std::vector<uint8_t> actual = SurfaceToRgb(surface, &w, &h);
  if (region) actual = CropRgb(actual, &w, &h, *region);
  if (actual.empty()) return ::testing::AssertionFailure() << "cannot read the surface for " << name;
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  const std::string path = std::string(root ? root : ".") + "/tests/graphics/golden/" + name + ".ppm";
  const char* update = std::getenv("VZ_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    if (!WriteRgbPpm(path, w, h, actual)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  int gw = 0, gh = 0;
  std::vector<uint8_t> golden;
  if (!ReadRgbPpm(path, &gw, &gh, &golden)) {
    WriteRgbPpm(name + ".actual.ppm", w, h, actual);
    return ::testing::AssertionFailure() << "missing golden " << path << " (run with VZ_UPDATE_GOLDEN=1)";
  }
  if (gw != w || gh != h) {
    WriteRgbPpm(name + ".actual.ppm", w, h, actual);
    return ::testing::AssertionFailure() << "size " << w << "x" << h << " differs from golden " << gw << "x" << gh;
  }
  for (size_t i = 0; i < actual.size(); i += 3) {
    if (actual[i] != golden[i] || actual[i + 1] != golden[i + 1] || actual[i + 2] != golden[i + 2]) {
      WriteRgbPpm(name + ".actual.ppm", w, h, actual);
      const size_t px = i / 3;
      return ::testing::AssertionFailure()
             << name << ": first difference at (" << px % static_cast<size_t>(w) << ", " << px / static_cast<size_t>(w)
             << "): got " << int(actual[i]) << "," << int(actual[i + 1]) << "," << int(actual[i + 2]) << " want "
             << int(golden[i]) << "," << int(golden[i + 1]) << "," << int(golden[i + 2]);
    }
  }
  return ::testing::AssertionSuccess();
}

class DeviceFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The game's own set-up: DirectDraw, render target, Z-buffer and Direct3D device, windowed.
    CGraphicsDevice* graphics = CGraphicsDevice::GetInstance();
    ASSERT_TRUE(graphics->Screen(nullptr, kWidth, kHeight, 16, FALSE));
    dd_ = graphics->GetDirectDraw();
    back_ = graphics->GetBackSurface();
    zbuffer_ = graphics->GetZBuffer();
    d3d_ = graphics->GetDirect3D();
    device_ = graphics->GetDevice();
    ASSERT_TRUE(dd_ && back_ && zbuffer_ && d3d_ && device_);

    D3DVIEWPORT7 vp = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
    ASSERT_EQ(D3D_OK, device_->SetViewport(&vp));
    D3DMATRIX world;
    D3DXMatrixIdentity(&world);
    device_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    D3DMATRIX proj;
    D3DXMatrixOrtho(&proj, static_cast<float>(kWidth), static_cast<float>(kHeight), 1.0f, 1000.0f);
    device_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    // Left-handed look-at from (320, -240, -240) to (320, -240, 0) with up (0, 1, 0): the axes stay
    // the world's, only the eye moves to the origin.
    D3DMATRIX view;
    D3DXMatrixIdentity(&view);
    view._41 = -320.0f;
    view._42 = 240.0f;
    view._43 = 240.0f;
    device_->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    device_->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
    device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device_->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
  }

  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (zbuffer_) zbuffer_->Release();
    if (back_) back_->Release();
    if (dd_) dd_->Release();
    device_ = nullptr;
    d3d_ = nullptr;
    zbuffer_ = nullptr;
    back_ = nullptr;
    dd_ = nullptr;
    CGraphicsDevice::DestroyInstance();
  }

  // The lighting of start-up for lit quads (the fade, the scenes): one white light along +z onto
  // the quads' normals, no ambient light, and no depth test.
  void SetUpStartLight() {
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = {1, 1, 1, 0};
    light.dvDirection = {0, 0, 1};
    ASSERT_EQ(D3D_OK, device_->SetLight(0, &light));
    ASSERT_EQ(D3D_OK, device_->LightEnable(0, TRUE));
    device_->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
    device_->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  }

  // Our own references (released in TearDown); the graphics device singleton also answers.
  IDirectDraw7* DirectDraw() const { return dd_; }
  IDirectDrawSurface7* Back() const { return back_; }
  IDirect3DDevice7* Device() const { return device_; }

  // Clears the render target to an A8R8G8B8 colour and the Z-buffer to 1.
  void Clear(D3DCOLOR color) { device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0); }
  bool BeginScene() { return device_->BeginScene() == D3D_OK; }
  bool EndScene() { return device_->EndScene() == D3D_OK; }

  // Render-target pixel as its raw 565 value or widened to 8 bits per channel.
  uint16_t Pixel565(int x, int y) const { return static_cast<uint16_t>(ReadSurfacePixel(back_, x, y)); }
  Rgb PixelRgb(int x, int y) const { return ReadSurfaceRgb(back_, x, y); }

  // Golden compare of the render target, or of a region of it.
  ::testing::AssertionResult MatchesGolden(const std::string& name, const RECT* region = nullptr) const {
    return MatchesGoldenImage(name, back_, region);
  }

  IDirectDraw7* dd_ = nullptr;
  IDirectDrawSurface7* back_ = nullptr;
  IDirectDrawSurface7* zbuffer_ = nullptr;
  IDirect3D7* d3d_ = nullptr;
  IDirect3DDevice7* device_ = nullptr;
};

// The real device seen through different texture capabilities (powers of two, square only) or a
// software device's GUID: everything but GetCaps goes to the real device.
class CapsDevice : public IDirect3DDevice7 {
 public:
  CapsDevice(IDirect3DDevice7* real, DWORD extraTextureCaps, const GUID& guid)
      : real_(real), extra_(extraTextureCaps), guid_(guid) {}
  HRESULT QueryInterface(REFIID riid, LPVOID* out) override { return real_->QueryInterface(riid, out); }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetCaps(LPD3DDEVICEDESC7 desc) override {
    const HRESULT hr = real_->GetCaps(desc);
    if (SUCCEEDED(hr)) {
      desc->dpcTriCaps.dwTextureCaps |= extra_;
      desc->deviceGUID = guid_;
    }
    return hr;
  }
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK cb, LPVOID arg) override {
    return real_->EnumTextureFormats(cb, arg);
  }
  HRESULT BeginScene() override { return real_->BeginScene(); }
  HRESULT EndScene() override { return real_->EndScene(); }
  HRESULT GetDirect3D(LPDIRECT3D7* out) override { return real_->GetDirect3D(out); }
  HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* out) override { return real_->GetRenderTarget(out); }
  HRESULT Clear(DWORD n, LPD3DRECT r, DWORD f, D3DCOLOR c, D3DVALUE z, DWORD s) override {
    return real_->Clear(n, r, f, c, z, s);
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE t, LPD3DMATRIX m) override { return real_->SetTransform(t, m); }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE t, LPD3DMATRIX m) override { return real_->GetTransform(t, m); }
  HRESULT SetViewport(LPD3DVIEWPORT7 v) override { return real_->SetViewport(v); }
  HRESULT GetViewport(LPD3DVIEWPORT7 v) override { return real_->GetViewport(v); }
  HRESULT SetMaterial(LPD3DMATERIAL7 m) override { return real_->SetMaterial(m); }
  HRESULT GetMaterial(LPD3DMATERIAL7 m) override { return real_->GetMaterial(m); }
  HRESULT SetLight(DWORD i, LPD3DLIGHT7 l) override { return real_->SetLight(i, l); }
  HRESULT GetLight(DWORD i, LPD3DLIGHT7 l) override { return real_->GetLight(i, l); }
  HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override { return real_->SetRenderState(s, v); }
  HRESULT GetRenderState(D3DRENDERSTATETYPE s, LPDWORD v) override { return real_->GetRenderState(s, v); }
  HRESULT BeginStateBlock() override { return real_->BeginStateBlock(); }
  HRESULT EndStateBlock(LPDWORD h) override { return real_->EndStateBlock(h); }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, DWORD fvf, LPVOID v, DWORD n, DWORD f) override {
    return real_->DrawPrimitive(t, fvf, v, n, f);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, DWORD fvf, LPVOID v, DWORD n, LPWORD i, DWORD ni,
                               DWORD f) override {
    return real_->DrawIndexedPrimitive(t, fvf, v, n, i, ni, f);
  }
  HRESULT GetTexture(DWORD s, LPDIRECTDRAWSURFACE7* t) override { return real_->GetTexture(s, t); }
  HRESULT SetTexture(DWORD s, LPDIRECTDRAWSURFACE7 t) override { return real_->SetTexture(s, t); }
  HRESULT GetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, LPDWORD v) override {
    return real_->GetTextureStageState(s, t, v);
  }
  HRESULT SetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
    return real_->SetTextureStageState(s, t, v);
  }
  HRESULT ApplyStateBlock(DWORD h) override { return real_->ApplyStateBlock(h); }
  HRESULT CaptureStateBlock(DWORD h) override { return real_->CaptureStateBlock(h); }
  HRESULT DeleteStateBlock(DWORD h) override { return real_->DeleteStateBlock(h); }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE t, LPDWORD h) override { return real_->CreateStateBlock(t, h); }
  HRESULT LightEnable(DWORD i, BOOL b) override { return real_->LightEnable(i, b); }
  HRESULT GetLightEnable(DWORD i, BOOL* b) override { return real_->GetLightEnable(i, b); }

 private:
  IDirect3DDevice7* real_;
  DWORD extra_;
  GUID guid_;
};

}  // namespace vztest
