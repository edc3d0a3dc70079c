// Surface and bitmap helpers of util: load bitmaps into DirectDraw surfaces, create plain surfaces
// (video memory first, system memory as the fallback), turn surfaces into alpha textures, mark pure
// green as the transparent colour, build the composite sheets of the players and item icons,
// render text into a sprite, fill surfaces, clip blit rectangles to the screen, and copy the ending's
// wallpapers into the program folder.
//
// Every surface or texture returned belongs to the caller, who releases it. Failures give null
// (or FALSE/0) after a debug message; nothing throws.
#pragma once

#include "d3dx.h"
#include "direct3d.h"
#include "directdraw.h"
#include "gdi.h"
#include "win32.h"

class CBigSprite;
class CBmpLoader;

// Surface creation.
LPDIRECTDRAW7 GetDirectDrawFromDevice(LPDIRECT3DDEVICE7 device);
LPDIRECTDRAWSURFACE7 CreatePlaneSurface(LPDIRECTDRAW7 dd, DWORD width, DWORD height, BOOL systemMemory);
LPDIRECTDRAWSURFACE7 CreatePlaneSurfaceFromDevice(LPDIRECT3DDEVICE7 device, DWORD width, DWORD height,
                                                  BOOL systemMemory);
LPDIRECTDRAWSURFACE7 LoadBitmapSurface(LPDIRECT3DDEVICE7 device, const char* fileName, BOOL systemMemory);
LPDIRECTDRAWSURFACE7 CreateFromBitmap(LPDIRECTDRAW7 dd, const char* fileName, BOOL systemMemory);
CBmpLoader* OpenBitmapLoader(const char* fileName);
// The size from the file's headers into each non-null pointer. 1 on success; 0 when the file
// cannot be read as a bitmap (the out-values are then -1).
int GetBitmapFileSize(const char* fileName, int* width, int* height);
void GetSurfaceSize(LPDIRECTDRAWSURFACE7 surface, DWORD* width, DWORD* height);
HBITMAP LoadBitmapDIB(LPDIRECT3DDEVICE7 device, const char* fileName);

// Textures and transparency.
LPDIRECTDRAWSURFACE7 CreateFromSurface(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 source, const RECT* rect,
                                       BOOL colorKey);
LPDIRECTDRAWSURFACE7 CreateTextureFromBitmap(LPDIRECT3DDEVICE7 device, const char* fileName, const RECT* rect);
void SetGreenColorKey(LPDIRECTDRAWSURFACE7 surface);
void GetSurfaceRGBMasks(LPDIRECTDRAWSURFACE7 surface, DWORD* red, DWORD* green, DWORD* blue);
bool FillSurfaceColor(LPDIRECTDRAWSURFACE7 surface, float red, float green, float blue);

// Composite sheets (the source is released on success).
LPDIRECTDRAWSURFACE7 ComposePlayerSheet(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 source, int w, int h);
LPDIRECTDRAWSURFACE7 ComposeItemIconSurface(LPDIRECT3DDEVICE7 device, LPDIRECTDRAWSURFACE7 source, int w, int h);

// Text.
CBigSprite* CreateTextSprite(LPDIRECT3DDEVICE7 device, const char* text, int length, int charWidth, int shadowHeight,
                             int textHeight, COLORREF color, int step);

// Screen rectangles and vertices.
void ClipBltRects(RECT* source, RECT* dest, int width, int height);
BOOL GetClippedBltRects(int x, int y, int w, int h, RECT* sourceOut, RECT* destOut);
// Clips a stretched blit to a width x height screen. The blit stretches the source over the
// destination, so a strip cut off the destination is cut off the source times the ratio of the
// source to the destination, given per axis as a fraction (ratioX / byX, ratioY / byY: a caller
// holding the scale passes 1 and the scale). FALSE when nothing of either rectangle is left.
BOOL ClipStretchedBltRects(RECT* source, RECT* dest, float ratioX, float byX, float ratioY, float byY, int width,
                           int height);
void MakeLVertex(const D3DVECTOR* position, D3DCOLOR diffuse, float tu, float tv, D3DLVERTEX* out);

// End of game: copies the three wallpapers of the ending into the program folder.
BOOL ExtractEndingWallpapers();
