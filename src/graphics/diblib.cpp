// CDib: 24-bit BMP files converted to the start-up depth, and a small software image library.
#include "graphics/diblib.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "pack/pelkfile.h"

namespace {

// The depth every later Create and Load uses. ReadRGB, WriteRGB, MakeColor and ChannelMax read it
// at each call, while GetBitDepth reads each DIB's own header. Changing it while DIBs exist
// therefore mixes two formats.
int g_nDibBitDepth = 16;

// Pictures beyond this many pixels a side are refused as damaged.
const int kMaxDibSide = 16384;

// Formats one debugger line as "operation: file: what". snprintf cuts anything past 511
// characters, and a null file name prints as (null).
void DibMessage(const char* operation, const char* fileName, const char* what) {
  char text[512];
  std::snprintf(text, sizeof text, "%s: %s: %s\n", operation, fileName ? fileName : "(null)", what);
  OutputDebugStringA(text);
}

// The largest channel value: 31 for the 5-bit fields of 16-bit pixels, 255 for 24 and 32 bits.
int ChannelMax() { return g_nDibBitDepth == 16 ? 31 : 255; }

// A pixel's channels on the depth's scale (0..31 at 16 bits 5-5-5, else 0..255).
void ReadRGB(const BYTE* p, int& r, int& g, int& b) {
  // 16-bit pixels are stored low byte first, with red in bits 10-14, green in 5-9 and blue in 0-4;
  // bit 15 is ignored. Bytes 0x1F 0x7C give 0x7C1F: r 31, g 0, b 31. Deeper pixels are stored as
  // the bytes B, G, R.
  if (g_nDibBitDepth == 16) {
    const unsigned v = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
    r = static_cast<int>((v >> 10) & 31);
    g = static_cast<int>((v >> 5) & 31);
    b = static_cast<int>(v & 31);
  } else {
    b = p[0];
    g = p[1];
    r = p[2];
  }
}

// The inverse of ReadRGB, with no masking, so each channel must already lie within
// 0..ChannelMax(). Every caller here clamps or averages first. At 32 bits the fourth byte is left
// untouched.
void WriteRGB(BYTE* p, int r, int g, int b) {
  if (g_nDibBitDepth == 16) {
    const unsigned v = static_cast<unsigned>(r) << 10 | static_cast<unsigned>(g) << 5 | static_cast<unsigned>(b);
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
  } else {
    p[0] = static_cast<BYTE>(b);
    p[1] = static_cast<BYTE>(g);
    p[2] = static_cast<BYTE>(r);
  }
}

// A pixel as a little-endian integer of its byte count. At 24 bits the bytes B, G, R give
// 0x00RRGGBB, the same layout MakeColor returns, so keys compare directly.
DWORD ReadRaw(const BYTE* p, int bytes) {
  DWORD v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
  return v;
}

// Stores the low bytes of v little-endian. At 32 bits this includes the fourth byte that WriteRGB
// leaves alone.
void WriteRaw(BYTE* p, int bytes, DWORD v) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Limits v to 0..hi: Clamp(40, 31) is 31 and Clamp(-3, 31) is 0.
int Clamp(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

}  // namespace

// Any value other than 16 or 24 selects 32, so 8 or 0 also give 32-bit DIBs.
void SetDibBitDepth(int bits) { g_nDibBitDepth = bits == 16 ? 16 : bits == 24 ? 24 : 32; }

int GetDibBitDepth() { return g_nDibBitDepth; }

// hdc is not used. The result is a fixed-pitch font made by CreateFontA at the given height, and
// the caller owns the handle.
HFONT CreateDibFont(HDC hdc, const char* faceName, int height, int boldness) {
  (void)hdc;
  const int weight = boldness < 0 ? FW_NORMAL : boldness == 0 ? FW_MEDIUM : FW_SEMIBOLD;
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, faceName);
}

// All pointers and handles start null and the text colour starts white, so Release on a DIB that
// was never created only clears fields.
CDib::CDib()
    : m_pPixels(nullptr),
      m_hBitmap(nullptr),
      m_dwColorKey(0),
      m_hDC(nullptr),
      m_bSectionMode(0),
      m_hMapping(nullptr),
      m_nWidth(0),
      m_nHeight(0),
      m_nPitch(0),
      m_bCreated(0),
      m_nFontHeight(0),
      m_hFont(nullptr),
      m_crTextColor(0xFFFFFF) {
  std::memset(&m_bmi, 0, sizeof m_bmi);
}

// Release returns the object to its uncreated state, so a DIB can be reused by calling Release and
// then Load or Create.
CDib::~CDib() { Release(); }

// The whole file is taken from pack_fopen and parsed in memory. Every read stays below GetSize(),
// and a DIB that already exists must be released first.
int CDib::Load(const char* fileName, int sectionMode) {
  if (m_bCreated) return -1;
  if (!fileName) return -1;
  CPackFileHolder file;
  if (!pack_fopen(&file, fileName)) return -1;

  // Every size is checked against what the file really holds.
  const BYTE* data = file.GetData();
  const DWORD size = file.GetSize();
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  if (!data || size < sizeof fh + sizeof ih) {
    DibMessage("CDib::Load()", fileName, "the headers are cut short");
    return -1;
  }
  std::memcpy(&fh, data, sizeof fh);
  std::memcpy(&ih, data + sizeof fh, sizeof ih);
  // 0x4D42 is the bytes "BM" read little-endian. A larger info header is accepted as long as it
  // fits after the file header.
  if (fh.bfType != 0x4D42 || ih.biSize < sizeof ih || ih.biSize > size - sizeof fh) {
    DibMessage("CDib::Load()", fileName, "not a BMP file");
    return -1;
  }
  if (ih.biBitCount != 24 || ih.biCompression != BI_RGB) {
    DibMessage("CDib::Load()", fileName, "only uncompressed 24-bit files are read");
    return -1;
  }
  // A negative height is a top-down file.
  const bool topDown = ih.biHeight < 0;
  // The height is widened to 64 bits before negating, so even the most negative height cannot
  // overflow.
  const int64_t rows64 = topDown ? -static_cast<int64_t>(ih.biHeight) : ih.biHeight;
  if (ih.biWidth <= 0 || ih.biWidth > kMaxDibSide || rows64 <= 0 || rows64 > kMaxDibSide) {
    DibMessage("CDib::Load()", fileName, "bad picture size");
    return -1;
  }
  const int width = ih.biWidth;
  const int rows = static_cast<int>(rows64);
  // Each source row is padded to a multiple of four bytes. Width 5 gives 15 bytes, 1 byte of
  // padding and a stride of 16.
  const int padding = (width * 3) % 4 ? 4 - (width * 3) % 4 : 0;
  const size_t srcStride = static_cast<size_t>(width) * 3 + static_cast<size_t>(padding);
  const size_t needed = srcStride * static_cast<size_t>(rows);
  // The first test keeps size - bfOffBits from wrapping below zero before it is compared with the
  // needed bytes.
  if (fh.bfOffBits > size || size - fh.bfOffBits < needed) {
    DibMessage("CDib::Load()", fileName, "the pixel data is cut short");
    return -1;
  }
  const BYTE* src = data + fh.bfOffBits;

  // Create sets the pitch and clears the pixels in the current depth. At 32 bits the fourth byte
  // of each pixel keeps that zero, because the loop writes only three bytes.
  if (Create(width, rows, sectionMode) != 1) return -1;

  const int bytes = g_nDibBitDepth / 8;
  for (int y = 0; y < rows; ++y) {
    // The DIB is always top-down, so the last row of a bottom-up file becomes row 0.
    const BYTE* s = src + srcStride * static_cast<size_t>(topDown ? y : rows - 1 - y);
    BYTE* d = m_pPixels + static_cast<size_t>(m_nPitch) * static_cast<size_t>(y);
    for (int x = 0; x < width; ++x, s += 3, d += bytes) {
      if (g_nDibBitDepth == 16) {
        // Each 8-bit channel keeps its top 5 bits. B 0xFF, G 0x80, R 0x00 give 31 | 16 << 5 =
        // 0x021F.
        const unsigned v = static_cast<unsigned>(s[0] >> 3) | static_cast<unsigned>(s[1] >> 3) << 5 |
                           static_cast<unsigned>(s[2] >> 3) << 10;
        d[0] = static_cast<BYTE>(v);
        d[1] = static_cast<BYTE>(v >> 8);
      } else {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    }
  }
  return 1;
}

// Sizes outside 1..16384 a side are refused. Otherwise the storage is built in the current global
// depth.
int CDib::Create(int width, int height, int sectionMode) {
  if (m_bCreated) return -1;
  if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide) return -1;
  const int depth = g_nDibBitDepth;
  // Rows are padded to a multiple of four bytes. Width 3 gives 6 bytes and pitch 8 at 16 bits, and
  // 9 bytes and pitch 12 at 24 bits.
  const int pitch = ((width * depth / 8) + 3) & ~3;
  const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);

  std::memset(&m_bmi, 0, sizeof m_bmi);
  m_bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  m_bmi.bmiHeader.biWidth = width;
  // The negative height makes the DIB top-down, matching the row order of PixelAt and Load.
  m_bmi.bmiHeader.biHeight = -height;
  m_bmi.bmiHeader.biPlanes = 1;
  m_bmi.bmiHeader.biBitCount = static_cast<WORD>(depth);
  m_bmi.bmiHeader.biCompression = BI_RGB;

  BYTE* pixels = nullptr;
  // Section mode backs the pixels with a page-file mapping and a DIB section selected into a
  // memory DC, so GDI text can draw into them. Heap mode makes only the pixel block, and GetDC
  // stays null.
  if (sectionMode) {
    HDC screen = ::GetDC(nullptr);
    if (!screen) {
      OutputDebugStringA("Fail to GetDC() at CDib::Create()\n");
      return -1;
    }
    // The screen DC serves only to make a compatible memory DC and is given back once the section
    // exists.
    HDC dc = CreateCompatibleDC(screen);
    HANDLE mapping =
        dc ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(bytes), nullptr)
           : nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = mapping ? CreateDIBSection(dc, &m_bmi, DIB_RGB_COLORS, &bits, mapping, 0) : nullptr;
    ::ReleaseDC(nullptr, screen);
    // On failure every object already made is freed and nothing is stored, so the DIB stays
    // uncreated.
    if (!bitmap || !bits) {
      OutputDebugStringA("Fail to CreateDIBSection() at CDib::Create()\n");
      if (bitmap) ::DeleteObject(bitmap);
      if (mapping) CloseHandle(mapping);
      if (dc) DeleteDC(dc);
      return -1;
    }
    ::SelectObject(dc, bitmap);
    if (m_hFont) ::SelectObject(dc, m_hFont);
    ::SetTextColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);
    m_hDC = dc;
    m_hBitmap = bitmap;
    m_hMapping = mapping;
    pixels = static_cast<BYTE*>(bits);
  } else {
    pixels = new (std::nothrow) BYTE[bytes];
    if (!pixels) return -1;
  }
  // Both kinds of storage start all zero, which is black in every depth.
  std::memset(pixels, 0, bytes);
  m_pPixels = pixels;
  m_nWidth = width;
  m_nHeight = height;
  m_nPitch = pitch;
  m_bSectionMode = sectionMode ? 1 : 0;
  m_bCreated = 1;
  return 1;
}

void CDib::Release() {
  if (m_bCreated) {
    if (m_bSectionMode) {
      // The DC goes first so that the section and the font are no longer selected anywhere.
      if (m_hDC) DeleteDC(m_hDC);
      if (m_hBitmap) ::DeleteObject(m_hBitmap);
      if (m_hMapping) CloseHandle(m_hMapping);
    } else {
      delete[] m_pPixels;
    }
  }
  // The font is deleted even when no pixels exist. The colour key, text colour, bitmap info, mode
  // and font height keep their last values.
  if (m_hFont) ::DeleteObject(m_hFont);
  m_hDC = nullptr;
  m_hBitmap = nullptr;
  m_hMapping = nullptr;
  m_hFont = nullptr;
  m_pPixels = nullptr;
  m_bCreated = 0;
  m_nWidth = m_nHeight = m_nPitch = 0;
}

// Copies into itself and copies between uncreated DIBs are refused. A negative source edge shifts
// the target point by the same amount, and a negative target point shifts the source edge. The
// right and bottom edges are then cut to fit both pictures.
bool CDib::ClipCopy(int& x, int& y, const CDib* source, const RECT* sourceRect, RECT& r) const {
  if (!m_bCreated || !source || !source->m_bCreated || source == this) return false;
  if (sourceRect) {
    r = *sourceRect;
    if (r.right - r.left >= 800 && r.bottom - r.top >= 600) r = RECT{0, 0, 800, 600};
  } else {
    r = RECT{0, 0, source->m_nWidth, source->m_nHeight};
  }
  // Inside the source first, then inside this DIB.
  if (r.left < 0) { x -= r.left; r.left = 0; }
  if (r.top < 0) { y -= r.top; r.top = 0; }
  r.right = std::min<LONG>(r.right, source->m_nWidth);
  r.bottom = std::min<LONG>(r.bottom, source->m_nHeight);
  if (x < 0) { r.left -= x; x = 0; }
  if (y < 0) { r.top -= y; y = 0; }
  // With this DIB 100 wide, a source 50 wide and x = 80, r.right becomes min(50, 0 + 20) = 20, so
  // 20 columns are copied.
  r.right = std::min<LONG>(r.right, r.left + (m_nWidth - x));
  r.bottom = std::min<LONG>(r.bottom, r.top + (m_nHeight - y));
  return r.left < r.right && r.top < r.bottom;
}

// Without the key each row is one memcpy. With it, each source pixel is compared whole against the
// source's raw key, so that key must be in MakeColor's format.
void CDib::Blt(int x, int y, const CDib* source, const RECT* sourceRect, int useKey) {
  RECT r;
  if (!ClipCopy(x, y, source, sourceRect, r)) return;
  // The byte count comes from this DIB alone, so both DIBs must share one depth, as they do when
  // both were made under one SetDibBitDepth value.
  const int bytes = GetBitDepth() / 8;
  const DWORD key = source->m_dwColorKey;
  for (LONG sy = r.top; sy < r.bottom; ++sy) {
    const BYTE* s = source->PixelAt(r.left, sy);
    BYTE* d = PixelAt(x, y + (sy - r.top));
    if (!useKey) {
      std::memcpy(d, s, static_cast<size_t>(r.right - r.left) * static_cast<size_t>(bytes));
      continue;
    }
    for (LONG sx = r.left; sx < r.right; ++sx, s += bytes, d += bytes) {
      if (ReadRaw(s, bytes) != key) std::memcpy(d, s, static_cast<size_t>(bytes));
    }
  }
}

void CDib::BlendBlt(int x, int y, const CDib* source, const RECT* sourceRect, int alpha, int useKey) {
  RECT r;
  if (!ClipCopy(x, y, source, sourceRect, r)) return;
  alpha = Clamp(alpha, 255);
  const int bytes = GetBitDepth() / 8;
  const DWORD key = source->m_dwColorKey;
  // 16 bits mix on a 0..31 scale (shift 5), the others on 0..255 (shift 8).
  const int shift = g_nDibBitDepth == 16 ? 5 : 8;
  // At 16 bits, alpha 0..255 becomes 0..31. Alpha 128 gives a = 16 and inv = 16, so source 31 over
  // destination 0 yields (0 + 31 * 16) >> 5 = 15.
  const int a = g_nDibBitDepth == 16 ? alpha / 8 : alpha;
  // At 24 or 32 bits, alpha 255 leaves inv at 1, so source 255 over destination 0 yields 65025 >>
  // 8 = 254.
  const int inv = (1 << shift) - a;
  for (LONG sy = r.top; sy < r.bottom; ++sy) {
    const BYTE* s = source->PixelAt(r.left, sy);
    BYTE* d = PixelAt(x, y + (sy - r.top));
    for (LONG sx = r.left; sx < r.right; ++sx, s += bytes, d += bytes) {
      if (useKey && ReadRaw(s, bytes) == key) continue;
      int sr, sg, sb, dr, dg, db;
      ReadRGB(s, sr, sg, sb);
      ReadRGB(d, dr, dg, db);
      WriteRGB(d, (dr * inv + sr * a) >> shift, (dg * inv + sg * a) >> shift, (db * inv + sb * a) >> shift);
    }
  }
}

void CDib::TileBlt(const CDib* source, int offsetX, int offsetY) {
  if (!m_bCreated || !source || !source->m_bCreated || source == this) return;
  const int w = source->m_nWidth, h = source->m_nHeight;
  // Tiles wholly left of or above the picture change nothing: start with the first that shows.
  int startX = -offsetX, startY = -offsetY;
  // Only the starting point moves, by whole tiles. offsetX 250 with a 100-wide tile gives startX
  // -50 instead of -250, which draws the same columns with fewer blits.
  if (startX < -w) startX = -(offsetX % w) - (offsetX < 0 ? w : 0);
  if (startY < -h) startY = -(offsetY % h) - (offsetY < 0 ? h : 0);
  for (int y = startY; y < m_nHeight; y += h) {
    // Each tile goes through Blt without the key, so Blt handles the clipping and the one-depth
    // rule applies.
    for (int x = startX; x < m_nWidth; x += w) Blt(x, y, source, nullptr, 0);
  }
}

// Adds a signed amount per channel on the depth's scale, then clamps. Brighten(8) at 16 bits adds
// 8 of 31 steps, about a quarter of the range.
void CDib::AddToChannels(int r, int g, int b) {
  if (!m_bCreated) return;
  const int bytes = GetBitDepth() / 8, hi = ChannelMax();
  for (int y = 0; y < m_nHeight; ++y) {
    BYTE* p = PixelAt(0, y);
    for (int x = 0; x < m_nWidth; ++x, p += bytes) {
      int pr, pg, pb;
      ReadRGB(p, pr, pg, pb);
      WriteRGB(p, Clamp(pr + r, hi), Clamp(pg + g, hi), Clamp(pb + b, hi));
    }
  }
}

void CDib::Brighten(int amount) { AddToChannels(amount, amount, amount); }
void CDib::BrightenRGB(int r, int g, int b) { AddToChannels(r, g, b); }
// Darken is Brighten with the amounts negated. Both take values on ChannelMax's scale, not always
// 0..255.
void CDib::Darken(int amount) { AddToChannels(-amount, -amount, -amount); }
void CDib::DarkenRGB(int r, int g, int b) { AddToChannels(-r, -g, -b); }

// Each channel becomes its maximum minus itself, so 5 becomes 26 at 16 bits.
void CDib::Negative() {
  if (!m_bCreated) return;
  const int bytes = GetBitDepth() / 8, hi = ChannelMax();
  for (int y = 0; y < m_nHeight; ++y) {
    BYTE* p = PixelAt(0, y);
    for (int x = 0; x < m_nWidth; ++x, p += bytes) {
      int r, g, b;
      ReadRGB(p, r, g, b);
      WriteRGB(p, hi - r, hi - g, hi - b);
    }
  }
}

void CDib::Sepia(int amount, int percent) {
  // The strength is amount / 100; percent is accepted for callers and not used.
  (void)percent;
  if (!m_bCreated) return;
  const int bytes = GetBitDepth() / 8, hi = ChannelMax();
  // k1 lifts red and k2 cuts blue. Their 16-bit values are one eighth of the 24/32-bit ones to
  // match the 0..31 scale.
  const int k1 = g_nDibBitDepth == 16 ? 10 : 80, k2 = g_nDibBitDepth == 16 ? 8 : 64;
  for (int y = 0; y < m_nHeight; ++y) {
    BYTE* p = PixelAt(0, y);
    for (int x = 0; x < m_nWidth; ++x, p += bytes) {
      int r, g, b;
      ReadRGB(p, r, g, b);
      const int lum = static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
      // Each channel moves amount percent of the way to its sepia target. At 32 bits with r 100,
      // lum 140 and amount 50, the target is 220 and r becomes 100 + 120 * 50 / 100 = 160.
      r += (lum + k1 - r) * amount / 100;
      g += (lum - g) * amount / 100;
      b += (lum - k2 - b) * amount / 100;
      WriteRGB(p, Clamp(r, hi), Clamp(g, hi), Clamp(b, hi));
    }
  }
}

// The value is written raw, so it should come from MakeColor. At 32 bits its top byte is written
// too.
void CDib::Fill(DWORD color) {
  if (!m_bCreated) return;
  const int bytes = GetBitDepth() / 8;
  for (int y = 0; y < m_nHeight; ++y) {
    BYTE* p = PixelAt(0, y);
    for (int x = 0; x < m_nWidth; ++x, p += bytes) WriteRaw(p, bytes, color);
  }
}

// Without destRect the whole surface is the target when its description can be read; otherwise the
// source rectangle's coordinates are used. StretchDIBits returns the number of lines drawn, so 0
// maps to failure. This works in heap mode too.
int CDib::StretchToSurface(LPDIRECTDRAWSURFACE7 surface, const RECT* destRect, const RECT* sourceRect) {
  if (!m_bCreated || !surface) return 0;
  RECT src = sourceRect ? *sourceRect : RECT{0, 0, m_nWidth, m_nHeight};
  RECT dst = src;
  if (destRect) {
    dst = *destRect;
  } else {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (surface->GetSurfaceDesc(&desc) == DD_OK) {
      dst = RECT{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)};
    }
  }
  HDC dc = nullptr;
  if (surface->GetDC(&dc) != DD_OK || !dc) {
    OutputDebugStringA("Fail to GetDC() at CDib::StretchToSurface()\n");
    return 0;
  }
  const int drawn = StretchDIBits(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, src.left,
                                  src.top, src.right - src.left, src.bottom - src.top, m_pPixels, &m_bmi,
                                  DIB_RGB_COLORS, SRCCOPY);
  surface->ReleaseDC(dc);
  return drawn ? 1 : 0;
}

// Each channel is masked to its low byte first. At 16 bits, (255, 0, 0) gives 0x7C00; at 24 or 32
// bits it gives 0xFF0000. Both equal what ReadRaw reads from such a pixel.
DWORD CDib::MakeColor(int r, int g, int b) {
  if (g_nDibBitDepth == 16) {
    return static_cast<DWORD>(((r & 255) >> 3) << 10 | ((g & 255) >> 3) << 5 | (b & 255) >> 3);
  }
  return static_cast<DWORD>((r & 255) << 16 | (g & 255) << 8 | (b & 255));
}

void CDib::SetColorKeyRGB(int r, int g, int b) { m_dwColorKey = MakeColor(r, g, b); }

// Takes the raw value of pixel (0, 0), so later keyed blits from this DIB skip its background
// colour.
void CDib::SetColorKeyFromFirstPixel() {
  if (!m_bCreated) return;
  m_dwColorKey = ReadRaw(m_pPixels, GetBitDepth() / 8);
}

// Needs the DC of section mode. The new font is selected before the old one is deleted, so the DC
// never holds a deleted font.
int CDib::SetFont(const char* faceName, int height, int boldness) {
  if (!m_bCreated || !m_hDC) return 0;
  HFONT font = CreateDibFont(m_hDC, faceName, height, boldness);
  if (!font) return 0;
  ::SelectObject(m_hDC, font);
  if (m_hFont) ::DeleteObject(m_hFont);
  m_hFont = font;
  m_nFontHeight = height;
  return 1;
}

// Returns the object that was selected before, or null when there is no DC.
HGDIOBJ CDib::SelectObject(HGDIOBJ object) {
  if (!m_bCreated || !m_hDC) return nullptr;
  return ::SelectObject(m_hDC, object);
}

COLORREF CDib::SetTextColor(int r, int g, int b) { return SetTextColor(RGB(r, g, b)); }

// The colour is stored even without a DC and is applied again at each TextOut.
COLORREF CDib::SetTextColor(COLORREF color) {
  const COLORREF old = m_crTextColor;
  m_crTextColor = color;
  if (m_bCreated && m_hDC) ::SetTextColor(m_hDC, color);
  return old;
}

// The stored font, when SetFont has set one, and the stored colour are selected again each time.
// They replace any font or colour chosen on the DC in between.
BOOL CDib::TextOut(int x, int y, const char* text, int length) {
  if (!m_bCreated || !m_hDC || !text) return FALSE;
  if (m_hFont) ::SelectObject(m_hDC, m_hFont);
  ::SetTextColor(m_hDC, m_crTextColor);
  return ::TextOutA(m_hDC, x, y, text, length);
}
