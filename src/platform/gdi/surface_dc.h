// Device contexts over raster surfaces: how DirectDraw surfaces hand out a GDI DC (GetDC).
// Drawing through such a DC (TextOutA, BitBlt into it, BitBlt out of it, StretchDIBits) reads and
// writes the surface memory directly. GDI writes colour bits only: alpha bits are written as 0.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "raster/surface.h"

// A DC drawing into the surface's memory; null for a null, empty or depth surface. The surface
// must outlive the DC: release the DC before the surface goes away or changes its memory.
// 8-bit surfaces are palettized: BitBlt copies indices into them unless a palette is set below.
HDC GdiCreateSurfaceDC(raster::Surface* surface);
// Releases a DC made by GdiCreateSurfaceDC (FALSE for any other handle).
BOOL GdiReleaseSurfaceDC(HDC dc);
// The colour table of an 8-bit surface DC (0x00RRGGBB entries, at most 256), used when its
// pixels are read as colours or colours are matched into it.
BOOL GdiSetSurfaceDCPalette(HDC dc, const uint32_t* colors, int count);
