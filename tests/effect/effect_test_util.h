// Shared pieces of the effect tests: a device fixture that empties the registry and the texture
// cache around each test, and a writer of small solid BMP pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../graphics/device_fixture.h"
#include "effect/VPXEffect.h"
#include "xfile/d3dtextr.h"

namespace efftest {

// A 24-bit bottom-up BMP of w x h pixels; the pixel function answers 0xRRGGBB for (x, y from top).
template <typename PixelFn>
inline bool WriteBmp(const std::string& path, int w, int h, PixelFn pixel) {
  const int rowBytes = (w * 3 + 3) & ~3;
  const uint32_t imageSize = static_cast<uint32_t>(rowBytes * h);
  std::vector<uint8_t> data(54 + imageSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    data[at] = static_cast<uint8_t>(v);
    data[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  data[0] = 'B';
  data[1] = 'M';
  put32(2, static_cast<uint32_t>(data.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, 24);
  put32(34, imageSize);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &data[54 + static_cast<size_t>((h - 1 - y) * rowBytes)];
    for (int x = 0; x < w; ++x) {
      const uint32_t c = pixel(x, y);
      row[x * 3] = static_cast<uint8_t>(c);
      row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

inline bool WriteSolidBmp(const std::string& path, int w, int h, uint32_t rgb) {
  return WriteBmp(path, w, h, [rgb](int, int) { return rgb; });
}

// Writes the twelve explosion frames into Stage/ of the working folder, frame k (1..12) in the
// colour colours[k - 1].
inline bool WriteBombFrames(const uint32_t (&colours)[12]) {
  ::mkdir("Stage", 0755);
  for (int k = 1; k <= 12; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "Stage/EnemyBomb%02d.bmp", k);
    if (!WriteSolidBmp(name, 16, 16, colours[k - 1])) return false;
  }
  return true;
}

class EffectDeviceTest : public vztest::DeviceFixture {
 protected:
  void SetUp() override {
    vztest::DeviceFixture::SetUp();
    ClearEffects();
    CVPXEffect::m_lpDevice = Device();
  }
  void TearDown() override {
    ClearEffects();
    // Cached surfaces belong to this test's device.
    TextrDestroyAll();
    CVPXEffect::m_lpDevice = nullptr;
    vztest::DeviceFixture::TearDown();
  }

  // States that no effect may rely on: every draw must set its own.
  void SetHostileStates() {
    Device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    Device()->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
    Device()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  }

  // Draws one effect in a scene of its own.
  int DrawInScene(CVPXEffect* effect) {
    EXPECT_TRUE(BeginScene());
    const int result = DrawEffect(Device(), effect);
    EXPECT_TRUE(EndScene());
    return result;
  }

  // A plain texture surface (not from the cache) to stand for whatever a caller had bound.
  IDirectDrawSurface7* MakeTexture() {
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = 8;
    d.dwHeight = 8;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(DD_OK, DirectDraw()->CreateSurface(&d, &s, nullptr));
    return s;
  }

  static ULONG RefCount(IUnknown* u) {
    u->AddRef();
    return u->Release();
  }
};

}  // namespace efftest
