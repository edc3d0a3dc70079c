// CGraphicsDevice: owns the DirectDraw 7 and Direct3D 7 objects of the process (DirectDraw object,
// primary surface, off-screen render target, the window's clipper, Direct3D object, device and
// Z-buffer), chooses the device, the Z-buffer format and the pixel format of textures with alpha,
// and writes a report of the display, the device and the machine to the debug output.
//
// Getters hand out AddRef'd references: the caller releases what it gets.
#pragma once

#include "d3dx.h"
#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CGraphicsDevice {
 public:
  // Found-flag bits.
  enum { FOUND_DEVICE = 1, FOUND_HWRASTER = 2, FOUND_HWTNL = 4 };
  // Wanted-flag bits.
  enum { WANT_SOFTWARE = 1, WANT_REFERENCE = 2, WANT_SCREEN_DEPTH = 4 };
  enum { MAX_TEXTURE_FORMATS = 16 };

  static CGraphicsDevice* GetInstance();
  static void DestroyInstance();

  virtual ~CGraphicsDevice();

  CGraphicsDevice(const CGraphicsDevice&) = delete;
  CGraphicsDevice& operator=(const CGraphicsDevice&) = delete;

  // DirectDraw set-up, then Init. 1 on success, 0 on failure (reported).
  int Screen(HWND hWnd, int width, int height, int bitsPerPixel, BOOL fullScreen);
  // Direct3D set-up (called by Screen). 1 on success, 0 on failure (reported).
  int Init();

  LPDIRECTDRAW7 GetDirectDraw();
  LPDIRECTDRAWSURFACE7 GetPrimarySurface();
  LPDIRECTDRAWSURFACE7 GetBackSurface();
  LPDIRECT3D7 GetDirect3D();
  LPDIRECT3DDEVICE7 GetDevice();
  LPDIRECTDRAWSURFACE7 GetZBuffer();
  // The chosen texture format with alpha (never null once Direct3D is ready; its bit count is 0
  // when no format fitted).
  const DDPIXELFORMAT* GetAlphaTextureFormat();
  const DDDEVICEIDENTIFIER2* GetDeviceIdentifier();

  // Packs three 0-255 channels into a pixel with the alpha texture format's masks.
  static DWORD MakeColor(int r, int g, int b);

  static int ReportError(const char* function, const char* text);
  static int ReportError(const char* function, const char* text, HRESULT code);
  static const char* GetDXErrorName(HRESULT code);
  static int ReportDeviceInfo();
  static void ReportSystem();

  static void ReportLastError();
  static BOOL IsWindowsNT();
  static int IsWindows9x();
  static int GetOSKind();
  // The processor (name of 64 characters, model text of 64) and the system (name of 64,
  // version text of 128), from the platform's system-information and version queries; off
  // Windows, the host's processor model and kernel name and release.
  static void GetProcessorName(char* name, char* model, DWORD* processorCount);
  static void GetWindowsName(char* name, char* version);

  // Formats a report line and sends it to the debugger while the log switch is on.
  static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

  int IsDirectDrawReady() const { return m_bDirectDrawReady; }
  int IsDirect3DReady() const { return m_bDirect3DReady; }

 protected:
  CGraphicsDevice();

 private:
  static HRESULT WINAPI EnumDevicesCallback(LPSTR description, LPSTR name, LPD3DDEVICEDESC7 desc, LPVOID context);
  static HRESULT WINAPI EnumZBufferCallback(LPDDPIXELFORMAT format, LPVOID context);
  static HRESULT WINAPI EnumTextureCallback(LPDDPIXELFORMAT format, LPVOID context);
  static BOOL WINAPI EnumDisplayCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR hm);
  static double FreeVideoMemoryMB();
  static void ChooseAlphaTextureFormat();

  int m_bDirectDrawReady;
  int m_bDirect3DReady;

  static CGraphicsDevice* s_instance;

  // Screen.
  static int s_nWidth;
  static int s_nHeight;
  static int s_nBitsPerPixel;
  // DirectDraw.
  static LPDIRECTDRAW7 s_lpDD;
  static LPDIRECTDRAWSURFACE7 s_lpPrimary;
  static LPDIRECTDRAWSURFACE7 s_lpBack;
  static LPDIRECTDRAWCLIPPER s_lpClipper;
  static DDDEVICEIDENTIFIER2 s_ddIdentifier;
  static char s_szDescription[MAX_DDDEVICEID_STRING];
  static int s_bHardware;
  static int s_bStretch;
  static int s_nRedShift;
  static int s_nGreenShift;
  static int s_nBlueShift;
  // Direct3D.
  static LPDIRECT3D7 s_lpD3D;
  static LPDIRECT3DDEVICE7 s_lpDevice;
  static LPDIRECTDRAWSURFACE7 s_lpZBuffer;
  static GUID s_deviceGuid;
  static DWORD s_dwFound;
  static DWORD s_dwCaps;
  static DWORD s_dwWanted;
  static DDPIXELFORMAT s_zFormat;
  static DWORD s_dwZDepth;
  static DDPIXELFORMAT s_textureFormats[MAX_TEXTURE_FORMATS];
  static int s_nTextureFormats;
  static int s_nAlphaFormat;
  static DWORD s_dwMinTextureWidth, s_dwMinTextureHeight, s_dwMaxTextureWidth, s_dwMaxTextureHeight;
  static DWORD s_dwTextureCaps;
  static DWORD s_dwSrcBlendCaps;
  static DWORD s_dwDestBlendCaps;
  static DWORD s_dwRasterCaps;
};
