/*
 * Tests CRenderStateBlock and FillSurfaceWithGreen. CRenderStateBlock holds three device state
 * block handles that are created together and deleted together. The tests check the handles'
 * lifetime against the device's ApplyStateBlock, the render states each block sets or leaves, and
 * the pixels blocks 1 and 2 produce when a keyed texture and a depth-tested quad are drawn.
 * TearDown deletes the blocks before the device fixture goes; a second delete is tested to do
 * nothing. Helpers draw a 20-pixel square in screen-mapped coordinates, select vertex-only colour,
 * and build small test surfaces.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device_fixture.h"
#include "graphics/RenderStateBlock.h"

namespace {

class RenderStateBlockTest : public vztest::DeviceFixture {
 protected:
  void TearDown() override {
    CRenderStateBlock::Delete(Device());
    DeviceFixture::TearDown();
  }

  DWORD State(D3DRENDERSTATETYPE s) {
    // v keeps this initial value if GetRenderState does not write it, so a failed read fails the
    // comparison instead of passing by chance.
    DWORD v = 0xDEADBEEFu;
    Device()->GetRenderState(s, &v);
    return v;
  }
  DWORD StageState(D3DTEXTURESTAGESTATETYPE s) {
    DWORD v = 0xDEADBEEFu;
    Device()->GetTextureStageState(0, s, &v);
    return v;
  }

  // A square of side 20 around pixel (cx, cy) at world depth z, texture coordinates 0..1.
  void DrawQuad(float cx, float cy, float z, D3DCOLOR color = 0xFFFFFFFFu) {
    D3DLVERTEX v[4];
    std::memset(v, 0, sizeof v);
    // Pixel y is negated into world y, so the square spans pixels cx-10..cx+10 and cy-10..cy+10.
    // Strip order is top-left, top-right, bottom-left, bottom-right, with matching texture
    // coordinates.
    const float xs[4] = {cx - 10, cx + 10, cx - 10, cx + 10}, ys[4] = {-(cy - 10), -(cy - 10), -(cy + 10), -(cy + 10)};
    const float us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xs[i];
      v[i].y = ys[i];
      v[i].z = z;
      v[i].color = color;
      v[i].tu = us[i];
      v[i].tv = vs[i];
    }
    ASSERT_TRUE(BeginScene());
    ASSERT_EQ(D3D_OK, Device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0));
    ASSERT_TRUE(EndScene());
  }

  // Untextured: the vertex colour only.
  void ColourFromVertices() {
    Device()->SetTexture(0, nullptr);
    Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    Device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  }

  // A 2 x 1 display-format texture: left texel pure green (its colour key), right texel red.
  IDirectDrawSurface7* MakeKeyedTexture() {
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = 2;
    d.dwHeight = 1;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
    // The texture takes the back buffer's pixel format, so the raw 565 values written below hold
    // their meaning.
    EXPECT_EQ(DD_OK, Back()->GetPixelFormat(&d.ddpfPixelFormat));
    IDirectDrawSurface7* t = nullptr;
    if (DirectDraw()->CreateSurface(&d, &t, nullptr) != DD_OK) return nullptr;
    DDSURFACEDESC2 l;
    std::memset(&l, 0, sizeof l);
    l.dwSize = sizeof l;
    EXPECT_EQ(DD_OK, t->Lock(nullptr, &l, DDLOCK_WAIT, nullptr));
    auto* row = static_cast<uint16_t*>(l.lpSurface);
    row[0] = 0x07E0;
    row[1] = 0xF800;
    t->Unlock(nullptr);
    // The key range is exactly the green texel's value.
    DDCOLORKEY key = {0x07E0, 0x07E0};
    EXPECT_EQ(DD_OK, t->SetColorKey(DDCKEY_SRCBLT, &key));
    return t;
  }

  IDirectDrawSurface7* MakePlain(const DDPIXELFORMAT* format) {
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    // Without a format, the surface takes the display's format.
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
    d.dwWidth = 8;
    d.dwHeight = 4;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (format) d.ddpfPixelFormat = *format;
    IDirectDrawSurface7* s = nullptr;
    if (DirectDraw()->CreateSurface(&d, &s, nullptr) != DD_OK) return nullptr;
    return s;
  }
};

TEST_F(RenderStateBlockTest, HandlesLiveFromCreateToDelete) {
  // Before Create, every handle reads 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0u, CRenderStateBlock::GetHandle(i));
  EXPECT_EQ(1, CRenderStateBlock::Create(Device()));
  DWORD first[3];
  for (int i = 0; i < 3; ++i) {
    first[i] = CRenderStateBlock::GetHandle(i);
    EXPECT_NE(0u, first[i]) << i;
  }
  // Creating again deletes the old three: exactly three stay alive.
  EXPECT_EQ(1, CRenderStateBlock::Create(Device()));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(0u, CRenderStateBlock::GetHandle(i));
    // The device rejects the old handles and applies the new ones.
    EXPECT_EQ(D3DERR_INVALIDSTATEBLOCK, Device()->ApplyStateBlock(first[i])) << i;
    EXPECT_EQ(D3D_OK, Device()->ApplyStateBlock(CRenderStateBlock::GetHandle(i))) << i;
  }
  DWORD second[3];
  for (int i = 0; i < 3; ++i) second[i] = CRenderStateBlock::GetHandle(i);
  CRenderStateBlock::Delete(Device());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0u, CRenderStateBlock::GetHandle(i));
    EXPECT_EQ(D3DERR_INVALIDSTATEBLOCK, Device()->ApplyStateBlock(second[i])) << i;
  }
  CRenderStateBlock::Delete(Device());  // nothing left to delete
  // Indices outside 0..2 are ignored.
  CRenderStateBlock::Apply(Device(), 3);
  CRenderStateBlock::Capture(Device(), -1);
  EXPECT_EQ(0u, CRenderStateBlock::GetHandle(3));
}

TEST_F(RenderStateBlockTest, StatesReadBackAfterEachBlock) {
  ASSERT_EQ(1, CRenderStateBlock::Create(Device()));
  const D3DRENDERSTATETYPE kStates[] = {D3DRENDERSTATE_COLORKEYENABLE, D3DRENDERSTATE_ALPHABLENDENABLE,
                                        D3DRENDERSTATE_LIGHTING,       D3DRENDERSTATE_CULLMODE,
                                        D3DRENDERSTATE_SRCBLEND,       D3DRENDERSTATE_DESTBLEND,
                                        D3DRENDERSTATE_ZWRITEENABLE};
  // A state set different from both blocks.
  const DWORD kMarked[] = {FALSE, TRUE, FALSE, D3DCULL_CW, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE};
  // Block 0 leaves all seven states as marked. Block 1 turns on colour keying and lighting, turns
  // off blending and culling, and sets ONE/ZERO. Block 2 turns on blending with ONE/ONE, turns off
  // culling and lighting, and turns off z writes.
  const DWORD kAfter[3][7] = {
      {FALSE, TRUE, FALSE, D3DCULL_CW, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE},  // unchanged
      {TRUE, FALSE, TRUE, D3DCULL_NONE, D3DBLEND_ONE, D3DBLEND_ZERO, TRUE},
      {FALSE, TRUE, FALSE, D3DCULL_NONE, D3DBLEND_ONE, D3DBLEND_ONE, FALSE},
  };
  const D3DTEXTURESTAGESTATETYPE kStages[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_ALPHAOP, D3DTSS_MAGFILTER};
  const DWORD kStageValues[] = {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTOP_DISABLE, D3DTFG_LINEAR};
  for (int block = 0; block < 3; ++block) {
    // The marked values are set again before every block, so each Apply starts from the same
    // state.
    for (size_t i = 0; i < 7; ++i) Device()->SetRenderState(kStates[i], kMarked[i]);
    for (size_t i = 0; i < 4; ++i) Device()->SetTextureStageState(0, kStages[i], kStageValues[i]);
    CRenderStateBlock::Apply(Device(), block);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(kAfter[block][i], State(kStates[i])) << "block " << block << " state " << i;
    // No block touches the texture stages.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(kStageValues[i], StageState(kStages[i])) << "block " << block;
  }
}

TEST_F(RenderStateBlockTest, Block1KeysAndOverwritesBlock2Adds) {
  ASSERT_EQ(1, CRenderStateBlock::Create(Device()));
  IDirectDrawSurface7* texture = MakeKeyedTexture();
  ASSERT_NE(nullptr, texture);
  struct Case {
    int block;
    uint16_t keyedHalf, redHalf, afterGreenBehind;
  };
  // Background blue 0x001F, colour keying off before the block. Block 1: the green texel is
  // dropped, red replaces blue, and a green quad behind it is hidden by the depth written.
  // Block 2: both texels add to blue and the green quad behind still draws, adding again.
  const Case cases[] = {
      {1, 0x001F, 0xF800, 0xF800},
      {2, 0x07E0 | 0x001F, 0xF800 | 0x001F, 0xFFFF},
  };
  for (const Case& c : cases) {
    Clear(0xFF0000FFu);
    // Blending and destination blend are set opposite to what the block chooses, so the pixels
    // show the block's values and not leftovers.
    Device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, c.block == 1 ? TRUE : FALSE);
    Device()->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.block == 1 ? D3DBLEND_ONE : D3DBLEND_ZERO);
    Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    Device()->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
    CRenderStateBlock::Apply(Device(), c.block);
    // Textured quad: left half keyed green, right half red.
    Device()->SetTexture(0, texture);
    Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    DrawQuad(100, 50, 0);
    // Probes: x 94 is over the keyed left texel, 106 over the red right texel, and 115 outside the
    // quad spanning 90..110.
    EXPECT_EQ(c.keyedHalf, Pixel565(94, 50)) << "block " << c.block;
    EXPECT_EQ(c.redHalf, Pixel565(106, 50)) << "block " << c.block;
    EXPECT_EQ(0x001Fu, Pixel565(115, 50)) << "block " << c.block;
    // Plain green behind the first quad, over the right half.
    ColourFromVertices();
    // A green square spanning 100..120 at depth 10, behind the textured one at depth 0.
    DrawQuad(110, 50, 10, 0xFF00FF00u);
    // In block 2, z writes are off, so the green adds to red over blue: 0xF81F with 0x07E0 gives
    // 0xFFFF.
    EXPECT_EQ(c.afterGreenBehind, Pixel565(106, 50)) << "block " << c.block;
    // Where nothing was in front, green lands in both modes (over blue: opaque or added).
    EXPECT_EQ(c.block == 1 ? 0x07E0 : 0x07FF, Pixel565(118, 50)) << "block " << c.block;
    Device()->SetTexture(0, nullptr);
  }
  texture->Release();
}

TEST_F(RenderStateBlockTest, FillSurfaceWithGreenUsesTheGreenMask) {
  DDPIXELFORMAT f555;
  std::memset(&f555, 0, sizeof f555);
  f555.dwSize = sizeof f555;
  f555.dwFlags = DDPF_RGB;
  f555.dwRGBBitCount = 16;
  f555.dwRBitMask = 0x7C00;
  f555.dwGBitMask = 0x03E0;
  f555.dwBBitMask = 0x001F;
  DDPIXELFORMAT f565 = f555;
  f565.dwRBitMask = 0xF800;
  f565.dwGBitMask = 0x07E0;
  DDPIXELFORMAT f888 = f555;
  f888.dwRGBBitCount = 32;
  f888.dwRBitMask = 0xFF0000;
  f888.dwGBitMask = 0x00FF00;
  f888.dwBBitMask = 0x0000FF;
  struct Case {
    const DDPIXELFORMAT* format;
    uint32_t green;
  };
  // Each case expects its format's green mask at every pixel.
  const Case cases[] = {{&f565, 0x07E0}, {&f555, 0x03E0}, {&f888, 0x00FF00}};
  for (const Case& c : cases) {
    IDirectDrawSurface7* s = MakePlain(c.format);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1, FillSurfaceWithGreen(s));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(c.green, vztest::ReadSurfacePixel(s, x, y)) << x << "," << y;
    s->Release();
  }
  // The render target too.
  EXPECT_EQ(1, FillSurfaceWithGreen(Back()));
  EXPECT_EQ(0x07E0u, Pixel565(0, 0));
  EXPECT_EQ(0x07E0u, Pixel565(639, 479));
  // A null surface returns 0.
  EXPECT_EQ(0, FillSurfaceWithGreen(nullptr));
}

}  // namespace
