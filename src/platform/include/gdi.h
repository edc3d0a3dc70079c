// gdi32 subset: regions (plain C++), fonts, memory device contexts and their text settings.
// Drawing (DIB sections, BitBlt, text on FreeType) comes with the GDI drawing work; TextOutA is
// accepted and draws nothing until then.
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
// Copies a font's LOGFONTA (cbBuffer >= sizeof(LOGFONTA)); returns the bytes written, 0 on error.
int GetObjectA(HGDIOBJ h, int c, LPVOID pv);
#define GetObject GetObjectA

// Deletes a region or a font (a font still selected into a DC stays usable by that DC until it is
// deselected, as the game always restores the previous font). FALSE for anything else.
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

// A memory DC: it starts with the system font, black text, a white opaque background.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Selects a font (or a region as the clip region) and returns the previous font (for a region:
// the region's kind). NULL (HGDI_ERROR for regions) when the DC or object is unknown.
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
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Seam: accepts the text and draws nothing for now (text output through FreeType, in the DC's
// colours and background mode, comes with the GDI drawing work).
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
#define TextOut TextOutA
