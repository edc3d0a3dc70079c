// CBigSprite: a picture larger than one texture, cut into a grid of CSprite tiles of at most
// 256 x 256 pixels and drawn together as one picture centred on its origin. Text sprites and the
// clear screen's pictures are big sprites.
#pragma once

#include <vector>

#include "graphics/Sprite.h"

class CBigSprite {
 public:
  CBigSprite();
  virtual ~CBigSprite();

  CBigSprite(const CBigSprite&) = delete;
  CBigSprite& operator=(const CBigSprite&) = delete;

  virtual int GetSize(DWORD* lpdwWidth, DWORD* lpdwHeight) const;
  virtual int Draw(LPDIRECT3DDEVICE7 lpDevice, const D3DMATRIX* lpMatrix, float fAlpha, int bColorKey);

  int CreateFromSurface(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect);
  int CreateFromFile(LPDIRECT3DDEVICE7 lpDevice, const char* lpszFileName, const RECT* lpRect);
  int Release();

  int CopyFromDC(HDC hdcSource);
  int CopyToBuffer(LPDIRECT3DDEVICE7 lpDevice);
  int ResetText();
  int SetMaterial(const D3DMATERIAL7* lpMaterial);
  int GetMaterial(D3DMATERIAL7* lpMaterial) const;
  int Fill(DWORD dwColor);
  int DrawText(int x, int y, const char* lpszText, int nLength, HFONT hFont, COLORREF crText, COLORREF crBack,
               int nBkMode);

  // The tiles in creation order (row by row from the top, left to right).
  size_t GetTileCount() const { return m_tiles.size(); }
  CSprite* GetTile(size_t index) const { return index < m_tiles.size() ? m_tiles[index] : nullptr; }

 protected:
  std::vector<CSprite*> m_tiles;
  DWORD m_dwWidth;
  DWORD m_dwHeight;
};
