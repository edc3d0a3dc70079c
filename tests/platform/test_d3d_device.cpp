// The Direct3D 7 device as the game drives it: reaching it from DirectDraw, the enumerations,
// caps, states and state blocks, scenes, reference counts, and pixels of the game's own set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3dx.h"
#include "direct3d.h"
#include "directdraw.h"
#include "surface_desc.h"

namespace {

// RefCount adds and then drops one reference. It returns what Release reports, which is the count
// as it stood before the call, and leaves that count unchanged.
ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

using ddtest::Desc;

struct Formats {
  // The list holds every format the enumeration delivered, in delivery order, which MakeTexture
  // and the format test rely on.
  std::vector<DDPIXELFORMAT> list;
};

HRESULT CALLBACK CollectFormat(LPDDPIXELFORMAT format, LPVOID context) {
  static_cast<Formats*>(context)->list.push_back(*format);
  // Returning D3DENUMRET_OK keeps the enumeration going, so every format is collected.
  return D3DENUMRET_OK;
}

struct Devices {
  int count = 0;
  D3DDEVICEDESC7 desc{};
};

HRESULT CALLBACK CollectDevice(LPSTR, LPSTR, LPD3DDEVICEDESC7 desc, LPVOID context) {
  auto* d = static_cast<Devices*>(context);
  ++d->count;
  // Only the last description is kept, which is enough because the caps test expects exactly one
  // device.
  d->desc = *desc;
  return D3DENUMRET_OK;
}

class D3DDeviceTest : public testing::Test {
 protected:
  // SetUp runs in a fixed order: the DirectDraw object, its cooperative level, Direct3D through
  // QueryInterface, a 64 x 48 render target, and a z-buffer in the first enumerated format. The
  // z-buffer is attached before CreateDevice, because a device made on a surface without one has
  // no z-buffer (see ClearWithoutZBufferFails).
  void SetUp() override {
    ASSERT_EQ(DD_OK, DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd_), IID_IDirectDraw7, nullptr));
    ASSERT_EQ(DD_OK, dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
    ASSERT_EQ(S_OK, dd_->QueryInterface(IID_IDirect3D7, reinterpret_cast<LPVOID*>(&d3d_)));
    DDSURFACEDESC2 rt = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 64, 48);
    ASSERT_EQ(DD_OK, dd_->CreateSurface(&rt, &target_, nullptr));
    Formats z;
    ASSERT_EQ(D3D_OK, d3d_->EnumZBufferFormats(IID_IDirect3DHALDevice, CollectFormat, &z));
    ASSERT_FALSE(z.list.empty());
    DDSURFACEDESC2 zd = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_ZBUFFER, 64, 48);
    zd.ddpfPixelFormat = z.list[0];
    ASSERT_EQ(DD_OK, dd_->CreateSurface(&zd, &zbuffer_, nullptr));
    ASSERT_EQ(DD_OK, target_->AddAttachedSurface(zbuffer_));
    ASSERT_EQ(D3D_OK, d3d_->CreateDevice(IID_IDirect3DHALDevice, target_, &device_));
  }
  // The device is released first and must drop to zero, which shows no test leaked a device
  // reference. The rest is released in the reverse order of creation.
  void TearDown() override {
    if (device_) {
      EXPECT_EQ(0u, device_->Release());
    }
    if (zbuffer_) zbuffer_->Release();
    if (target_) target_->Release();
    if (d3d_) d3d_->Release();
    if (dd_) dd_->Release();
  }

  // A texture in the sprites' format (A1R5G5B5) filled from `texels`, with a source colour key.
  IDirectDrawSurface7* MakeTexture(int w, int h, const std::vector<uint16_t>& texels, bool keyed, uint16_t key) {
    Formats f;
    device_->EnumTextureFormats(CollectFormat, &f);
    DDSURFACEDESC2 d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE,
                            static_cast<DWORD>(w), static_cast<DWORD>(h));
    d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    d.ddpfPixelFormat = f.list.at(2);  // A1R5G5B5
    IDirectDrawSurface7* tex = nullptr;
    EXPECT_EQ(DD_OK, dd_->CreateSurface(&d, &tex, nullptr));
    // If creation failed, the EXPECT above has already recorded the error, so the helper returns
    // null for the caller's ASSERT.
    if (!tex) return nullptr;
    DDSURFACEDESC2 lock = Desc(0, 0, 0, 0);
    EXPECT_EQ(DD_OK, tex->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr));
    for (int y = 0; y < h; ++y) {
      std::memcpy(static_cast<uint8_t*>(lock.lpSurface) + y * lock.lPitch, &texels[static_cast<size_t>(y) * w],
                  static_cast<size_t>(w) * 2);
    }
    tex->Unlock(nullptr);
    if (keyed) {
      DDCOLORKEY ck{key, key};
      EXPECT_EQ(DD_OK, tex->SetColorKey(DDCKEY_SRCBLT, &ck));
    }
    return tex;
  }

  // Pixel locks the whole target for each read and takes 2 bytes per pixel, since the target is
  // 16-bit 565 as the expected values show. Each call unlocks before it returns.
  uint16_t Pixel(int x, int y) {
    DDSURFACEDESC2 lock = Desc(0, 0, 0, 0);
    EXPECT_EQ(DD_OK, target_->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr));
    uint16_t v;
    std::memcpy(&v, static_cast<uint8_t*>(lock.lpSurface) + y * lock.lPitch + x * 2, 2);
    target_->Unlock(nullptr);
    return v;
  }

  // The game's set-up for a 64 x 48 target: viewport, orthographic projection, the view from
  // (W/2, -H/2, -240), light 0 along +z.
  void GameSetUp() {
    D3DVIEWPORT7 vp{0, 0, 64, 48, 0.0f, 1.0f};
    ASSERT_EQ(D3D_OK, device_->SetViewport(&vp));
    D3DXMATRIX proj;
    D3DXMatrixOrtho(&proj, 64, 48, 1.0f, 1000.0f);
    ASSERT_EQ(D3D_OK, device_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj));
    D3DMATRIX view{};
    view._11 = view._22 = view._33 = view._44 = 1.0f;
    view._41 = -32;
    view._42 = 24;
    view._43 = 240;
    ASSERT_EQ(D3D_OK, device_->SetTransform(D3DTRANSFORMSTATE_VIEW, &view));
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = light.dcvSpecular = light.dcvAmbient = {1, 1, 1, 0};
    light.dvDirection = {0, 0, 1};
    ASSERT_EQ(D3D_OK, device_->SetLight(0, &light));
    ASSERT_EQ(D3D_OK, device_->LightEnable(0, TRUE));
    device_->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
    device_->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // The target and z-buffer are cleared to white and to z 1.0 so that every later draw starts
    // from a known background.
    ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0));
  }

  IDirectDraw7* dd_ = nullptr;
  IDirect3D7* d3d_ = nullptr;
  IDirectDrawSurface7* target_ = nullptr;
  IDirectDrawSurface7* zbuffer_ = nullptr;
  IDirect3DDevice7* device_ = nullptr;
};

TEST_F(D3DDeviceTest, OneHardwareClassDeviceWithTheCapsTheGameNeeds) {
  Devices devices;
  ASSERT_EQ(D3D_OK, d3d_->EnumDevices(CollectDevice, &devices));
  EXPECT_EQ(1, devices.count);
  D3DDEVICEDESC7 caps;
  ASSERT_EQ(D3D_OK, device_->GetCaps(&caps));
  // GetCaps must return exactly the description that EnumDevices gave, byte for byte.
  EXPECT_EQ(0, std::memcmp(&caps, &devices.desc, sizeof(caps)));
  EXPECT_TRUE(caps.deviceGUID == IID_IDirect3DHALDevice);
  EXPECT_TRUE(caps.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION);
  EXPECT_FALSE(caps.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_FALSE(caps.dpcTriCaps.dwTextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY));
  EXPECT_EQ(2048u, caps.dwMaxTextureWidth);
  EXPECT_EQ(2048u, caps.dwMaxTextureHeight);
  EXPECT_TRUE(caps.dwDeviceRenderBitDepth & DDBD_16);
  EXPECT_TRUE(caps.dwDeviceZBufferBitDepth & DDBD_16);
  const DWORD used = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_SRCALPHA |
                     D3DPBLENDCAPS_INVSRCALPHA;
  EXPECT_EQ(used, caps.dpcTriCaps.dwSrcBlendCaps & used);
  EXPECT_EQ(used, caps.dpcTriCaps.dwDestBlendCaps & used);
  // The struct sizes are pinned, so copies and comparisons by memcmp stay valid.
  EXPECT_EQ(sizeof(D3DDEVICEDESC7), 236u);
  EXPECT_EQ(sizeof(D3DMATERIAL7), 68u);
  EXPECT_EQ(sizeof(D3DLIGHT7), 104u);

  Formats z;
  ASSERT_EQ(D3D_OK, d3d_->EnumZBufferFormats(IID_IDirect3DHALDevice, CollectFormat, &z));
  ASSERT_EQ(1u, z.list.size());
  EXPECT_EQ(DDPF_ZBUFFER, z.list[0].dwFlags);
  EXPECT_EQ(16u, z.list[0].dwZBufferBitDepth);
  // Only one 16-bit z format exists, and asking with the reference device's id is refused.
  EXPECT_NE(D3D_OK, d3d_->EnumZBufferFormats(IID_IDirect3DRefDevice, CollectFormat, &z));
}

TEST_F(D3DDeviceTest, TextureFormatsInOrder) {
  Formats f;
  ASSERT_EQ(D3D_OK, device_->EnumTextureFormats(CollectFormat, &f));
  struct Expected {
    DWORD bits, a, r, g, b;
  };
  const Expected expected[] = {{16, 0, 0xF800, 0x07E0, 0x001F},         {16, 0, 0x7C00, 0x03E0, 0x001F},
                               {16, 0x8000, 0x7C00, 0x03E0, 0x001F},    {16, 0xF000, 0x0F00, 0x00F0, 0x000F},
                               {32, 0, 0xFF0000, 0xFF00, 0xFF},         {32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF}};
  // The order matters, because MakeTexture selects its format by index. DDPF_ALPHAPIXELS must be
  // set exactly when the alpha mask is not zero.
  ASSERT_EQ(6u, f.list.size());
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(expected[i].bits, f.list[i].dwRGBBitCount) << i;
    EXPECT_EQ(expected[i].r, f.list[i].dwRBitMask) << i;
    EXPECT_EQ(expected[i].g, f.list[i].dwGBitMask) << i;
    EXPECT_EQ(expected[i].b, f.list[i].dwBBitMask) << i;
    EXPECT_EQ(expected[i].a, f.list[i].dwRGBAlphaBitMask) << i;
    EXPECT_EQ(expected[i].a != 0, (f.list[i].dwFlags & DDPF_ALPHAPIXELS) != 0) << i;
  }
}

TEST_F(D3DDeviceTest, ScenesNestNeitherWay) {
  D3DLVERTEX v[3] = {};
  // Ending or drawing outside a scene fails with D3DERR_SCENE_NOT_IN_SCENE.
  EXPECT_EQ(D3DERR_SCENE_NOT_IN_SCENE, device_->EndScene());
  EXPECT_EQ(D3DERR_SCENE_NOT_IN_SCENE, device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, 0));
  EXPECT_EQ(D3D_OK, device_->BeginScene());
  EXPECT_EQ(D3DERR_SCENE_IN_SCENE, device_->BeginScene());
  EXPECT_EQ(D3D_OK, device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, 0));
  // The vertex array holds D3DLVERTEX, so naming the pre-transformed XYZRHW format is rejected.
  EXPECT_EQ(D3DERR_INVALIDVERTEXFORMAT, device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW, v, 3, 0));
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, nullptr, 3, 0));
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, nullptr, 3, 0));
  WORD bad[3] = {0, 1, 3};
  // With 3 vertices the valid indices are 0..2, so index 3 is refused instead of read.
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, bad, 3, 0));
  // Failed draws leave the scene open, so EndScene still succeeds here.
  EXPECT_EQ(D3D_OK, device_->EndScene());
  EXPECT_EQ(D3DERR_SCENE_NOT_IN_SCENE, device_->EndScene());
}

TEST_F(D3DDeviceTest, EveryStateTheGameSetsReadsBack) {
  struct RS {
    D3DRENDERSTATETYPE type;
    DWORD value;
  };
  const RS renderStates[] = {
      {D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF},    {D3DRENDERSTATE_DITHERENABLE, FALSE},
      {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}, {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
      {D3DRENDERSTATE_LIGHTING, FALSE},        {D3DRENDERSTATE_SPECULARENABLE, TRUE},
      {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
      {D3DRENDERSTATE_ANTIALIAS, D3DANTI_NONE}, {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
      {D3DRENDERSTATE_COLORKEYENABLE, TRUE},   {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
      {D3DRENDERSTATE_ZWRITEENABLE, FALSE},    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCCOLOR},
      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA}};
  for (const RS& rs : renderStates) {
    ASSERT_EQ(D3D_OK, device_->SetRenderState(rs.type, rs.value)) << rs.type;
    // Presetting 12345 catches a getter that reports success but writes nothing.
    DWORD v = 12345;
    ASSERT_EQ(D3D_OK, device_->GetRenderState(rs.type, &v));
    EXPECT_EQ(rs.value, v) << rs.type;
  }
  struct TS {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  const TS stageStates[] = {{D3DTSS_COLOROP, D3DTOP_SELECTARG2},    {D3DTSS_COLORARG1, D3DTA_CURRENT},
                            {D3DTSS_COLORARG2, D3DTA_TEXTURE},      {D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA},
                            {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},      {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                            {D3DTSS_MINFILTER, D3DTFN_POINT},       {D3DTSS_MAGFILTER, D3DTFG_POINT}};
  for (const TS& ts : stageStates) {
    ASSERT_EQ(D3D_OK, device_->SetTextureStageState(0, ts.type, ts.value));
    DWORD v = 12345;
    ASSERT_EQ(D3D_OK, device_->GetTextureStageState(0, ts.type, &v));
    EXPECT_EQ(ts.value, v) << ts.type;
  }
  // D3DTSS_ADDRESS sets both the U and V address modes, as the two reads below check.
  ASSERT_EQ(D3D_OK, device_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP));
  DWORD u = 0, v = 0;
  device_->GetTextureStageState(0, D3DTSS_ADDRESSU, &u);
  device_->GetTextureStageState(0, D3DTSS_ADDRESSV, &v);
  EXPECT_EQ(static_cast<DWORD>(D3DTADDRESS_CLAMP), u);
  EXPECT_EQ(static_cast<DWORD>(D3DTADDRESS_CLAMP), v);
  // Out of range.
  DWORD dummy;
  // Render state 0 and 4000 are outside the table, and stage 8 lies past the stages the device
  // accepts.
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0), 1));
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(4000), 1));
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->GetRenderState(D3DRENDERSTATE_ZENABLE, nullptr));
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->SetTextureStageState(8, D3DTSS_COLOROP, 1));
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(99), &dummy));

  // Transforms, viewport, material, light.
  D3DMATRIX m{};
  m._11 = 2;
  m._42 = 7;
  for (D3DTRANSFORMSTATETYPE t : {D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_VIEW, D3DTRANSFORMSTATE_PROJECTION}) {
    ASSERT_EQ(D3D_OK, device_->SetTransform(t, &m));
    D3DMATRIX back{};
    ASSERT_EQ(D3D_OK, device_->GetTransform(t, &back));
    EXPECT_EQ(0, std::memcmp(&m, &back, sizeof(m)));
  }
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(9), &m));
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->SetTransform(D3DTRANSFORMSTATE_WORLD, nullptr));
  D3DVIEWPORT7 vp{4, 2, 40, 30, 0.0f, 1.0f}, vpBack{};
  ASSERT_EQ(D3D_OK, device_->SetViewport(&vp));
  ASSERT_EQ(D3D_OK, device_->GetViewport(&vpBack));
  EXPECT_EQ(0, std::memcmp(&vp, &vpBack, sizeof(vp)));
  // A viewport wider than the 64-pixel target is refused.
  D3DVIEWPORT7 tooBig{0, 0, 65, 48, 0.0f, 1.0f};
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->SetViewport(&tooBig));
  D3DMATERIAL7 mat{}, matBack{};
  mat.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  mat.power = 5;
  ASSERT_EQ(D3D_OK, device_->SetMaterial(&mat));
  ASSERT_EQ(D3D_OK, device_->GetMaterial(&matBack));
  EXPECT_EQ(0, std::memcmp(&mat, &matBack, sizeof(mat)));
  D3DLIGHT7 light{}, lightBack{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dvDirection = {0, 0, 1};
  ASSERT_EQ(D3D_OK, device_->SetLight(3, &light));
  ASSERT_EQ(D3D_OK, device_->GetLight(3, &lightBack));
  EXPECT_EQ(0, std::memcmp(&light, &lightBack, sizeof(light)));
  // enabled starts TRUE, so reading FALSE proves that a light just set begins disabled.
  BOOL enabled = TRUE;
  ASSERT_EQ(D3D_OK, device_->GetLightEnable(3, &enabled));
  EXPECT_FALSE(enabled);
  ASSERT_EQ(D3D_OK, device_->LightEnable(3, TRUE));
  ASSERT_EQ(D3D_OK, device_->GetLightEnable(3, &enabled));
  EXPECT_TRUE(enabled);
  // Light 7 was never set, so asking for it fails.
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->GetLight(7, &lightBack));
}

TEST_F(D3DDeviceTest, GettersHandOutReferences) {
  // The target's count already includes the device's reference, so getters must add exactly one on
  // top of it.
  const ULONG targetRefs = RefCount(target_);
  IDirectDrawSurface7* rt = nullptr;
  ASSERT_EQ(D3D_OK, device_->GetRenderTarget(&rt));
  EXPECT_EQ(target_, rt);
  EXPECT_EQ(targetRefs + 1, RefCount(target_));
  rt->Release();
  IDirect3D7* d3d = nullptr;
  const ULONG d3dRefs = RefCount(d3d_);
  ASSERT_EQ(D3D_OK, device_->GetDirect3D(&d3d));
  EXPECT_EQ(d3d_, d3d);
  EXPECT_EQ(d3dRefs + 1, RefCount(d3d_));
  d3d->Release();

  IDirectDrawSurface7* tex = MakeTexture(2, 2, {0, 0, 0, 0}, false, 0);
  ASSERT_NE(nullptr, tex);
  EXPECT_EQ(1u, RefCount(tex));
  ASSERT_EQ(D3D_OK, device_->SetTexture(0, tex));
  // Binding the texture adds the device's reference, making 2.
  EXPECT_EQ(2u, RefCount(tex));  // the device holds one
  IDirectDrawSurface7* got = nullptr;
  ASSERT_EQ(D3D_OK, device_->GetTexture(0, &got));
  EXPECT_EQ(tex, got);
  // GetTexture hands out one more reference, making 3, and the caller must release it.
  EXPECT_EQ(3u, RefCount(tex));
  got->Release();
  ASSERT_EQ(D3D_OK, device_->SetTexture(0, nullptr));
  // Unbinding drops the device's reference, back to the creator's 1.
  EXPECT_EQ(1u, RefCount(tex));
  ASSERT_EQ(D3D_OK, device_->GetTexture(0, &got));
  EXPECT_EQ(nullptr, got);
  // The render target is not a texture surface, so binding it is refused.
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->SetTexture(0, target_));  // not a texture
  // A bound texture stays valid after its owner lets go, until the device does.
  ASSERT_EQ(D3D_OK, device_->SetTexture(0, tex));
  EXPECT_EQ(1u, tex->Release());
  // Unbinding drops the last reference, so tex must not be touched after this point.
  ASSERT_EQ(D3D_OK, device_->SetTexture(0, nullptr));

  // The device keeps the render target and the Direct3D object alive.
  EXPECT_EQ(targetRefs, RefCount(target_));
  IDirect3DDevice7* same = nullptr;
  ASSERT_EQ(S_OK, device_->QueryInterface(IID_IDirect3DDevice7, reinterpret_cast<LPVOID*>(&same)));
  // QueryInterface returns the same device with one more reference: the fixture's 1 plus this 1
  // makes 2.
  EXPECT_EQ(2u, RefCount(device_));
  same->Release();
}

TEST_F(D3DDeviceTest, StateBlocksRecordApplyCaptureAndDelete) {
  auto rs = [&](D3DRENDERSTATETYPE t) {
    DWORD v = 0;
    device_->GetRenderState(t, &v);
    return v;
  };
  // These values set a known baseline before any block is recorded.
  device_->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  // Block 0 of the game: nothing recorded, then captured.
  DWORD empty = 0, additive = 0;
  ASSERT_EQ(D3D_OK, device_->BeginStateBlock());
  EXPECT_EQ(D3DERR_INBEGINSTATEBLOCK, device_->BeginStateBlock());
  ASSERT_EQ(D3D_OK, device_->EndStateBlock(&empty));
  // Even an empty block gets a handle that is not zero; handle 0 stands for no block and is
  // ignored below.
  EXPECT_NE(0u, empty);
  ASSERT_EQ(D3D_OK, device_->CaptureStateBlock(empty));
  // The additive block: recording does not apply.
  ASSERT_EQ(D3D_OK, device_->BeginStateBlock());
  // Between Begin and EndStateBlock these calls are only recorded. The current values stay as they
  // were: blending FALSE, z writes TRUE, culling counter-clockwise, world _11 at 1.
  device_->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  D3DMATRIX world{};
  world._11 = 3;
  device_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  ASSERT_EQ(D3D_OK, device_->EndStateBlock(&additive));
  EXPECT_NE(empty, additive);
  EXPECT_EQ(static_cast<DWORD>(FALSE), rs(D3DRENDERSTATE_ALPHABLENDENABLE));
  EXPECT_EQ(static_cast<DWORD>(TRUE), rs(D3DRENDERSTATE_ZWRITEENABLE));
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), rs(D3DRENDERSTATE_CULLMODE));
  D3DMATRIX w{};
  device_->GetTransform(D3DTRANSFORMSTATE_WORLD, &w);
  EXPECT_EQ(1.0f, w._11);
  EXPECT_EQ(D3DERR_NOTINBEGINSTATEBLOCK, device_->EndStateBlock(&additive));

  // Applying sets exactly the recorded states.
  device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
  ASSERT_EQ(D3D_OK, device_->ApplyStateBlock(additive));
  EXPECT_EQ(static_cast<DWORD>(TRUE), rs(D3DRENDERSTATE_ALPHABLENDENABLE));
  EXPECT_EQ(static_cast<DWORD>(FALSE), rs(D3DRENDERSTATE_ZWRITEENABLE));
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), rs(D3DRENDERSTATE_DESTBLEND));
  EXPECT_EQ(static_cast<DWORD>(TRUE), rs(D3DRENDERSTATE_COLORKEYENABLE));
  device_->GetTransform(D3DTRANSFORMSTATE_WORLD, &w);
  EXPECT_EQ(3.0f, w._11);
  // The empty block changes nothing; handle 0 is ignored.
  ASSERT_EQ(D3D_OK, device_->ApplyStateBlock(empty));
  EXPECT_EQ(static_cast<DWORD>(TRUE), rs(D3DRENDERSTATE_ALPHABLENDENABLE));
  EXPECT_EQ(D3D_OK, device_->ApplyStateBlock(0));
  EXPECT_EQ(D3D_OK, device_->CaptureStateBlock(0));
  EXPECT_EQ(D3D_OK, device_->DeleteStateBlock(0));
  // Capture takes the current values of the recorded states only.
  device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
  // Capture copies the current values only for the states the block recorded. Colour keying was
  // not recorded, so it keeps the TRUE set just before the apply.
  ASSERT_EQ(D3D_OK, device_->CaptureStateBlock(additive));
  device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
  device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
  ASSERT_EQ(D3D_OK, device_->ApplyStateBlock(additive));
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_INVSRCALPHA), rs(D3DRENDERSTATE_DESTBLEND));
  EXPECT_EQ(static_cast<DWORD>(TRUE), rs(D3DRENDERSTATE_COLORKEYENABLE));
  // A block made by type captures the whole state at once.
  DWORD all = 0;
  // The D3DSBT_ALL block takes a snapshot of everything now. Culling is NONE from the additive
  // block, and stage 0's colour operation is at its default, MODULATE.
  ASSERT_EQ(D3D_OK, device_->CreateStateBlock(D3DSBT_ALL, &all));
  device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  ASSERT_EQ(D3D_OK, device_->ApplyStateBlock(all));
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_NONE), rs(D3DRENDERSTATE_CULLMODE));
  DWORD op = 0;
  device_->GetTextureStageState(0, D3DTSS_COLOROP, &op);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE), op);
  // Deleting.
  EXPECT_EQ(D3D_OK, device_->DeleteStateBlock(additive));
  // A deleted handle is invalid for both apply and delete.
  EXPECT_EQ(D3DERR_INVALIDSTATEBLOCK, device_->ApplyStateBlock(additive));
  EXPECT_EQ(D3DERR_INVALIDSTATEBLOCK, device_->DeleteStateBlock(additive));
  EXPECT_EQ(D3D_OK, device_->DeleteStateBlock(empty));
  EXPECT_EQ(D3D_OK, device_->DeleteStateBlock(all));
}

TEST_F(D3DDeviceTest, StateBlocksHoldTheirTextures) {
  IDirectDrawSurface7* tex = MakeTexture(1, 1, {0}, false, 0);
  ASSERT_NE(nullptr, tex);
  DWORD block = 0;
  ASSERT_EQ(D3D_OK, device_->BeginStateBlock());
  ASSERT_EQ(D3D_OK, device_->SetTexture(0, tex));
  ASSERT_EQ(D3D_OK, device_->EndStateBlock(&block));
  // Recording SetTexture does not bind it; the block holds its own reference, making 2.
  EXPECT_EQ(2u, RefCount(tex));  // the block's reference; the device has none yet
  ASSERT_EQ(D3D_OK, device_->ApplyStateBlock(block));
  // Applying the block binds the texture, adding the device's reference, which makes 3.
  EXPECT_EQ(3u, RefCount(tex));
  ASSERT_EQ(D3D_OK, device_->DeleteStateBlock(block));
  ASSERT_EQ(D3D_OK, device_->SetTexture(0, nullptr));
  // Deleting the block and then unbinding drop one reference each, back to 1.
  EXPECT_EQ(1u, RefCount(tex));
  tex->Release();
}

TEST_F(D3DDeviceTest, ClearFillsRectsInsideTheViewport) {
  D3DVIEWPORT7 vp{8, 8, 40, 30, 0.0f, 1.0f};
  ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0));
  ASSERT_EQ(D3D_OK, device_->SetViewport(&vp));
  D3DRECT rects[2] = {{0, 0, 12, 12}, {30, 30, 64, 48}};
  // Each rectangle is cut to the viewport 8..48 x 8..38. The first becomes 8..12, so pixels 8..11
  // are red. The second becomes 30..48 x 30..38, so its last pixel is (47, 37). Red 0xFFFF0000
  // packs to 565 0xF800.
  ASSERT_EQ(D3D_OK, device_->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
  EXPECT_EQ(0xF800, Pixel(8, 8));
  EXPECT_EQ(0xF800, Pixel(11, 11));
  EXPECT_EQ(0x0000, Pixel(7, 7));    // outside the viewport
  EXPECT_EQ(0x0000, Pixel(12, 12));  // outside both rectangles
  EXPECT_EQ(0xF800, Pixel(47, 37));
  EXPECT_EQ(0x0000, Pixel(48, 38));
  // A count of 1 with no rectangle array is refused.
  EXPECT_EQ(DDERR_INVALIDPARAMS, device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
}

TEST_F(D3DDeviceTest, ClearWithoutZBufferFails) {
  DDSURFACEDESC2 rt = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 8, 8);
  IDirectDrawSurface7* plain = nullptr;
  ASSERT_EQ(DD_OK, dd_->CreateSurface(&rt, &plain, nullptr));
  IDirect3DDevice7* dev = nullptr;
  ASSERT_EQ(D3D_OK, d3d_->CreateDevice(IID_IDirect3DHALDevice, plain, &dev));
  // The surface has no attached z-buffer, so clearing z fails while clearing the target works. Z
  // testing then starts disabled.
  EXPECT_EQ(D3DERR_ZBUFFER_NOTPRESENT, dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
  EXPECT_EQ(D3D_OK, dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
  DWORD z = 7;
  dev->GetRenderState(D3DRENDERSTATE_ZENABLE, &z);
  EXPECT_EQ(static_cast<DWORD>(D3DZB_FALSE), z);
  // Release must reach zero, because nothing else holds this device.
  EXPECT_EQ(0u, dev->Release());
  // Devices only on 3D-capable surfaces, and only the HAL device.
  IDirect3DDevice7* none = nullptr;
  EXPECT_NE(D3D_OK, d3d_->CreateDevice(IID_IDirect3DRefDevice, target_, &none));
  EXPECT_NE(D3D_OK, d3d_->CreateDevice(IID_IDirect3DHALDevice, zbuffer_, &none));
  EXPECT_NE(D3D_OK, d3d_->CreateDevice(IID_IDirect3DHALDevice, nullptr, &none));
  // None of the refused creations writes a device, so none stays null.
  EXPECT_EQ(nullptr, none);
  plain->Release();
}

TEST_F(D3DDeviceTest, SpriteDrawOfTheGameKeysAndReproducesTexels) {
  GameSetUp();
  // A 3 x 2 image in a 4 x 2 texture; pure green is the key.
  const uint16_t k = 0x03E0, r = 0xFC00, b = 0x801F, w = 0xFFFF;
  // Row 0 holds red, key, blue and white; row 1 holds white, blue, key and red. Only the first
  // three columns are mapped.
  IDirectDrawSurface7* tex = MakeTexture(4, 2, {r, k, b, w, w, b, k, r}, true, k);
  ASSERT_NE(nullptr, tex);
  D3DMATERIAL7 mat{};
  mat.diffuse = {1, 1, 1, 1};
  device_->SetMaterial(&mat);
  device_->SetTexture(0, tex);
  device_->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
  device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // Image 3 x 2 centred at pixel (10.5, 5): corners 9..12 x 4..6.
  D3DVERTEX v[4] = {{9, -4, 0, 0, 0, -1, 0.5f / 4, 0.5f / 2},
                    {12, -4, 0, 0, 0, -1, 3.0f / 4, 0.5f / 2},
                    {12, -6, 0, 0, 0, -1, 3.0f / 4, 2.0f / 2},
                    {9, -6, 0, 0, 0, -1, 0.5f / 4, 2.0f / 2}};
  ASSERT_EQ(D3D_OK, device_->BeginScene());
  ASSERT_EQ(D3D_OK, device_->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_VERTEX, v, 4, 0));
  ASSERT_EQ(D3D_OK, device_->EndScene());
  // 1555 red 0x7C00 -> 565 0xF800; blue -> 0x001F; white -> 0xFFFF; keyed -> background white.
  EXPECT_EQ(0xF800, Pixel(9, 4));
  EXPECT_EQ(0xFFFF, Pixel(10, 4));
  EXPECT_EQ(0x001F, Pixel(11, 4));
  EXPECT_EQ(0xFFFF, Pixel(9, 5));
  EXPECT_EQ(0x001F, Pixel(10, 5));
  EXPECT_EQ(0xFFFF, Pixel(11, 5));  // keyed
  EXPECT_EQ(0xFFFF, Pixel(12, 4));  // the fourth texel column is not drawn
  device_->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(D3DDeviceTest, FadeQuadBlendsTheMaterialColourOverTheScene) {
  GameSetUp();
  // The target is cleared to full blue first, so the blend has a known colour underneath.
  ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
  D3DMATERIAL7 mat{};
  mat.diffuse = {0, 0, 0, 0.6f};
  mat.ambient = {0, 0, 0, 0};
  device_->SetMaterial(&mat);
  device_->SetTexture(0, nullptr);
  device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  // Z writes are switched off, so the full-screen quad cannot block later draws.
  device_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  D3DVERTEX quad[4] = {{0, 0, 0, 0, 0, -1, 0, 0}, {64, 0, 0, 0, 0, -1, 0, 0},
                       {64, -48, 0, 0, 0, -1, 0, 0}, {0, -48, 0, 0, 0, -1, 0, 0}};
  ASSERT_EQ(D3D_OK, device_->BeginScene());
  ASSERT_EQ(D3D_OK, device_->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_VERTEX, quad, 4, 0));
  ASSERT_EQ(D3D_OK, device_->EndScene());
  // Black at alpha 0.6 (153) over blue: blue = 255 * 102 / 255 = 102.
  EXPECT_EQ(102 >> 3, Pixel(0, 0));
  EXPECT_EQ(102 >> 3, Pixel(63, 47));
}

TEST(D3DXTest, OrthographicProjectionAndErrorNames) {
  D3DXMATRIX m;
  D3DXMatrixOrtho(&m, 640, 480, 1.0f, 1000.0f);
  // The scale is 2 / width and 2 / height. z is scaled by 1 / (far - near) = 1/999 and shifted by
  // -near / (far - near) = -1/999.
  EXPECT_FLOAT_EQ(2.0f / 640, m._11);
  EXPECT_FLOAT_EQ(2.0f / 480, m._22);
  EXPECT_FLOAT_EQ(1.0f / 999, m._33);
  EXPECT_FLOAT_EQ(-1.0f / 999, m._43);
  EXPECT_FLOAT_EQ(1.0f, m._44);
  EXPECT_EQ(0.0f, m._12);
  EXPECT_EQ(0.0f, m._34);
  D3DMATRIX plain;
  D3DXMatrixOrthoLH(&plain, 640, 480, 1.0f, 1000.0f);
  // D3DXMatrixOrthoLH must produce the same bytes as D3DXMatrixOrtho.
  EXPECT_EQ(0, std::memcmp(&plain, &m, sizeof(plain)));
  D3DXMATRIX id, product;
  D3DXMatrixIdentity(&id);
  D3DXMatrixMultiply(&product, &m, &id);
  // Multiplying by the identity must leave the matrix unchanged, byte for byte.
  EXPECT_EQ(0, std::memcmp(&product, &m, sizeof(plain)));

  const HRESULT codes[] = {D3DERR_SCENE_IN_SCENE, D3DERR_SCENE_NOT_IN_SCENE, D3DERR_INVALIDVERTEXFORMAT,
                           D3DERR_ZBUFFER_NOTPRESENT, D3DERR_INVALIDSTATEBLOCK, D3DERR_INBEGINSTATEBLOCK,
                           D3DERR_NOTINBEGINSTATEBLOCK, D3DERR_INVALID_DEVICE, DDERR_INVALIDCAPS,
                           DDERR_INVALIDPIXELFORMAT, DDERR_NOTFOUND};
  const char* names[] = {"D3DERR_SCENE_IN_SCENE", "D3DERR_SCENE_NOT_IN_SCENE", "D3DERR_INVALIDVERTEXFORMAT",
                         "D3DERR_ZBUFFER_NOTPRESENT", "D3DERR_INVALIDSTATEBLOCK", "D3DERR_INBEGINSTATEBLOCK",
                         "D3DERR_NOTINBEGINSTATEBLOCK", "D3DERR_INVALID_DEVICE", "DDERR_INVALIDCAPS",
                         "DDERR_INVALIDPIXELFORMAT", "DDERR_NOTFOUND"};
  // Each code's name must be the exact spelling of its constant, at the same index in both arrays.
  for (size_t i = 0; i < sizeof(codes) / sizeof(codes[0]); ++i) {
    char buffer[64];
    ASSERT_EQ(S_OK, D3DXGetErrorString(codes[i], buffer, sizeof(buffer)));
    EXPECT_STREQ(names[i], buffer);
  }
}

}  // namespace
