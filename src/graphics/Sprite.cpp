// CSprite: textures made from surfaces, files and text, and the textured quad drawn in the 3D scene.
#include "graphics/Sprite.h"

#include <cstring>

#include "graphics/GraphicsDevice.h"
#include "graphics/util_surface.h"

// Set by the main loop for each pass of a tick.
int g_isUpdatePhase = 0;

namespace {

// a x b in row-vector order: a is applied first.
D3DMATRIX MultiplyMatrix(const D3DMATRIX& a, const D3DMATRIX& b) {
  // Treats each matrix as 16 floats in row order starting at _11, which matches D3DMATRIX's
  // contiguous 4 x 4 layout.
  const float* pa = &a._11;
  const float* pb = &b._11;
  D3DMATRIX r;
  float* pr = &r._11;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += pa[i * 4 + k] * pb[k * 4 + j];
      pr[i * 4 + j] = s;
    }
  }
  return r;
}

// Returns the smallest power of two not below v, stopping at 2^31. Both 0 and 1 give 1, and 100
// gives 128.
DWORD NextPowerOfTwo(DWORD v) {
  DWORD p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// The DirectDraw object behind the device's render target (a reference the caller releases).
LPDIRECTDRAW7 GetDirectDrawOf(LPDIRECT3DDEVICE7 lpDevice) {
  // The render-target reference is released at once; only the DirectDraw interface is returned.
  LPDIRECTDRAWSURFACE7 lpTarget = nullptr;
  if (lpDevice == nullptr || FAILED(lpDevice->GetRenderTarget(&lpTarget)) || lpTarget == nullptr) return nullptr;
  LPDIRECTDRAW7 lpDD = nullptr;
  if (FAILED(lpTarget->GetDDInterface(reinterpret_cast<LPVOID*>(&lpDD)))) lpDD = nullptr;
  lpTarget->Release();
  return lpDD;
}

}  // namespace

// The material's diffuse colour starts at opaque white, so Draw's lit quad shows the texture's own
// colours until SetMaterial changes it.
CSprite::CSprite()
    : m_lpTexture(nullptr),
      m_lpBuffer(nullptr),
      m_ddsdTexture(),
      m_mtrl(),
      m_dwImageWidth(0),
      m_dwImageHeight(0),
      m_dwTextureWidth(0),
      m_dwTextureHeight(0),
      m_vertices(),
      m_dwColorKey(0) {
  std::memset(&m_ddsdTexture, 0, sizeof(m_ddsdTexture));
  std::memset(&m_mtrl, 0, sizeof(m_mtrl));
  std::memset(m_vertices, 0, sizeof(m_vertices));
  m_mtrl.diffuse.r = 1.0f;
  m_mtrl.diffuse.g = 1.0f;
  m_mtrl.diffuse.b = 1.0f;
  m_mtrl.diffuse.a = 1.0f;
}

CSprite::CSprite(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect) : CSprite() {
  CreateFromSurface(lpDevice, lpSource, lpRect);
}

CSprite::CSprite(LPDIRECT3DDEVICE7 lpDevice, const char* lpszFileName, const RECT* lpRect) : CSprite() {
  CreateFromFile(lpDevice, lpszFileName, lpRect);
}

CSprite::~CSprite() { Release(); }

// Releases the texture and the text backup buffer. The sizes, vertices and colour key keep their
// old values.
int CSprite::Release() {
  if (m_lpTexture != nullptr) {
    m_lpTexture->Release();
    m_lpTexture = nullptr;
  }
  if (m_lpBuffer != nullptr) {
    m_lpBuffer->Release();
    m_lpBuffer = nullptr;
  }
  return 1;
}

// Builds a texture from lpSource, or from its rectangle. It sizes the texture to the device's
// limits, copies the pixels with GDI, then writes alpha from the green colour key. Each failure
// returns 0 and logs a debug string.
int CSprite::CreateFromSurface(LPDIRECT3DDEVICE7 lpDevice, LPDIRECTDRAWSURFACE7 lpSource, const RECT* lpRect) {
  Release();
  if (lpDevice == nullptr || lpSource == nullptr) {
    OutputDebugStringA("Null device or surface at CreateFromSurface()\n");
    return 0;
  }

  // The caps decide where the texture lives and how its size is rounded.
  D3DDEVICEDESC7 caps;
  std::memset(&caps, 0, sizeof(caps));
  if (FAILED(lpDevice->GetCaps(&caps))) {
    OutputDebugStringA("Fail to GetCaps() at CreateFromSurface()\n");
    return 0;
  }

  LONG srcX = 0;
  LONG srcY = 0;
  DWORD width = 0;
  DWORD height = 0;
  if (lpRect == nullptr) {
    DDSURFACEDESC2 ddsd;
    std::memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    if (FAILED(lpSource->GetSurfaceDesc(&ddsd))) {
      OutputDebugStringA("Fail to GetSurfaceDesc() at CreateFromSurface()\n");
      return 0;
    }
    width = ddsd.dwWidth;
    height = ddsd.dwHeight;
  } else {
    // An empty or inverted rectangle is refused before anything is created.
    if (lpRect->right <= lpRect->left || lpRect->bottom <= lpRect->top) {
      OutputDebugStringA("Empty rectangle at CreateFromSurface()\n");
      return 0;
    }
    srcX = lpRect->left;
    srcY = lpRect->top;
    width = static_cast<DWORD>(lpRect->right - lpRect->left);
    height = static_cast<DWORD>(lpRect->bottom - lpRect->top);
  }

  DDSURFACEDESC2 ddsd;
  std::memset(&ddsd, 0, sizeof(ddsd));
  ddsd.dwSize = sizeof(ddsd);
  ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  ddsd.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  ddsd.dwWidth = width;
  ddsd.dwHeight = height;
  ddsd.dwTextureStage = 0;
  // HAL and T&L HAL devices get a texture that Direct3D manages. Any other device, such as a
  // software one, gets the texture in system memory.
  if (IsEqualGUID(caps.deviceGUID, IID_IDirect3DHALDevice) || IsEqualGUID(caps.deviceGUID, IID_IDirect3DTnLHalDevice)) {
    ddsd.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  } else {
    ddsd.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  }
  // Example: a 24 x 40 image becomes a 32 x 64 texture when powers of two are required, then 64 x
  // 64 when textures must also be square. The image size stays 24 x 40 for SetVertices.
  if (caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_POW2) {
    ddsd.dwWidth = NextPowerOfTwo(ddsd.dwWidth);
    ddsd.dwHeight = NextPowerOfTwo(ddsd.dwHeight);
  }
  if (caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) {
    const DWORD side = ddsd.dwWidth > ddsd.dwHeight ? ddsd.dwWidth : ddsd.dwHeight;
    ddsd.dwWidth = side;
    ddsd.dwHeight = side;
  }

  CGraphicsDevice* device = CGraphicsDevice::GetInstance();
  // The texture format comes from the graphics device singleton. A missing format, or one with a
  // zero bit count, counts as not found.
  const DDPIXELFORMAT* format = device != nullptr ? device->GetAlphaTextureFormat() : nullptr;
  if (format == nullptr || format->dwRGBBitCount == 0) {
    OutputDebugStringA("Fail to EnumTextureFormats() at CreateFromSurface()\n");
    return 0;
  }
  ddsd.ddpfPixelFormat = *format;

  LPDIRECTDRAW7 lpDD = GetDirectDrawOf(lpDevice);
  if (lpDD == nullptr) {
    OutputDebugStringA("Fail to GetDDInterface() at CreateFromSurface()\n");
    return 0;
  }
  LPDIRECTDRAWSURFACE7 lpTexture = nullptr;
  const HRESULT hrCreate = lpDD->CreateSurface(&ddsd, &lpTexture, nullptr);
  // The DirectDraw reference is no longer needed once CreateSurface has returned, whatever its
  // result.
  lpDD->Release();
  if (FAILED(hrCreate) || lpTexture == nullptr) {
    OutputDebugStringA("Fail to CreateSurface() at CreateFromSurface()\n");
    return 0;
  }
  m_lpTexture = lpTexture;

  // Copy the picture with GDI, which converts it into the texture's format.
  HDC hdcSource = nullptr;
  if (FAILED(lpSource->GetDC(&hdcSource))) {
    OutputDebugStringA("Fail to GetDC() at CreateFromSurface()\n");
    Release();
    return 0;
  }
  HDC hdcTexture = nullptr;
  if (FAILED(m_lpTexture->GetDC(&hdcTexture))) {
    lpSource->ReleaseDC(hdcSource);
    OutputDebugStringA("Fail to GetDC() at CreateFromSurface()\n");
    Release();
    return 0;
  }
  // Copies only the image area to the texture's top-left corner; the padding beyond it is not
  // written here.
  BitBlt(hdcTexture, 0, 0, static_cast<int>(width), static_cast<int>(height), hdcSource, srcX, srcY, SRCCOPY);
  m_lpTexture->ReleaseDC(hdcTexture);
  lpSource->ReleaseDC(hdcSource);
  // Kept so that CopyToBuffer can create a surface with the same description.
  m_ddsdTexture = ddsd;

  // The transparent colour is pure green of the texture's format.
  DDSURFACEDESC2 lock;
  std::memset(&lock, 0, sizeof(lock));
  lock.dwSize = sizeof(lock);
  lock.dwFlags = DDSD_LPSURFACE | DDSD_PIXELFORMAT;
  // This lock only reads the texture's pixel format. Its green mask becomes the transparent
  // colour, for example 0x0000FF00 in a 32-bit format.
  if (FAILED(m_lpTexture->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr))) {
    OutputDebugStringA("Fail to Lock() at CreateFromSurface()\n");
    return 0;
  }
  m_dwColorKey = lock.ddpfPixelFormat.dwGBitMask;
  m_lpTexture->Unlock(nullptr);

  // Alpha: 0 for the transparent colour, full for every other texel.
  if (lock.ddpfPixelFormat.dwRGBAlphaBitMask != 0) {
    HRESULT hr;
    // The lock is retried while the card is still drawing.
    do {
      std::memset(&lock, 0, sizeof(lock));
      lock.dwSize = sizeof(lock);
      lock.dwFlags = DDSD_LPSURFACE | DDSD_PIXELFORMAT;
      hr = m_lpTexture->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr);
    } while (hr == DDERR_WASSTILLDRAWING);
    if (FAILED(hr)) {
      OutputDebugStringA("Fail to Lock() at CreateFromSurface()\n");
      return 0;
    }
    const DDPIXELFORMAT& pf = lock.ddpfPixelFormat;
    // Each texel keeps its colour bits and loses any old alpha. Pure green stays at alpha 0 and
    // every other colour gets all alpha bits set. In A1R5G5B5, 0x03E0 stays 0x03E0 while 0x7C00
    // becomes 0xFC00.
    const DWORD rgbMask = pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask;
    const DWORD alphaMask = pf.dwRGBAlphaBitMask;
    auto* base = static_cast<unsigned char*>(lock.lpSurface);
    // Rows are stepped by lPitch rather than width because a row can be padded. Depths below 16
    // bits are left untouched.
    for (DWORD y = 0; y < lock.dwHeight; ++y) {
      unsigned char* row = base + static_cast<ptrdiff_t>(y) * lock.lPitch;
      if (pf.dwRGBBitCount == 16) {
        auto* texel = reinterpret_cast<WORD*>(row);
        for (DWORD x = 0; x < lock.dwWidth; ++x) {
          DWORD v = texel[x] & rgbMask;
          if (v != m_dwColorKey) v |= alphaMask;
          texel[x] = static_cast<WORD>(v);
        }
      } else if (pf.dwRGBBitCount >= 24) {
        auto* texel = reinterpret_cast<DWORD*>(row);
        for (DWORD x = 0; x < lock.dwWidth; ++x) {
          DWORD v = texel[x] & rgbMask;
          if (v != m_dwColorKey) v |= alphaMask;
          texel[x] = v;
        }
      }
    }
    m_lpTexture->Unlock(nullptr);
  }

  // The same green is also set as the surface's source colour key, so colour-keyed drawing hides
  // it even in formats without alpha.
  SetColorKey(m_dwColorKey);
  m_dwTextureWidth = ddsd.dwWidth;
  m_dwTextureHeight = ddsd.dwHeight;
  m_dwImageWidth = width;
  m_dwImageHeight = height;
  // Centres the quad on the origin; callers place it through the matrix they pass to Draw.
  SetVertices(0.0f, 0.0f);
  return 1;
}

// The bitmap is loaded into a temporary surface, which is released after the conversion whatever
// its result.
int CSprite::CreateFromFile(LPDIRECT3DDEVICE7 lpDevice, const char* lpszFileName, const RECT* lpRect) {
  Release();
  LPDIRECTDRAWSURFACE7 lpSurface = LoadBitmapSurface(lpDevice, lpszFileName, TRUE);
  if (lpSurface == nullptr) return 0;
  const int result = CreateFromSurface(lpDevice, lpSurface, lpRect);
  lpSurface->Release();
  return result;
}

// Builds a four-corner triangle fan centred at (x, y) with the image's pixel size, going top-left,
// top-right, bottom-right, bottom-left with y up. The texture coordinates cover only the image
// part of a padded texture. Example: a 24 x 40 image in a 32 x 64 texture gets u from 0.5/32 to
// 0.75 and v from 0.5/64 to 0.625.
int CSprite::SetVertices(float x, float y) {
  const float w = static_cast<float>(m_dwImageWidth);
  const float h = static_cast<float>(m_dwImageHeight);
  // An empty sprite has no texture size; its coordinates stay 0 rather than dividing by zero.
  const float W = m_dwTextureWidth != 0 ? static_cast<float>(m_dwTextureWidth) : 1.0f;
  const float H = m_dwTextureHeight != 0 ? static_cast<float>(m_dwTextureHeight) : 1.0f;
  const float left = m_dwTextureWidth != 0 ? 0.5f / W : 0.0f;
  const float top = m_dwTextureHeight != 0 ? 0.5f / H : 0.0f;
  const float right = m_dwTextureWidth != 0 ? w / W : 0.0f;
  const float bottom = m_dwTextureHeight != 0 ? h / H : 0.0f;
  const float px[4] = {x - w / 2, x + w / 2, x + w / 2, x - w / 2};
  const float py[4] = {y + h / 2, y + h / 2, y - h / 2, y - h / 2};
  const float tu[4] = {left, right, right, left};
  const float tv[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    m_vertices[i].x = px[i];
    m_vertices[i].y = py[i];
    m_vertices[i].z = 0.0f;
    m_vertices[i].nx = 0.0f;
    m_vertices[i].ny = 0.0f;
    m_vertices[i].nz = -1.0f;
    m_vertices[i].tu = tu[i];
    m_vertices[i].tv = tv[i];
  }
  return 1;
}

int CSprite::GetImageSize(DWORD* lpdwWidth, DWORD* lpdwHeight) const {
  if (lpdwWidth != nullptr) *lpdwWidth = m_dwImageWidth;
  if (lpdwHeight != nullptr) *lpdwHeight = m_dwImageHeight;
  return 1;
}

int CSprite::GetTextureSize(DWORD* lpdwWidth, DWORD* lpdwHeight) const {
  if (lpdwWidth != nullptr) *lpdwWidth = m_dwTextureWidth;
  if (lpdwHeight != nullptr) *lpdwHeight = m_dwTextureHeight;
  return 1;
}

int CSprite::SetMaterial(const D3DMATERIAL7* lpMaterial) {
  if (lpMaterial == nullptr) return 0;
  m_mtrl = *lpMaterial;
  return 1;
}

int CSprite::GetMaterial(D3DMATERIAL7* lpMaterial) const {
  if (lpMaterial == nullptr) return 0;
  *lpMaterial = m_mtrl;
  return 1;
}

// Reads the raw bytes of the first texel, at most four; a 16-bit format fills only the low two
// bytes. It returns 0 when there is no texture or the lock fails, which looks the same as a zero
// texel.
DWORD CSprite::GetFirstPixel() {
  if (m_lpTexture == nullptr) return 0;
  DDSURFACEDESC2 lock;
  std::memset(&lock, 0, sizeof(lock));
  lock.dwSize = sizeof(lock);
  if (FAILED(m_lpTexture->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr))) {
    OutputDebugStringA("Fail to Lock() at GetFirstPixel()\n");
    return 0;
  }
  DWORD value = 0;
  DWORD bytes = lock.ddpfPixelFormat.dwRGBBitCount / 8;
  if (bytes > sizeof(value)) bytes = sizeof(value);
  if (lock.lpSurface != nullptr) std::memcpy(&value, lock.lpSurface, bytes);
  m_lpTexture->Unlock(nullptr);
  return value;
}

// Using the same low and high value keys exactly one colour. Direct3D colour keying and keyed
// blits both use the DDCKEY_SRCBLT key.
int CSprite::SetColorKey(DWORD dwColorKey) {
  if (m_lpTexture == nullptr) return 0;
  DDCOLORKEY key;
  key.dwColorSpaceLowValue = dwColorKey;
  key.dwColorSpaceHighValue = dwColorKey;
  m_lpTexture->SetColorKey(DDCKEY_SRCBLT, &key);
  return 1;
}

// dwColor is a raw pixel value in the texture's own format.
int CSprite::Fill(DWORD dwColor) {
  if (m_lpTexture == nullptr) return 0;
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof(fx));
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = dwColor;
  return SUCCEEDED(m_lpTexture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx)) ? 1 : 0;
}

// Copies the full texture size, padding included, starting at (x, y) of the source DC.
int CSprite::CopyFromDC(HDC hdcSource, int x, int y) {
  if (m_lpTexture == nullptr) return 0;
  HDC hdcTexture = nullptr;
  if (FAILED(m_lpTexture->GetDC(&hdcTexture))) {
    OutputDebugStringA("Fail to GetDC() at CopyFromDC()\n");
    return 0;
  }
  BitBlt(hdcTexture, 0, 0, static_cast<int>(m_dwTextureWidth), static_cast<int>(m_dwTextureHeight), hdcSource, x, y,
         SRCCOPY);
  m_lpTexture->ReleaseDC(hdcTexture);
  return 1;
}

// Makes a second surface with the texture's description and copies the image area into it.
// ResetText later copies it back, so text drawn with DrawText can be wiped. Any earlier buffer is
// replaced.
int CSprite::CopyToBuffer(LPDIRECT3DDEVICE7 lpDevice) {
  if (m_lpTexture == nullptr) return 0;
  if (m_lpBuffer != nullptr) {
    m_lpBuffer->Release();
    m_lpBuffer = nullptr;
  }
  LPDIRECTDRAW7 lpDD = GetDirectDrawOf(lpDevice);
  LPDIRECTDRAWSURFACE7 lpBuffer = nullptr;
  DDSURFACEDESC2 ddsd = m_ddsdTexture;
  const HRESULT hr = lpDD != nullptr ? lpDD->CreateSurface(&ddsd, &lpBuffer, nullptr) : E_FAIL;
  if (lpDD != nullptr) lpDD->Release();
  if (FAILED(hr) || lpBuffer == nullptr) {
    OutputDebugStringA("Fail to CreateSurface() at CopyToBuffer()\n");
    return 0;
  }
  m_lpBuffer = lpBuffer;

  HDC hdcTexture = nullptr;
  if (FAILED(m_lpTexture->GetDC(&hdcTexture))) {
    OutputDebugStringA("Fail to GetDC() at CopyToBuffer()\n");
    return 0;
  }
  HDC hdcBuffer = nullptr;
  if (FAILED(m_lpBuffer->GetDC(&hdcBuffer))) {
    m_lpTexture->ReleaseDC(hdcTexture);
    OutputDebugStringA("Fail to GetDC() at CopyToBuffer()\n");
    return 0;
  }
  BitBlt(hdcBuffer, 0, 0, static_cast<int>(m_dwImageWidth), static_cast<int>(m_dwImageHeight), hdcTexture, 0, 0,
         SRCCOPY);
  m_lpBuffer->ReleaseDC(hdcBuffer);
  m_lpTexture->ReleaseDC(hdcTexture);
  return 1;
}

// With no buffer there is nothing to restore, so it returns 1; with a buffer but no texture it
// returns 0.
int CSprite::ResetText() {
  if (m_lpBuffer == nullptr) return 1;
  if (m_lpTexture == nullptr) return 0;
  HDC hdcBuffer = nullptr;
  if (FAILED(m_lpBuffer->GetDC(&hdcBuffer))) {
    OutputDebugStringA("Fail to GetDC() at ResetText()\n");
    return 0;
  }
  HDC hdcTexture = nullptr;
  if (FAILED(m_lpTexture->GetDC(&hdcTexture))) {
    m_lpBuffer->ReleaseDC(hdcBuffer);
    OutputDebugStringA("Fail to GetDC() at ResetText()\n");
    return 0;
  }
  BitBlt(hdcTexture, 0, 0, static_cast<int>(m_dwImageWidth), static_cast<int>(m_dwImageHeight), hdcBuffer, 0, 0,
         SRCCOPY);
  m_lpTexture->ReleaseDC(hdcTexture);
  m_lpBuffer->ReleaseDC(hdcBuffer);
  return 1;
}

// Draws GDI text straight onto the texture. The previous font is selected back before the DC is
// released.
int CSprite::DrawText(int x, int y, const char* lpszText, int nLength, HFONT hFont, COLORREF crText,
                      COLORREF crBack, int nBkMode) {
  if (m_lpTexture == nullptr || lpszText == nullptr) return 0;
  HDC hdc = nullptr;
  if (FAILED(m_lpTexture->GetDC(&hdc))) {
    OutputDebugStringA("Fail to GetDC() at DrawText()\n");
    return 0;
  }
  SetTextColor(hdc, crText);
  SetBkColor(hdc, crBack);
  SetBkMode(hdc, nBkMode);
  HGDIOBJ hOldFont = nullptr;
  if (hFont != nullptr) hOldFont = SelectObject(hdc, hFont);
  TextOutA(hdc, x, y, lpszText, nLength);
  if (hFont != nullptr) SelectObject(hdc, hOldFont);
  m_lpTexture->ReleaseDC(hdc);
  return 1;
}

// Draws the quad with lpMatrix applied before the current world transform. It then restores the
// texture, world transform and material. Z writes are switched back on afterwards, but the other
// render states stay as set here.
int CSprite::Draw(LPDIRECT3DDEVICE7 lpDevice, const D3DMATRIX* lpMatrix, float fAlpha, int bColorKey) {
  if (lpDevice == nullptr || lpMatrix == nullptr) return 0;

  LPDIRECTDRAWSURFACE7 lpSavedTexture = nullptr;
  if (FAILED(lpDevice->GetTexture(0, &lpSavedTexture))) lpSavedTexture = nullptr;
  D3DMATRIX savedWorld;
  lpDevice->GetTransform(D3DTRANSFORMSTATE_WORLD, &savedWorld);
  D3DMATERIAL7 savedMaterial;
  lpDevice->GetMaterial(&savedMaterial);

  lpDevice->SetTexture(0, m_lpTexture);
  // In row-vector order the sprite's own matrix comes first and the saved world second, so a scale
  // in lpMatrix squashes the quad about its own origin.
  D3DMATRIX world = MultiplyMatrix(*lpMatrix, savedWorld);
  lpDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);

  D3DMATERIAL7 material;
  std::memset(&material, 0, sizeof(material));
  material.diffuse.r = m_mtrl.diffuse.r;
  material.diffuse.g = m_mtrl.diffuse.g;
  material.diffuse.b = m_mtrl.diffuse.b;
  // fAlpha reaches the quad only through the material's diffuse alpha.
  material.diffuse.a = fAlpha;
  lpDevice->SetMaterial(&material);

  lpDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  lpDevice->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, static_cast<DWORD>(bColorKey));
  lpDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  // An alpha away from 1, beyond a small tolerance, turns on source-alpha blending with the
  // diffuse alpha mixed into the texture stage. An alpha of 1 draws without blending.
  if (fAlpha < 0.99999f || fAlpha > 1.00001f) {
    lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA);
    lpDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    lpDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    lpDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  } else {
    lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    lpDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    lpDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  }

  // An empty sprite has nothing to show: an untextured quad would be a plain white rectangle.
  if (!g_isUpdatePhase && m_lpTexture != nullptr) {
    if (FAILED(lpDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, m_vertices, 4,
                                       0))) {
      OutputDebugStringA("draw primitive failed.\n");
    }
  }

  lpDevice->SetTexture(0, lpSavedTexture);
  // GetTexture added a reference, which is dropped after the texture is handed back to the device.
  if (lpSavedTexture != nullptr) lpSavedTexture->Release();
  lpDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &savedWorld);
  lpDevice->SetMaterial(&savedMaterial);
  lpDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  return 1;
}

// Reports the device's largest texture size; the outputs are left untouched on failure.
int CSprite::GetMaxSize(LPDIRECT3DDEVICE7 lpDevice, DWORD* lpdwWidth, DWORD* lpdwHeight) {
  D3DDEVICEDESC7 caps;
  std::memset(&caps, 0, sizeof(caps));
  if (lpDevice == nullptr || FAILED(lpDevice->GetCaps(&caps))) {
    OutputDebugStringA("Fail to GetCaps() at CSprite::GetMaxSize()\n");
    return 0;
  }
  if (lpdwWidth != nullptr) *lpdwWidth = caps.dwMaxTextureWidth;
  if (lpdwHeight != nullptr) *lpdwHeight = caps.dwMaxTextureHeight;
  return 1;
}
