// DirectDraw 7: the display object, surfaces in memory, clippers and the blits the game uses.
// Surfaces are plain memory (see raster/surface.h); the primary surface is the window's client
// area, and every Blt into it is shown in the window.
#pragma once

#include "win32.h"

// ---------------------------------------------------------------------------------------------
// COM basics shared by the graphics interfaces
// ---------------------------------------------------------------------------------------------
#ifndef VZ_COM_BASICS_DEFINED
#define VZ_COM_BASICS_DEFINED
// One 32-bit, two 16-bit and eight 8-bit fields, sixteen bytes in all, compared through
// IsEqualGUID or the operators below.
typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID, *LPGUID;
typedef GUID IID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const GUID& REFCLSID;

// A match needs Data1, Data2, Data3 and every Data4 byte to be equal; the first difference ends
// the check.
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// AddRef and Release return the new reference count; QueryInterface writes the requested interface
// through ppvObj.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Protected, so the object cannot be deleted through an interface pointer; callers hand it back
  // with Release.
  virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

extern const IID IID_IUnknown;
#endif  // VZ_COM_BASICS_DEFINED

#ifndef VZ_HMONITOR_DEFINED
#define VZ_HMONITOR_DEFINED
// The handle type passed as the last argument of the DirectDrawEnumerateExA callback.
VZ_DECLARE_HANDLE(HMONITOR);
#endif

#ifndef VZ_LARGE_INTEGER_DEFINED
#define VZ_LARGE_INTEGER_DEFINED
// Lets a 64-bit value, such as DDDEVICEIDENTIFIER2::liDriverVersion, be read whole through
// QuadPart or as two halves through u; on a little-endian target, LowPart overlays the low 32
// bits.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  int64_t QuadPart;
} LARGE_INTEGER;
#endif

// ---------------------------------------------------------------------------------------------
// Result codes (the same spelling as the Direct3D header, so either may come first)
// ---------------------------------------------------------------------------------------------
#define DD_OK S_OK
// ORs the code into the 0x88760000 family: 450 is 0x1C2, so DDERR_SURFACELOST is 0x887601C2. The
// high bit makes each such HRESULT negative, so FAILED() is true for it, and codes must fit in 16
// bits to stay out of the upper word.
#define VZ_MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u | (code)))
// These map to the general COM codes instead of the 0x8876 family, so DDERR_INVALIDPARAMS and
// E_INVALIDARG compare equal.
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_INVALIDOBJECT VZ_MAKE_DDHRESULT(130)
#define DDERR_INVALIDRECT VZ_MAKE_DDHRESULT(150)
#define DDERR_SURFACELOST VZ_MAKE_DDHRESULT(450)
#define DDERR_WASSTILLDRAWING VZ_MAKE_DDHRESULT(540)
#define DDERR_NOTLOCKED VZ_MAKE_DDHRESULT(584)
#define DDERR_ALREADYINITIALIZED VZ_MAKE_DDHRESULT(5)
#define DDERR_CANNOTATTACHSURFACE VZ_MAKE_DDHRESULT(10)
#define DDERR_CANNOTDETACHSURFACE VZ_MAKE_DDHRESULT(20)
#define DDERR_CURRENTLYNOTAVAIL VZ_MAKE_DDHRESULT(40)
#define DDERR_EXCEPTION VZ_MAKE_DDHRESULT(55)
#define DDERR_HEIGHTALIGN VZ_MAKE_DDHRESULT(90)
#define DDERR_INCOMPATIBLEPRIMARY VZ_MAKE_DDHRESULT(95)
#define DDERR_INVALIDCAPS VZ_MAKE_DDHRESULT(100)
#define DDERR_INVALIDCLIPLIST VZ_MAKE_DDHRESULT(110)
#define DDERR_INVALIDMODE VZ_MAKE_DDHRESULT(120)
#define DDERR_INVALIDPIXELFORMAT VZ_MAKE_DDHRESULT(145)
#define DDERR_LOCKEDSURFACES VZ_MAKE_DDHRESULT(160)
#define DDERR_NO3D VZ_MAKE_DDHRESULT(170)
#define DDERR_NOALPHAHW VZ_MAKE_DDHRESULT(180)
#define DDERR_NOSTEREOHARDWARE VZ_MAKE_DDHRESULT(181)
#define DDERR_NOSURFACELEFT VZ_MAKE_DDHRESULT(182)
#define DDERR_NOCLIPLIST VZ_MAKE_DDHRESULT(205)
#define DDERR_NOCOLORCONVHW VZ_MAKE_DDHRESULT(210)
#define DDERR_NOCOOPERATIVELEVELSET VZ_MAKE_DDHRESULT(212)
#define DDERR_NOCOLORKEY VZ_MAKE_DDHRESULT(215)
#define DDERR_NOCOLORKEYHW VZ_MAKE_DDHRESULT(220)
#define DDERR_NODIRECTDRAWSUPPORT VZ_MAKE_DDHRESULT(222)
#define DDERR_NOEXCLUSIVEMODE VZ_MAKE_DDHRESULT(225)
#define DDERR_NOFLIPHW VZ_MAKE_DDHRESULT(230)
#define DDERR_NOGDI VZ_MAKE_DDHRESULT(240)
#define DDERR_NOMIRRORHW VZ_MAKE_DDHRESULT(250)
#define DDERR_NOTFOUND VZ_MAKE_DDHRESULT(255)
#define DDERR_NOOVERLAYHW VZ_MAKE_DDHRESULT(260)
#define DDERR_OVERLAPPINGRECTS VZ_MAKE_DDHRESULT(270)
#define DDERR_NORASTEROPHW VZ_MAKE_DDHRESULT(280)
#define DDERR_NOROTATIONHW VZ_MAKE_DDHRESULT(290)
#define DDERR_NOSTRETCHHW VZ_MAKE_DDHRESULT(310)
#define DDERR_NOT4BITCOLOR VZ_MAKE_DDHRESULT(316)
#define DDERR_NOT4BITCOLORINDEX VZ_MAKE_DDHRESULT(317)
#define DDERR_NOT8BITCOLOR VZ_MAKE_DDHRESULT(320)
#define DDERR_NOTEXTUREHW VZ_MAKE_DDHRESULT(330)
#define DDERR_NOVSYNCHW VZ_MAKE_DDHRESULT(335)
#define DDERR_NOZBUFFERHW VZ_MAKE_DDHRESULT(340)
#define DDERR_NOZOVERLAYHW VZ_MAKE_DDHRESULT(350)
#define DDERR_OUTOFCAPS VZ_MAKE_DDHRESULT(360)
#define DDERR_OUTOFVIDEOMEMORY VZ_MAKE_DDHRESULT(380)
#define DDERR_OVERLAYCANTCLIP VZ_MAKE_DDHRESULT(382)
#define DDERR_OVERLAYCOLORKEYONLYONEACTIVE VZ_MAKE_DDHRESULT(384)
#define DDERR_PALETTEBUSY VZ_MAKE_DDHRESULT(387)
#define DDERR_COLORKEYNOTSET VZ_MAKE_DDHRESULT(400)
#define DDERR_SURFACEALREADYATTACHED VZ_MAKE_DDHRESULT(410)
#define DDERR_SURFACEALREADYDEPENDENT VZ_MAKE_DDHRESULT(420)
#define DDERR_SURFACEBUSY VZ_MAKE_DDHRESULT(430)
#define DDERR_CANTLOCKSURFACE VZ_MAKE_DDHRESULT(435)
#define DDERR_SURFACEISOBSCURED VZ_MAKE_DDHRESULT(440)
#define DDERR_SURFACENOTATTACHED VZ_MAKE_DDHRESULT(460)
#define DDERR_TOOBIGHEIGHT VZ_MAKE_DDHRESULT(470)
#define DDERR_TOOBIGSIZE VZ_MAKE_DDHRESULT(480)
#define DDERR_TOOBIGWIDTH VZ_MAKE_DDHRESULT(490)
#define DDERR_UNSUPPORTEDFORMAT VZ_MAKE_DDHRESULT(510)
#define DDERR_UNSUPPORTEDMASK VZ_MAKE_DDHRESULT(520)
#define DDERR_INVALIDSTREAM VZ_MAKE_DDHRESULT(521)
#define DDERR_VERTICALBLANKINPROGRESS VZ_MAKE_DDHRESULT(537)
#define DDERR_DDSCAPSCOMPLEXREQUIRED VZ_MAKE_DDHRESULT(542)
#define DDERR_XALIGN VZ_MAKE_DDHRESULT(560)
#define DDERR_INVALIDDIRECTDRAWGUID VZ_MAKE_DDHRESULT(561)
#define DDERR_DIRECTDRAWALREADYCREATED VZ_MAKE_DDHRESULT(562)
#define DDERR_NODIRECTDRAWHW VZ_MAKE_DDHRESULT(563)
#define DDERR_PRIMARYSURFACEALREADYEXISTS VZ_MAKE_DDHRESULT(564)
#define DDERR_NOEMULATION VZ_MAKE_DDHRESULT(565)
#define DDERR_REGIONTOOSMALL VZ_MAKE_DDHRESULT(566)
#define DDERR_CLIPPERISUSINGHWND VZ_MAKE_DDHRESULT(567)
#define DDERR_NOCLIPPERATTACHED VZ_MAKE_DDHRESULT(568)
#define DDERR_NOHWND VZ_MAKE_DDHRESULT(569)
#define DDERR_HWNDSUBCLASSED VZ_MAKE_DDHRESULT(570)
#define DDERR_HWNDALREADYSET VZ_MAKE_DDHRESULT(571)
#define DDERR_NOPALETTEATTACHED VZ_MAKE_DDHRESULT(572)
#define DDERR_NOPALETTEHW VZ_MAKE_DDHRESULT(573)
#define DDERR_BLTFASTCANTCLIP VZ_MAKE_DDHRESULT(574)
#define DDERR_NOBLTHW VZ_MAKE_DDHRESULT(575)
#define DDERR_NODDROPSHW VZ_MAKE_DDHRESULT(576)
#define DDERR_OVERLAYNOTVISIBLE VZ_MAKE_DDHRESULT(577)
#define DDERR_NOOVERLAYDEST VZ_MAKE_DDHRESULT(578)
#define DDERR_INVALIDPOSITION VZ_MAKE_DDHRESULT(579)
#define DDERR_NOTAOVERLAYSURFACE VZ_MAKE_DDHRESULT(580)
#define DDERR_EXCLUSIVEMODEALREADYSET VZ_MAKE_DDHRESULT(581)
#define DDERR_NOTFLIPPABLE VZ_MAKE_DDHRESULT(582)
#define DDERR_CANTDUPLICATE VZ_MAKE_DDHRESULT(583)
#define DDERR_CANTCREATEDC VZ_MAKE_DDHRESULT(585)
#define DDERR_NODC VZ_MAKE_DDHRESULT(586)
#define DDERR_WRONGMODE VZ_MAKE_DDHRESULT(587)
#define DDERR_IMPLICITLYCREATED VZ_MAKE_DDHRESULT(588)
#define DDERR_NOTPALETTIZED VZ_MAKE_DDHRESULT(589)
#define DDERR_UNSUPPORTEDMODE VZ_MAKE_DDHRESULT(590)
#define DDERR_NOMIPMAPHW VZ_MAKE_DDHRESULT(591)
#define DDERR_INVALIDSURFACETYPE VZ_MAKE_DDHRESULT(592)
#define DDERR_NOOPTIMIZEHW VZ_MAKE_DDHRESULT(600)
#define DDERR_NOTLOADED VZ_MAKE_DDHRESULT(601)
#define DDERR_NOFOCUSWINDOW VZ_MAKE_DDHRESULT(602)
#define DDERR_NOTONMIPMAPSUBLEVEL VZ_MAKE_DDHRESULT(603)
#define DDERR_DCALREADYCREATED VZ_MAKE_DDHRESULT(620)
#define DDERR_NONONLOCALVIDMEM VZ_MAKE_DDHRESULT(630)
#define DDERR_CANTPAGELOCK VZ_MAKE_DDHRESULT(640)
#define DDERR_CANTPAGEUNLOCK VZ_MAKE_DDHRESULT(660)
#define DDERR_NOTPAGELOCKED VZ_MAKE_DDHRESULT(680)
#define DDERR_MOREDATA VZ_MAKE_DDHRESULT(690)
#define DDERR_EXPIRED VZ_MAKE_DDHRESULT(691)
#define DDERR_TESTFINISHED VZ_MAKE_DDHRESULT(692)
#define DDERR_NEWMODE VZ_MAKE_DDHRESULT(693)
#define DDERR_D3DNOTINITIALIZED VZ_MAKE_DDHRESULT(694)
#define DDERR_VIDEONOTACTIVE VZ_MAKE_DDHRESULT(695)
#define DDERR_NOMONITORINFORMATION VZ_MAKE_DDHRESULT(696)
#define DDERR_NODRIVERSUPPORT VZ_MAKE_DDHRESULT(697)
#define DDERR_DEVICEDOESNTOWNSURFACE VZ_MAKE_DDHRESULT(699)
// Not built with VZ_MAKE_DDHRESULT, so its value lies outside the 0x8876 family used above.
#define DDERR_NOTINITIALIZED ((HRESULT)0x800401F0)

// ---------------------------------------------------------------------------------------------
// Flags
// ---------------------------------------------------------------------------------------------
// DirectDrawEnumerateExA
#define DDENUM_ATTACHEDSECONDARYDEVICES 0x00000001u
// Bits ORed into the dwFlags of DirectDrawEnumerateExA.
#define DDENUM_DETACHEDSECONDARYDEVICES 0x00000002u
#define DDENUM_NONDISPLAYDEVICES 0x00000004u

// SetCooperativeLevel
#define DDSCL_FULLSCREEN 0x00000001u
#define DDSCL_ALLOWREBOOT 0x00000002u
#define DDSCL_NOWINDOWCHANGES 0x00000004u
// DDSCL_NORMAL is the windowed level; DDSCL_FULLSCREEN goes together with DDSCL_EXCLUSIVE when the
// application takes over the display.
#define DDSCL_NORMAL 0x00000008u
#define DDSCL_EXCLUSIVE 0x00000010u
#define DDSCL_ALLOWMODEX 0x00000040u
#define DDSCL_MULTITHREADED 0x00000400u
#define DDSCL_FPUSETUP 0x00000800u
#define DDSCL_FPUPRESERVE 0x00001000u

// DDSURFACEDESC2::dwFlags
#define DDSD_CAPS 0x00000001u
// Each DDSD_ bit says which DDSURFACEDESC2 field holds a meaningful value. A 640 x 480 off-screen
// surface sets DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT (0x7), with dwWidth 640, dwHeight 480 and
// ddsCaps.dwCaps set to DDSCAPS_OFFSCREENPLAIN.
#define DDSD_HEIGHT 0x00000002u
#define DDSD_WIDTH 0x00000004u
#define DDSD_PITCH 0x00000008u
#define DDSD_BACKBUFFERCOUNT 0x00000020u
#define DDSD_ZBUFFERBITDEPTH 0x00000040u
#define DDSD_ALPHABITDEPTH 0x00000080u
// DDSD_PITCH marks lPitch, DDSD_LPSURFACE marks lpSurface and DDSD_PIXELFORMAT marks
// ddpfPixelFormat as filled in.
#define DDSD_LPSURFACE 0x00000800u
#define DDSD_PIXELFORMAT 0x00001000u
#define DDSD_CKDESTOVERLAY 0x00002000u
#define DDSD_CKDESTBLT 0x00004000u
#define DDSD_CKSRCOVERLAY 0x00008000u
#define DDSD_CKSRCBLT 0x00010000u
#define DDSD_MIPMAPCOUNT 0x00020000u
#define DDSD_REFRESHRATE 0x00040000u
#define DDSD_LINEARSIZE 0x00080000u
#define DDSD_TEXTURESTAGE 0x00100000u
#define DDSD_ALL 0x00FFF9EEu

// DDSCAPS2::dwCaps
#define DDSCAPS_ALPHA 0x00000002u
// Surface role bits for DDSCAPS2::dwCaps; a primary surface with back buffers combines
// PRIMARYSURFACE, FLIP and COMPLEX.
#define DDSCAPS_BACKBUFFER 0x00000004u
#define DDSCAPS_COMPLEX 0x00000008u
#define DDSCAPS_FLIP 0x00000010u
#define DDSCAPS_FRONTBUFFER 0x00000020u
#define DDSCAPS_OFFSCREENPLAIN 0x00000040u
#define DDSCAPS_OVERLAY 0x00000080u
#define DDSCAPS_PALETTE 0x00000100u
#define DDSCAPS_PRIMARYSURFACE 0x00000200u
#define DDSCAPS_SYSTEMMEMORY 0x00000800u
#define DDSCAPS_TEXTURE 0x00001000u
#define DDSCAPS_3DDEVICE 0x00002000u
#define DDSCAPS_VIDEOMEMORY 0x00004000u
#define DDSCAPS_VISIBLE 0x00008000u
#define DDSCAPS_WRITEONLY 0x00010000u
#define DDSCAPS_ZBUFFER 0x00020000u
#define DDSCAPS_OWNDC 0x00040000u
#define DDSCAPS_MIPMAP 0x00400000u
#define DDSCAPS_ALLOCONLOAD 0x04000000u
#define DDSCAPS_LOCALVIDMEM 0x10000000u
#define DDSCAPS_NONLOCALVIDMEM 0x20000000u
// DDSCAPS2::dwCaps2
#define DDSCAPS2_HINTDYNAMIC 0x00000004u
// These hints belong in DDSCAPS2::dwCaps2, not dwCaps: DDSCAPS2_TEXTUREMANAGE (0x10) placed in
// dwCaps would read as DDSCAPS_FLIP.
#define DDSCAPS2_HINTSTATIC 0x00000008u
#define DDSCAPS2_TEXTUREMANAGE 0x00000010u
#define DDSCAPS2_OPAQUE 0x00000080u
#define DDSCAPS2_HINTANTIALIASING 0x00000100u
#define DDSCAPS2_D3DTEXTUREMANAGE 0x00020000u

// DDPIXELFORMAT::dwFlags
#define DDPF_ALPHAPIXELS 0x00000001u
// The DDPF_ bits choose which union members of DDPIXELFORMAT carry meaning: DDPF_RGB selects
// dwRGBBitCount and the R, G and B masks, and DDPF_ALPHAPIXELS adds dwRGBAlphaBitMask.
#define DDPF_ALPHA 0x00000002u
#define DDPF_FOURCC 0x00000004u
#define DDPF_PALETTEINDEXED4 0x00000008u
#define DDPF_PALETTEINDEXEDTO8 0x00000010u
#define DDPF_PALETTEINDEXED8 0x00000020u
#define DDPF_RGB 0x00000040u
#define DDPF_COMPRESSED 0x00000080u
#define DDPF_RGBTOYUV 0x00000100u
#define DDPF_YUV 0x00000200u
// With DDPF_ZBUFFER, the same words are read as dwZBufferBitDepth, dwStencilBitDepth, dwZBitMask
// and dwStencilBitMask.
#define DDPF_ZBUFFER 0x00000400u
#define DDPF_PALETTEINDEXED1 0x00000800u
#define DDPF_PALETTEINDEXED2 0x00001000u
#define DDPF_ZPIXELS 0x00002000u
#define DDPF_STENCILBUFFER 0x00004000u
#define DDPF_ALPHAPREMULT 0x00008000u
#define DDPF_LUMINANCE 0x00020000u
#define DDPF_BUMPLUMINANCE 0x00040000u
#define DDPF_BUMPDUDV 0x00080000u

// Blt
#define DDBLT_ASYNC 0x00000200u
// Each Blt flag names the DDBLTFX member the blit reads: COLORFILL uses dwFillColor, DEPTHFILL
// uses dwFillDepth, DDFX uses dwDDFX, and the two OVERRIDE flags use the keys in DDBLTFX. KEYSRC
// and KEYDEST use the keys set on the surfaces with SetColorKey.
#define DDBLT_COLORFILL 0x00000400u
#define DDBLT_DDFX 0x00000800u
#define DDBLT_DDROPS 0x00001000u
#define DDBLT_KEYDEST 0x00002000u
#define DDBLT_KEYDESTOVERRIDE 0x00004000u
#define DDBLT_KEYSRC 0x00008000u
#define DDBLT_KEYSRCOVERRIDE 0x00010000u
#define DDBLT_ROP 0x00020000u
#define DDBLT_ZBUFFER 0x00080000u
// WAIT and DONOTWAIT choose between waiting and returning DDERR_WASSTILLDRAWING while the surface
// is busy.
#define DDBLT_WAIT 0x01000000u
#define DDBLT_DEPTHFILL 0x02000000u
#define DDBLT_DONOTWAIT 0x08000000u
// DDBLTFX::dwDDFX
#define DDBLTFX_ARITHSTRETCHY 0x00000001u
// Under DDBLT_DDFX, these dwDDFX bits flip the copied image horizontally or vertically;
// DDFXCAPS_BLTMIRRORLEFTRIGHT and BLTMIRRORUPDOWN report support for them.
#define DDBLTFX_MIRRORLEFTRIGHT 0x00000002u
#define DDBLTFX_MIRRORUPDOWN 0x00000004u
#define DDBLTFX_NOTEARING 0x00000008u
// BltFast
#define DDBLTFAST_NOCOLORKEY 0x00000000u
// NOCOLORKEY is 0, so passing no flags copies every pixel; SRCCOLORKEY skips source pixels that
// match the source surface's key.
#define DDBLTFAST_SRCCOLORKEY 0x00000001u
#define DDBLTFAST_DESTCOLORKEY 0x00000002u
#define DDBLTFAST_WAIT 0x00000010u
#define DDBLTFAST_DONOTWAIT 0x00000020u

// Lock
#define DDLOCK_SURFACEMEMORYPTR 0x00000000u
// DDLOCK_SURFACEMEMORYPTR is 0 and is the default; DDLOCK_WAIT makes Lock wait instead of failing
// while the surface is busy.
#define DDLOCK_WAIT 0x00000001u
#define DDLOCK_EVENT 0x00000002u
#define DDLOCK_READONLY 0x00000010u
#define DDLOCK_WRITEONLY 0x00000020u
#define DDLOCK_NOSYSLOCK 0x00000800u
#define DDLOCK_NOOVERWRITE 0x00001000u
#define DDLOCK_DISCARDCONTENTS 0x00002000u
#define DDLOCK_DONOTWAIT 0x00004000u

// SetColorKey / GetColorKey
#define DDCKEY_COLORSPACE 0x00000001u
// SetColorKey and GetColorKey name the key they act on with one of DESTBLT, DESTOVERLAY, SRCBLT or
// SRCOVERLAY; DDCKEY_COLORSPACE marks a low-to-high range instead of a single colour.
#define DDCKEY_DESTBLT 0x00000002u
#define DDCKEY_DESTOVERLAY 0x00000004u
#define DDCKEY_SRCBLT 0x00000008u
#define DDCKEY_SRCOVERLAY 0x00000010u

// DDCAPS::dwCaps
#define DDCAPS_3D 0x00000001u
// Bits of DDCAPS::dwCaps. The DDCKEYCAPS_ and DDFXCAPS_ bits below go in their own DDCAPS words,
// so equal numbers in different families mean different things.
#define DDCAPS_BLT 0x00000040u
#define DDCAPS_BLTQUEUE 0x00000080u
#define DDCAPS_BLTFOURCC 0x00000100u
#define DDCAPS_BLTSTRETCH 0x00000200u
#define DDCAPS_GDI 0x00000400u
#define DDCAPS_COLORKEY 0x00400000u
#define DDCAPS_BLTCOLORFILL 0x04000000u
#define DDCAPS_CANBLTSYSMEM 0x80000000u
// DDCAPS::dwCKeyCaps
#define DDCKEYCAPS_SRCBLT 0x00000200u
// DDCAPS::dwFXCaps
#define DDFXCAPS_BLTMIRRORLEFTRIGHT 0x00000010u
#define DDFXCAPS_BLTMIRRORUPDOWN 0x00000020u
#define DDFXCAPS_BLTSTRETCHX 0x00200000u
#define DDFXCAPS_BLTSTRETCHY 0x02000000u

// Bit depths (DDCAPS::dwZBufferBitDepths and the Direct3D device's depth words)
#define DDBD_1 0x00004000u
// One bit per depth, with higher depths on lower bits: 16 bits is 0x400 and 32 bits is 0x100, so a
// mask of both is 0x500.
#define DDBD_2 0x00002000u
#define DDBD_4 0x00001000u
#define DDBD_8 0x00000800u
#define DDBD_16 0x00000400u
#define DDBD_24 0x00000200u
#define DDBD_32 0x00000100u

// ---------------------------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------------------------
typedef struct _DDSCAPS2 {
  // dwCaps takes DDSCAPS_ bits and dwCaps2 takes DDSCAPS2_ bits.
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
} DDSCAPS2, *LPDDSCAPS2;

typedef struct _DDSCAPS {
  DWORD dwCaps;
} DDSCAPS, *LPDDSCAPS;

typedef struct _DDCOLORKEY {
  // An inclusive colour range in the surface's pixel format; a single-colour key sets low and high
  // to the same value.
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
} DDCOLORKEY, *LPDDCOLORKEY;

typedef struct _DDPIXELFORMAT {
  // sizeof(DDPIXELFORMAT) is 32 bytes: dwSize, dwFlags and dwFourCC plus five unions, each one
  // DWORD wide.
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  union {
    // Read according to dwFlags, as dwRGBBitCount for DDPF_RGB or dwZBufferBitDepth for
    // DDPF_ZBUFFER. A 16-bit 5-6-5 format holds 16 here and the masks 0xF800, 0x07E0 and 0x001F in
    // the next three words.
    DWORD dwRGBBitCount;
    DWORD dwYUVBitCount;
    DWORD dwZBufferBitDepth;
    DWORD dwAlphaBitDepth;
    DWORD dwLuminanceBitCount;
    DWORD dwBumpBitCount;
  };
  union {
    DWORD dwRBitMask;
    DWORD dwYBitMask;
    DWORD dwStencilBitDepth;
    DWORD dwLuminanceBitMask;
    DWORD dwBumpDuBitMask;
  };
  union {
    DWORD dwGBitMask;
    DWORD dwUBitMask;
    DWORD dwZBitMask;
    DWORD dwBumpDvBitMask;
  };
  union {
    DWORD dwBBitMask;
    DWORD dwVBitMask;
    DWORD dwStencilBitMask;
    DWORD dwBumpLuminanceBitMask;
  };
  union {
    DWORD dwRGBAlphaBitMask;
    DWORD dwYUVAlphaBitMask;
    DWORD dwLuminanceAlphaBitMask;
    DWORD dwRGBZBitMask;
    DWORD dwYUVZBitMask;
  };
} DDPIXELFORMAT, *LPDDPIXELFORMAT;

typedef struct _DDSURFACEDESC2 {
  // dwSize holds sizeof(DDSURFACEDESC2), and dwFlags holds the DDSD_ bits telling which of the
  // fields below are filled in.
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  union {
    // Bytes per row, which can exceed width times bytes per pixel: the pixel at (x, y) of a 16-bit
    // surface starts at lpSurface + y * lPitch + x * 2, so step rows with lPitch, not dwWidth. It
    // shares storage with dwLinearSize.
    LONG lPitch;
    DWORD dwLinearSize;
  };
  union {
    // The back-buffer count of a flipping chain, valid under DDSD_BACKBUFFERCOUNT.
    DWORD dwBackBufferCount;
    DWORD dwDepth;
  };
  union {
    DWORD dwMipMapCount;
    DWORD dwRefreshRate;
    DWORD dwSrcVBHandle;
  };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  // Start of the pixels, filled in by Lock and valid until Unlock.
  LPVOID lpSurface;
  union {
    DDCOLORKEY ddckCKDestOverlay;
    DWORD dwEmptyFaceColor;
  };
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  union {
    // The pixel format, valid under DDSD_PIXELFORMAT; the dwFVF alternative overlays its first
    // word, dwSize.
    DDPIXELFORMAT ddpfPixelFormat;
    DWORD dwFVF;
  };
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
} DDSURFACEDESC2, *LPDDSURFACEDESC2;

typedef struct _DDBLTFX {
  // dwSize holds sizeof(DDBLTFX); the Blt flags decide which members matter.
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  DWORD dwZDestConst;
  DWORD dwZSrcConstBitDepth;
  DWORD dwZSrcConst;
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  DWORD dwAlphaDestConst;
  DWORD dwAlphaSrcConstBitDepth;
  DWORD dwAlphaSrcConst;
  union {
    // One fill value under three names: dwFillColor for DDBLT_COLORFILL, in the destination
    // surface's pixel format rather than as a D3DCOLOR, and dwFillDepth for DDBLT_DEPTHFILL.
    DWORD dwFillColor;
    DWORD dwFillDepth;
    DWORD dwFillPixel;
  };
  // Keys used under DDBLT_KEYDESTOVERRIDE and DDBLT_KEYSRCOVERRIDE in place of the surfaces' own
  // keys.
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
} DDBLTFX, *LPDDBLTFX;

// Driver capabilities (the DirectX 7 layout).
typedef struct _DDCAPS {
  DWORD dwSize;
  // dwCaps, dwCKeyCaps and dwFXCaps take the DDCAPS_, DDCKEYCAPS_ and DDFXCAPS_ bits defined
  // above.
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwFXAlphaCaps;
  DWORD dwPalCaps;
  DWORD dwSVCaps;
  DWORD dwAlphaBltConstBitDepths;
  DWORD dwAlphaBltPixelBitDepths;
  DWORD dwAlphaBltSurfaceBitDepths;
  DWORD dwAlphaOverlayConstBitDepths;
  DWORD dwAlphaOverlayPixelBitDepths;
  DWORD dwAlphaOverlaySurfaceBitDepths;
  // DDBD_ bits for the supported depth-buffer depths, for example 0x500 for 16 and 32 bits.
  DWORD dwZBufferBitDepths;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwMaxVisibleOverlays;
  DWORD dwCurrVisibleOverlays;
  DWORD dwNumFourCCCodes;
  DWORD dwAlignBoundarySrc;
  DWORD dwAlignSizeSrc;
  DWORD dwAlignBoundaryDest;
  DWORD dwAlignSizeDest;
  DWORD dwAlignStrideAlign;
  // Eight DWORDs, or 256 bits, one per raster operation index.
  DWORD dwRops[8];
  DDSCAPS ddsOldCaps;
  DWORD dwMinOverlayStretch;
  DWORD dwMaxOverlayStretch;
  DWORD dwMinLiveVideoStretch;
  DWORD dwMaxLiveVideoStretch;
  DWORD dwMinHwCodecStretch;
  DWORD dwMaxHwCodecStretch;
  DWORD dwReserved1;
  DWORD dwReserved2;
  DWORD dwReserved3;
  DWORD dwSVBCaps;
  DWORD dwSVBCKeyCaps;
  DWORD dwSVBFXCaps;
  DWORD dwSVBRops[8];
  DWORD dwVSBCaps;
  DWORD dwVSBCKeyCaps;
  DWORD dwVSBFXCaps;
  DWORD dwVSBRops[8];
  DWORD dwSSBCaps;
  DWORD dwSSBCKeyCaps;
  DWORD dwSSBFXCaps;
  DWORD dwSSBRops[8];
  DWORD dwMaxVideoPorts;
  DWORD dwCurrVideoPorts;
  DWORD dwSVBCaps2;
  DWORD dwNLVBCaps;
  DWORD dwNLVBCaps2;
  DWORD dwNLVBCKeyCaps;
  DWORD dwNLVBFXCaps;
  DWORD dwNLVBRops[8];
  DDSCAPS2 ddsCaps;
} DDCAPS, *LPDDCAPS;

// Size in chars of szDriver and szDescription below.
#define MAX_DDDEVICEID_STRING 512
typedef struct tagDDDEVICEIDENTIFIER2 {
  char szDriver[MAX_DDDEVICEID_STRING];
  char szDescription[MAX_DDDEVICEID_STRING];
  // The driver version as 64 bits, read through QuadPart or as the two halves of LARGE_INTEGER.
  LARGE_INTEGER liDriverVersion;
  DWORD dwVendorId;
  DWORD dwDeviceId;
  DWORD dwSubSysId;
  DWORD dwRevision;
  GUID guidDeviceIdentifier;
  DWORD dwWHQLLevel;
} DDDEVICEIDENTIFIER2, *LPDDDEVICEIDENTIFIER2;

// ---------------------------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------------------------
struct IDirectDraw7;
struct IDirectDrawSurface7;
struct IDirectDrawClipper;
typedef IDirectDraw7* LPDIRECTDRAW7;
typedef IDirectDrawSurface7* LPDIRECTDRAWSURFACE7;
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;

// IIDs passed to QueryInterface or DirectDrawCreateEx. IID_IDirect3D7 is declared here because
// IDirect3D7 is reached through IDirectDraw7::QueryInterface.
extern const IID IID_IDirectDraw7;
extern const IID IID_IDirectDrawSurface7;
extern const IID IID_IDirectDrawClipper;
extern const IID IID_IDirect3D7;

// Once attached to a surface with SetClipper, limits blits into that surface to a window's client
// area.
struct IDirectDrawClipper : IUnknown {
  // Clips to the client area of the window (flags must be 0).
  virtual HRESULT SetHWnd(DWORD dwFlags, HWND hWnd) = 0;
  // Reads back the window that was given to SetHWnd.
  virtual HRESULT GetHWnd(HWND* lphWnd) = 0;
};

struct IDirectDrawSurface7 : IUnknown {
  // Attaches another surface, such as a Z-buffer to a render target; DeleteAttachedSurface undoes
  // the attachment.
  virtual HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE7 lpDDSAttachedSurface) = 0;
  // Copies lpSrcRect of the source to lpDestRect of this surface, stretching when the sizes
  // differ, and a null rectangle means the whole surface. With DDBLT_COLORFILL or DDBLT_DEPTHFILL
  // there is no source, and lpDDBltFx supplies the value.
  virtual HRESULT Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE7 lpDDSrcSurface, LPRECT lpSrcRect,
                      DWORD dwFlags, LPDDBLTFX lpDDBltFx) = 0;
  // An unstretched copy of lpSrcRect to (dwX, dwY), with DDBLTFAST_ flags in dwTrans.
  virtual HRESULT BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE7 lpDDSrcSurface,
                          LPRECT lpSrcRect, DWORD dwTrans) = 0;
  virtual HRESULT DeleteAttachedSurface(DWORD dwFlags, LPDIRECTDRAWSURFACE7 lpDDSAttachedSurface) = 0;
  // Finds an attached surface whose caps include those in lpDDSCaps, such as DDSCAPS_BACKBUFFER or
  // DDSCAPS_ZBUFFER.
  virtual HRESULT GetAttachedSurface(LPDDSCAPS2 lpDDSCaps, LPDIRECTDRAWSURFACE7* lplpDDAttachedSurface) = 0;
  virtual HRESULT GetCaps(LPDDSCAPS2 lpDDSCaps) = 0;
  virtual HRESULT GetClipper(LPDIRECTDRAWCLIPPER* lplpDDClipper) = 0;
  virtual HRESULT GetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) = 0;
  // GetDC and ReleaseDC come in pairs, and the DC handed out is the one given back to ReleaseDC.
  virtual HRESULT GetDC(HDC* lphDC) = 0;
  virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT lpDDPixelFormat) = 0;
  virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 lpDDSurfaceDesc) = 0;
  // IsLost answers DDERR_SURFACELOST once the surface memory is gone, and Restore brings it back,
  // after which its contents must be redrawn.
  virtual HRESULT IsLost() = 0;
  // On success, fills lpDDSurfaceDesc with lpSurface, lPitch and the format; each successful Lock
  // needs a matching Unlock.
  virtual HRESULT Lock(LPRECT lpDestRect, LPDDSURFACEDESC2 lpDDSurfaceDesc, DWORD dwFlags, HANDLE hEvent) = 0;
  virtual HRESULT ReleaseDC(HDC hDC) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER lpDDClipper) = 0;
  // dwFlags names the key with one DDCKEY_ value.
  virtual HRESULT SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) = 0;
  virtual HRESULT Unlock(LPRECT lpRect) = 0;
  // Hands out the DirectDraw object that made the surface (AddRef'd; fails once it is gone).
  virtual HRESULT GetDDInterface(LPVOID* lplpDD) = 0;
};

struct IDirectDraw7 : IUnknown {
  // pUnkOuter is the COM aggregation pointer, which DirectDraw expects to be null.
  virtual HRESULT CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* lplpDDClipper, IUnknown* pUnkOuter) = 0;
  // lpDDSurfaceDesc2 describes the wanted surface through the DDSD_ bits it sets and the fields
  // those bits mark.
  virtual HRESULT CreateSurface(LPDDSURFACEDESC2 lpDDSurfaceDesc2, LPDIRECTDRAWSURFACE7* lplpDDSurface,
                                IUnknown* pUnkOuter) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
  virtual HRESULT GetCaps(LPDDCAPS lpDDDriverCaps, LPDDCAPS lpDDHELCaps) = 0;
  // Fills in the width, height, pitch and pixel format of the current display mode.
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC2 lpDDSurfaceDesc2) = 0;
  // Takes the window and DDSCL_ flags: FULLSCREEN with EXCLUSIVE, or NORMAL for a window.
  virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
  // dwBPP is bits per pixel; a dwRefreshRate of 0 asks for the default rate.
  virtual HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate,
                                 DWORD dwFlags) = 0;
  // Reports total and free bytes for surfaces with the given caps.
  virtual HRESULT GetAvailableVidMem(LPDDSCAPS2 lpDDSCaps2, LPDWORD lpdwTotal, LPDWORD lpdwFree) = 0;
  // Fills in the driver strings, the version and the identifiers of DDDEVICEIDENTIFIER2.
  virtual HRESULT GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2 lpdddi, DWORD dwFlags) = 0;
};

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------
typedef BOOL(WINAPI* LPDDENUMCALLBACKEXA)(GUID* lpGUID, LPSTR lpDriverDescription, LPSTR lpDriverName,
                                          LPVOID lpContext, HMONITOR hm);
// Reports the one display device (the primary display: null GUID) and stops when the callback
// answers FALSE.
HRESULT WINAPI DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA lpCallback, LPVOID lpContext, DWORD dwFlags);
// lpGuid: null (the primary display) is the only device. iid must be IID_IDirectDraw7.
HRESULT WINAPI DirectDrawCreateEx(GUID* lpGuid, LPVOID* lplpDD, REFIID iid, IUnknown* pUnkOuter);
