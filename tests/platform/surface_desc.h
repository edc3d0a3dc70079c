// The surface description the DirectDraw and Direct3D tests create their surfaces from.
#pragma once

#include <cstring>

#include "directdraw.h"

namespace ddtest {

// A zeroed description with its sizes set and the given fields, caps and size.
inline DDSURFACEDESC2 Desc(DWORD flags, DWORD caps, DWORD w, DWORD h) {
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof(d));
  d.dwSize = sizeof(d);
  d.dwFlags = flags;
  d.ddsCaps.dwCaps = caps;
  d.dwWidth = w;
  d.dwHeight = h;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  return d;
}

}  // namespace ddtest
