// CDib: a 24-bit BMP converted to the pixel depth chosen at start-up (16 = 5-5-5, 24 or 32 bits),
// kept top-down either in a DIB section with a memory DC (section mode) or in a plain heap block.
// Besides loading it offers a small software image library: keyed and blended blits, tiling,
// brightness, negative, sepia, fill, colour keys and text on the DIB's DC.
#pragma once

#include "directdraw.h"
#include "gdi.h"
#include "win32.h"

// The depth of every CDib made from now on: 16 for 16, 24 for 24, anything else 32. Set once at
// start-up, before any DIB exists.
void SetDibBitDepth(int bits);
int GetDibBitDepth();

// A font for a DIB's DC: weight 400 for boldness < 0, 500 for 0, 600 for > 0.
HFONT CreateDibFont(HDC hdc, const char* faceName, int height, int boldness);

class CDib {
 public:
  CDib();
  virtual ~CDib();
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Loads an uncompressed 24-bit BMP through the file layer. 1 on success, -1 on any failure
  // (already created, missing, damaged, not 24 bits, compressed).
  int Load(const char* fileName, int sectionMode);
  // A cleared picture of the size. 1 on success, -1 when already created or on failure.
  int Create(int width, int height, int sectionMode);
  void Release();

  // Copies the source rectangle (the whole source when null) to (x, y), clipped to this DIB; with
  // the key flag source pixels equal to the source's colour key are skipped.
  void Blt(int x, int y, const CDib* source, const RECT* sourceRect, int useKey);
  // As Blt, mixing each channel: destination * (1 - a) + source * a with a = alpha / 256.
  void BlendBlt(int x, int y, const CDib* source, const RECT* sourceRect, int alpha, int useKey);
  // Repeats the whole source over this DIB from (-offsetX, -offsetY) on.
  void TileBlt(const CDib* source, int offsetX, int offsetY);
  void Brighten(int amount);
  void BrightenRGB(int r, int g, int b);
  void Darken(int amount);
  void DarkenRGB(int r, int g, int b);
  void Negative();
  void Sepia(int amount, int percent);
  // Every pixel set to one value in the depth's format.
  void Fill(DWORD color);
  // StretchDIBits (SRCCOPY) into the surface's DC. 1 on success, 0 on failure.
  int StretchToSurface(LPDIRECTDRAWSURFACE7 surface, const RECT* destRect, const RECT* sourceRect);

  void SetColorKey(DWORD value) { m_dwColorKey = value; }
  void SetColorKeyRGB(int r, int g, int b);
  void SetColorKeyFromFirstPixel();
  DWORD GetColorKey() const { return m_dwColorKey; }
  // A colour in the depth's pixel format.
  static DWORD MakeColor(int r, int g, int b);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetPitch() const { return m_nPitch; }
  BYTE* GetPixels() const { return m_pPixels; }
  HBITMAP GetBitmap() const { return m_hBitmap; }
  HDC GetDC() const { return m_hDC; }
  const BITMAPINFO* GetBitmapInfo() const { return &m_bmi; }
  int IsCreated() const { return m_bCreated; }
  int GetBitDepth() const { return m_bmi.bmiHeader.biBitCount; }

  // Text on the DIB's DC (section mode only). SetFont: 1 on success, 0 on failure.
  int SetFont(const char* faceName, int height, int boldness);
  HGDIOBJ SelectObject(HGDIOBJ object);
  COLORREF SetTextColor(int r, int g, int b);
  COLORREF SetTextColor(COLORREF color);
  BOOL TextOut(int x, int y, const char* text, int length);

 private:
  BYTE* PixelAt(int x, int y) const { return m_pPixels + m_nPitch * y + x * (GetBitDepth() / 8); }
  // Clips a copy of src to (x, y) into this DIB; false when nothing remains.
  bool ClipCopy(int& x, int& y, const CDib* source, const RECT* sourceRect, RECT& clipped) const;
  void AddToChannels(int r, int g, int b);

  BYTE* m_pPixels;
  HBITMAP m_hBitmap;
  BITMAPINFO m_bmi;
  DWORD m_dwColorKey;
  HDC m_hDC;
  int m_bSectionMode;
  HANDLE m_hMapping;
  int m_nWidth;
  int m_nHeight;
  int m_nPitch;
  int m_bCreated;
  int m_nFontHeight;
  HFONT m_hFont;
  COLORREF m_crTextColor;
};
