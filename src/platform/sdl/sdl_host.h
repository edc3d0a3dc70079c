// The SDL side of the platform layer: one real window for the game's top-level window, its
// events as window messages, the keyboard and joysticks, the primary surface on screen, and
// message boxes. The only code of the game that sees SDL.
#pragma once

#include "win32.h"

struct SDL_Window;

namespace vz {
namespace sdl {

// Test facility: when the environment variable VZ_TEST_SCRIPT names a file, InstallHost reads it
// as a script for automated runs of the real program (SDL's dummy video driver gets no key
// presses of its own). One step a line, its time in milliseconds after InstallHost first:
//   <ms> key <SDL key name> [held ms]   press (as a real SDL key event) and release after the
//                                        hold (default 50 ms), e.g. "3000 key Escape"; a name
//                                        with spaces takes '_' for them: "key Keypad_0"
//   <ms> capture <file.bmp>              write the next frame shown to a BMP file
//   clock frames                         count the times above on the frame clock instead of the
//                                        real one: each frame shown is 1000 / 60 ms, so a script
//                                        meets the game at the same points however slowly it runs
// Lines starting with '#' are comments; a line that does not parse is reported and skipped. The
// script must be a regular file of at most 1 MiB: anything else named there (a FIFO, a device, a
// folder, a larger file) is refused with a message on standard error, and the program runs
// without a script.
//
// Starts SDL's video, events and joysticks and attaches the host to the window table, the message
// queue, the presentation and the message box. Without a display to show the window on (no
// DISPLAY or WAYLAND_DISPLAY, one that cannot be reached, or SDL falling back on a driver that
// shows nothing) it says so in one line on standard error, with what to do, and returns false
// with nothing attached: the program should end. A driver that shows nothing runs only when
// SDL_VIDEODRIVER names it ("dummy" for headless runs: the tests, captures and CI).
bool InstallHost();
// Detaches the host, closes its window and joysticks and shuts SDL down.
void UninstallHost();

// The game window that has the real window (NULL before it is created), and that real window.
HWND HostWindow();
SDL_Window* HostSdlWindow();

}  // namespace sdl
}  // namespace vz
