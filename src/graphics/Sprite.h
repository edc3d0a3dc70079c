// CSprite: one Direct3D 7 texture made from a DirectDraw surface, a bitmap file or GDI text, drawn
// as one textured, lit quad of the image's size centred on its own origin. Pure green of the source
// picture becomes transparent (alpha 0 and the texture's source colour key).
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "gdi.h"
#include "win32.h"

// The update-pass flag of the main loop: 1 while the frame runs its update pass, 0 in the draw pass.
// Sprites change states in both passes but draw only in the draw pass.
extern int g_isUpdatePhase;

class CSprite {
 public:
  CSprite();
  CSprite(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect);
  CSprite(LPDIRECT3DDEVICE7 lpDevice, const char* lpszFileName, const RECT* lpRect);
  virtual ~CSprite();

  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Makes the texture from the rectangle of the source (the whole source when lpRect is null).
  int CreateFromSurface(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect);
  // Loads the bitmap file into a temporary surface and makes the texture from it.
  int CreateFromFile(LPDIRECT3DDEVICE7 lpDevice, const char* lpszFileName, const RECT* lpRect);

  // Rebuilds the quad centred at (x, y).
  int SetVertices(float x, float y);
  int GetImageSize(DWORD* lpdwWidth, DWORD* lpdwHeight) const;
  int GetTextureSize(DWORD* lpdwWidth, DWORD* lpdwHeight) const;
  int SetMaterial(const D3DMATERIAL7* lpMaterial);
  int GetMaterial(D3DMATERIAL7* lpMaterial) const;
  // The texture's top-left texel value (0 without a texture).
  DWORD GetFirstPixel();
  int SetColorKey(DWORD dwColorKey);
  int Fill(DWORD dwColor);
  int CopyFromDC(HDC hdcSource, int x, int y);
  int CopyToBuffer(LPDIRECT3DDEVICE7 lpDevice);
  int ResetText();
  int DrawText(int x, int y, const char* lpszText, int nLength, HFONT hFont, COLORREF crText, COLORREF crBack,
               int nBkMode);
  int Draw(LPDIRECT3DDEVICE7 lpDevice, const D3DMATRIX* lpMatrix, float fAlpha, int bColorKey);
  int Release();

  // The device's largest texture width and height.
  static int GetMaxSize(LPDIRECT3DDEVICE7 lpDevice, DWORD* lpdwWidth, DWORD* lpdwHeight);

  // Read access for drawing code that works on the texture itself.
  LPDIRECTDRAWSURFACE7 GetTexture() const { return m_lpTexture; }
  DWORD GetColorKey() const { return m_dwColorKey; }
  const D3DVERTEX* GetVertices() const { return m_vertices; }

 protected:
  LPDIRECTDRAWSURFACE7 m_lpTexture;
  LPDIRECTDRAWSURFACE7 m_lpBuffer;
  DDSURFACEDESC2 m_ddsdTexture;
  D3DMATERIAL7 m_mtrl;
  DWORD m_dwImageWidth;
  DWORD m_dwImageHeight;
  DWORD m_dwTextureWidth;
  DWORD m_dwTextureHeight;
  D3DVERTEX m_vertices[4];
  DWORD m_dwColorKey;
};
