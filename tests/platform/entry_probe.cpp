// A program entered through the platform's main(): prints what WinMain was given.
#include <unistd.h>

#include <cstdio>

#include "win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  std::printf("cwd=%s\ncmd=[%s]\nsame-module=%d\nprevious=%d\nshow=%d\n", cwd, commandLine,
              instance == GetModuleHandleA(nullptr) ? 1 : 0, previous == nullptr ? 0 : 1, show);
  return 7;
}
