// CBigSprite: a picture cut into a grid of sprite tiles and drawn as one.
#include "graphics/BigSprite.h"

#include <cstring>

#include "graphics/util_surface.h"

namespace {

// The largest tile side, whatever the device accepts.
constexpr DWORD kMaxTileSide = 256;

}  // namespace

CBigSprite::CBigSprite() : m_tiles(), m_dwWidth(0), m_dwHeight(0) {}

CBigSprite::~CBigSprite() { Release(); }

int CBigSprite::Release() {
  for (CSprite* tile : m_tiles) delete tile;
  m_tiles.clear();
  return 1;
}

int CBigSprite::GetSize(DWORD* lpdwWidth, DWORD* lpdwHeight) const {
  if (lpdwWidth != nullptr) *lpdwWidth = m_dwWidth;
  if (lpdwHeight != nullptr) *lpdwHeight = m_dwHeight;
  return 1;
}

int CBigSprite::CreateFromSurface(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect) {
  Release();
  m_dwWidth = 0;
  m_dwHeight = 0;
  if (lpSource == nullptr) {
    OutputDebugStringA("Fail to GetSurfaceDesc() at CBigSprite::CreateFromSurface()\n");
    return 0;
  }
  DDSURFACEDESC2 ddsd;
  std::memset(&ddsd, 0, sizeof(ddsd));
  ddsd.dwSize = sizeof(ddsd);
  if (FAILED(lpSource->GetSurfaceDesc(&ddsd))) {
    OutputDebugStringA("Fail to GetSurfaceDesc() at CBigSprite::CreateFromSurface()\n");
    return 0;
  }
  LONG w = static_cast<LONG>(ddsd.dwWidth);
  LONG h = static_cast<LONG>(ddsd.dwHeight);
  // The tiles are cut from the rectangle's own place in the source, so a big picture shows the
  // same part of the source as a one-tile picture does.
  LONG originX = 0;
  LONG originY = 0;
  if (lpRect != nullptr) {
    w = lpRect->right - lpRect->left;
    h = lpRect->bottom - lpRect->top;
    originX = lpRect->left;
    originY = lpRect->top;
  }
  if (w < 0) w = 0;
  if (h < 0) h = 0;

  // Without the device's limits there is no tile size to cut by (GetMaxSize reports why).
  DWORD maxW = 0;
  DWORD maxH = 0;
  if (!CSprite::GetMaxSize(lpDevice, &maxW, &maxH) || maxW == 0 || maxH == 0) return 0;
  const LONG tw = static_cast<LONG>(maxW < kMaxTileSide ? maxW : kMaxTileSide);
  const LONG th = static_cast<LONG>(maxH < kMaxTileSide ? maxH : kMaxTileSide);

  if (tw >= w && th >= h) {
    m_tiles.push_back(new CSprite(lpDevice, lpSource, lpRect));
  } else {
    // Every tile takes the first tile's key: the picture has one transparent colour, and a tile
    // keyed on 0 would show the background of a text sprite as a block.
    bool keyed = false;
    DWORD key = 0;
    for (LONG r = 0; r < h / th + 1 && r * th <= h; ++r) {
      for (LONG c = 0; c < w / tw + 1 && c * tw <= w; ++c) {
        RECT rc;
        rc.left = c * tw;
        rc.top = r * th;
        rc.right = rc.left + tw < w ? rc.left + tw : w;
        rc.bottom = rc.top + th < h ? rc.top + th : h;
        // An image that is an exact multiple of the tile size ends in a column (or row) of empty
        // tiles; they keep their place in the grid but get no texture.
        RECT source = {originX + rc.left, originY + rc.top, originX + rc.right, originY + rc.bottom};
        CSprite* tile =
            (rc.right > rc.left && rc.bottom > rc.top) ? new CSprite(lpDevice, lpSource, &source) : new CSprite();
        const LONG x = (-w) / 2 + rc.left + (rc.right - rc.left) / 2;
        const LONG y = h / 2 - (rc.top + (rc.bottom - rc.top) / 2);
        tile->SetVertices(static_cast<float>(x), static_cast<float>(y));
        if (tile->GetTexture() != nullptr) {
          if (!keyed) {
            key = tile->GetFirstPixel();
            keyed = true;
          }
          tile->SetColorKey(key);
        }
        m_tiles.push_back(tile);
      }
    }
  }
  m_dwWidth = static_cast<DWORD>(w);
  m_dwHeight = static_cast<DWORD>(h);
  return 1;
}

int CBigSprite::CreateFromFile(LPDIRECT3DDEVICE7 lpDevice, const char* lpszFileName, const RECT* lpRect) {
  Release();
  LPDIRECTDRAWSURFACE7 lpSurface = LoadBitmapSurface(lpDevice, lpszFileName, TRUE);
  if (lpSurface == nullptr) return 0;
  const int result = CreateFromSurface(lpDevice, lpSurface, lpRect);
  lpSurface->Release();
  return result;
}

int CBigSprite::Draw(LPDIRECT3DDEVICE7 lpDevice, const D3DMATRIX* lpMatrix, float fAlpha, int bColorKey) {
  if (lpDevice == nullptr) return 0;
  lpDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  lpDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (CSprite* tile : m_tiles) tile->Draw(lpDevice, lpMatrix, fAlpha, bColorKey);
  return 1;
}

int CBigSprite::CopyFromDC(HDC hdcSource) {
  LONG x = 0;
  LONG y = 0;
  bool keyed = false;
  DWORD key = 0;
  for (CSprite* tile : m_tiles) {
    tile->CopyFromDC(hdcSource, x, y);
    // The first tile's top-left pixel is the key of the whole picture.
    if (tile->GetTexture() != nullptr) {
      if (!keyed) {
        key = tile->GetFirstPixel();
        keyed = true;
      }
      tile->SetColorKey(key);
    }
    // Advance by the part of the picture the tile covers and wrap once the row is full.
    DWORD tileW = 0;
    DWORD tileH = 0;
    tile->GetImageSize(&tileW, &tileH);
    x += static_cast<LONG>(tileW);
    if (x >= static_cast<LONG>(m_dwWidth) && tileW != 0) {
      x = 0;
      y += static_cast<LONG>(tileH);
    }
  }
  return 1;
}

int CBigSprite::CopyToBuffer(LPDIRECT3DDEVICE7 lpDevice) {
  for (CSprite* tile : m_tiles) tile->CopyToBuffer(lpDevice);
  return 1;
}

int CBigSprite::ResetText() {
  for (CSprite* tile : m_tiles) tile->ResetText();
  return 1;
}

int CBigSprite::SetMaterial(const D3DMATERIAL7* lpMaterial) {
  for (CSprite* tile : m_tiles) tile->SetMaterial(lpMaterial);
  return 1;
}

int CBigSprite::GetMaterial(D3DMATERIAL7* lpMaterial) const {
  if (!m_tiles.empty()) m_tiles.front()->GetMaterial(lpMaterial);
  return 1;
}

int CBigSprite::Fill(DWORD dwColor) {
  for (CSprite* tile : m_tiles) tile->Fill(dwColor);
  return 1;
}

int CBigSprite::DrawText(int x, int y, const char* lpszText, int nLength, HFONT hFont, COLORREF crText,
                         COLORREF crBack, int nBkMode) {
  if (!m_tiles.empty()) m_tiles.front()->DrawText(x, y, lpszText, nLength, hFont, crText, crBack, nBkMode);
  return 1;
}
