// Virtual-key codes of SDL's scancodes (the physical keys of a US keyboard).
#pragma once

#include <SDL.h>

#include <vector>

namespace vz {
namespace sdl {

// 0 for keys the game's keyboard does not have.
int VirtualKeyOf(SDL_Scancode scancode);
// Every scancode that counts as this virtual key (VK_SHIFT: both Shift keys).
std::vector<SDL_Scancode> ScancodesOf(int virtualKey);

}  // namespace sdl
}  // namespace vz
