// A game source that reaches for SDL directly.
#include <SDL.h>

int Ticks() { return static_cast<int>(SDL_GetTicks()); }
