// The graphics device: set-up, getters and their references, the alpha texture format, the
// report, error names and MakeColor; and the shared drawing fixture's world-to-screen mapping.
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cpuinfo.h"
#include "core/debug.h"
#include "device_fixture.h"
#include "graphics/GraphicsDevice.h"
#include "platform_testing.h"

namespace {

// Text gathered by Capture while a DebugCapture is alive. The constructor empties it, so each
// comparison sees only the output written since the latest capture began.
std::string g_captured;
// Appends rather than replaces, so output sent in several calls arrives joined in the order it was
// written.
void Capture(const char* text) { g_captured += text; }

// Captures the debugger output for the life of the object.
struct DebugCapture {
  // Clearing before installing the sink keeps text left by an earlier test or an earlier loop case
  // out of this capture.
  DebugCapture() {
    g_captured.clear();
    SetDebugSinkForTesting(Capture);
  }
  // Passing nullptr uninstalls the sink, so output after the capture ends is not added to
  // g_captured.
  ~DebugCapture() { SetDebugSinkForTesting(nullptr); }
  bool Has(const std::string& s) const { return g_captured.find(s) != std::string::npos; }
};

// AddRef followed by Release leaves the count where it was, and Release returns the count after it
// runs. For example, a count of 3 goes to 4 and back, and 3 is returned.
ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

// Empty subclass so that TEST_F has a name of its own. All set-up and the helpers come from
// DeviceFixture.
class FixtureTest : public vztest::DeviceFixture {};

TEST_F(FixtureTest, ClearAndWorldToScreenMapping) {
  // Opaque black reads back as 0 in 5-6-5, so any pixel the quad does not cover compares equal to
  // 0.
  Clear(0xFF000000u);
  EXPECT_EQ(0u, Pixel565(10, 10));
  // A small quad around world (100, -50) covers pixel (100, 50) and nothing 15 pixels away.
  D3DLVERTEX v[4];
  std::memset(v, 0, sizeof v);
  // World y is negated on the way to the screen, while x is kept. World y -45..-55 lands on rows
  // 45..55 and x 95..105 on columns 95..105, so (100, 115) and (65, 50) both fall outside.
  const float xs[4] = {95, 105, 95, 105}, ys[4] = {-45, -45, -55, -55};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].color = 0xFFFF0000u;
  }
  // With culling off, the strip's winding does not matter after the y flip.
  Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // No texture is bound, so the drawn colour comes only from the vertex colour.
  Device()->SetTexture(0, nullptr);
  ASSERT_TRUE(BeginScene());
  ASSERT_EQ(D3D_OK, Device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0));
  ASSERT_TRUE(EndScene());
  // 0xF800 is the five red bits at the top of a 5-6-5 word, so full red with green and blue at
  // zero.
  EXPECT_EQ(0xF800u, Pixel565(100, 50));
  EXPECT_EQ((vztest::Rgb{255, 0, 0}), PixelRgb(100, 50));
  EXPECT_EQ(0u, Pixel565(115, 50));
  EXPECT_EQ(0u, Pixel565(100, 65));
  const RECT region = {80, 30, 120, 70};
  // The golden image is compared only over the given rectangle, 40 x 40 pixels around the quad.
  EXPECT_TRUE(MatchesGolden("device_fixture_quad", &region));
}

TEST_F(FixtureTest, AlphaTextureFormatIsA1R5G5B5) {
  // The alpha texture format is 1-5-5-5: the alpha bit is the top bit, above red, green and blue
  // fields of five bits each.
  const DDPIXELFORMAT* f = CGraphicsDevice::GetInstance()->GetAlphaTextureFormat();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(16u, f->dwRGBBitCount);
  EXPECT_TRUE(f->dwFlags & DDPF_ALPHAPIXELS);
  EXPECT_EQ(0x8000u, f->dwRGBAlphaBitMask);
  EXPECT_EQ(0x7C00u, f->dwRBitMask);
  EXPECT_EQ(0x03E0u, f->dwGBitMask);
  EXPECT_EQ(0x001Fu, f->dwBBitMask);
}

TEST_F(FixtureTest, RenderTargetHasTheDisplayFormatAndAZBuffer) {
  DDPIXELFORMAT pf;
  std::memset(&pf, 0, sizeof pf);
  pf.dwSize = sizeof pf;
  // The back buffer has the 5-6-5 display format. Green has six bits (0x07E0), unlike the 5-5-5
  // alpha texture format.
  ASSERT_EQ(DD_OK, Back()->GetPixelFormat(&pf));
  EXPECT_EQ(16u, pf.dwRGBBitCount);
  EXPECT_EQ(0xF800u, pf.dwRBitMask);
  EXPECT_EQ(0x07E0u, pf.dwGBitMask);
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  ASSERT_EQ(DD_OK, zbuffer_->GetSurfaceDesc(&d));
  EXPECT_EQ(640u, d.dwWidth);
  EXPECT_EQ(480u, d.dwHeight);
  EXPECT_EQ(DDPF_ZBUFFER, d.ddpfPixelFormat.dwFlags);
}

// Each getter must add one reference per call and hand back the same object each time. If the
// count before is 2, it is 3 after the second call, and both Release calls bring it back.
TEST_F(FixtureTest, GettersHandOutOneReferenceEach) {
  CGraphicsDevice* g = CGraphicsDevice::GetInstance();
  struct Getter {
    const char* name;
    IUnknown* (*get)(CGraphicsDevice*);
  };
  // Every getter is wrapped to return IUnknown*, so a single loop checks all six interfaces.
  const Getter getters[] = {
      {"DirectDraw", [](CGraphicsDevice* d) -> IUnknown* { return d->GetDirectDraw(); }},
      {"Primary", [](CGraphicsDevice* d) -> IUnknown* { return d->GetPrimarySurface(); }},
      {"Back", [](CGraphicsDevice* d) -> IUnknown* { return d->GetBackSurface(); }},
      {"Direct3D", [](CGraphicsDevice* d) -> IUnknown* { return d->GetDirect3D(); }},
      {"Device", [](CGraphicsDevice* d) -> IUnknown* { return d->GetDevice(); }},
      {"ZBuffer", [](CGraphicsDevice* d) -> IUnknown* { return d->GetZBuffer(); }},
  };
  for (const Getter& getter : getters) {
    SCOPED_TRACE(getter.name);
    IUnknown* first = getter.get(g);
    ASSERT_NE(nullptr, first);
    const ULONG before = RefCount(first);
    IUnknown* second = getter.get(g);
    ASSERT_EQ(first, second);
    EXPECT_EQ(before + 1, RefCount(first));
    second->Release();
    EXPECT_EQ(before, RefCount(first));
    // Releasing both references returns every count to its starting value, so later tests see the
    // same counts.
    first->Release();
  }
  // The device identifier is not a COM object, so only its presence is checked.
  EXPECT_NE(nullptr, g->GetDeviceIdentifier());
}

// Before Screen has run, each getter returns null and writes one message. The DirectDraw-side
// getters share the dd text, and the Direct3D-side getters share the d3d text.
TEST(GraphicsDeviceTest, GettersBeforeSetUpAnswerNullWithTheirMessage) {
  CGraphicsDevice* g = CGraphicsDevice::GetInstance();
  struct Case {
    const char* name;
    const void* (*get)(CGraphicsDevice*);
    const char* message;
  };
  const char* dd = "DirectDraw の初期化がされていません。\n";
  const char* d3d = "Direct3D の初期化がされていません。\n";
  const Case cases[] = {
      {"GetDirectDraw", [](CGraphicsDevice* d) -> const void* { return d->GetDirectDraw(); }, dd},
      {"GetPrimarySurface", [](CGraphicsDevice* d) -> const void* { return d->GetPrimarySurface(); }, dd},
      {"GetBackSurface", [](CGraphicsDevice* d) -> const void* { return d->GetBackSurface(); }, dd},
      {"GetDeviceIdentifier", [](CGraphicsDevice* d) -> const void* { return d->GetDeviceIdentifier(); }, dd},
      {"GetDirect3D", [](CGraphicsDevice* d) -> const void* { return d->GetDirect3D(); }, d3d},
      {"GetDevice", [](CGraphicsDevice* d) -> const void* { return d->GetDevice(); }, d3d},
      {"GetZBuffer", [](CGraphicsDevice* d) -> const void* { return d->GetZBuffer(); }, d3d},
      {"GetAlphaTextureFormat", [](CGraphicsDevice* d) -> const void* { return d->GetAlphaTextureFormat(); }, d3d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture per case clears g_captured, so the exact comparison proves exactly one message
    // was written for that getter.
    DebugCapture capture;
    EXPECT_EQ(nullptr, c.get(g));
    EXPECT_EQ(std::string(c.message), g_captured);
  }
  // GetInstance may have created the singleton, and destroying it lets later tests start with no
  // device.
  CGraphicsDevice::DestroyInstance();
}

TEST(GraphicsDeviceTest, ScreenDeletesDebugTxtAndWritesTheReport) {
  // debug.txt is created with content first, so the missing file afterwards shows that Screen
  // deleted it.
  FILE* f = std::fopen("debug.txt", "w");
  ASSERT_NE(nullptr, f);
  std::fputs("old", f);
  std::fclose(f);

  // Report lines are written only while the log switch is on (see
  // ReportIsSilentWithTheLogSwitchOff).
  SetLogSwitch(TRUE);
  std::string report;
  {
    DebugCapture capture;
    ASSERT_TRUE(CGraphicsDevice::GetInstance()->Screen(nullptr, 640, 480, 16, FALSE));
    // The text is copied while the capture is still in scope, before its destructor uninstalls the
    // sink.
    report = g_captured;
  }
  SetLogSwitch(FALSE);
  CGraphicsDevice::DestroyInstance();

  // A failed open shows the file was removed and not written again during set-up.
  EXPECT_EQ(nullptr, std::fopen("debug.txt", "r"));
  // Matched as substrings rather than whole lines, because processor, system and card names differ
  // from host to host.
  const char* expected[] = {
      "画面 = 640 × 480\n",
      "ウィンドウ表示 /",
      "16ビットカラー\n",
      "表画面の生成 =",
      "裏画面の生成 =",
      "クリップの生成 =OK /表画面\n\n",
      "ピクセル情報(R:G:B) = 1f:3f:1f / f800:07e0:001f\n\n",
      "Ｚバッファ = 16ビット",
      "アルファ付きテクスチャー = 16 ビット / 8000:7c00:03e0:001f\n",
      "Direct3D HAL\n",
      "\n……　初期化完了　……\n\n",
      "CPU Vendor : ",
      "Family : ",
      "Platform : ",
      "……　Device information　……\n",
      "ビデオカード = ",
  };
  for (const char* line : expected) EXPECT_NE(std::string::npos, report.find(line)) << line << "\n--- report:\n" << report;
  EXPECT_EQ(std::string::npos, report.find("(Unknown System)")) << report;
  // The lines come in the order of the set-up.
  EXPECT_LT(report.find("画面 = "), report.find("アルファ付きテクスチャー"));
  EXPECT_LT(report.find("アルファ付きテクスチャー"), report.find("初期化完了"));
  EXPECT_LT(report.find("初期化完了"), report.find("CPU Vendor"));
}

// Leaf 0 reports leaf 1 as the highest leaf, and places the vendor text in regs 1, 3 and 2 in that
// order so it reads GenuineIntel when joined. Leaf 1 packs stepping in bits 0-3, model in 4-7 and
// family in 8-11. Any other leaf fails.
BOOL FakeCpuid(DWORD leaf, DWORD regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  if (leaf == 0) {
    regs[0] = 1;
    std::memcpy(&regs[1], "Genu", 4);
    std::memcpy(&regs[3], "ineI", 4);
    std::memcpy(&regs[2], "ntel", 4);
    return TRUE;
  }
  if (leaf == 1) {
    regs[0] = (6u << 8) | (5u << 4) | 3u;  // family 6, model 5, stepping 3
    regs[3] = 1u | (1u << 23);             // FPU and MMX
    return TRUE;
  }
  return FALSE;
}

TEST(GraphicsDeviceTest, SystemReportNamesTheProcessor) {
  SetCpuidForTesting(FakeCpuid);
  // The CPU details are cached, so the cache is reset after installing the fake, and again after
  // removing it so later tests query the real CPUID.
  ResetCpuInfoForTesting();
  SetLogSwitch(TRUE);
  std::string report;
  {
    DebugCapture capture;
    CGraphicsDevice::ReportSystem();
    report = g_captured;
  }
  SetLogSwitch(FALSE);
  SetCpuidForTesting(nullptr);
  ResetCpuInfoForTesting();
  EXPECT_NE(std::string::npos, report.find("CPU Vendor : GenuineIntel\n")) << report;
  EXPECT_NE(std::string::npos, report.find("Family : 6  Model : 5  Stepping : 3\n")) << report;
  EXPECT_NE(std::string::npos, report.find("CPU supports MMX\n")) << report;
  EXPECT_NE(std::string::npos, report.find("CPU supports FPU\n")) << report;
  EXPECT_EQ(std::string::npos, report.find("CPU supports 3DNOW\n")) << report;
  // MMX before FPU, as listed.
  EXPECT_LT(report.find("CPU supports MMX"), report.find("CPU supports FPU"));
}

// Off Windows the system is the host's kernel by name and release, the processor its model name
// with the architecture and the count of processors online, and the last error has its text.
TEST(GraphicsDeviceTest, TheHostSystemAndProcessorAreNamed) {
  struct utsname host;
  ASSERT_EQ(uname(&host), 0);
  unsigned major = 0, minor = 0, build = 0;
  // Only the three leading numbers of the release are kept, so "6.5.0-abc" is expected as "6.5.0".
  std::sscanf(host.release, "%u.%u.%u", &major, &minor, &build);
  char name[64], version[128];
  CGraphicsDevice::GetWindowsName(name, version);
  EXPECT_STREQ(name, host.sysname);
  EXPECT_EQ(std::string(version), std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build));

  // Only the brand leaves answer. Each one copies the next 16 bytes of the 48-byte zero-padded
  // brand, so three calls give the whole name.
  SetCpuidForTesting([](DWORD leaf, DWORD regs[4]) -> BOOL {
    static const char kBrand[48] = "Test CPU 3000";
    if (leaf < 0x80000002u || leaf > 0x80000004u) return FALSE;
    std::memcpy(regs, kBrand + 16 * (leaf - 0x80000002u), 16);
    return TRUE;
  });
  char model[64];
  DWORD count = 0;
  CGraphicsDevice::GetProcessorName(name, model, &count);
  SetCpuidForTesting(nullptr);
  EXPECT_STREQ(name, "Test CPU 3000");
#if defined(__x86_64__)
  EXPECT_STREQ(model, "x86-64");
#endif
  EXPECT_EQ(count, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));

  SetLogSwitch(TRUE);
  std::string report;
  {
    DebugCapture capture;
    // Error code 2 is printed as eight hex digits, and the expected message is the C library text
    // for ENOENT.
    SetLastError(ERROR_FILE_NOT_FOUND);
    CGraphicsDevice::ReportLastError();
    report = g_captured;
  }
  SetLogSwitch(FALSE);
  EXPECT_EQ(report, std::string("Last error : code = 00000002  message = ") + std::strerror(ENOENT));
}

// With logging off, Screen still succeeds but writes nothing at all to the debugger output.
TEST(GraphicsDeviceTest, ReportIsSilentWithTheLogSwitchOff) {
  SetLogSwitch(FALSE);
  DebugCapture capture;
  ASSERT_TRUE(CGraphicsDevice::GetInstance()->Screen(nullptr, 640, 480, 16, FALSE));
  CGraphicsDevice::DestroyInstance();
  EXPECT_EQ("", g_captured);
}

// Known DirectDraw and Direct3D codes map to their macro names. An unknown code and 0 both get the
// same fallback text.
TEST(GraphicsDeviceTest, ErrorNames) {
  struct Case {
    HRESULT code;
    const char* name;
  };
  const Case cases[] = {
      {DDERR_WRONGMODE, "DDERR_WRONGMODE"},
      {DDERR_INVALIDRECT, "DDERR_INVALIDRECT"},
      {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
      {DDERR_GENERIC, "DDERR_GENERIC"},
      {DDERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY"},
      {D3DERR_SCENE_IN_SCENE, "D3DERR_SCENE_IN_SCENE"},
      {D3DERR_ZBUFFER_NOTPRESENT, "D3DERR_ZBUFFER_NOTPRESENT"},
      {static_cast<HRESULT>(0x12345678), "不明"},
      {0, "不明"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.name, CGraphicsDevice::GetDXErrorName(c.code));
}

// ReportError returns 0. The call name and the description go on one line, the error name on the
// next, and the whole text is framed by blank lines.
TEST(GraphicsDeviceTest, ReportErrorNamesTheCall) {
  SetLogSwitch(TRUE);
  std::string text;
  int result = -1;
  {
    DebugCapture capture;
    result = CGraphicsDevice::ReportError("Screen", "裏画面が生成できません", DDERR_OUTOFMEMORY);
    text = g_captured;
  }
  SetLogSwitch(FALSE);
  EXPECT_EQ(0, result);
  EXPECT_EQ(
      "\n\n　<エラー>　Screen関数 / 裏画面が生成できません\n"
      "　<詳　細>　DDERR_OUTOFMEMORY ( DirectX SDKのヘルプで確認 )\n\n",
      text);
}

// Each 8-bit channel is scaled by 31/255 and truncated, and the alpha bit stays clear. For (128,
// 64, 16): 128 becomes 15, 64 becomes 7, 16 becomes 1, and 255 becomes 31, which is why white is
// 0x7FFF.
TEST_F(FixtureTest, MakeColorPacksIntoTheAlphaTextureFormat) {
  struct Case {
    int r, g, b;
    DWORD expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0x0000}, {255, 0, 0, 0x7C00}, {0, 255, 0, 0x03E0}, {0, 0, 255, 0x001F},
      {255, 255, 255, 0x7FFF}, {128, 64, 16, (15u << 10) | (7u << 5) | 1u},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, CGraphicsDevice::MakeColor(c.r, c.g, c.b)) << c.r << "," << c.g << "," << c.b;
}

}  // namespace
