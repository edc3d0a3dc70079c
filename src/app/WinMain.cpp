// The game's entry, called by the platform's main() once the working folder is the program's own.
#include "app/App.h"
#include "win32.h"

// Runs the single-instance check, initialises the application (window, graphics device, sound,
// record templates, scenes) and drives the 60 Hz loop until the quit message. Returns 0 after a
// normal quit and when another copy runs already, non-zero when start-up or drawing failed.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int nShowCmd) {
  return RunApplication(hInstance, nShowCmd);
}
