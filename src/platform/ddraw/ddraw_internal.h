// What the Direct3D device needs to know about DirectDraw surfaces: their memory, their attached
// depth buffer, their source colour key and whether they are textures. Not for game code.
#pragma once

#include <cstdint>

#include "directdraw.h"
#include "raster/surface.h"

// The memory of a surface made by our DirectDraw (nullptr for null). Stays valid while the
// caller holds a reference to the surface.
raster::Surface* GetRasterSurface(IDirectDrawSurface7* surface);

// The depth buffer attached with AddAttachedSurface (nullptr when none). No reference is added:
// it lives as long as the surface it is attached to keeps it.
IDirectDrawSurface7* GetAttachedZBuffer(IDirectDrawSurface7* surface);
raster::Surface* GetAttachedZBufferSurface(IDirectDrawSurface7* surface);

// The DDCKEY_SRCBLT key (its low value) when one is set; false otherwise or for null.
bool GetSourceColorKey(IDirectDrawSurface7* surface, uint32_t* key);

// Whether the surface was created with DDSCAPS_TEXTURE.
bool IsTextureSurface(IDirectDrawSurface7* surface);

// Conversion between DirectDraw's pixel format description and the raster one. FromDDPixelFormat
// fails for formats our surfaces cannot hold (palettes, luminance, bump maps, FourCC codes, and
// sizes other than 8/16/24/32 bits).
void ToDDPixelFormat(const raster::PixelFormat& format, DDPIXELFORMAT* out);
bool FromDDPixelFormat(const DDPIXELFORMAT& ddpf, raster::PixelFormat* out);

// The display's format (R5G6B5) and the texture formats in the order the device enumerates them.
raster::PixelFormat DisplayPixelFormat();
int TextureFormatCount();
raster::PixelFormat TextureFormat(int index);

