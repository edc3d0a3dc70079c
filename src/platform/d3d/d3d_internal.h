// The Direct3D objects behind the interfaces of direct3d.h. Not for game code.
#pragma once

#include "direct3d.h"

// Creates the IDirect3D7 object of a DirectDraw object (AddRef'd into *out). This is the factory
// that IDirectDraw7::QueryInterface(IID_IDirect3D7) calls; it is installed with
// SetDirect3DFactory when the program starts.
HRESULT CreateDirect3D7(IDirectDraw7* directDraw, void** out);

// The name every program linking the platform library is made to pull in, so the object file
// that installs the factory is always part of the program (see d3d.cmake).
extern "C" int vz_direct3d_factory_anchor;
