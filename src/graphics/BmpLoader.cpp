// CBmpLoader: BMP files of any GDI depth through the file layer into a DIB section.
#include "graphics/BmpLoader.h"

#include <cassert>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pack/pelkfile.h"

namespace {

// Pictures beyond this many pixels a side are refused as damaged (the game's largest is 640 wide).
const LONG kMaxBmpSide = 16384;

// Writes one line to the debugger output, prefixed with the loader's function name; a null file
// name is shown as "(null)", and snprintf cuts the text short to fit the 512-byte buffer.
void BmpMessage(const char* fileName, const char* what) {
  char text[512];
  std::snprintf(text, sizeof text, "LoadBmpFile(): %s: %s\n", fileName ? fileName : "(null)", what);
  OutputDebugStringA(text);
}

// Reads exactly size bytes from the file's read pointer; false when the file ends first.
bool ReadExact(CPackFile& file, void* buffer, DWORD size) {
  DWORD copied = 0;
  return file.ReadBytes(buffer, size, &copied) == PACK_BYTES_OK && copied == size;
}

}  // namespace

CBmpLoader::CBmpLoader() : m_hDC(nullptr), m_hBitmap(nullptr), m_hMapping(nullptr) {}

CBmpLoader::~CBmpLoader() { Release(); }

// Release runs first, so a failed load leaves the loader empty rather than still holding the
// previous picture.
int CBmpLoader::Load(const char* fileName) {
  Release();
  return LoadBmpFile(fileName, &m_hBitmap, &m_hDC, &m_hMapping);
}

// The DC goes before the bitmap because GDI will not delete a bitmap still selected into a DC. The
// mapping goes last because the DIB section's pixels live in it.
void CBmpLoader::Release() {
  if (m_hDC) {
    DeleteDC(m_hDC);
    m_hDC = nullptr;
  }
  if (m_hBitmap) {
    ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
  }
  if (m_hMapping) {
    CloseHandle(m_hMapping);
    m_hMapping = nullptr;
  }
}

int CBmpLoader::GetBitmapInfo(BITMAP* bitmap) const {
  if (!m_hBitmap || !bitmap) return 0;
  return GetObjectA(m_hBitmap, sizeof(BITMAP), bitmap);
}

// On failure the outputs are left untouched.
int CBmpLoader::GetSize(int* width, int* height) const {
  BITMAP bm;
  std::memset(&bm, 0, sizeof bm);
  if (!GetBitmapInfo(&bm)) return 0;
  if (width) *width = bm.bmWidth;
  if (height) *height = bm.bmHeight;
  return 1;
}

// The file is owned by the unique_ptr, so it is closed on every return path. The checks run in
// file order: headers, signature, depth, size, colour table, then pixel data. Nothing is created
// until all of them pass.
int CBmpLoader::LoadBmpFile(const char* fileName, HBITMAP* bitmap, HDC* dc, HANDLE* mapping) {
  if (!fileName || !bitmap || !dc || !mapping) return 0;
  std::unique_ptr<CPackFile> file = OpenPackFile(fileName);
  if (!file) return 0;

  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  if (!ReadExact(*file, &fh, sizeof fh) || !ReadExact(*file, &ih, sizeof ih)) {
    BmpMessage(fileName, "the headers are cut short");
    return 0;
  }
  // The first test is the standard BMP signature. An info header that claims to be larger than the
  // whole file is refused.
  if (fh.bfType != 0x4D42 || ih.biSize < sizeof(BITMAPINFOHEADER) || ih.biSize > file->GetSize()) {
    BmpMessage(fileName, "not a BMP file");
    return 0;
  }
  const int bits = ih.biBitCount;
  const bool bitfields = ih.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32);
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
      (ih.biCompression != BI_RGB && !bitfields)) {
    BmpMessage(fileName, "unsupported depth or compression");
    return 0;
  }
  const LONG width = ih.biWidth;
  // A negative height is a top-down picture of that many rows.
  const int64_t rows64 = ih.biHeight < 0 ? -static_cast<int64_t>(ih.biHeight) : ih.biHeight;
  // The height is negated in 64 bits because negating the most negative LONG overflows in 32 bits.
  // Any magnitude over the limit becomes limit + 1, so the check below refuses it.
  const LONG rows = rows64 > kMaxBmpSide ? kMaxBmpSide + 1 : static_cast<LONG>(rows64);
  if (width <= 0 || rows <= 0 || width > kMaxBmpSide || rows > kMaxBmpSide || ih.biPlanes != 1) {
    BmpMessage(fileName, "bad picture size");
    return 0;
  }

  // Colour table (or the three masks of a bit-field picture) right after the info header; entries
  // the file leaves out stay black.
  const int entries = bits <= 8 ? 1 << bits : bitfields ? 3 : 0;
  // There is always room for at least one entry. The buffer starts zeroed, so missing colours are
  // black. For 8 bits the buffer is 40 + 4 × 256 = 1064 bytes.
  std::vector<BYTE> infoBlock(sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(entries > 0 ? entries : 1), 0);
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(infoBlock.data());
  std::memcpy(&info->bmiHeader, &ih, sizeof ih);
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  if (entries > 0) {
    // Bit-field masks are read straight after the 40-byte header. A palette is read after the
    // header at its stored size, so longer header versions are skipped.
    pack_fseek(file.get(), static_cast<long>(sizeof(BITMAPFILEHEADER) + (bitfields ? sizeof ih : ih.biSize)), SEEK_SET);
    int stored = entries;
    // For example, an 8-bit file with biClrUsed = 16 reads 64 bytes, and the other 240 entries
    // stay black.
    if (bits <= 8 && ih.biClrUsed > 0 && ih.biClrUsed < static_cast<DWORD>(entries)) stored = static_cast<int>(ih.biClrUsed);
    if (!ReadExact(*file, info->bmiColors, 4 * static_cast<DWORD>(stored))) {
      BmpMessage(fileName, "the colour table is cut short");
      return 0;
    }
  }

  // Pixel rows from bfOffBits on; all of them must be in the file.
  const DWORD stride = static_cast<DWORD>(((static_cast<int64_t>(width) * bits + 31) & ~31) / 8);
  const DWORD size = stride * static_cast<DWORD>(rows);
  // The test is written as a subtraction, so bfOffBits + size can never overflow.
  if (fh.bfOffBits > file->GetSize() || file->GetSize() - fh.bfOffBits < size) {
    BmpMessage(fileName, "the pixel data is cut short");
    return 0;
  }
  pack_fseek(file.get(), static_cast<long>(fh.bfOffBits), SEEK_SET);

  // The screen DC serves only as a template for the memory DC and is released on both paths.
  HDC screen = ::GetDC(nullptr);
  if (!screen) {
    OutputDebugStringA("Fail to GetDC() at LoadBmpFile()\n");
    return 0;
  }
  HDC memDC = CreateCompatibleDC(screen);
  // The mapping holds exactly one picture's pixel bytes in the page file, and the DIB section uses
  // it as its pixel memory.
  HANDLE section = memDC ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr) : nullptr;
  void* pixels = nullptr;
  HBITMAP dib = section ? CreateDIBSection(memDC, info, DIB_RGB_COLORS, &pixels, section, 0) : nullptr;
  // GDI must finish any pending work before the pixel memory is written directly.
  GdiFlush();
  bool ok = dib && pixels;
  if (ok) {
    ::SelectObject(memDC, dib);
    ::SetTextColor(memDC, 0xFFFFFF);
    SetBkMode(memDC, TRANSPARENT);
    // Rows are copied as they lie in the file. The header copied into info keeps the sign of the
    // height, so GDI orders the rows the same way.
    ok = ReadExact(*file, pixels, size);
  }
  ::ReleaseDC(nullptr, screen);
  // Every handle that was made is freed, and the three outputs are left unchanged.
  if (!ok) {
    BmpMessage(fileName, "the DIB section cannot be made");
    if (memDC) DeleteDC(memDC);
    if (dib) ::DeleteObject(dib);
    if (section) CloseHandle(section);
    return 0;
  }
  *bitmap = dib;
  *dc = memDC;
  *mapping = section;
  return 1;
}

// Only the signature is checked here; no other header field is validated.
void CBmpLoader::GetBmpFileSize(const char* fileName, int* width, int* height) {
  int w = -1, h = -1;
  std::unique_ptr<CPackFile> file = fileName ? OpenPackFile(fileName) : nullptr;
  if (file) {
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    if (ReadExact(*file, &fh, sizeof fh) && ReadExact(*file, &ih, sizeof ih) && fh.bfType == 0x4D42) {
      w = ih.biWidth;
      h = ih.biHeight;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
}

int GetObjectA(CBmpLoader* loader, int size, LPVOID buffer) {
  if (!loader || !loader->GetBitmap()) return 0;
  return GetObjectA(loader->GetBitmap(), size, buffer);
}

// Deletes the loader itself, so its destructor frees the DC, bitmap and mapping. Always returns
// TRUE.
BOOL DeleteObject(CBmpLoader* loader) {
  delete loader;
  return TRUE;
}

// Fails when the loader is null or has no picture; otherwise blits from the loader's own DC.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, CBmpLoader* loader, int x1, int y1, DWORD rop) {
  if (!loader || !loader->GetDC()) return FALSE;
  return BitBlt(hdc, x, y, cx, cy, loader->GetDC(), x1, y1, rop);
}

HGDIOBJ SelectObject(HDC& hdc, CBmpLoader* hObject) {
  (void)hdc;
  (void)hObject;
  // In builds without assertions this just returns null.
  assert(0 && "SelectObject(HDC& hdc, CBmpLoader*  hObject)");
  return nullptr;
}
