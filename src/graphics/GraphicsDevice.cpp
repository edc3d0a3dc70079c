// The graphics device: DirectDraw and Direct3D set-up, device and format choice, diagnostics.
#include "graphics/GraphicsDevice.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cpuinfo.h"
#include "core/debug.h"
#include "dxfile.h"
#include "processor.h"

// All device state lives in statics. The static enumeration callbacks write their results here,
// and they stay shared until the constructor of a new instance clears them.
CGraphicsDevice* CGraphicsDevice::s_instance = nullptr;
int CGraphicsDevice::s_nWidth = 0;
int CGraphicsDevice::s_nHeight = 0;
int CGraphicsDevice::s_nBitsPerPixel = 0;
LPDIRECTDRAW7 CGraphicsDevice::s_lpDD = nullptr;
LPDIRECTDRAWSURFACE7 CGraphicsDevice::s_lpPrimary = nullptr;
LPDIRECTDRAWSURFACE7 CGraphicsDevice::s_lpBack = nullptr;
LPDIRECTDRAWCLIPPER CGraphicsDevice::s_lpClipper = nullptr;
DDDEVICEIDENTIFIER2 CGraphicsDevice::s_ddIdentifier;
char CGraphicsDevice::s_szDescription[MAX_DDDEVICEID_STRING];
int CGraphicsDevice::s_bHardware = 0;
int CGraphicsDevice::s_bStretch = 0;
int CGraphicsDevice::s_nRedShift = 0;
int CGraphicsDevice::s_nGreenShift = 0;
int CGraphicsDevice::s_nBlueShift = 0;
LPDIRECT3D7 CGraphicsDevice::s_lpD3D = nullptr;
LPDIRECT3DDEVICE7 CGraphicsDevice::s_lpDevice = nullptr;
LPDIRECTDRAWSURFACE7 CGraphicsDevice::s_lpZBuffer = nullptr;
GUID CGraphicsDevice::s_deviceGuid;
DWORD CGraphicsDevice::s_dwFound = 0;
DWORD CGraphicsDevice::s_dwCaps = 0;
DWORD CGraphicsDevice::s_dwWanted = 0;
DDPIXELFORMAT CGraphicsDevice::s_zFormat;
DWORD CGraphicsDevice::s_dwZDepth = 0;
DDPIXELFORMAT CGraphicsDevice::s_textureFormats[MAX_TEXTURE_FORMATS];
int CGraphicsDevice::s_nTextureFormats = 0;
// −1 means no alpha texture format has been chosen. Readers check it against s_nTextureFormats
// before indexing.
int CGraphicsDevice::s_nAlphaFormat = -1;
DWORD CGraphicsDevice::s_dwMinTextureWidth = 0;
DWORD CGraphicsDevice::s_dwMinTextureHeight = 0;
DWORD CGraphicsDevice::s_dwMaxTextureWidth = 0;
DWORD CGraphicsDevice::s_dwMaxTextureHeight = 0;
DWORD CGraphicsDevice::s_dwTextureCaps = 0;
DWORD CGraphicsDevice::s_dwSrcBlendCaps = 0;
DWORD CGraphicsDevice::s_dwDestBlendCaps = 0;
DWORD CGraphicsDevice::s_dwRasterCaps = 0;

namespace {

// The getters print these when they are called before Screen or Init has finished.
const char kDirectDrawNotReady[] = "DirectDraw の初期化がされていません。\n";
const char kDirect3DNotReady[] = "Direct3D の初期化がされていません。\n";

// Enumeration contexts of the device choice: the T&L-only pass and the plain pass.
enum { CONTEXT_PLAIN = 0, CONTEXT_TNL_ONLY = 1 };

// The alpha texture format handed out when none fitted: a bit count of 0 tells the callers.
DDPIXELFORMAT g_noTextureFormat;

// Number of zero bits below the lowest set bit (0 for an empty mask).
int MaskShift(DWORD mask) {
  // For example, 0xF800 gives 11 and 0x07E0 gives 5.
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Setting the pointer to null after Release means a second call does nothing.
template <typename T>
void ReleaseAndNull(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

}  // namespace

// The instance is created on the first call. After DestroyInstance, the next call builds a new one
// whose constructor resets every static.
CGraphicsDevice* CGraphicsDevice::GetInstance() {
  if (!s_instance) s_instance = new CGraphicsDevice();
  return s_instance;
}

void CGraphicsDevice::DestroyInstance() {
  delete s_instance;
  s_instance = nullptr;
}

// The statics outlive any instance, so each construction puts them back to their empty state.
CGraphicsDevice::CGraphicsDevice() : m_bDirectDrawReady(0), m_bDirect3DReady(0) {
  s_nWidth = s_nHeight = s_nBitsPerPixel = 0;
  s_lpDD = nullptr;
  s_lpPrimary = s_lpBack = nullptr;
  s_lpClipper = nullptr;
  std::memset(&s_ddIdentifier, 0, sizeof s_ddIdentifier);
  std::memset(s_szDescription, 0, sizeof s_szDescription);
  s_bHardware = s_bStretch = 0;
  s_nRedShift = s_nGreenShift = s_nBlueShift = 0;
  s_lpD3D = nullptr;
  s_lpDevice = nullptr;
  s_lpZBuffer = nullptr;
  std::memset(&s_deviceGuid, 0, sizeof s_deviceGuid);
  s_dwFound = s_dwCaps = s_dwWanted = 0;
  std::memset(&s_zFormat, 0, sizeof s_zFormat);
  s_dwZDepth = 0;
  std::memset(s_textureFormats, 0, sizeof s_textureFormats);
  s_nTextureFormats = 0;
  s_nAlphaFormat = -1;
  s_dwMinTextureWidth = s_dwMinTextureHeight = s_dwMaxTextureWidth = s_dwMaxTextureHeight = 0;
  s_dwTextureCaps = s_dwSrcBlendCaps = s_dwDestBlendCaps = s_dwRasterCaps = 0;
}

// Objects are released before whatever made them. The z-buffer and device go before Direct3D, and
// the clipper and surfaces go before DirectDraw.
CGraphicsDevice::~CGraphicsDevice() {
  ReleaseAndNull(s_lpZBuffer);
  ReleaseAndNull(s_lpDevice);
  ReleaseAndNull(s_lpD3D);
  ReleaseAndNull(s_lpClipper);
  ReleaseAndNull(s_lpBack);
  ReleaseAndNull(s_lpPrimary);
  ReleaseAndNull(s_lpDD);
}

// ---------------------------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------------------------

void CGraphicsDevice::Log(const char* format, ...) {
  // Does nothing while the log switch is off.
  if (!GetLogSwitch()) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  FormatDebugTextV(buffer, sizeof buffer, format, args);
  va_end(args);
  OutputDebugStringA(buffer);
}

int CGraphicsDevice::ReportError(const char* function, const char* text) { return ReportError(function, text, 0); }

// Always returns 0, so callers can write return ReportError(...) as their failure result. A code
// of 0 leaves out the detail line.
int CGraphicsDevice::ReportError(const char* function, const char* text, HRESULT code) {
  Log("\n\n　<エラー>　%s関数 / %s\n", function ? function : "", text ? text : "");
  if (code != 0) Log("　<詳　細>　%s ( DirectX SDKのヘルプで確認 )\n", GetDXErrorName(code));
  Log("\n");
  // Bring the desktop surface forward so that a message box can be seen.
  if (s_lpDD) s_lpDD->FlipToGDISurface();
  return 0;
}

// Each macro use becomes a case label that returns the constant's own spelling. Any unknown code
// falls to the default string.
const char* CGraphicsDevice::GetDXErrorName(HRESULT code) {
#define VZ_ERROR_NAME(name) \
  case name:                \
    return #name;
  switch (code) {
    VZ_ERROR_NAME(DDERR_GENERIC)
    VZ_ERROR_NAME(DDERR_INVALIDPARAMS)
    VZ_ERROR_NAME(DDERR_OUTOFMEMORY)
    VZ_ERROR_NAME(DDERR_UNSUPPORTED)
    VZ_ERROR_NAME(DDERR_INVALIDOBJECT)
    VZ_ERROR_NAME(DDERR_INVALIDRECT)
    VZ_ERROR_NAME(DDERR_SURFACELOST)
    VZ_ERROR_NAME(DDERR_WASSTILLDRAWING)
    VZ_ERROR_NAME(DDERR_NOTLOCKED)
    VZ_ERROR_NAME(DDERR_ALREADYINITIALIZED)
    VZ_ERROR_NAME(DDERR_CANNOTATTACHSURFACE)
    VZ_ERROR_NAME(DDERR_CANNOTDETACHSURFACE)
    VZ_ERROR_NAME(DDERR_CURRENTLYNOTAVAIL)
    VZ_ERROR_NAME(DDERR_EXCEPTION)
    VZ_ERROR_NAME(DDERR_HEIGHTALIGN)
    VZ_ERROR_NAME(DDERR_INCOMPATIBLEPRIMARY)
    VZ_ERROR_NAME(DDERR_INVALIDCAPS)
    VZ_ERROR_NAME(DDERR_INVALIDCLIPLIST)
    VZ_ERROR_NAME(DDERR_INVALIDMODE)
    VZ_ERROR_NAME(DDERR_INVALIDPIXELFORMAT)
    VZ_ERROR_NAME(DDERR_LOCKEDSURFACES)
    VZ_ERROR_NAME(DDERR_NO3D)
    VZ_ERROR_NAME(DDERR_NOALPHAHW)
    VZ_ERROR_NAME(DDERR_NOSTEREOHARDWARE)
    VZ_ERROR_NAME(DDERR_NOSURFACELEFT)
    VZ_ERROR_NAME(DDERR_NOCLIPLIST)
    VZ_ERROR_NAME(DDERR_NOCOLORCONVHW)
    VZ_ERROR_NAME(DDERR_NOCOOPERATIVELEVELSET)
    VZ_ERROR_NAME(DDERR_NOCOLORKEY)
    VZ_ERROR_NAME(DDERR_NOCOLORKEYHW)
    VZ_ERROR_NAME(DDERR_NODIRECTDRAWSUPPORT)
    VZ_ERROR_NAME(DDERR_NOEXCLUSIVEMODE)
    VZ_ERROR_NAME(DDERR_NOFLIPHW)
    VZ_ERROR_NAME(DDERR_NOGDI)
    VZ_ERROR_NAME(DDERR_NOMIRRORHW)
    VZ_ERROR_NAME(DDERR_NOTFOUND)
    VZ_ERROR_NAME(DDERR_NOOVERLAYHW)
    VZ_ERROR_NAME(DDERR_OVERLAPPINGRECTS)
    VZ_ERROR_NAME(DDERR_NORASTEROPHW)
    VZ_ERROR_NAME(DDERR_NOROTATIONHW)
    VZ_ERROR_NAME(DDERR_NOSTRETCHHW)
    VZ_ERROR_NAME(DDERR_NOT4BITCOLOR)
    VZ_ERROR_NAME(DDERR_NOT4BITCOLORINDEX)
    VZ_ERROR_NAME(DDERR_NOT8BITCOLOR)
    VZ_ERROR_NAME(DDERR_NOTEXTUREHW)
    VZ_ERROR_NAME(DDERR_NOVSYNCHW)
    VZ_ERROR_NAME(DDERR_NOZBUFFERHW)
    VZ_ERROR_NAME(DDERR_NOZOVERLAYHW)
    VZ_ERROR_NAME(DDERR_OUTOFCAPS)
    VZ_ERROR_NAME(DDERR_OUTOFVIDEOMEMORY)
    VZ_ERROR_NAME(DDERR_OVERLAYCANTCLIP)
    VZ_ERROR_NAME(DDERR_OVERLAYCOLORKEYONLYONEACTIVE)
    VZ_ERROR_NAME(DDERR_PALETTEBUSY)
    VZ_ERROR_NAME(DDERR_COLORKEYNOTSET)
    VZ_ERROR_NAME(DDERR_SURFACEALREADYATTACHED)
    VZ_ERROR_NAME(DDERR_SURFACEALREADYDEPENDENT)
    VZ_ERROR_NAME(DDERR_SURFACEBUSY)
    VZ_ERROR_NAME(DDERR_CANTLOCKSURFACE)
    VZ_ERROR_NAME(DDERR_SURFACEISOBSCURED)
    VZ_ERROR_NAME(DDERR_SURFACENOTATTACHED)
    VZ_ERROR_NAME(DDERR_TOOBIGHEIGHT)
    VZ_ERROR_NAME(DDERR_TOOBIGSIZE)
    VZ_ERROR_NAME(DDERR_TOOBIGWIDTH)
    VZ_ERROR_NAME(DDERR_UNSUPPORTEDFORMAT)
    VZ_ERROR_NAME(DDERR_UNSUPPORTEDMASK)
    VZ_ERROR_NAME(DDERR_INVALIDSTREAM)
    VZ_ERROR_NAME(DDERR_VERTICALBLANKINPROGRESS)
    VZ_ERROR_NAME(DDERR_DDSCAPSCOMPLEXREQUIRED)
    VZ_ERROR_NAME(DDERR_XALIGN)
    VZ_ERROR_NAME(DDERR_INVALIDDIRECTDRAWGUID)
    VZ_ERROR_NAME(DDERR_DIRECTDRAWALREADYCREATED)
    VZ_ERROR_NAME(DDERR_NODIRECTDRAWHW)
    VZ_ERROR_NAME(DDERR_PRIMARYSURFACEALREADYEXISTS)
    VZ_ERROR_NAME(DDERR_NOEMULATION)
    VZ_ERROR_NAME(DDERR_REGIONTOOSMALL)
    VZ_ERROR_NAME(DDERR_CLIPPERISUSINGHWND)
    VZ_ERROR_NAME(DDERR_NOCLIPPERATTACHED)
    VZ_ERROR_NAME(DDERR_NOHWND)
    VZ_ERROR_NAME(DDERR_HWNDSUBCLASSED)
    VZ_ERROR_NAME(DDERR_HWNDALREADYSET)
    VZ_ERROR_NAME(DDERR_NOPALETTEATTACHED)
    VZ_ERROR_NAME(DDERR_NOPALETTEHW)
    VZ_ERROR_NAME(DDERR_BLTFASTCANTCLIP)
    VZ_ERROR_NAME(DDERR_NOBLTHW)
    VZ_ERROR_NAME(DDERR_NODDROPSHW)
    VZ_ERROR_NAME(DDERR_OVERLAYNOTVISIBLE)
    VZ_ERROR_NAME(DDERR_NOOVERLAYDEST)
    VZ_ERROR_NAME(DDERR_INVALIDPOSITION)
    VZ_ERROR_NAME(DDERR_NOTAOVERLAYSURFACE)
    VZ_ERROR_NAME(DDERR_EXCLUSIVEMODEALREADYSET)
    VZ_ERROR_NAME(DDERR_NOTFLIPPABLE)
    VZ_ERROR_NAME(DDERR_CANTDUPLICATE)
    VZ_ERROR_NAME(DDERR_CANTCREATEDC)
    VZ_ERROR_NAME(DDERR_NODC)
    VZ_ERROR_NAME(DDERR_WRONGMODE)
    VZ_ERROR_NAME(DDERR_IMPLICITLYCREATED)
    VZ_ERROR_NAME(DDERR_NOTPALETTIZED)
    VZ_ERROR_NAME(DDERR_UNSUPPORTEDMODE)
    VZ_ERROR_NAME(DDERR_NOMIPMAPHW)
    VZ_ERROR_NAME(DDERR_INVALIDSURFACETYPE)
    VZ_ERROR_NAME(DDERR_NOOPTIMIZEHW)
    VZ_ERROR_NAME(DDERR_NOTLOADED)
    VZ_ERROR_NAME(DDERR_NOFOCUSWINDOW)
    VZ_ERROR_NAME(DDERR_NOTONMIPMAPSUBLEVEL)
    VZ_ERROR_NAME(DDERR_DCALREADYCREATED)
    VZ_ERROR_NAME(DDERR_NONONLOCALVIDMEM)
    VZ_ERROR_NAME(DDERR_CANTPAGELOCK)
    VZ_ERROR_NAME(DDERR_CANTPAGEUNLOCK)
    VZ_ERROR_NAME(DDERR_NOTPAGELOCKED)
    VZ_ERROR_NAME(DDERR_MOREDATA)
    VZ_ERROR_NAME(DDERR_EXPIRED)
    VZ_ERROR_NAME(DDERR_TESTFINISHED)
    VZ_ERROR_NAME(DDERR_NEWMODE)
    VZ_ERROR_NAME(DDERR_D3DNOTINITIALIZED)
    VZ_ERROR_NAME(DDERR_VIDEONOTACTIVE)
    VZ_ERROR_NAME(DDERR_NOMONITORINFORMATION)
    VZ_ERROR_NAME(DDERR_NODRIVERSUPPORT)
    VZ_ERROR_NAME(DDERR_DEVICEDOESNTOWNSURFACE)
    VZ_ERROR_NAME(DDERR_NOTINITIALIZED)
    VZ_ERROR_NAME(D3DERR_INVALID_DEVICE)
    VZ_ERROR_NAME(D3DERR_INITFAILED)
    VZ_ERROR_NAME(D3DERR_SCENE_IN_SCENE)
    VZ_ERROR_NAME(D3DERR_SCENE_NOT_IN_SCENE)
    VZ_ERROR_NAME(D3DERR_SCENE_BEGIN_FAILED)
    VZ_ERROR_NAME(D3DERR_SCENE_END_FAILED)
    VZ_ERROR_NAME(D3DERR_INVALIDVERTEXFORMAT)
    VZ_ERROR_NAME(D3DERR_ZBUFFER_NOTPRESENT)
    VZ_ERROR_NAME(D3DERR_INVALIDSTATEBLOCK)
    VZ_ERROR_NAME(D3DERR_INBEGINSTATEBLOCK)
    VZ_ERROR_NAME(D3DERR_NOTINBEGINSTATEBLOCK)
    default:
      return "不明";
  }
#undef VZ_ERROR_NAME
}

int CGraphicsDevice::ReportDeviceInfo() {
  const DDDEVICEIDENTIFIER2& id = s_ddIdentifier;
  // s_bHardware and the identifier are set only when EnumDisplayCallback found a device with 3D
  // and texture caps, so otherwise this logs nothing and returns 0.
  if (!s_bHardware) return 0;
  Log("……　Device information　……\n");
  Log("Vendor ID : %08X\n", id.dwVendorId);
  Log("Device ID : %08X\n", id.dwDeviceId);
  Log("SubSys ID : %08X\n", id.dwSubSysId);
  Log("Revision  : %08X\n", id.dwRevision);
  const DWORD hi = static_cast<DWORD>(id.liDriverVersion.u.HighPart);
  const DWORD lo = id.liDriverVersion.u.LowPart;
  char version[64];
  // For example, HighPart 0x00040005 and LowPart 0x000A0BB8 print as 4.05.10.3000.
  std::snprintf(version, sizeof version, "%d.%02d.%02d.%04d", static_cast<int>(hi >> 16), static_cast<int>(hi & 0xFFFF),
                static_cast<int>(lo >> 16), static_cast<int>(lo & 0xFFFF));
  Log("Driver version : %s\n", version);
  Log("Description : %s\n", id.szDescription);
  Log("Driver file name : %s\n", id.szDriver);
  const GUID& g = id.guidDeviceIdentifier;
  char guid[64];
  std::snprintf(guid, sizeof guid, "%08X-%04X-%04X-%02X%02X%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  Log("GUID : %s\n", guid);
  Log("WHQL : %08x\n", id.dwWHQLLevel);
  Log("………………………………………\n");
  return 1;
}

void CGraphicsDevice::ReportSystem() {
  Log("CPU Vendor : %s\n", GetCpuVendor());
  Log("Family : %u  Model : %u  Stepping : %u\n", GetCpuFamily(), GetCpuModel(), GetCpuStepping());
  if (IsCpuidSupported()) Log("CPU supports CPUID\n");
  if (HasStandardCpuid()) Log("CPU supports CPUID STD\n");
  if (HasExtendedCpuid()) Log("CPU supports CPUID EXT\n");
  if (HasMmx()) Log("CPU supports MMX\n");
  if (Has3DNow()) Log("CPU supports 3DNOW\n");
  if (Has3DNowExt()) Log("CPU supports 3DNOW_EXT\n");
  if (HasMmxExt()) Log("CPU supports SSE MMX\n");
  if (HasSse()) Log("CPU supports SSE FPU\n");
  if (HasFpu()) Log("CPU supports FPU\n");
  char name[64], version[128];
  GetWindowsName(name, version);
  Log("Platform : %s %s\n", name, version);
}

namespace {
struct OsVersion {
  DWORD platformId;  // VER_PLATFORM_WIN32s, _WINDOWS, _NT, or VER_PLATFORM_HOST off Windows
  DWORD major, minor, build;
  std::string servicePack;  // on the host: the kernel's name
};
OsVersion QueryOsVersion() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  // When the query fails, the platform id is all ones and the version fields are zero.
  if (!GetVersionExA(&info)) return OsVersion{0xFFFFFFFFu, 0, 0, 0, ""};
  return OsVersion{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                   info.szCSDVersion};
}
}  // namespace

void CGraphicsDevice::GetWindowsName(char* name, char* version) {
  const OsVersion v = QueryOsVersion();
  std::string n = "(Unknown System)";
  char text[128] = "";
  if (v.platformId == VER_PLATFORM_WIN32s) {
    n = "Windows3.1";
  } else if (v.platformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (v.major == 4)
      n = v.minor == 0 ? "Windows95" : v.minor == 1 ? "Windows98" : "Later Windows98";
    else
      n = "Windows";
    // On this platform the build field packs major and minor into its top two bytes. For example,
    // 0x040A08AE prints as 4.10.2222.
    std::snprintf(text, sizeof text, "%ld.%ld.%ld %s", static_cast<long>((v.build >> 24) & 0xFF),
                  static_cast<long>((v.build >> 16) & 0xFF), static_cast<long>(v.build & 0xFFFF),
                  v.servicePack.c_str());
  } else if (v.platformId == VER_PLATFORM_WIN32_NT) {
    // Only major version 5 gets its own name; every other NT version is named Windows NT.
    n = v.major == 5 ? "Windows2000" : "Windows NT";
    std::snprintf(text, sizeof text, "%ld.%ld.%ld %s", static_cast<long>(v.major), static_cast<long>(v.minor),
                  static_cast<long>(v.build), v.servicePack.c_str());
  } else if (v.platformId == VER_PLATFORM_HOST && !v.servicePack.empty()) {
    // Not Windows: the host's kernel by name and release.
    n = v.servicePack;
    std::snprintf(text, sizeof text, "%ld.%ld.%ld", static_cast<long>(v.major), static_cast<long>(v.minor),
                  static_cast<long>(v.build));
  }
  // The callers' buffers hold 64 characters or more.
  if (name) std::snprintf(name, 64, "%s", n.c_str());
  if (version) std::strcpy(version, text);
}

void CGraphicsDevice::GetProcessorName(char* name, char* model, DWORD* processorCount) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const OsVersion v = QueryOsVersion();
  std::string n = "(Unknown processor)";
  char text[64] = "";
  if (v.platformId == VER_PLATFORM_WIN32_NT) {
    switch (info.wProcessorArchitecture) {
      case PROCESSOR_ARCHITECTURE_INTEL:
        n = "Intel";
        // The processor level becomes the x86 family, so level 5 prints as "586".
        std::snprintf(text, sizeof text, "%ld86", static_cast<long>(info.wProcessorLevel));
        break;
      case PROCESSOR_ARCHITECTURE_MIPS:
        n = "MIPS";
        std::snprintf(text, sizeof text, "R%ld000", static_cast<long>(info.wProcessorLevel));
        break;
      case PROCESSOR_ARCHITECTURE_ALPHA:
        n = "Alpha";
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(info.wProcessorLevel));
        break;
      case PROCESSOR_ARCHITECTURE_PPC:
        n = "Power PC";
        if (info.wProcessorLevel == 3 || info.wProcessorLevel == 6)
          std::snprintf(text, sizeof text, "603+");
        else if (info.wProcessorLevel == 4)
          std::snprintf(text, sizeof text, "604+");
        else
          std::snprintf(text, sizeof text, "6%02d", static_cast<int>(info.wProcessorLevel));
        break;
      default:
        break;
    }
  } else if (v.platformId == VER_PLATFORM_HOST) {
    // Not Windows: the processor's model name, with the architecture as the model text.
    char brand[64];
    if (ProcessorModelName(brand, sizeof brand)) n = brand;
    switch (info.wProcessorArchitecture) {
      case PROCESSOR_ARCHITECTURE_AMD64: std::snprintf(text, sizeof text, "x86-64"); break;
      case PROCESSOR_ARCHITECTURE_INTEL:
        // The level is capped at 6, so any later family still prints as "686".
        std::snprintf(text, sizeof text, "%ld86", static_cast<long>(std::min<WORD>(info.wProcessorLevel, 6)));
        break;
      case PROCESSOR_ARCHITECTURE_ARM64: std::snprintf(text, sizeof text, "ARM64"); break;
      case PROCESSOR_ARCHITECTURE_ARM: std::snprintf(text, sizeof text, "ARM"); break;
      default: break;
    }
  } else if (info.dwProcessorType == PROCESSOR_INTEL_386 || info.dwProcessorType == PROCESSOR_INTEL_486 ||
             info.dwProcessorType == PROCESSOR_INTEL_PENTIUM) {
    n = "Intel";
    // The processor type constant divided by 100 gives the family digit; for example, the Pentium
    // type 586 gives "586".
    std::snprintf(text, sizeof text, "%ld86", static_cast<long>(info.dwProcessorType / 100));
  }
  // The callers' buffers hold 64 characters or more.
  if (name) std::snprintf(name, 64, "%s", n.c_str());
  if (model) std::strcpy(model, text);
  if (processorCount) *processorCount = info.dwNumberOfProcessors;
}

BOOL CGraphicsDevice::IsWindowsNT() { return QueryOsVersion().platformId == VER_PLATFORM_WIN32_NT; }
// Returns 2 rather than 1 on that platform. GetOSKind returns 4 for NT or any major version of 4
// or more, and 16 otherwise (for example, Win32s on major 3).
int CGraphicsDevice::IsWindows9x() { return QueryOsVersion().platformId == VER_PLATFORM_WIN32_WINDOWS ? 2 : 0; }
int CGraphicsDevice::GetOSKind() {
  const OsVersion v = QueryOsVersion();
  return (v.platformId == VER_PLATFORM_WIN32_NT || v.major >= 4) ? 4 : 16;
}

void CGraphicsDevice::ReportLastError() {
  // The error code is read before any other call can overwrite it.
  const DWORD code = GetLastError();
  char message[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, message, sizeof message,
                 nullptr);
  Log("Last error : code = %08X  message = %s", code, message);
}

// ---------------------------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------------------------

namespace {
template <typename T>
T* AddRefed(T* p) {
  // The getters hand out an extra reference, so each caller must Release what it receives.
  if (p) p->AddRef();
  return p;
}
}  // namespace

LPDIRECTDRAW7 CGraphicsDevice::GetDirectDraw() {
  if (!m_bDirectDrawReady) {
    DebugPrint("%s", kDirectDrawNotReady);
    return nullptr;
  }
  return AddRefed(s_lpDD);
}

LPDIRECTDRAWSURFACE7 CGraphicsDevice::GetPrimarySurface() {
  if (!m_bDirectDrawReady) {
    DebugPrint("%s", kDirectDrawNotReady);
    return nullptr;
  }
  return AddRefed(s_lpPrimary);
}

LPDIRECTDRAWSURFACE7 CGraphicsDevice::GetBackSurface() {
  if (!m_bDirectDrawReady) {
    DebugPrint("%s", kDirectDrawNotReady);
    return nullptr;
  }
  return AddRefed(s_lpBack);
}

LPDIRECT3D7 CGraphicsDevice::GetDirect3D() {
  if (!m_bDirect3DReady) {
    DebugPrint("%s", kDirect3DNotReady);
    return nullptr;
  }
  return AddRefed(s_lpD3D);
}

LPDIRECT3DDEVICE7 CGraphicsDevice::GetDevice() {
  if (!m_bDirect3DReady) {
    DebugPrint("%s", kDirect3DNotReady);
    return nullptr;
  }
  return AddRefed(s_lpDevice);
}

LPDIRECTDRAWSURFACE7 CGraphicsDevice::GetZBuffer() {
  if (!m_bDirect3DReady) {
    DebugPrint("%s", kDirect3DNotReady);
    return nullptr;
  }
  return AddRefed(s_lpZBuffer);
}

const DDPIXELFORMAT* CGraphicsDevice::GetAlphaTextureFormat() {
  if (!m_bDirect3DReady) {
    DebugPrint("%s", kDirect3DNotReady);
    return nullptr;
  }
  if (s_nAlphaFormat < 0 || s_nAlphaFormat >= s_nTextureFormats) return &g_noTextureFormat;
  return &s_textureFormats[s_nAlphaFormat];
}

const DDDEVICEIDENTIFIER2* CGraphicsDevice::GetDeviceIdentifier() {
  if (!m_bDirectDrawReady) {
    DebugPrint("%s", kDirectDrawNotReady);
    return nullptr;
  }
  return &s_ddIdentifier;
}

DWORD CGraphicsDevice::MakeColor(int r, int g, int b) {
  // Returns 0 when no alpha texture format was chosen.
  if (s_nAlphaFormat < 0 || s_nAlphaFormat >= s_nTextureFormats) return 0;
  const DDPIXELFORMAT& f = s_textureFormats[s_nAlphaFormat];
  // Each channel is scaled and placed with the texture format's own mask positions: the render
  // target's positions differ (5-6-5 against 1-5-5-5) and would push red into the alpha bit.
  auto pack = [](DWORD mask, int value) -> DWORD {
    const int shift = MaskShift(mask);
    const DWORD max = mask >> shift;
    // For example, take a 1-5-5-5 format. Red 255 with mask 0x7C00 gives shift 10 and max 31, so
    // 31 << 10 = 0x7C00. Green 128 with mask 0x03E0 gives 31 × 128 / 255 = 15, so 15 << 5 =
    // 0x01E0. The alpha bits stay zero.
    return ((max * static_cast<DWORD>(value)) / 255u) << shift;
  };
  return pack(f.dwRBitMask, r) | pack(f.dwGBitMask, g) | pack(f.dwBBitMask, b);
}

// ---------------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------------

double CGraphicsDevice::FreeVideoMemoryMB() {
  // Returns 0 before DirectDraw exists. Otherwise the free byte count is turned into megabytes.
  if (!s_lpDD) return 0.0;
  DDCAPS caps;
  std::memset(&caps, 0, sizeof caps);
  caps.dwSize = sizeof caps;
  s_lpDD->GetCaps(&caps, nullptr);
  return caps.dwVidMemFree / 1024.0 / 1024.0;
}

BOOL WINAPI CGraphicsDevice::EnumDisplayCallback(GUID* guid, LPSTR description, LPSTR /*name*/, LPVOID /*context*/,
                                                  HMONITOR /*hm*/) {
  // Each listed display device gets a short-lived DirectDraw object. Devices whose object cannot
  // be made are skipped.
  LPDIRECTDRAW7 dd = nullptr;
  if (DirectDrawCreateEx(guid, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr) != DD_OK || !dd)
    return TRUE;  // skip this device
  DDCAPS driver, hel;
  std::memset(&driver, 0, sizeof driver);
  std::memset(&hel, 0, sizeof hel);
  driver.dwSize = hel.dwSize = sizeof(DDCAPS);
  BOOL more = TRUE;
  // The first device with both 3D and texture caps is recorded. FALSE then ends the enumeration;
  // every other device lets it go on.
  if (dd->GetCaps(&driver, &hel) == DD_OK && (driver.dwCaps & DDCAPS_3D) &&
      (driver.ddsCaps.dwCaps & DDSCAPS_TEXTURE)) {
    s_bHardware = 1;
    dd->GetDeviceIdentifier(&s_ddIdentifier, 0);
    std::snprintf(s_szDescription, sizeof s_szDescription, "%s", description ? description : "");
    more = FALSE;
  }
  dd->Release();
  return more;
}

HRESULT WINAPI CGraphicsDevice::EnumDevicesCallback(LPSTR /*description*/, LPSTR /*name*/, LPD3DDEVICEDESC7 desc,
                                                    LPVOID context) {
  // The results are cleared on every call, so they stay set only when some device is accepted and
  // the enumeration is cancelled at once.
  s_dwFound = 0;
  s_dwCaps = 0;
  if (!desc) return D3DENUMRET_OK;
  // A null context counts as the plain pass.
  const int tnlOnly = context ? *static_cast<int*>(context) == CONTEXT_TNL_ONLY : 0;
  const bool hwRaster = (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
  const bool hwTnl = (desc->dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
  // By default a device must rasterize in hardware. WANT_SOFTWARE accepts only devices without
  // hardware rasterization, and WANT_REFERENCE accepts only the reference device.
  if (!(s_dwWanted & (WANT_SOFTWARE | WANT_REFERENCE)) && !hwRaster) return D3DENUMRET_OK;
  if ((s_dwWanted & WANT_SOFTWARE) && hwRaster) return D3DENUMRET_OK;
  if ((s_dwWanted & WANT_REFERENCE) && desc->deviceGUID != IID_IDirect3DRefDevice) return D3DENUMRET_OK;
  if (s_dwWanted & WANT_SCREEN_DEPTH) {
    DWORD depth = 0;
    if (s_nBitsPerPixel == 16) depth = DDBD_16;
    if (s_nBitsPerPixel == 24) depth = DDBD_24;
    if (s_nBitsPerPixel == 32) depth = DDBD_32;
    // Screen depths other than 16, 24 and 32 leave depth at 0, so every device fails this test and
    // Init has to drop WANT_SCREEN_DEPTH.
    if (!(desc->dwDeviceRenderBitDepth & depth) || !(desc->dwDeviceZBufferBitDepth & depth)) return D3DENUMRET_OK;
  }
  if (tnlOnly && !hwTnl) return D3DENUMRET_OK;

  s_dwCaps = desc->dwDevCaps;
  s_dwFound = FOUND_DEVICE | (hwRaster ? FOUND_HWRASTER : 0) | (hwTnl ? FOUND_HWTNL : 0);
  s_deviceGuid = desc->deviceGUID;
  s_dwMinTextureWidth = desc->dwMinTextureWidth;
  s_dwMinTextureHeight = desc->dwMinTextureHeight;
  s_dwMaxTextureWidth = desc->dwMaxTextureWidth;
  s_dwMaxTextureHeight = desc->dwMaxTextureHeight;
  s_dwTextureCaps = desc->dpcTriCaps.dwTextureCaps;
  s_dwSrcBlendCaps = desc->dpcTriCaps.dwSrcBlendCaps;
  s_dwDestBlendCaps = desc->dpcTriCaps.dwDestBlendCaps;
  s_dwRasterCaps = desc->dpcTriCaps.dwRasterCaps;

  Log("テクスチャーの制限 =");
  if (s_dwTextureCaps & D3DPTEXTURECAPS_POW2) Log("幅と高さは２の累乗");
  if (s_dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) Log("正方形");
  Log("\n");
  Log("テクスチャーサイズの範囲 = %d,%d ～ %d,%d\n", static_cast<int>(s_dwMinTextureWidth),
      static_cast<int>(s_dwMinTextureHeight), static_cast<int>(s_dwMaxTextureWidth),
      static_cast<int>(s_dwMaxTextureHeight));
  Log("アルファブレンド  =");
  // Holds the blend factors that are allowed as both source and destination.
  const DWORD both = s_dwSrcBlendCaps & s_dwDestBlendCaps;
  if ((s_dwSrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) && (s_dwDestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA)) Log(" 通常");
  if ((s_dwSrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) && (s_dwDestBlendCaps & D3DPBLENDCAPS_ONE)) Log(" 加算");
  if ((s_dwSrcBlendCaps & D3DPBLENDCAPS_ZERO) && (s_dwDestBlendCaps & D3DPBLENDCAPS_INVSRCCOLOR)) Log(" 減算");
  if ((s_dwSrcBlendCaps & D3DPBLENDCAPS_INVDESTCOLOR) && (s_dwDestBlendCaps & D3DPBLENDCAPS_ZERO)) Log(" 反転");
  if (both & D3DPBLENDCAPS_DESTCOLOR) Log(" 明度");
  Log("\n");
  // Stops at the first accepted device, so enumeration order decides the choice.
  return D3DENUMRET_CANCEL;
}

HRESULT WINAPI CGraphicsDevice::EnumZBufferCallback(LPDDPIXELFORMAT format, LPVOID /*context*/) {
  // Only formats whose flags are exactly DDPF_ZBUFFER are taken, which skips any format with extra
  // flags. When WANT_SCREEN_DEPTH is set, the z depth must equal the screen depth; for example, a
  // 16-bit screen takes only a 16-bit z-buffer. The first match wins.
  if (!format || format->dwFlags != DDPF_ZBUFFER) return D3DENUMRET_OK;
  if ((s_dwWanted & WANT_SCREEN_DEPTH) && format->dwZBufferBitDepth != static_cast<DWORD>(s_nBitsPerPixel))
    return D3DENUMRET_OK;
  s_zFormat = *format;
  s_dwZDepth = format->dwZBufferBitDepth;
  if (s_dwRasterCaps & D3DPRASTERCAPS_WBUFFER)
    Log("Ｚバッファ = %dビット / ＷバッファOK\n", static_cast<int>(s_dwZDepth));
  else
    Log("Ｚバッファ = %dビット\n", static_cast<int>(s_dwZDepth));
  return D3DENUMRET_CANCEL;
}

HRESULT WINAPI CGraphicsDevice::EnumTextureCallback(LPDDPIXELFORMAT format, LPVOID /*context*/) {
  if (!format) return D3DENUMRET_OK;
  // Keeps RGB formats of 16 bits or more and drops FourCC, palettised, luminance and bump formats.
  // Enumeration is cancelled once the table is full.
  if (format->dwRGBBitCount < 16) return D3DENUMRET_OK;
  if (format->dwFlags & DDPF_FOURCC) return D3DENUMRET_OK;
  if (format->dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV))
    return D3DENUMRET_OK;
  if (s_nTextureFormats >= MAX_TEXTURE_FORMATS) return D3DENUMRET_CANCEL;
  s_textureFormats[s_nTextureFormats++] = *format;
  return s_nTextureFormats >= MAX_TEXTURE_FORMATS ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
}

void CGraphicsDevice::ChooseAlphaTextureFormat() {
  s_nAlphaFormat = -1;
  // There are three sweeps, each keeping the first alpha format in enumeration order. Sweep 0
  // needs the screen's bit count and refuses an alpha mask of 0xF000. Sweep 1 allows that mask.
  // Sweep 2 takes any depth. For example, a 16-bit screen offering only 0xF000-alpha 16-bit
  // formats and 32-bit formats finds nothing in sweep 0 and picks the 16-bit format in sweep 1.
  for (int sweep = 0; sweep < 3 && s_nAlphaFormat < 0; ++sweep) {
    for (int i = 0; i < s_nTextureFormats; ++i) {
      const DDPIXELFORMAT& f = s_textureFormats[i];
      if (!(f.dwFlags & DDPF_ALPHAPIXELS)) continue;
      if (sweep == 0 && f.dwRGBAlphaBitMask == 0xF000u) continue;
      if (sweep <= 1 && f.dwRGBBitCount != static_cast<DWORD>(s_nBitsPerPixel)) continue;
      s_nAlphaFormat = i;
      break;
    }
  }
  if (s_nAlphaFormat >= 0) {
    const DDPIXELFORMAT& f = s_textureFormats[s_nAlphaFormat];
    Log("アルファ付きテクスチャー = %d ビット / %04x:%04x:%04x:%04x\n", static_cast<int>(f.dwRGBBitCount),
        f.dwRGBAlphaBitMask, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask);
  } else {
    Log("アルファ付きテクスチャー = 使用不可\n");
  }
}

// The steps run in order: enumerate displays, create DirectDraw, set the cooperative level and
// mode, create the surfaces and clipper, read the caps and pixel format, then Init. Any failure
// returns 0 but leaves the objects made so far in the statics for the destructor.
// m_bDirectDrawReady is set only at the very end.
int CGraphicsDevice::Screen(HWND hWnd, int width, int height, int bitsPerPixel, BOOL fullScreen) {
  s_nWidth = width;
  s_nHeight = height;
  s_nBitsPerPixel = bitsPerPixel;
  // The result is ignored, so a missing file does not matter.
  DeleteFileA("debug.txt");
  Log("画面 = %d × %d\n", width, height);

  // This fills only s_bHardware, the identifier and the description. DirectDraw itself is then
  // created on the default device whichever device matched.
  DirectDrawEnumerateExA(EnumDisplayCallback, nullptr,
                         DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);

  HRESULT hr = DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&s_lpDD), IID_IDirectDraw7, nullptr);
  if (hr != DD_OK) {
    s_lpDD = nullptr;
    return ReportError("Screen", "DirectDrawが使用できません", hr);
  }

  if (fullScreen) {
    hr = s_lpDD->SetCooperativeLevel(hWnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT);
    Log("フルスクリーン表示 /");
  } else {
    hr = s_lpDD->SetCooperativeLevel(hWnd, DDSCL_NORMAL);
    Log("ウィンドウ表示 /");
  }
  if (hr != DD_OK) return ReportError("Screen", "フルスクリーン化できません", hr);

  if (fullScreen) {
    // Only full-screen mode changes the display mode; a window uses the desktop's mode as it is.
    hr = s_lpDD->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                static_cast<DWORD>(bitsPerPixel), 0, 0);
    if (hr != DD_OK) return ReportError("Screen", "解像度が変更できません", hr);
  }

  Log("%dビットカラー\n", bitsPerPixel);
  Log("使用可能VRAM = %2.3f MB\n\n", FreeVideoMemoryMB());

  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  Log("表画面の生成 =");
  hr = s_lpDD->CreateSurface(&desc, &s_lpPrimary, nullptr);
  if (hr != DD_OK) {
    s_lpPrimary = nullptr;
    return ReportError("Screen", "表画面が生成できません", hr);
  }
  Log("VRAM\n");

  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  // The back buffer is a plain off-screen surface of screen size that can serve as a Direct3D
  // render target. It is not a flip chain attached to the primary surface.
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  desc.ddsCaps.dwCaps2 = DDSCAPS2_HINTANTIALIASING;
  Log("裏画面の生成 =");
  hr = s_lpDD->CreateSurface(&desc, &s_lpBack, nullptr);
  if (hr != DD_OK) {
    s_lpBack = nullptr;
    return ReportError("Screen", "裏画面が生成できません", hr);
  }
  Log("VRAM\n");
  Log("画面生成後のVRAM空き = %2.3f MB\n\n", FreeVideoMemoryMB());

  if (!fullScreen) {
    Log("クリップの生成 =");
    // In a window, the clipper bound to the window keeps blits to the primary surface inside the
    // window's visible area.
    hr = s_lpDD->CreateClipper(0, &s_lpClipper, nullptr);
    if (hr != DD_OK) {
      s_lpClipper = nullptr;
      return ReportError("Screen", "クリップが生成できません", hr);
    }
    Log("OK /");
    hr = s_lpClipper->SetHWnd(0, hWnd);
    if (hr != DD_OK) return ReportError("Screen", "クリップにウィンドウハンドルを設定できません", hr);
    hr = s_lpPrimary->SetClipper(s_lpClipper);
    if (hr != DD_OK) return ReportError("Screen", "表画面をクリップできません", hr);
    Log("表画面\n\n");
  }

  DDCAPS driver, hel;
  std::memset(&driver, 0, sizeof driver);
  std::memset(&hel, 0, sizeof hel);
  driver.dwSize = hel.dwSize = sizeof(DDCAPS);
  s_lpDD->GetCaps(&driver, &hel);
  // Uses the driver's caps when a hardware 3D device was found, and the emulation caps otherwise.
  s_bStretch = (s_bHardware && (driver.dwCaps & DDCAPS_BLTSTRETCH)) || (!s_bHardware && (hel.dwCaps & DDCAPS_BLTSTRETCH));
  if (s_bStretch) Log("ハードウェアサポート = 拡大縮小\n");

  DDPIXELFORMAT pf;
  std::memset(&pf, 0, sizeof pf);
  pf.dwSize = sizeof pf;
  hr = s_lpBack->GetPixelFormat(&pf);
  if (hr != DD_OK) return ReportError("Screen", "ピクセル情報が取得できません", hr);
  // For example, a 5-6-5 back buffer gives shifts 11, 5 and 0 and is logged as 1f:3f:1f.
  s_nRedShift = MaskShift(pf.dwRBitMask);
  s_nGreenShift = MaskShift(pf.dwGBitMask);
  s_nBlueShift = MaskShift(pf.dwBBitMask);
  Log("ピクセル情報(R:G:B) = %x:%x:%x / %04x:%04x:%04x\n\n", pf.dwRBitMask >> s_nRedShift,
      pf.dwGBitMask >> s_nGreenShift, pf.dwBBitMask >> s_nBlueShift, pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);

  // If Init fails, the DirectDraw ready flag stays 0, so every getter keeps refusing.
  if (!Init()) return 0;

  Log("ビデオカード = %s\n", s_szDescription);
  Log("DirectDraw %s", s_bHardware ? "HAL\n" : "HEL\n");
  Log("Direct3D ");
  if (s_dwFound & FOUND_HWTNL) Log("TnL ");
  if (s_dwFound & FOUND_HWRASTER)
    Log("HAL\n");
  else if (s_dwWanted & WANT_REFERENCE)
    Log("Reference Rasterizer\n");
  else
    Log("HEL\n");
  Log("\n……　初期化完了　……\n\n");
  ReportSystem();
  ReportDeviceInfo();

  m_bDirectDrawReady = 1;
  return 1;
}

int CGraphicsDevice::Init() {
  // Needs DirectDraw and the back buffer made by Screen.
  if (!s_lpDD || !s_lpBack) return ReportError("Init", "DirectDrawが使用できません");
  HRESULT hr = s_lpDD->QueryInterface(IID_IDirect3D7, reinterpret_cast<LPVOID*>(&s_lpD3D));
  if (hr != DD_OK) {
    s_lpD3D = nullptr;
    return ReportError("Init", "Direct3D IMが取得できません", hr);
  }

  // Device choice: hardware T&L first, then any hardware rasterizer, then a software device.
  int tnlContext = CONTEXT_TNL_ONLY, plainContext = CONTEXT_PLAIN;
  // Each round tries the hardware T&L pass, then the plain pass. If neither finds a device while
  // WANT_SCREEN_DEPTH is set, the flag is cleared and both passes run again. The loop therefore
  // runs at most twice.
  for (;;) {
    s_lpD3D->EnumDevices(EnumDevicesCallback, &tnlContext);
    if (!(s_dwFound & FOUND_DEVICE)) s_lpD3D->EnumDevices(EnumDevicesCallback, &plainContext);
    if (!(s_dwFound & FOUND_DEVICE) && (s_dwWanted & WANT_SCREEN_DEPTH)) {
      s_dwWanted &= ~static_cast<DWORD>(WANT_SCREEN_DEPTH);
      continue;
    }
    break;
  }
  // As a last resort, the reference wish is dropped and a software device is sought. If
  // WANT_SOFTWARE was already set, no further attempt is made.
  if (!(s_dwFound & FOUND_DEVICE) && !(s_dwWanted & WANT_SOFTWARE)) {
    s_dwWanted &= ~static_cast<DWORD>(WANT_REFERENCE);
    s_dwWanted |= WANT_SOFTWARE;
    s_lpD3D->EnumDevices(EnumDevicesCallback, &plainContext);
  }
  if (!(s_dwFound & FOUND_DEVICE)) return ReportError("Init", "Direct3D IMが見つかりません");

  // Z-buffer format.
  std::memset(&s_zFormat, 0, sizeof s_zFormat);
  s_dwZDepth = 0;
  s_lpD3D->EnumZBufferFormats(s_deviceGuid, EnumZBufferCallback, nullptr);
  if (s_zFormat.dwSize == 0 && s_zFormat.dwFlags == 0 && (s_dwWanted & WANT_SCREEN_DEPTH)) {
    s_dwWanted &= ~static_cast<DWORD>(WANT_SCREEN_DEPTH);
    s_lpD3D->EnumZBufferFormats(s_deviceGuid, EnumZBufferCallback, nullptr);
  }
  if (s_zFormat.dwFlags == 0) return ReportError("Init", "Z Bufferが無効です");

  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = static_cast<DWORD>(s_nWidth);
  desc.dwHeight = static_cast<DWORD>(s_nHeight);
  desc.ddpfPixelFormat = s_zFormat;
  // The z-buffer goes in video memory for a hardware rasterizer and in system memory for software
  // rendering.
  desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | ((s_dwFound & FOUND_HWRASTER) ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
  hr = s_lpDD->CreateSurface(&desc, &s_lpZBuffer, nullptr);
  if (hr != DD_OK) {
    s_lpZBuffer = nullptr;
    return ReportError("Init", "Z Bufferが生成できません", hr);
  }
  // The z-buffer is attached before CreateDevice so the new device takes it up together with the
  // render target.
  hr = s_lpBack->AddAttachedSurface(s_lpZBuffer);
  if (hr != DD_OK) return ReportError("Init", "Z Bufferが接続できません", hr);

  hr = s_lpD3D->CreateDevice(s_deviceGuid, s_lpBack, &s_lpDevice);
  if (hr != D3D_OK) {
    s_lpDevice = nullptr;
    return ReportError("Init", "Direct3D IMが使用できません", hr);
  }

  // The table is emptied first, so running Init again does not append to the old formats.
  s_nTextureFormats = 0;
  std::memset(s_textureFormats, 0, sizeof s_textureFormats);
  s_lpDevice->EnumTextureFormats(EnumTextureCallback, nullptr);
  ChooseAlphaTextureFormat();

  LPDIRECT3DDEVICE7 d = s_lpDevice;
  // Colour and alpha are both texture times diffuse. Filtering is point sampling, z testing is on,
  // colour keying is off, and the ambient light is white.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTI_NONE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
  d->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFFu);

  Log("3D初期化後のVRAM空き = %2.3f MB\n\n", FreeVideoMemoryMB());

  // Availability probe of the DirectX file interface (its result changes nothing).
  LPDIRECTXFILE xfile = nullptr;
  if (DirectXFileCreate(&xfile) == DXFILE_OK && xfile) xfile->Release();

  // Set only after the device, z-buffer and texture formats all exist; the DirectDraw getters wait
  // for Screen to finish.
  m_bDirect3DReady = 1;
  return 1;
}
