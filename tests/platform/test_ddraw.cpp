// DirectDraw 7 over memory surfaces: creation, caps, locks, descriptions, colour keys, blits
// checked on pixels, clipping and presentation of the primary surface, reference counts of
// getters, and surfaces that outlive the DirectDraw object.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddraw/ddraw_internal.h"
#include "ddraw_golden.h"
#include "direct3d.h"
#include "directdraw.h"
#include "gdi.h"
#include "platform_host.h"
#include "raster/surface.h"
#include "user32.h"

namespace {

// Returns the current count without changing it. AddRef raises the count by one, and Release
// returns the count left after dropping that one again, so a count of 2 reads as 2.
ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// The default is a system-memory offscreen surface, which the lock test shows to be 16-bit 5-6-5.
// The memset zeroes every field the flags do not name, so stale stack bytes never reach
// CreateSurface.
DDSURFACEDESC2 PlainDesc(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY) {
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = caps;
  return desc;
}

DDSURFACEDESC2 TextureDesc(DWORD width, DWORD height, const raster::PixelFormat& format) {
  // A texture cap with no memory flag plus TEXTUREMANAGE in caps2 makes a managed texture. Adding
  // DDSCAPS_SYSTEMMEMORY to it is refused in RefusesBadSurfaceDescriptions.
  DDSURFACEDESC2 desc = PlainDesc(width, height, DDSCAPS_TEXTURE);
  desc.dwFlags |= DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  ToDDPixelFormat(format, &desc.ddpfPixelFormat);
  return desc;
}

DDSURFACEDESC2 ZBufferDesc(DWORD width, DWORD height) {
  // A 16-bit depth buffer in video memory. Adding DDPF_STENCILBUFFER to this description is
  // refused.
  DDSURFACEDESC2 desc = PlainDesc(width, height, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
  desc.dwFlags |= DDSD_PIXELFORMAT;
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
  desc.ddpfPixelFormat.dwZBufferBitDepth = 16;
  desc.ddpfPixelFormat.dwZBitMask = 0xFFFF;
  return desc;
}

// Presentations seen by the test's present handler.
struct Presented {
  HWND window;
  RECT source;
  std::vector<uint32_t> pixels;
  int width, height;
};
// Filled by RecordPresent, which as a bare handler function has no context of its own. It is
// cleared in PrimarySurfaceTest::SetUp.
std::vector<Presented> g_presented;

void RecordPresent(HWND window, const raster::Surface& primary, const RECT* source) {
  // A null source rectangle is recorded as the whole primary, so tests can read source.right in
  // either case.
  Presented p{window, source ? *source : RECT{0, 0, primary.Width(), primary.Height()}, {}, primary.Width(),
              primary.Height()};
  // Pixels are copied row-major at present time, at index y * width + x, so drawing done later
  // does not change a present already recorded.
  for (int y = 0; y < primary.Height(); ++y)
    for (int x = 0; x < primary.Width(); ++x) p.pixels.push_back(primary.GetPixel(x, y));
  g_presented.push_back(p);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class DirectDrawTest : public ::testing::Test {
 protected:
  // Every fixture test starts at the normal cooperative level, without which CreateSurface fails
  // with DDERR_NOCOOPERATIVELEVELSET.
  void SetUp() override {
    void* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd, IID_IDirectDraw7, nullptr), DD_OK);
    dd_ = static_cast<IDirectDraw7*>(dd);
    ASSERT_EQ(dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }
  void TearDown() override {
    // Objects in owned_ are released before DirectDraw. A test that releases one itself must first
    // remove it from owned_, or it would be released twice.
    for (IUnknown* object : owned_) object->Release();
    if (dd_) dd_->Release();
  }
  // A surface released at the end of the test.
  IDirectDrawSurface7* Make(DDSURFACEDESC2 desc) {
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&desc, &surface, nullptr), DD_OK);
    // A failed creation leaves nothing to release.
    if (surface) owned_.push_back(surface);
    return surface;
  }
  // A 16-bit plain surface whose pixel (x, y) holds 0x100 * y + x + 1.
  IDirectDrawSurface7* Numbered(int w, int h) {
    // The pixel format is the default 16-bit one. For example, pixel (2, 1) holds 0x103, and the
    // low byte is x + 1 as long as x < 255.
    IDirectDrawSurface7* s = Make(PlainDesc(static_cast<DWORD>(w), static_cast<DWORD>(h)));
    raster::Surface* pixels = GetRasterSurface(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels->SetPixel(x, y, static_cast<uint32_t>(0x100 * y + x + 1));
    return s;
  }
  // Reads back every pixel row-major as raw values in the surface's own format.
  static std::vector<uint32_t> Pixels(IDirectDrawSurface7* s) {
    std::vector<uint32_t> out;
    const raster::Surface* pixels = GetRasterSurface(s);
    for (int y = 0; y < pixels->Height(); ++y)
      for (int x = 0; x < pixels->Width(); ++x) out.push_back(pixels->GetPixel(x, y));
    return out;
  }

  IDirectDraw7* dd_ = nullptr;
  std::vector<IUnknown*> owned_;
};

BOOL WINAPI CountDevices(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR) {
  auto* seen = static_cast<std::vector<std::string>*>(context);
  // Records each device as "guid" or "null", then its description and name. Returning TRUE
  // continues the enumeration.
  seen->push_back(std::string(guid ? "guid" : "null") + ":" + description + ":" + name);
  return TRUE;
}

TEST(DirectDrawCreateTest, EnumeratesThePrimaryDisplayAndCreatesIt) {
  std::vector<std::string> seen;
  ASSERT_EQ(DirectDrawEnumerateExA(CountDevices, &seen,
                                   DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                                       DDENUM_NONDISPLAYDEVICES),
            DD_OK);
  // Even with every secondary and non-display flag set, only one device is reported, and its GUID
  // is null.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rfind("null:", 0), 0u);
  EXPECT_EQ(DirectDrawEnumerateExA(nullptr, nullptr, 0), DDERR_INVALIDPARAMS);

  // The out pointer is seeded non-null to show that the failing call clears it.
  void* dd = reinterpret_cast<void*>(1);
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &dd, IID_IDirect3D7, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd, nullptr);
  EXPECT_EQ(DirectDrawCreateEx(nullptr, nullptr, IID_IDirectDraw7, nullptr), DDERR_INVALIDPARAMS);
  ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd, IID_IDirectDraw7, nullptr), DD_OK);
  auto* object = static_cast<IDirectDraw7*>(dd);
  void* again = nullptr;
  // QueryInterface for the object's own interface returns the same pointer and adds a reference,
  // so two Releases give 1 and then 0.
  ASSERT_EQ(object->QueryInterface(IID_IDirectDraw7, &again), S_OK);
  EXPECT_EQ(again, dd);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
}

TEST_F(DirectDrawTest, CapsReportA3DDeviceAndTrackVideoMemory) {
  DDCAPS hal, hel;
  std::memset(&hal, 0, sizeof hal);
  std::memset(&hel, 0, sizeof hel);
  // The memset left dwSize at 0, which GetCaps refuses.
  EXPECT_EQ(dd_->GetCaps(&hal, nullptr), DDERR_INVALIDPARAMS);  // dwSize not set
  hal.dwSize = hel.dwSize = sizeof(DDCAPS);
  ASSERT_EQ(dd_->GetCaps(&hal, &hel), DD_OK);
  EXPECT_TRUE(hal.dwCaps & DDCAPS_3D);
  EXPECT_TRUE(hal.dwCaps & DDCAPS_BLTSTRETCH);
  EXPECT_TRUE(hel.dwCaps & DDCAPS_BLTSTRETCH);
  EXPECT_TRUE(hal.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
  EXPECT_GT(hal.dwVidMemTotal, 0u);
  EXPECT_EQ(hal.dwVidMemFree, hal.dwVidMemTotal);

  IDirectDrawSurface7* video = Make(PlainDesc(100, 10, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY));
  Make(PlainDesc(100, 10, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY));
  Make(TextureDesc(100, 10, raster::PixelFormat::R5G6B5()));  // managed: not in video memory
  ASSERT_EQ(dd_->GetCaps(&hal, nullptr), DD_OK);
  // Only the video-memory plain surface is counted: 100 x 10 pixels of 2 bytes is 2000 bytes.
  // Neither the system-memory surface nor the managed texture takes video memory.
  EXPECT_EQ(hal.dwVidMemFree, hal.dwVidMemTotal - 100 * 2 * 10);
  DDSCAPS2 caps = {DDSCAPS_VIDEOMEMORY, 0, 0, 0};
  DWORD total = 0, free = 0;
  ASSERT_EQ(dd_->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  EXPECT_EQ(total, hal.dwVidMemTotal);
  EXPECT_EQ(free, hal.dwVidMemFree);
  // video was the first surface made, so erasing owned_'s first entry moves its release into this
  // test. After that release, free memory is back at the total.
  owned_.erase(owned_.begin());
  video->Release();
  ASSERT_EQ(dd_->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  EXPECT_EQ(free, total);
}

TEST_F(DirectDrawTest, CooperativeLevelsAndDisplayModes) {
  const struct {
    DWORD flags;
    HRESULT expected;
  } levels[] = {{0, DDERR_INVALIDPARAMS},
                {DDSCL_NORMAL | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
                {DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
                {DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT, DDERR_INVALIDPARAMS},  // no window
                {DDSCL_NORMAL, DD_OK}};
  // The table ends on DDSCL_NORMAL, so the object keeps a valid level for the rest of the test.
  for (const auto& level : levels) EXPECT_EQ(dd_->SetCooperativeLevel(nullptr, level.flags), level.expected);
  EXPECT_EQ(dd_->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);  // windowed

  DDSURFACEDESC2 mode;
  std::memset(&mode, 0, sizeof mode);
  mode.dwSize = sizeof mode;
  // In windowed mode the display mode reads 640x480 at 16 bits, with the 5-6-5 green mask.
  ASSERT_EQ(dd_->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 640u);
  EXPECT_EQ(mode.dwHeight, 480u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x07E0u);
  EXPECT_EQ(dd_->FlipToGDISurface(), DD_OK);

  IDirectDrawSurface7* s = Make(PlainDesc(2, 2));
  EXPECT_EQ(s->IsLost(), DD_OK);  // memory is never lost
  EXPECT_EQ(s->Restore(), DD_OK);

  IDirectDrawClipper* clipper = nullptr;
  EXPECT_EQ(dd_->CreateClipper(0, nullptr, nullptr), DDERR_INVALIDPARAMS);
  ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
  owned_.push_back(clipper);
  // Any nonzero flags value is refused.
  EXPECT_EQ(clipper->SetHWnd(1, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(clipper->SetHWnd(0, reinterpret_cast<HWND>(0x5151)), DDERR_INVALIDPARAMS);  // no such window
  HWND window = reinterpret_cast<HWND>(1);
  // Seeded with 1 to show that GetHWnd writes null when no window was set.
  ASSERT_EQ(clipper->GetHWnd(&window), DD_OK);
  EXPECT_EQ(window, nullptr);
}

TEST_F(DirectDrawTest, BltFastCopiesAtAPoint) {
  IDirectDrawSurface7* source = Numbered(3, 2);
  // Source row 0 is now key, 0x002, 0x003. Row 1 is 0x101, 0x102, 0x103.
  GetRasterSurface(source)->SetPixel(0, 0, 0x07E0);
  DDCOLORKEY key = {0x07E0, 0x07E0};
  ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  IDirectDrawSurface7* dest = Make(PlainDesc(4, 2));
  RECT part = {0, 0, 2, 2};
  // Source columns 0-1 go to destination columns 2-3. The keyed pixel (0, 0) is skipped and leaves
  // 0, so row 0 gets 0x002 at x 3, and row 1 gets 0x101 and 0x102.
  ASSERT_EQ(dest->BltFast(2, 0, source, &part, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0, 0, 0, 0x002, 0, 0, 0x101, 0x102}));
  // BltFast refuses rather than clipping: x 3 plus a part 2 wide passes width 4.
  EXPECT_EQ(dest->BltFast(3, 0, source, &part, DDBLTFAST_WAIT), DDERR_INVALIDRECT);  // runs off the edge
  EXPECT_EQ(dest->BltFast(0, 0, nullptr, &part, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, DeviceIdentifierDescribesTheDisplay) {
  DDDEVICEIDENTIFIER2 id;
  ASSERT_EQ(dd_->GetDeviceIdentifier(&id, 0), DD_OK);
  EXPECT_GT(std::strlen(id.szDescription), 0u);
  EXPECT_GT(std::strlen(id.szDriver), 0u);
  EXPECT_EQ(dd_->GetDeviceIdentifier(nullptr, 0), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, CreatesTheSurfacesOfTheGame) {
  struct Case {
    const char* name;
    DDSURFACEDESC2 desc;
    raster::PixelFormat format;
    DWORD memory;
  };
  DDSURFACEDESC2 target = PlainDesc(64, 48, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  // HINTANTIALIASING in caps2 is accepted on a render target.
  target.ddsCaps.dwCaps2 = DDSCAPS2_HINTANTIALIASING;
  std::vector<Case> cases = {
      {"render target", target, raster::PixelFormat::R5G6B5(), DDSCAPS_VIDEOMEMORY},
      {"plain video", PlainDesc(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY), raster::PixelFormat::R5G6B5(),
       DDSCAPS_VIDEOMEMORY},
      {"plain system", PlainDesc(8, 8), raster::PixelFormat::R5G6B5(), DDSCAPS_SYSTEMMEMORY},
      {"z-buffer", ZBufferDesc(64, 48), raster::PixelFormat::Depth16(), DDSCAPS_VIDEOMEMORY},
  };
  // One managed texture for each listed format, each expected to report system memory in its caps.
  for (int i = 0; i < TextureFormatCount(); ++i)
    cases.push_back({"texture", TextureDesc(16, 8, TextureFormat(i)), TextureFormat(i), DDSCAPS_SYSTEMMEMORY});
  DDSURFACEDESC2 systemTexture = TextureDesc(4, 4, raster::PixelFormat::A1R5G5B5());
  systemTexture.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  // A managed texture in system memory is refused, so caps2 is cleared to make an unmanaged
  // system-memory texture.
  systemTexture.ddsCaps.dwCaps2 = 0;
  cases.push_back({"system texture", systemTexture, raster::PixelFormat::A1R5G5B5(), DDSCAPS_SYSTEMMEMORY});

  for (const Case& c : cases) {
    IDirectDrawSurface7* s = Make(c.desc);
    ASSERT_NE(s, nullptr) << c.name;
    DDPIXELFORMAT pf;
    ASSERT_EQ(s->GetPixelFormat(&pf), DD_OK);
    raster::PixelFormat format;
    // Round trip: the reported DDPIXELFORMAT must parse back to the requested format and match the
    // raster surface's own format.
    ASSERT_TRUE(FromDDPixelFormat(pf, &format)) << c.name;
    EXPECT_EQ(format, c.format) << c.name;
    EXPECT_EQ(GetRasterSurface(s)->Format(), c.format) << c.name;
    DDSCAPS2 caps;
    ASSERT_EQ(s->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps.dwCaps & c.memory) << c.name;
    // In every case, IsTextureSurface follows the DDSCAPS_TEXTURE bit of the request.
    EXPECT_EQ(IsTextureSurface(s), (c.desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE) != 0) << c.name;
  }
  // The game's texture formats come in this order.
  ASSERT_EQ(TextureFormatCount(), 6);
  EXPECT_EQ(TextureFormat(0), raster::PixelFormat::R5G6B5());
  EXPECT_EQ(TextureFormat(2), raster::PixelFormat::A1R5G5B5());
  EXPECT_EQ(TextureFormat(5), raster::PixelFormat::A8R8G8B8());
}

TEST_F(DirectDrawTest, RefusesBadSurfaceDescriptions) {
  struct Case {
    const char* name;
    DDSURFACEDESC2 desc;
    HRESULT expected;
  };
  DDSURFACEDESC2 badSize = PlainDesc(8, 8);
  badSize.dwSize = 12;
  DDSURFACEDESC2 noWidth = PlainDesc(8, 8);
  noWidth.dwFlags &= ~DDSD_WIDTH;
  DDSURFACEDESC2 palette = TextureDesc(8, 8, raster::PixelFormat::R5G6B5());
  palette.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  palette.ddpfPixelFormat.dwRGBBitCount = 8;
  DDSURFACEDESC2 oddTexture = TextureDesc(8, 8, raster::PixelFormat{16, 0x001F, 0x07E0, 0xF800, 0, 0});
  DDSURFACEDESC2 managedSystem = TextureDesc(8, 8, raster::PixelFormat::R5G6B5());
  managedSystem.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  DDSURFACEDESC2 bothMemories = PlainDesc(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY);
  DDSURFACEDESC2 stencil = ZBufferDesc(8, 8);
  stencil.ddpfPixelFormat.dwFlags |= DDPF_STENCILBUFFER;
  // 16000 x 16000 pixels of 2 bytes is 512,000,000 bytes, which the expected error shows to be
  // beyond the video memory total.
  DDSURFACEDESC2 tooMuchVideo = PlainDesc(16000, 16000, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
  const Case cases[] = {
      {"size", badSize, DDERR_INVALIDPARAMS},
      {"no width", noWidth, DDERR_INVALIDPARAMS},
      {"zero size", PlainDesc(0, 8), DDERR_INVALIDPARAMS},
      {"palette texture", palette, DDERR_INVALIDPIXELFORMAT},
      {"unknown texture format", oddTexture, DDERR_INVALIDPIXELFORMAT},
      {"managed in system memory", managedSystem, DDERR_INVALIDCAPS},
      {"both memories", bothMemories, DDERR_INVALIDCAPS},
      {"stencil depth", stencil, DDERR_INVALIDPIXELFORMAT},
      {"video memory exhausted", tooMuchVideo, DDERR_OUTOFVIDEOMEMORY},
  };
  for (const Case& c : cases) {
    DDSURFACEDESC2 desc = c.desc;
    // Seeded non-null so that each failure is seen to clear the out pointer.
    IDirectDrawSurface7* s = reinterpret_cast<IDirectDrawSurface7*>(1);
    EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), c.expected) << c.name;
    EXPECT_EQ(s, nullptr) << c.name;
  }
  DDSURFACEDESC2 desc = PlainDesc(8, 8);
  EXPECT_EQ(dd_->CreateSurface(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd_->CreateSurface(&desc, nullptr, nullptr), DDERR_INVALIDPARAMS);

  void* other = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, &other, IID_IDirectDraw7, nullptr), DD_OK);
  auto* fresh = static_cast<IDirectDraw7*>(other);
  IDirectDrawSurface7* s = nullptr;
  // A DirectDraw object with no cooperative level set cannot create a surface, even from a valid
  // description.
  EXPECT_EQ(fresh->CreateSurface(&desc, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  fresh->Release();
}

TEST_F(DirectDrawTest, OnlyOnePrimarySurfaceAtATime) {
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface7* primary = nullptr;
  ASSERT_EQ(dd_->CreateSurface(&desc, &primary, nullptr), DD_OK);
  DDSURFACEDESC2 got;
  got.dwSize = sizeof got;
  ASSERT_EQ(primary->GetSurfaceDesc(&got), DD_OK);
  EXPECT_EQ(got.dwWidth, 640u);  // no window: the display mode
  EXPECT_EQ(got.dwHeight, 480u);
  IDirectDrawSurface7* second = nullptr;
  EXPECT_EQ(dd_->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  primary->Release();
  // The limit applies to live primaries only: once the first is released, a new one can be
  // created.
  ASSERT_EQ(dd_->CreateSurface(&desc, &second, nullptr), DD_OK);
  second->Release();
}

TEST_F(DirectDrawTest, LockHandsOutPointerPitchAndFormat) {
  IDirectDrawSurface7* s = Make(PlainDesc(3, 4));
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(desc.lPitch, 8);  // 3 pixels of 2 bytes, padded to 4
  EXPECT_EQ(desc.dwWidth, 3u);
  EXPECT_EQ(desc.dwHeight, 4u);
  EXPECT_TRUE(desc.dwFlags & DDSD_LPSURFACE);
  EXPECT_TRUE(desc.dwFlags & DDSD_PIXELFORMAT);
  EXPECT_EQ(desc.ddpfPixelFormat.dwSize, sizeof(DDPIXELFORMAT));
  EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, static_cast<DWORD>(DDPF_RGB));
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0xF800u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x07E0u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwBBitMask, 0x001Fu);
  auto* bits = static_cast<uint8_t*>(desc.lpSurface);
  // Row 2 starts 2 * pitch = 16 bytes in, and element 1 of that row is pixel (1, 2). The raster
  // surface then reads 0xBEEF there, so the lock hands out the surface's own pixels.
  reinterpret_cast<uint16_t*>(bits + 2 * desc.lPitch)[1] = 0xBEEF;
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(GetRasterSurface(s)->GetPixel(1, 2), 0xBEEFu);
  // A second Unlock with no Lock outstanding is refused.
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

  // A locked rectangle starts the pointer at its corner.
  RECT part = {1, 2, 3, 4};
  ASSERT_EQ(s->Lock(&part, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // The pointer starts at pixel (1, 2), which holds the 0xBEEF written above.
  EXPECT_EQ(*static_cast<uint16_t*>(desc.lpSurface), 0xBEEF);
  ASSERT_EQ(s->Unlock(&part), DD_OK);

  RECT outside = {2, 2, 4, 4};
  // The right edge 4 passes the width of 3.
  EXPECT_EQ(s->Lock(&outside, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  EXPECT_EQ(s->Lock(nullptr, nullptr, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  desc.dwSize = 4;
  // A dwSize of 4 is refused even though the rest of the description is valid.
  EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);

  // A 32-bit alpha texture.
  IDirectDrawSurface7* t = Make(TextureDesc(5, 2, raster::PixelFormat::A8R8G8B8()));
  desc.dwSize = sizeof desc;
  ASSERT_EQ(t->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // 5 pixels of 4 bytes is 20 bytes, already a multiple of 4, so no padding is added.
  EXPECT_EQ(desc.lPitch, 20);
  EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, static_cast<DWORD>(DDPF_RGB | DDPF_ALPHAPIXELS));
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBAlphaBitMask, 0xFF000000u);
  ASSERT_EQ(t->Unlock(nullptr), DD_OK);
}

TEST_F(DirectDrawTest, SurfaceDescriptionTellsSizeCapsAndKey) {
  IDirectDrawSurface7* s = Make(PlainDesc(7, 5, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY));
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  ASSERT_EQ(s->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwFlags & (DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT),
            static_cast<DWORD>(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT));
  EXPECT_EQ(desc.dwWidth, 7u);
  EXPECT_EQ(desc.dwHeight, 5u);
  // 7 pixels of 2 bytes is 14 bytes, padded to 16.
  EXPECT_EQ(desc.lPitch, 16);
  // Outside a lock, no pixel pointer is handed out.
  EXPECT_EQ(desc.lpSurface, nullptr);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
  EXPECT_FALSE(desc.dwFlags & DDSD_CKSRCBLT);

  DDCOLORKEY key = {0x07E0, 0x07E0};
  ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  ASSERT_EQ(s->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_TRUE(desc.dwFlags & DDSD_CKSRCBLT);
  EXPECT_EQ(desc.ddckCKSrcBlt.dwColorSpaceLowValue, 0x07E0u);
  EXPECT_EQ(s->GetSurfaceDesc(nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, ColorKeyIsSetAndRead) {
  IDirectDrawSurface7* s = Make(PlainDesc(2, 2));
  DDCOLORKEY key = {1, 1};
  uint32_t internal = 0;
  EXPECT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
  // With no key set, GetSourceColorKey returns false.
  EXPECT_FALSE(GetSourceColorKey(s, &internal));
  key = {0x07E0, 0x07E0};
  ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  DDCOLORKEY got = {0, 0};
  ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &got), DD_OK);
  EXPECT_EQ(got.dwColorSpaceLowValue, 0x07E0u);
  EXPECT_EQ(got.dwColorSpaceHighValue, 0x07E0u);
  EXPECT_TRUE(GetSourceColorKey(s, &internal));
  EXPECT_EQ(internal, 0x07E0u);
  EXPECT_EQ(s->GetColorKey(DDCKEY_SRCBLT, nullptr), DDERR_INVALIDPARAMS);
  // Only the source blit key is accepted; the destination blit key is refused.
  EXPECT_EQ(s->SetColorKey(DDCKEY_DESTBLT, &key), DDERR_INVALIDPARAMS);
  ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);  // removes the key
  EXPECT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &got), DDERR_NOCOLORKEY);
  // A null surface also gives false.
  EXPECT_FALSE(GetSourceColorKey(nullptr, &internal));
}

TEST_F(DirectDrawTest, BltCopiesStretchesKeysMirrorsAndFills) {
  struct Case {
    const char* name;
    RECT dest;
    RECT source;
    DWORD flags;
    DWORD fx;
    DWORD fill;
    std::vector<uint32_t> expected;  // 4 x 2 destination, cleared to 0x0F0F first
  };
  // The background: each destination is first filled with b, so pixels the case leaves alone read
  // b.
  const uint32_t b = 0x0F0F;
  // Traces against the keyed source: "copy" puts columns 0-1 at x 1-2. "stretch" doubles row 0 in
  // both directions. "mirror left-right" reverses row 1. "mirror up-down" swaps column 0's two
  // rows. "colour fill cut to 16 bits" keeps only 0x5678. The 0xFF0000 fill has zero low bits, so
  // it writes 0 over all eight pixels, without DDBLT_WAIT.
  const Case cases[] = {
      {"copy", {1, 0, 3, 2}, {0, 0, 2, 2}, DDBLT_WAIT, 0, 0, {b, 0x001, 0x07E0, b, b, 0x101, 0x102, b}},
      {"stretch", {0, 0, 4, 2}, {0, 0, 2, 1}, DDBLT_WAIT, 0, 0,
       {0x001, 0x001, 0x07E0, 0x07E0, 0x001, 0x001, 0x07E0, 0x07E0}},
      {"source key", {0, 0, 3, 2}, {0, 0, 3, 2}, DDBLT_WAIT | DDBLT_KEYSRC, 0, 0,
       {0x001, b, 0x003, b, 0x101, 0x102, 0x103, b}},
      {"no key without the flag", {0, 0, 3, 1}, {0, 0, 3, 1}, DDBLT_WAIT, 0, 0, {0x001, 0x07E0, 0x003, b, b, b, b, b}},
      {"mirror left-right", {0, 0, 3, 1}, {0, 1, 3, 2}, DDBLT_WAIT | DDBLT_DDFX, DDBLTFX_MIRRORLEFTRIGHT, 0,
       {0x103, 0x102, 0x101, b, b, b, b, b}},
      {"mirror up-down", {0, 0, 1, 2}, {0, 0, 1, 2}, DDBLT_WAIT | DDBLT_DDFX, DDBLTFX_MIRRORUPDOWN, 0,
       {0x101, b, b, b, 0x001, b, b, b}},
      {"colour fill cut to 16 bits", {2, 1, 4, 2}, {0, 0, 0, 0}, DDBLT_WAIT | DDBLT_COLORFILL, 0, 0x12345678,
       {b, b, b, b, b, b, 0x5678, 0x5678}},
      {"colour fill of 0xFF0000", {0, 0, 4, 2}, {0, 0, 0, 0}, DDBLT_COLORFILL, 0, 0xFF0000,
       {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  IDirectDrawSurface7* source = Numbered(3, 2);
  // Source row 0 becomes 0x001, key, 0x003. Row 1 stays 0x101, 0x102, 0x103.
  GetRasterSurface(source)->SetPixel(1, 0, 0x07E0);
  DDCOLORKEY key = {0x07E0, 0x07E0};
  ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  for (const Case& c : cases) {
    IDirectDrawSurface7* dest = Make(PlainDesc(4, 2));
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = b;
    // A full-surface fill with a null rectangle and no source lays down the background.
    ASSERT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    fx.dwDDFX = c.fx;
    fx.dwFillColor = c.fill;
    RECT d = c.dest, s = c.source;
    const bool fill = (c.flags & DDBLT_COLORFILL) != 0;
    // Fills pass neither a source surface nor a rectangle. The same fx carries the mirror bits and
    // the fill colour for every case.
    ASSERT_EQ(dest->Blt(&d, fill ? nullptr : source, fill ? nullptr : &s, c.flags, &fx), DD_OK) << c.name;
    EXPECT_EQ(Pixels(dest), c.expected) << c.name;
  }
}

TEST_F(DirectDrawTest, BltConvertsBetweenFormats) {
  IDirectDrawSurface7* source = Make(PlainDesc(2, 1));
  GetRasterSurface(source)->SetPixel(0, 0, 0xF800);
  GetRasterSurface(source)->SetPixel(1, 0, 0x001F);
  IDirectDrawSurface7* texture = Make(TextureDesc(2, 1, raster::PixelFormat::A8R8G8B8()));
  // 0xF800 and 0x001F are the red and blue masks shown in the lock test. Full red becomes
  // 0xFFFF0000 and full blue becomes 0xFF0000FF, with alpha set to 0xFF. Copying back restores the
  // 16-bit values exactly.
  ASSERT_EQ(texture->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels(texture), (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}));
  IDirectDrawSurface7* back = Make(PlainDesc(2, 1));
  ASSERT_EQ(back->Blt(nullptr, texture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels(back), (std::vector<uint32_t>{0xF800, 0x001F}));
  // Depth and colour do not mix.
  IDirectDrawSurface7* z = Make(ZBufferDesc(2, 1));
  EXPECT_EQ(back->Blt(nullptr, z, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
}

TEST_F(DirectDrawTest, BltRefusesBadRectanglesAndNullSources) {
  struct Case {
    const char* name;
    bool useDest;
    RECT dest;
    bool useSource;
    RECT source;
    bool nullSource;
    DWORD flags;
    bool nullFx;
    HRESULT expected;
  };
  const Case cases[] = {
      {"destination outside", true, {3, 0, 5, 2}, true, {0, 0, 2, 2}, false, DDBLT_WAIT, false, DDERR_INVALIDRECT},
      {"destination far away", true, {100, 100, 102, 102}, true, {0, 0, 2, 2}, false, DDBLT_WAIT, false,
       DDERR_INVALIDRECT},
      {"destination negative", true, {-1, 0, 1, 2}, true, {0, 0, 2, 2}, false, DDBLT_WAIT, false, DDERR_INVALIDRECT},
      {"destination inverted", true, {2, 2, 0, 0}, true, {0, 0, 2, 2}, false, DDBLT_WAIT, false, DDERR_INVALIDRECT},
      {"destination empty", true, {1, 1, 1, 2}, true, {0, 0, 2, 2}, false, DDBLT_WAIT, false, DDERR_INVALIDRECT},
      {"source outside", true, {0, 0, 2, 2}, true, {2, 0, 5, 2}, false, DDBLT_WAIT, false, DDERR_INVALIDRECT},
      {"source inverted", true, {0, 0, 2, 2}, true, {2, 2, 0, 0}, false, DDBLT_WAIT, false, DDERR_INVALIDRECT},
      {"fill outside", true, {0, 0, 9, 9}, false, {}, true, DDBLT_COLORFILL, false, DDERR_INVALIDRECT},
      {"null source", true, {0, 0, 2, 2}, true, {0, 0, 2, 2}, true, DDBLT_WAIT, false, DDERR_INVALIDPARAMS},
      {"null source, no rectangles", false, {}, false, {}, true, DDBLT_WAIT | DDBLT_KEYSRC, false,
       DDERR_INVALIDPARAMS},
      {"effects without DDBLTFX", false, {}, false, {}, false, DDBLT_DDFX, true, DDERR_INVALIDPARAMS},
      {"fill without DDBLTFX", false, {}, false, {}, true, DDBLT_COLORFILL, true, DDERR_INVALIDPARAMS},
  };
  // Each case gets a fresh 4x2 destination that reads all zero. Every case must fail and leave all
  // eight pixels at 0, so a refused Blt draws nothing, not even in part.
  IDirectDrawSurface7* source = Numbered(3, 2);
  for (const Case& c : cases) {
    IDirectDrawSurface7* dest = Make(PlainDesc(4, 2));
    RECT d = c.dest, s = c.source;
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    // A nonzero fill colour, so a fill that was wrongly accepted would show up as nonzero pixels.
    fx.dwFillColor = 0xFFFF;
    EXPECT_EQ(dest->Blt(c.useDest ? &d : nullptr, c.nullSource ? nullptr : source, c.useSource ? &s : nullptr,
                        c.flags, c.nullFx ? nullptr : &fx),
              c.expected)
        << c.name;
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(8, 0)) << c.name;  // nothing drawn
  }
}

TEST_F(DirectDrawTest, GettersAddRefWhatTheyHandOut) {
  IDirectDrawSurface7* target = Make(PlainDesc(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE));
  DDSURFACEDESC2 zdesc = ZBufferDesc(8, 8);
  IDirectDrawSurface7* z = nullptr;
  // z is created directly rather than through Make, so its only holders are this test and, after
  // attaching, the render target.
  ASSERT_EQ(dd_->CreateSurface(&zdesc, &z, nullptr), DD_OK);
  ASSERT_EQ(target->AddAttachedSurface(z), DD_OK);
  EXPECT_EQ(RefCount(z), 2u);  // ours and the render target's
  EXPECT_EQ(target->AddAttachedSurface(z), DDERR_SURFACEALREADYATTACHED);
  EXPECT_EQ(z->AddAttachedSurface(target), DDERR_CANNOTATTACHSURFACE);
  EXPECT_EQ(target->AddAttachedSurface(nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(GetAttachedZBuffer(target), z);
  EXPECT_EQ(GetAttachedZBufferSurface(target), GetRasterSurface(z));

  DDSCAPS2 caps = {DDSCAPS_ZBUFFER, 0, 0, 0};
  IDirectDrawSurface7* got = nullptr;
  ASSERT_EQ(target->GetAttachedSurface(&caps, &got), DD_OK);
  EXPECT_EQ(got, z);
  // GetAttachedSurface adds a reference, making 3, which the next Release drops.
  EXPECT_EQ(RefCount(z), 3u);
  got->Release();
  DDSCAPS2 textureCaps = {DDSCAPS_TEXTURE, 0, 0, 0};
  EXPECT_EQ(target->GetAttachedSurface(&textureCaps, &got), DDERR_NOTFOUND);
  // A lookup that fails clears the out pointer.
  EXPECT_EQ(got, nullptr);

  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
  IDirectDrawClipper* gotClipper = nullptr;
  EXPECT_EQ(target->GetClipper(&gotClipper), DDERR_NOCLIPPERATTACHED);
  ASSERT_EQ(target->SetClipper(clipper), DD_OK);
  // SetClipper holds a reference to the clipper.
  EXPECT_EQ(RefCount(clipper), 2u);
  ASSERT_EQ(target->GetClipper(&gotClipper), DD_OK);
  EXPECT_EQ(gotClipper, clipper);
  EXPECT_EQ(RefCount(clipper), 3u);
  gotClipper->Release();
  ASSERT_EQ(target->SetClipper(nullptr), DD_OK);  // detaches
  EXPECT_EQ(RefCount(clipper), 1u);

  // The current count is taken as a baseline, so the check shows that GetDDInterface adds exactly
  // one reference.
  const ULONG ddRefs = RefCount(dd_);
  void* gotDD = nullptr;
  ASSERT_EQ(target->GetDDInterface(&gotDD), DD_OK);
  EXPECT_EQ(gotDD, static_cast<void*>(dd_));
  EXPECT_EQ(RefCount(dd_), ddRefs + 1);
  static_cast<IDirectDraw7*>(gotDD)->Release();
  EXPECT_EQ(target->GetDDInterface(nullptr), DDERR_INVALIDPARAMS);

  // The attached depth buffer goes with its render target.
  EXPECT_EQ(clipper->Release(), 0u);
  // The render target still holds z.
  EXPECT_EQ(z->Release(), 1u);
  // owned_ holds only the target here, so clearing it leaves the final Release to this test. That
  // Release also drops the target's hold on z.
  owned_.clear();
  EXPECT_EQ(target->Release(), 0u);
}

TEST(DirectDrawLifetimeTest, SurfacesOutliveTheDirectDrawObject) {
  void* object = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
  auto* dd = static_cast<IDirectDraw7*>(object);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC2 primaryDesc;
  std::memset(&primaryDesc, 0, sizeof primaryDesc);
  primaryDesc.dwSize = sizeof primaryDesc;
  primaryDesc.dwFlags = DDSD_CAPS;
  primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  DDSURFACEDESC2 backDesc = PlainDesc(16, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  DDSURFACEDESC2 zDesc = ZBufferDesc(16, 16);
  DDSURFACEDESC2 textureDesc = TextureDesc(8, 8, raster::PixelFormat::A1R5G5B5());
  IDirectDrawSurface7 *primary = nullptr, *back = nullptr, *z = nullptr, *texture = nullptr;
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateSurface(&primaryDesc, &primary, nullptr), DD_OK);
  ASSERT_EQ(dd->CreateSurface(&backDesc, &back, nullptr), DD_OK);
  ASSERT_EQ(dd->CreateSurface(&zDesc, &z, nullptr), DD_OK);
  ASSERT_EQ(dd->CreateSurface(&textureDesc, &texture, nullptr), DD_OK);
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(back->AddAttachedSurface(z), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);

  // The DirectDraw object goes first.
  EXPECT_EQ(dd->Release(), 0u);

  // Everything made by it still works on its own memory.
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x1234;
  // A fill, a format-converting copy to the texture and a copy to the primary all still succeed.
  EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  EXPECT_EQ(texture->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // The first pixel reads the fill colour, so the fill reached the locked memory.
  EXPECT_EQ(*static_cast<uint16_t*>(desc.lpSurface), 0x1234);
  EXPECT_EQ(back->Unlock(nullptr), DD_OK);
  void* gone = reinterpret_cast<void*>(1);
  // Only the link back to DirectDraw is gone: GetDDInterface reports an invalid object and clears
  // the seeded pointer.
  EXPECT_EQ(back->GetDDInterface(&gone), DDERR_INVALIDOBJECT);
  EXPECT_EQ(gone, nullptr);

  // Releases in the order the game's shut-down uses, and then some the other way round.
  EXPECT_EQ(z->Release(), 1u);  // the render target still holds it
  // The primary still holds the clipper.
  EXPECT_EQ(clipper->Release(), 1u);
  // Releasing the render target also drops its hold on z.
  EXPECT_EQ(back->Release(), 0u);
  EXPECT_EQ(primary->Release(), 0u);
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(DirectDrawTest, DirectDrawHandsOutItsDirect3D) {
  // No factory to install first: any program linking the platform gets Direct3D from DirectDraw.
  void* d3d = nullptr;
  ASSERT_EQ(dd_->QueryInterface(IID_IDirect3D7, &d3d), S_OK);
  ASSERT_NE(d3d, nullptr);
  IDirect3D7* direct3D = static_cast<IDirect3D7*>(d3d);
  IDirect3DDevice7* device = nullptr;
  // A null render target is refused.
  EXPECT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, nullptr, &device), DDERR_INVALIDPARAMS);
  // The count goes to 0 on this Release, so the Direct3D object was handed out with one reference.
  EXPECT_EQ(direct3D->Release(), 0u);
  // An interface DirectDraw does not offer gives E_NOINTERFACE and clears the out pointer.
  EXPECT_EQ(dd_->QueryInterface(IID_IDirectDrawSurface7, &d3d), E_NOINTERFACE);
  EXPECT_EQ(d3d, nullptr);
  EXPECT_EQ(dd_->QueryInterface(IID_IDirectDraw7, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, SurfacesHandOutOneGdiDcAtATime) {
  IDirectDrawSurface7* source = Numbered(4, 2);
  IDirectDrawSurface7* texture = Make(TextureDesc(4, 2, raster::PixelFormat::A1R5G5B5()));
  HDC from = nullptr, to = nullptr, again = nullptr;
  ASSERT_EQ(source->GetDC(&from), DD_OK);
  ASSERT_NE(from, nullptr);
  // A surface hands out one DC at a time; asking again while one is out is refused.
  EXPECT_EQ(source->GetDC(&again), DDERR_DCALREADYCREATED);
  ASSERT_EQ(texture->GetDC(&to), DD_OK);
  // GDI copies between the two surfaces' DCs, whose formats differ: 5-6-5 on one side and 1-5-5-5
  // on the other.
  EXPECT_TRUE(BitBlt(to, 0, 0, 4, 2, from, 0, 0, SRCCOPY));
  EXPECT_EQ(source->ReleaseDC(to), DDERR_INVALIDPARAMS);  // not this surface's DC
  EXPECT_EQ(source->ReleaseDC(from), DD_OK);
  // Releasing the same DC twice is refused.
  EXPECT_EQ(source->ReleaseDC(from), DDERR_INVALIDPARAMS);
  EXPECT_EQ(texture->ReleaseDC(to), DD_OK);
  EXPECT_EQ(source->GetDC(nullptr), DDERR_INVALIDPARAMS);
  // GDI writes the colour (converted to 5-5-5) and leaves alpha at 0.
  const raster::Color8 c = raster::UnpackColor(raster::PixelFormat::A1R5G5B5(), GetRasterSurface(texture)->GetPixel(3, 1));
  // Numbered pixel (3, 1) holds 0x100 * 1 + 3 + 1 = 0x104. Its red and blue must survive the copy
  // into texture pixel (3, 1); green is not compared.
  const raster::Color8 s = raster::UnpackColor(raster::PixelFormat::R5G6B5(), 0x104);
  EXPECT_EQ(c.r, s.r);
  EXPECT_EQ(c.b, s.b);
  EXPECT_EQ(c.a, 0);

  // A surface released while its DC is out takes the DC back with it.
  IDirectDrawSurface7* lonely = Make(PlainDesc(2, 2));
  HDC dc = nullptr;
  ASSERT_EQ(lonely->GetDC(&dc), DD_OK);
  // lonely was the last surface made, so pop_back moves its release into the test. Release
  // reaching 0 with the DC still out shows that the surface takes the DC with it.
  owned_.pop_back();
  EXPECT_EQ(lonely->Release(), 0u);
}

// The primary surface in a window: Blt through the window's clipper clips to the client area and
// shows the result.
class PrimarySurfaceTest : public DirectDrawTest {
 protected:
  void SetUp() override {
    DirectDrawTest::SetUp();
    // Static, so the window class is registered once per process across all tests of this fixture.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "DirectDrawTestWindow";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    // A 96x64 popup window; the primary reports this client size instead of the 640x480 display
    // mode.
    window_ = CreateWindowExA(0, "DirectDrawTestWindow", "", WS_POPUP, 0, 0, 96, 64, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(window_, nullptr);
    // With this cooperative window, a present made without a clipper still goes to it.
    ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    primary_ = Make(desc);
    ASSERT_NE(primary_, nullptr);
    g_presented.clear();
    // The handler in place before is kept, so TearDown can put it back.
    previous_ = SetPresentHandler(RecordPresent);
  }
  void TearDown() override {
    // The handler is restored first, then surfaces and DirectDraw are released, and only then is
    // the window destroyed.
    SetPresentHandler(previous_);
    DirectDrawTest::TearDown();
    DestroyWindow(window_);
  }
  void AttachClipper() {
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
    // owned_ releases the clipper at teardown, after the primary that holds it.
    owned_.push_back(clipper);
    ASSERT_EQ(clipper->SetHWnd(0, window_), DD_OK);
    ASSERT_EQ(primary_->SetClipper(clipper), DD_OK);
  }

  HWND window_ = nullptr;
  IDirectDrawSurface7* primary_ = nullptr;
  PresentHandler previous_ = nullptr;
};

TEST_F(PrimarySurfaceTest, PrimaryIsTheClientAreaInTheDisplayFormat) {
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  ASSERT_EQ(primary_->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 96u);
  EXPECT_EQ(desc.dwHeight, 64u);
  EXPECT_EQ(GetRasterSurface(primary_)->Format(), raster::PixelFormat::R5G6B5());
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
}

TEST_F(PrimarySurfaceTest, BltWithClipperClipsToTheWindowAndPresents) {
  AttachClipper();
  IDirectDrawSurface7* back = Numbered(40, 30);
  RECT dest = {80, 50, 120, 80};  // reaches past the client area's right and bottom
  ASSERT_EQ(primary_->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // One successful Blt to the primary means exactly one present.
  ASSERT_EQ(g_presented.size(), 1u);
  EXPECT_EQ(g_presented[0].window, window_);
  // The presented rectangle is the destination clipped to the client area: {80, 50, 96, 64}.
  EXPECT_EQ(g_presented[0].source.left, 80);
  EXPECT_EQ(g_presented[0].source.top, 50);
  EXPECT_EQ(g_presented[0].source.right, 96);
  EXPECT_EQ(g_presented[0].source.bottom, 64);
  const raster::Surface* shown = GetRasterSurface(primary_);
  EXPECT_EQ(shown->GetPixel(80, 50), 0x001u);
  // Destination (95, 63) is 15 across and 13 down from the rectangle's corner. There is no
  // stretch, since the 40x30 source fills a 40x30 rectangle, so it holds source (15, 13) = 0x100 *
  // 13 + 15 + 1.
  EXPECT_EQ(shown->GetPixel(95, 63), static_cast<uint32_t>(0x100 * 13 + 15 + 1));
  EXPECT_EQ(shown->GetPixel(79, 50), 0u);
  // Row-major index: row 50 times width 96, plus column 80.
  EXPECT_EQ(g_presented[0].pixels[50 * 96 + 80], 0x001u);  // presented after drawing

  // Wholly outside the window: nothing to draw and nothing to show, but no failure.
  RECT away = {200, 200, 240, 230};
  EXPECT_EQ(primary_->Blt(&away, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(g_presented.size(), 1u);
  // A fill is a Blt too.
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xFFFF;
  // A fill with a null rectangle covers the whole client area and presents with its full width.
  ASSERT_EQ(primary_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  ASSERT_EQ(g_presented.size(), 2u);
  EXPECT_EQ(g_presented[1].source.right, 96);
  EXPECT_EQ(shown->GetPixel(0, 0), 0xFFFFu);
  // Inverted rectangles fail even with a clipper.
  RECT inverted = {10, 10, 0, 0};
  EXPECT_EQ(primary_->Blt(&inverted, back, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(PrimarySurfaceTest, BltWithoutClipperMustStayInside) {
  IDirectDrawSurface7* back = Numbered(40, 30);
  RECT dest = {80, 50, 120, 80};
  // Without a clipper, the same rectangle is refused and nothing is presented.
  EXPECT_EQ(primary_->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  EXPECT_TRUE(g_presented.empty());
  RECT inside = {0, 0, 40, 30};
  ASSERT_EQ(primary_->Blt(&inside, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  ASSERT_EQ(g_presented.size(), 1u);
  EXPECT_EQ(g_presented[0].window, window_);  // the cooperative window
  EXPECT_EQ(g_presented[0].source.right, 40);
}

// A frame as the game draws one: a background, keyed sprites (stretched and mirrored) on the
// render target, then the copy into the window.
TEST_F(PrimarySurfaceTest, GoldenFrame) {
  AttachClipper();
  // A 96x64 render target, the same size as the client area, so the final copy needs no clipping.
  IDirectDrawSurface7* back = Make(PlainDesc(96, 64, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE));
  IDirectDrawSurface7* sprite = Make(PlainDesc(12, 12));
  raster::Surface* pixels = GetRasterSurface(sprite);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Keyed pixels form four 3x3 corner blocks, where x and y each lie in 0-2 or 9-11. Other
      // pixels get a gradient with red x * 21, green 40 and blue y * 21; the largest is 11 * 21 =
      // 231, which fits a byte.
      const bool corner = (x < 3 || x > 8) && (y < 3 || y > 8);
      pixels->SetPixel(x, y, corner ? 0x07E0u : raster::PackColor(raster::PixelFormat::R5G6B5(),
                                                                  {static_cast<uint8_t>(x * 21), 40,
                                                                   static_cast<uint8_t>(y * 21), 255}));
    }
  DDCOLORKEY key = {0x07E0, 0x07E0};
  ASSERT_EQ(sprite->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x18E3;
  // First the whole target is filled, then rows 40 to 63 get a second colour as a band.
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  RECT band = {0, 40, 96, 64};
  fx.dwFillColor = 0x4208;
  ASSERT_EQ(back->Blt(&band, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  // at[0] is 12x12, the sprite at its own size. at[1] is 36x36, three times larger. at[2] is 36x24
  // and mirrored both ways, and it reaches into the band from row 40.
  RECT at[] = {{4, 4, 16, 16}, {20, 4, 56, 40}, {60, 30, 96, 54}};
  ASSERT_EQ(back->Blt(&at[0], sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  ASSERT_EQ(back->Blt(&at[1], sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  fx.dwDDFX = DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN;
  ASSERT_EQ(back->Blt(&at[2], sprite, nullptr, DDBLT_WAIT | DDBLT_KEYSRC | DDBLT_DDFX, &fx), DD_OK);
  RECT all = {0, 0, 96, 64};
  // The whole target goes to the whole client area through the clipper, which makes exactly one
  // present.
  ASSERT_EQ(primary_->Blt(&all, back, &all, DDBLT_WAIT, nullptr), DD_OK);
  ASSERT_EQ(g_presented.size(), 1u);
  // The primary's pixels are compared with the stored golden image named "ddraw_frame".
  blit_golden::ExpectMatchesGolden(*GetRasterSurface(primary_), "ddraw_frame");
}

}  // namespace
