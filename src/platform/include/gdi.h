// gdi32 subset: regions, fonts, device contexts over DIB sections and surfaces, bitmaps (DIB
// sections, BMP files), BitBlt/StretchDIBits between any two pixel formats, and text on FreeType.
#pragma once

#include "win32.h"

// ---------------------------------------------------------------------------------------------
// Regions
//
// A region is a set of pixels kept as horizontal bands of sorted, disjoint spans.
// Polygon regions follow Windows' pixel rule: pixel row y is sampled along the line y + 0.5; where
// the polygon covers that line from xa to xb, the pixels x with ceil(xa - 0.5) <= x < ceil(xb - 0.5)
// are in (a pixel is in when its centre is, the right and bottom edges excluded).
// ALTERNATE fills between odd and even crossings, WINDING where the winding number is not 0.
// Polygon rows are limited to y in [-VZ_REGION_LIMIT, VZ_REGION_LIMIT) (far beyond any screen).
// ---------------------------------------------------------------------------------------------
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define ALTERNATE 1
#define WINDING 2

#define VZ_REGION_LIMIT (1 << 16)

HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// hrgnDst must be an existing region; it receives the result of the two sources.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
int OffsetRgn(HRGN hrgn, int x, int y);
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// Returns the region's kind (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR; an empty
// region's box is all zero.
int GetRgnBox(HRGN hrgn, LPRECT lprc);

// ---------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------
#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *LPLOGFONTA, LOGFONT;

// The font object keeps its parameters (the face name cut to 31 bytes); rendering comes later.
HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                  DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                  DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                  LPCSTR pszFaceName);
HFONT CreateFontIndirectA(const LOGFONTA* lplf);
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
// Copies a font's LOGFONTA, a bitmap's BITMAP or, with c >= sizeof(DIBSECTION), a DIB section's
// DIBSECTION; returns the bytes written (the size needed when pv is null), 0 on error.
int GetObjectA(HGDIOBJ h, int c, LPVOID pv);
#define GetObject GetObjectA

// Deletes a region, a font or a bitmap (one still selected into a DC stays usable by that DC until
// it is deselected or the DC deleted). FALSE for anything else.
BOOL DeleteObject(HGDIOBJ ho);

#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
// Stock objects are never deleted (DeleteObject answers TRUE and keeps them).
HGDIOBJ GetStockObject(int i);

// ---------------------------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID ((COLORREF)0xFFFFFFFF)

// A memory DC: it starts with the system font, black text, a white opaque background and a 1 x 1
// monochrome stock bitmap; select a bitmap into it to draw.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Selects a font, a bitmap (into a memory DC; a bitmap can be selected into one DC at a time) or a
// region (as the clip region, copied) and returns the previous font or bitmap (for a region: the
// region's kind). NULL (HGDI_ERROR for regions) when the DC or object is unknown or unfit.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
#define HGDI_ERROR ((HGDIOBJ)(intptr_t)-1)
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
#define OBJ_REGION 5
#define OBJ_FONT 6
#define OBJ_DC 3
#define OBJ_MEMDC 10
#define OBJ_BITMAP 7
// The DC's font (OBJ_FONT) or bitmap (OBJ_BITMAP).
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Draws Shift-JIS (CP932) text with its top-left corner at (x, y), turned by the font's escapement:
// glyphs in the text colour, the character cells in the background colour when the mode is OPAQUE,
// inside the DC's clip region. Monochrome glyphs (no anti-aliasing), so only the two colours ever
// reach the pixels. Characters the face lacks come from IPAGothic.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
#define TextOut TextOutA
// The size of the text's cells (width: the sum of the advances; height: the cell height).
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
#define GetTextExtentPoint32 GetTextExtentPoint32A

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA, TEXTMETRIC;
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
#define GetTextMetrics GetTextMetricsA

// ---------------------------------------------------------------------------------------------
// Bitmaps and DIB sections
//
// A DIB section is 1, 4 or 8 bits (with a colour table), 16 bits (5-5-5, or BI_BITFIELDS masks),
// 24 bits (B, G, R bytes) or 32 bits (B, G, R and an unused byte, or BI_BITFIELDS masks). A
// positive biHeight is a bottom-up picture (its bottom row first in memory), a negative one top-down.
// Rows are padded to 4 bytes.
// ---------------------------------------------------------------------------------------------
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

#define SRCCOPY ((DWORD)0x00CC0020)

#define IMAGE_BITMAP 0
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADFROMFILE 0x0010
#define LR_CREATEDIBSECTION 0x2000

#pragma pack(push, 1)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)

#pragma pack(push, 2)
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;
#pragma pack(pop)

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION;

static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER has its on-disk size");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER has its on-disk size");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is four bytes");

// A DIB section: *ppvBits receives its pixel memory. With hSection (a page-file mapping from
// CreateFileMappingA) the pixels live in that mapping from byte `offset` on (a multiple of 4);
// otherwise in memory of the section's own, cleared to 0. Only DIB_RGB_COLORS colour tables.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset);
// All drawing is done at once, so there is nothing to flush.
BOOL GdiFlush(void);

// Copies a width x height block from (x1, y1) of hdcSrc to (x, y) of hdc, converting the pixel
// format (alpha bits written as 0), clipped to both DCs and to the destination's clip region.
// Only SRCCOPY.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// Draws (xSrc, ySrc, SrcWidth, SrcHeight) of a DIB in memory stretched to the destination
// rectangle (the nearest source pixel; sizes must be positive, SRCCOPY only). As in GDI, ySrc of a
// bottom-up DIB counts from its bottom row; source pixels outside the DIB are not drawn. Returns
// the destination height, 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);

// Loads a BMP file from disk (IMAGE_BITMAP with LR_LOADFROMFILE; size 0 x 0 only). With
// LR_CREATEDIBSECTION the result is a DIB section of the file's format and orientation; without it
// a bitmap in the display format (R5G6B5). Null for damaged or unsupported files.
HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
#define LoadImage LoadImageA

// The desktop's DC (hWnd NULL; a window's DC draws into the same place): a screen DC in the
// display format R5G6B5. Release it with ReleaseDC.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
