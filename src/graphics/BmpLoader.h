// CBmpLoader: a BMP file of any depth GDI takes (1, 4, 8, 16, 24, 32 bits), read through the file
// layer (so from disk or from a pack archive) into a DIB section on a page-file mapping, selected
// into a memory DC of its own. The surface helpers build DirectDraw surfaces from it.
#pragma once

#include "gdi.h"
#include "win32.h"

class CBmpLoader {
 public:
  CBmpLoader();
  virtual ~CBmpLoader();
  CBmpLoader(const CBmpLoader&) = delete;
  CBmpLoader& operator=(const CBmpLoader&) = delete;

  // Releases what is held, then loads the file. 1 on success, 0 on failure.
  int Load(const char* fileName);
  // Deletes the DC, the bitmap and the mapping (each when held) and empties the loader.
  void Release();

  HDC GetDC() const { return m_hDC; }
  HBITMAP GetBitmap() const { return m_hBitmap; }
  // GetObjectA of the bitmap (the bytes written, 0 without a bitmap).
  int GetBitmapInfo(BITMAP* bitmap) const;
  // The bitmap's size; either pointer may be null. 1 on success, 0 without a bitmap.
  int GetSize(int* width, int* height) const;

  // Reads a BMP through the file layer into a DIB section selected into a new memory DC. On success
  // the three handles are handed out and 1 is returned; on failure nothing is left behind and 0.
  static int LoadBmpFile(const char* fileName, HBITMAP* bitmap, HDC* dc, HANDLE* mapping);
  // The size in the file's info header (the height as stored, negative for a top-down file);
  // -1 x -1 when the file cannot be opened or is not a BMP. Either pointer may be null.
  static void GetBmpFileSize(const char* fileName, int* width, int* height);

 private:
  HDC m_hDC;
  HBITMAP m_hBitmap;
  HANDLE m_hMapping;
};

// GDI-style helpers that let drawing code use a loader where it would use a bitmap handle.
int GetObject(CBmpLoader* loader, int size, LPVOID buffer);
BOOL DeleteObject(CBmpLoader* loader);
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, CBmpLoader* loader, int x1, int y1, DWORD rop);
// A loader's bitmap is already selected into its own DC and must never be selected elsewhere:
// this overload exists only to stop such a call.
HGDIOBJ SelectObject(HDC& hdc, CBmpLoader* hObject);
