// Forwarder for code written before the surface and bitmap helpers moved to the drawing library
// (graphics/util_surface.h, beside the sprites and loaders they use). Include that header;
// this one goes once nothing names it.
#pragma once

#include "graphics/util_surface.h"
