// The game's entry, called by the platform's main() once the working folder is the program's own.
#include "win32.h"

// Runs the single-instance check, initialises the application (window, graphics device, sound,
// record templates, scenes) and drives the 60 Hz loop until the quit message. Those pieces come
// with the application frame; until then the program starts and ends at once.
int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  return 0;
}
