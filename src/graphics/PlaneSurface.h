// CPlaneSurface: one plain (non-texture) DirectDraw 7 surface with its size and pixel format.
// Blocks, the block grid and the title scene keep their pictures in plane surfaces and blit them
// with DirectDraw.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

class CPlaneSurface {
 public:
  CPlaneSurface();
  virtual ~CPlaneSurface();

  CPlaneSurface(const CPlaneSurface&) = delete;
  CPlaneSurface& operator=(const CPlaneSurface&) = delete;

  // Copies the rectangle (or the whole source) into a new surface held by the object.
  // bSystemMemory: 0 video memory (system memory as the fallback), 1 system memory.
  virtual int CreateFrom(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect,
                         BOOL bSystemMemory);
  virtual int Release();

  // Takes over the surface's reference.
  int Attach(LPDIRECTDRAWSURFACE7 lpSurface);
  int LoadFile(LPDIRECT3DDEVICE7 lpDevice, const char* lpszFileName, const RECT* lpRect, BOOL bSystemMemory);
  int SetGreenColorKey();
  int GetSize(DWORD* lpdwWidth, DWORD* lpdwHeight) const;
  int GetPixelFormat(DDPIXELFORMAT* lpFormat) const;
  int FillColor(float r, float g, float b);
  // The held surface, without adding a reference.
  LPDIRECTDRAWSURFACE7 GetSurface() const { return m_lpSurface; }
  bool BltFrom(LPRECT lpDestRect, LPDIRECTDRAWSURFACE7 lpSource, LPRECT lpSrcRect, DWORD dwFlags,
               LPDDBLTFX lpFx);
  bool BltTo(LPDIRECTDRAWSURFACE7 lpDest, LPRECT lpDestRect, LPRECT lpSrcRect, DWORD dwFlags, LPDDBLTFX lpFx);
  // Blits the picture centred at (x, y) on the 640 x 480 screen, with the source colour key.
  int DrawCentered(LPDIRECTDRAWSURFACE7 lpDest, float x, float y);

  static LPDIRECTDRAWSURFACE7 CopySurface(LPDIRECTDRAW7 lpDD, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect,
                                          BOOL bSystemMemory);
  static LPDIRECTDRAWSURFACE7 CopySurfaceFromDevice(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource,
                                                    const RECT* lpRect, BOOL bSystemMemory);

 protected:
  LPDIRECTDRAWSURFACE7 m_lpSurface;
  DWORD m_dwWidth;
  DWORD m_dwHeight;
  DDPIXELFORMAT m_ddpf;
};
