// A copy of the game for the single-instance tests, built on the game's own guard and WinMain body.
//   app_instance_probe hold     takes the guard, shows a minimised window, prints "ready", then
//                               pumps messages until it is brought to the front
//   app_instance_probe second   runs the whole of WinMain's course and prints its exit code and
//                               whether it made a window or a device
//   app_instance_probe check    takes the guard and prints whether it was the first copy
//   app_instance_probe keep     takes the guard, prints whether it was the first copy, and keeps
//                               it (answering nothing) until its standard input ends
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/App.h"
#include "app/SingleInstance.h"
#include "platform_host.h"
#include "platform_testing.h"
#include "recording_host.h"
#include "user32.h"

namespace {

void Quiet(const char*) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* mode = argv[1];
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (std::strcmp(mode, "second") == 0) {
    SetDebugSinkForTesting(Quiet);
    SetMessageBoxSinkForTesting(Quiet);
    const int code = RunApplication(instance, SW_SHOWDEFAULT);
    std::printf("code=%d window=%d device=%d\n", code, FindWindowA(nullptr, nullptr) ? 1 : 0,
                g_lpDD ? 1 : 0);
    return 0;
  }
  CSingleInstance guard(instance);
  const bool first = guard.CheckAlreadyRunning("");
  std::printf("first=%d\n", first ? 1 : 0);
  std::fflush(stdout);
  if (std::strcmp(mode, "check") == 0 || !first) return 0;
  if (std::strcmp(mode, "keep") == 0) {
    char ignored[64];
    while (read(0, ignored, sizeof ignored) > 0) {
    }
    return 0;
  }

  RecordingHost host;
  SetWindowHost(&host);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kWindowClassName;
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, kWindowClassName, kWindowTitle, kWindowStyle, 0, 0, 646, 505,
                              nullptr, nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  ShowWindow(hwnd, SW_MINIMIZE);
  host.lastShow = -1;
  std::printf("ready\n");
  std::fflush(stdout);
  // The test ends this copy once it has answered (a few seconds at most when something is wrong).
  for (int i = 0; i < 2000 && !host.raised; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (!host.raised) Sleep(5);
  }
  std::printf("raised=%d show=%d\n", host.raised ? 1 : 0, host.lastShow);
  std::fflush(stdout);
  SetWindowHost(nullptr);
  return 0;
}
