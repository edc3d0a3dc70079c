// Drawing a loaded model through the device: lit opaque and blended meshes placed by their
// frames, the override material, and the device state left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dxfile.h"
#include "graphics/device_fixture.h"
#include "xfile/d3dfile.h"
#include "xfile/d3dtextr.h"

namespace {

std::string DataPath(const char* name) {
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/xfile/data/" + name;
}

class XFileRenderTest : public vztest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_EQ(S_OK, model_.Load(DataPath("lit.x").c_str()));
    // One white light shining into the screen, no ambient: a face turned to the viewer is lit
    // with its full diffuse colour.
    D3DLIGHT7 light;
    std::memset(&light, 0, sizeof light);
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.dvDirection = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(D3D_OK, Device()->SetLight(0, &light));
    ASSERT_EQ(D3D_OK, Device()->LightEnable(0, TRUE));
    Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    Device()->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
  }

  void Draw(D3DMATERIAL7* overrideMaterial) {
    Clear(0xFFFFFFFFu);
    ASSERT_TRUE(BeginScene());
    EXPECT_EQ(S_OK, model_.Render(Device(), overrideMaterial));
    ASSERT_TRUE(EndScene());
  }

  CXFile model_;
};

void ExpectNear(const vztest::Rgb& px, int r, int g, int b, const char* where) {
  EXPECT_NEAR(r, px.r, 8) << where;
  EXPECT_NEAR(g, px.g, 8) << where;
  EXPECT_NEAR(b, px.b, 8) << where;
}

TEST_F(XFileRenderTest, DrawsLitMeshesWhereTheirFramesPutThem) {
  Draw(nullptr);
  // The red square spans pixels 100..199 (its frame moves it to (150, 150)).
  ExpectNear(PixelRgb(150, 150), 255, 0, 0, "red centre");
  ExpectNear(PixelRgb(101, 101), 255, 0, 0, "red corner");
  ExpectNear(PixelRgb(198, 198), 255, 0, 0, "red far corner");
  ExpectNear(PixelRgb(98, 150), 255, 255, 255, "left of red");
  ExpectNear(PixelRgb(150, 202), 255, 255, 255, "below red");
  // The blue square (alpha 0.5) is blended over the white background.
  ExpectNear(PixelRgb(350, 150), 128, 128, 255, "blended blue");
  ExpectNear(PixelRgb(450, 150), 255, 255, 255, "right of blue");
}

TEST_F(XFileRenderTest, OverrideMaterialReplacesEveryGroupMaterial) {
  D3DMATERIAL7 green;
  std::memset(&green, 0, sizeof green);
  green.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
  Draw(&green);
  ExpectNear(PixelRgb(150, 150), 0, 255, 0, "red square drawn green");
  ExpectNear(PixelRgb(350, 150), 0, 255, 0, "blue square drawn green and opaque");
}

TEST_F(XFileRenderTest, LeavesTheDeviceStateAsItWas) {
  // A texture bound by the caller, and other state of its own.
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = 8;
  desc.dwHeight = 8;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  IDirectDrawSurface7* texture = nullptr;
  ASSERT_EQ(DD_OK, DirectDraw()->CreateSurface(&desc, &texture, nullptr));
  ASSERT_EQ(D3D_OK, Device()->SetTexture(0, texture));
  D3DMATERIAL7 material;
  std::memset(&material, 0, sizeof material);
  material.diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
  Device()->SetMaterial(&material);
  D3DMATRIX world;
  std::memset(&world, 0, sizeof world);
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  world._41 = 7.0f;
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  Device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  Device()->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  Device()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
  texture->AddRef();
  const ULONG refsBefore = texture->Release();

  ASSERT_TRUE(BeginScene());
  EXPECT_EQ(S_OK, model_.Render(Device(), nullptr));
  ASSERT_TRUE(EndScene());

  texture->AddRef();
  EXPECT_EQ(refsBefore, texture->Release()) << "the texture handed out by GetTexture was not released";
  IDirectDrawSurface7* bound = nullptr;
  ASSERT_EQ(D3D_OK, Device()->GetTexture(0, &bound));
  EXPECT_EQ(texture, bound);
  if (bound) bound->Release();
  D3DMATERIAL7 m;
  Device()->GetMaterial(&m);
  EXPECT_EQ(0, std::memcmp(&m, &material, sizeof m));
  D3DMATRIX w;
  Device()->GetTransform(D3DTRANSFORMSTATE_WORLD, &w);
  EXPECT_EQ(0, std::memcmp(&w, &world, sizeof w));
  DWORD value = 0;
  Device()->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &value);
  EXPECT_EQ(static_cast<DWORD>(FALSE), value);
  Device()->GetRenderState(D3DRENDERSTATE_SRCBLEND, &value);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), value);
  Device()->GetRenderState(D3DRENDERSTATE_DESTBLEND, &value);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ZERO), value);
  Device()->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(XFileRenderTest, BindsTheGroupTextureFromTheCache) {
  // A 2 x 2 green TGA named by the red material of materials.x.
  const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  FILE* f = std::fopen("red.tga", "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(header, 1, sizeof header, f);
  const unsigned char green[3] = {0, 255, 0};  // B, G, R
  for (int i = 0; i < 4; ++i) std::fwrite(green, 1, 3, f);
  std::fclose(f);
  CXFile painted;
  ASSERT_EQ(S_OK, painted.Load(DataPath("materials.x").c_str()));
  ASSERT_EQ(S_OK, TextrRestore("red.tga", Device()));
  painted.ScaleMeshes(100.0f);
  // Unlit and uncut, moved so that the mesh's (0..200, 0..200) covers rows 100..300.
  Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  D3DMATRIX world;
  std::memset(&world, 0, sizeof world);
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  world._42 = -300.0f;
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  Clear(0xFFFFFFFFu);
  ASSERT_TRUE(BeginScene());
  EXPECT_EQ(S_OK, painted.Render(Device(), nullptr));
  ASSERT_TRUE(EndScene());
  // Face (0, 2, 3) of the textured group covers (20, 230): the texture's green, not the
  // material's red.
  ExpectNear(PixelRgb(20, 230), 0, 255, 0, "textured face");
  EXPECT_EQ(TextrGetSurface("red.tga"), painted.FindObject("Painted")->m_Material[0].m_pTexture);
  TextrDestroy("red.tga");
}

}  // namespace
