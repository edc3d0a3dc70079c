// Shared set-up of the sprite, big-sprite and plane-surface tests: the drawing fixture with the
// graphics device's alpha texture format chosen, a white light along the view axis (sprites are
// lit quads), plain 565 pictures filled by a function, and a capture of the debugger output.
#pragma once

#include <cstdio>
#include <functional>
#include <vector>
#include <string>

#include "d3dx.h"
#include "device_fixture.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/Sprite.h"
#include "graphics/util_surface.h"
#include "platform_testing.h"

namespace vztest {

// A 24-bit bottom-up BMP file of w x h whose pixel (x, y) is fn(x, y) as 0xRRGGBB.
inline void WriteBmp(const std::string& path, int w, int h, uint32_t (*fn)(int, int)) {
  const int pitch = (w * 3 + 3) & ~3;
  const uint32_t size = 54u + static_cast<uint32_t>(pitch * h);
  std::vector<uint8_t> file(size, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  file[26] = 1;
  file[28] = 24;
  put32(34, static_cast<uint32_t>(pitch * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = fn(x, y);
      uint8_t* p = &file[54 + static_cast<size_t>((h - 1 - y) * pitch + x * 3)];
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}


inline std::string& CapturedDebugText() {
  static std::string text;
  return text;
}

inline void CaptureDebugText(const char* text) { CapturedDebugText() += text; }

// A 565 value that survives the trip through a 1-5-5-5 texture unchanged (green's low bit repeats
// its top bit, as widening by bit replication gives it back).
inline uint16_t Pixel565From555(uint32_t r5, uint32_t g5, uint32_t b5) {
  const uint32_t g6 = (g5 << 1) | (g5 >> 4);
  return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

class SpriteFixture : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    if (HasFatalFailure()) return;
    // The graphics device chooses the alpha texture format that every sprite texture uses.
    CGraphicsDevice* gd = CGraphicsDevice::GetInstance();
    if (!gd->IsDirect3DReady()) {
      ASSERT_EQ(1, gd->Screen(nullptr, kWidth, kHeight, 16, FALSE));
    }
    const DDPIXELFORMAT* format = gd->GetAlphaTextureFormat();
    ASSERT_NE(nullptr, format);
    ASSERT_EQ(16u, format->dwRGBBitCount);
    ASSERT_EQ(0x8000u, format->dwRGBAlphaBitMask);

    // The game's default stage states and a white light shining along +z onto the quads.
    Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Device()->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    Device()->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    D3DLIGHT7 light;
    std::memset(&light, 0, sizeof light);
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse.r = light.dcvDiffuse.g = light.dcvDiffuse.b = light.dcvDiffuse.a = 1.0f;
    light.dvDirection.z = 1.0f;
    Device()->SetLight(0, &light);
    Device()->LightEnable(0, TRUE);
    Device()->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
    g_isUpdatePhase = 0;
    CapturedDebugText().clear();
    SetDebugSinkForTesting(&CaptureDebugText);
  }

  void TearDown() override {
    SetDebugSinkForTesting(nullptr);
    g_isUpdatePhase = 0;
    DeviceFixture::TearDown();
  }

  static void TearDownTestSuite() { CGraphicsDevice::DestroyInstance(); }

  // A system-memory plain surface of the display format filled by fn(x, y) -> 565 value.
  IDirectDrawSurface7* MakePicture(int w, int h, const std::function<uint16_t(int, int)>& fn) {
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* s = nullptr;
    if (DirectDraw()->CreateSurface(&d, &s, nullptr) != DD_OK) return nullptr;
    DDSURFACEDESC2 l;
    std::memset(&l, 0, sizeof l);
    l.dwSize = sizeof l;
    if (s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr) != DD_OK) return s;
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(l.lpSurface) + static_cast<ptrdiff_t>(y) * l.lPitch);
      for (int x = 0; x < w; ++x) row[x] = fn(x, y);
    }
    s->Unlock(nullptr);
    return s;
  }

  // Draws with a matrix that first applies `local` and then moves the origin to pixel (x, y).
  int DrawAt(CSprite& sprite, float x, float y, float alpha, int colorKey, const D3DMATRIX* local = nullptr) {
    D3DMATRIX m;
    D3DXMatrixIdentity(&m);
    m._41 = x;
    m._42 = -y;
    if (local != nullptr) D3DXMatrixMultiply(&m, local, &m);
    EXPECT_TRUE(BeginScene());
    const int result = sprite.Draw(Device(), &m, alpha, colorKey);
    EXPECT_TRUE(EndScene());
    return result;
  }
};

}  // namespace vztest
