// The Direct3D objects behind the interfaces of direct3d.h. Not for game code.
#pragma once

#include "direct3d.h"

// Creates the IDirect3D7 object of a DirectDraw object (AddRef'd into *out). The DirectDraw
// object's QueryInterface(IID_IDirect3D7) calls it directly.
HRESULT CreateDirect3D7(IDirectDraw7* directDraw, void** out);
