// CWire: one wire slot of a player, holding an object of each wire type.
#include "stage/Wire.h"
