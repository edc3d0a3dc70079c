// The texture cache: Direct3D 7 textures shared by file name. An entry loads its image once (a BMP
// through the archive-aware DIB loader, or a BMP or TGA file from disk) and makes, loses and
// re-makes its device surface on demand: invalidate before the device goes, restore on the new one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "d3dutil.h"
#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

// Entry flags.
#define D3DTEXTR_TRANSPARENTWHITE 0x00000001
#define D3DTEXTR_TRANSPARENTBLACK 0x00000002
#define D3DTEXTR_32BITSPERPIXEL 0x00000004
#define D3DTEXTR_16BITSPERPIXEL 0x00000008
#define D3DTEXTR_CREATEWITHALPHA 0x00000010

class CTextureEntry {
 public:
  CTextureEntry(const char* name, DWORD stage, DWORD flags);
  ~CTextureEntry();
  CTextureEntry(const CTextureEntry&) = delete;
  CTextureEntry& operator=(const CTextureEntry&) = delete;

  // Loads the image: the DIB loader first, then the search path or the sample media folder.
  HRESULT LoadImageData();
  HRESULT LoadBitmapFile(const char* fileName);
  HRESULT LoadTargaFile(const char* fileName);
  // Reads a TGA image held in memory (the file reader's core). 0 or E_FAIL.
  HRESULT LoadTargaData(const BYTE* data, size_t size);
  // (Re)makes the device texture and copies the image into it.
  HRESULT Restore(LPDIRECT3DDEVICE7 device);
  HRESULT CopyBitmapToSurface();
  HRESULT CopyRgbaToSurface();
  // Releases the device texture; the image stays.
  void Invalidate();

  CTextureEntry* m_pNext;
  std::string m_strName;
  DWORD m_dwWidth;
  DWORD m_dwHeight;
  DWORD m_dwStage;
  DWORD m_dwBPP;
  DWORD m_dwFlags;
  BOOL m_bHasAlpha;
  LPDIRECTDRAWSURFACE7 m_pddsSurface;
  HBITMAP m_hbmBitmap;
  std::vector<DWORD> m_RGBAData;
};

// The search path tried before the sample media folder (null: none).
void TextrSetPath(const char* path);
// The entry of that name (compared without regard to case) or null.
CTextureEntry* TextrFind(const char* name);
HRESULT TextrCreateFromFile(const char* name, DWORD stage = 0, DWORD flags = 0);
HRESULT TextrCreateEmpty(const char* name, DWORD width, DWORD height, DWORD stage = 0, DWORD flags = 0);
HRESULT TextrRestore(const char* name, LPDIRECT3DDEVICE7 device);
HRESULT TextrRestoreAll(LPDIRECT3DDEVICE7 device);
HRESULT TextrInvalidate(const char* name);
HRESULT TextrInvalidateAll();
HRESULT TextrDestroy(const char* name);
// Deletes every entry (process exit; also useful to tests).
void TextrDestroyAll();
// The entry's surface or null. The reference stays the cache's: callers do not release it.
LPDIRECTDRAWSURFACE7 TextrGetSurface(const char* name);
