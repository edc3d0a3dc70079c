// A program that plays either copy of the game for the single-instance tests.
//   instance_probe hold <name>    takes the mutex, shows a window, prints "ready", then pumps
//                                 messages until it is brought to the front ("raised <cmd>")
//   instance_probe second <name>  finds the other copy's window the way the game does and
//                                 prints what happened
#include <cstdio>
#include <cstring>
#include <string>

#include "platform_host.h"
#include "recording_host.h"
#include "synch.h"
#include "toolhelp.h"
#include "user32.h"

namespace {

typedef HANDLE(WINAPI* SnapshotFn)(DWORD, DWORD);
typedef BOOL(WINAPI* WalkFn)(HANDLE, LPPROCESSENTRY32);

struct Finder {
  SnapshotFn snapshot;
  WalkFn first;
  WalkFn next;
  std::string wanted;
  HWND found = nullptr;
};

std::string FileNamePart(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

BOOL CALLBACK VisitWindow(HWND hwnd, LPARAM context) {
  Finder* finder = reinterpret_cast<Finder*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  HANDLE snapshot = finder->snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return TRUE;
  PROCESSENTRY32 entry;
  entry.dwSize = 296;
  std::string exe;
  for (BOOL more = finder->first(snapshot, &entry); more; more = finder->next(snapshot, &entry)) {
    if (entry.th32ProcessID == process) {
      exe = entry.szExeFile;
      break;
    }
  }
  CloseHandle(snapshot);
  if (exe.empty() || FileNamePart(exe) != finder->wanted) return TRUE;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  finder->found = hwnd;
  return FALSE;
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcA(hwnd, msg, wParam, lParam); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  HANDLE mutex = CreateMutexA(nullptr, TRUE, argv[2]);
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  std::printf("existed=%d\n", existed ? 1 : 0);
  std::fflush(stdout);
  if (mode == "hold") {
    if (!mutex || existed) return 3;
    RecordingHost host;
    SetWindowHost(&host);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "Vossbar";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "Vossbar", "Veroraz2006", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 646,
                                505, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(hwnd, SW_MINIMIZE);  // waiting in the task bar
    host.lastShow = -1;
    std::printf("ready\n");
    std::fflush(stdout);
    // The test ends this copy once it has answered (or kills it when something went wrong).
    for (int i = 0; i < 2000 && !host.raised; ++i) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      if (!host.raised) Sleep(5);
    }
    std::printf("raised=%d show=%d minimized=%d\n", host.raised ? 1 : 0, host.lastShow,
                (GetWindowLongA(hwnd, GWL_STYLE) & WS_MINIMIZE) ? 1 : 0);
    std::fflush(stdout);
    SetWindowHost(nullptr);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
  }
  // The second copy: what the game's window finder does.
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  Finder finder;
  finder.snapshot = reinterpret_cast<SnapshotFn>(GetProcAddress(kernel, "CreateToolhelp32Snapshot"));
  finder.first = reinterpret_cast<WalkFn>(GetProcAddress(kernel, "Process32First"));
  finder.next = reinterpret_cast<WalkFn>(GetProcAddress(kernel, "Process32Next"));
  if (!finder.snapshot || !finder.first || !finder.next) return 4;
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  finder.wanted = FileNamePart(path);
  const BOOL ranThrough = EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&finder));
  std::printf("found=%d ranThrough=%d\n", finder.found ? 1 : 0, ranThrough);
  ReleaseMutex(mutex);  // not the owner: fails harmlessly
  CloseHandle(mutex);
  return 0;
}
