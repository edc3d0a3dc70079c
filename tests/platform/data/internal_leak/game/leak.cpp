// A game source that reaches into the renderer's internals.
#include "raster/surface.h"
