// Requests the software renderer does not honour are told on the debug output, once per state,
// with the state's name and value; what it draws (or what asks for nothing) is not told.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "direct3d.h"
#include "directdraw.h"
#include "surface_desc.h"
#include "platform_testing.h"

namespace {

// Debug sink lines land here. It is a global because the sink is the bare function Collect, which
// gets only the text, so the fixture points this at its own vector while a test runs.
std::vector<std::string>* g_lines = nullptr;
void Collect(const char* text) {
  // Text that arrives while no fixture is active is dropped rather than written through a null
  // pointer.
  if (g_lines) g_lines->push_back(text);
}

using ddtest::Desc;

class D3DIgnoredStateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The sink is installed before DirectDraw, the 32x32 target and the device are created, so
    // anything told during creation is collected as well; TheDefaultsOfANewDeviceAreNotTold relies
    // on that.
    g_lines = &lines_;
    SetDebugSinkForTesting(Collect);
    ASSERT_EQ(DD_OK, DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd_), IID_IDirectDraw7, nullptr));
    ASSERT_EQ(DD_OK, dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
    ASSERT_EQ(S_OK, dd_->QueryInterface(IID_IDirect3D7, reinterpret_cast<LPVOID*>(&d3d_)));
    DDSURFACEDESC2 rt = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 32, 32);
    ASSERT_EQ(DD_OK, dd_->CreateSurface(&rt, &target_, nullptr));
    ASSERT_EQ(D3D_OK, d3d_->CreateDevice(IID_IDirect3DHALDevice, target_, &device_));
  }
  void TearDown() override {
    // Releases run in reverse order of creation: device, its target, Direct3D, then DirectDraw.
    // The sink is removed only afterwards, so lines told while releasing still reach a live
    // vector.
    if (device_) device_->Release();
    if (target_) target_->Release();
    if (d3d_) d3d_->Release();
    if (dd_) dd_->Release();
    SetDebugSinkForTesting(nullptr);
    g_lines = nullptr;
  }

  std::vector<std::string> lines_;
  IDirectDraw7* dd_ = nullptr;
  IDirect3D7* d3d_ = nullptr;
  IDirectDrawSurface7* target_ = nullptr;
  IDirect3DDevice7* device_ = nullptr;
};

// The text after << is evaluated only when the expectation fails, which is when lines_ is not
// empty, so front() never reads an empty vector.
TEST_F(D3DIgnoredStateTest, TheDefaultsOfANewDeviceAreNotTold) { EXPECT_TRUE(lines_.empty()) << lines_.front(); }

struct RenderCase {
  D3DRENDERSTATETYPE type;
  DWORD value;
  const char* told;  // the line's start after "Direct3D: ", or nullptr when nothing is told
};

TEST_F(D3DIgnoredStateTest, RenderStatesAreToldOncePerStateWithNameAndValue) {
  // All cases share one device, so order matters. The repeated FOGENABLE rows show that a state
  // already told stays silent for any later value, even FALSE. The SHADEMODE rows show that the
  // mode drawn anyway is silent while another mode is told.
  const RenderCase cases[] = {
      {D3DRENDERSTATE_FOGENABLE, TRUE, "D3DRENDERSTATE_FOGENABLE = 1 (0x1)"},
      {D3DRENDERSTATE_FOGENABLE, TRUE, nullptr},    // told once
      {D3DRENDERSTATE_FOGENABLE, FALSE, nullptr},
      {D3DRENDERSTATE_ALPHATESTENABLE, TRUE, "D3DRENDERSTATE_ALPHATESTENABLE = 1 (0x1)"},
      {D3DRENDERSTATE_DITHERENABLE, TRUE, nullptr},  // a hint the caps do not offer
      {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD, nullptr},  // what is drawn anyway
      {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT, "D3DRENDERSTATE_SHADEMODE = 1 (0x1)"},
      {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE, nullptr},        // implemented
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA, nullptr},
      {D3DRENDERSTATE_SRCBLEND, 12, "D3DRENDERSTATE_SRCBLEND = 12 (0xC)"},  // BOTHSRCALPHA
      {D3DRENDERSTATE_ZENABLE, D3DZB_USEW, "D3DRENDERSTATE_ZENABLE = 2 (0x2)"},
      {D3DRENDERSTATE_TEXTUREFACTOR, 0x80FF0000, nullptr},  // only read as a stage argument
      {D3DRENDERSTATE_WRAP0, 3, "D3DRENDERSTATE_WRAP0 = 3 (0x3)"},
      {static_cast<D3DRENDERSTATETYPE>(200), 5, "render state 200 = 5 (0x5)"},
  };
  for (const RenderCase& c : cases) {
    // Cleared for each case, so the count below covers only this one SetRenderState call.
    lines_.clear();
    // An ignored state still returns D3D_OK, so the debug line is the only visible effect.
    ASSERT_EQ(D3D_OK, device_->SetRenderState(c.type, c.value));
    if (!c.told) {
      EXPECT_TRUE(lines_.empty()) << c.type << " = " << c.value << ": " << lines_.front();
      continue;
    }
    ASSERT_EQ(1u, lines_.size()) << c.type << " = " << c.value;
    // find returning 0 means the expected text starts the line and anything after "is not
    // implemented" is free. For example, "Direct3D: D3DRENDERSTATE_WRAP0 = 3 (0x3) is not
    // implemented" followed by more text matches.
    EXPECT_EQ(0u, lines_[0].find(std::string("Direct3D: ") + c.told + " is not implemented")) << lines_[0];
  }
}

struct StageCase {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE type;
  DWORD value;
  const char* told;
};

TEST_F(D3DIgnoredStateTest, StageOperationsAndLaterStagesAreTold) {
  // On stage 0, COLOROP is told for ADD, so the later SUBTRACT is silent. On stage 1, setting an
  // argument is silent while the stage's colour op is still off, and only enabling the op is told.
  const StageCase cases[] = {
      {0, D3DTSS_COLOROP, D3DTOP_MODULATE, nullptr},
      {0, D3DTSS_COLOROP, D3DTOP_ADD, "texture stage 0 D3DTSS_COLOROP = 7 (0x7)"},
      {0, D3DTSS_COLOROP, D3DTOP_SUBTRACT, nullptr},  // told once per state
      {0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA, nullptr},
      {0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, "texture stage 0 D3DTSS_COLORARG1 = 18 (0x12)"},
      {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR, "texture stage 0 D3DTSS_ALPHAARG2 = 3 (0x3)"},
      {0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP, nullptr},
      {0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER, "texture stage 0 D3DTSS_ADDRESSV = 4 (0x4)"},
      {0, D3DTSS_MAGFILTER, D3DTFG_LINEAR, "texture stage 0 D3DTSS_MAGFILTER = 2 (0x2)"},
      {1, D3DTSS_COLORARG1, D3DTA_DIFFUSE, nullptr},  // a stage that stays off asks for nothing
      {1, D3DTSS_COLOROP, D3DTOP_MODULATE, "texture stage 1 D3DTSS_COLOROP = 4 (0x4)"},
  };
  for (const StageCase& c : cases) {
    lines_.clear();
    ASSERT_EQ(D3D_OK, device_->SetTextureStageState(c.stage, c.type, c.value));
    if (!c.told) {
      EXPECT_TRUE(lines_.empty()) << c.stage << "/" << c.type << " = " << c.value << ": " << lines_.front();
      continue;
    }
    // Exactly one line per call: no line for the state name and a second one for the value.
    ASSERT_EQ(1u, lines_.size()) << c.stage << "/" << c.type << " = " << c.value;
    EXPECT_EQ(0u, lines_[0].find(std::string("Direct3D: ") + c.told + " is not implemented")) << lines_[0];
  }
}

TEST_F(D3DIgnoredStateTest, ATextureOnALaterStageIsToldOnce) {
  DDSURFACEDESC2 d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE, 8, 8);
  IDirectDrawSurface7* tex = nullptr;
  ASSERT_EQ(DD_OK, dd_->CreateSurface(&d, &tex, nullptr));
  // A texture on stage 0 is taken silently.
  ASSERT_EQ(D3D_OK, device_->SetTexture(0, tex));
  EXPECT_TRUE(lines_.empty());
  // Setting, clearing and setting again on stage 2 yields a single line. Telling once covers
  // texture slots too, and clearing the slot does not reset it.
  ASSERT_EQ(D3D_OK, device_->SetTexture(2, tex));
  ASSERT_EQ(D3D_OK, device_->SetTexture(2, nullptr));
  ASSERT_EQ(D3D_OK, device_->SetTexture(2, tex));
  ASSERT_EQ(1u, lines_.size());
  // The whole line is compared, trailing newline included, unlike the prefix checks in the other
  // tests.
  EXPECT_EQ("Direct3D: a texture on stage 2 is not implemented by the software renderer; ignored\n", lines_[0]);
  // Both stages are cleared before the test drops its own reference to the texture.
  ASSERT_EQ(D3D_OK, device_->SetTexture(0, nullptr));
  ASSERT_EQ(D3D_OK, device_->SetTexture(2, nullptr));
  tex->Release();
}

}  // namespace
