// The in-memory window table behind user32. The window host (SDL) observes it through
// platform_host.h; the procedures of the built-in classes live in controls.cpp and dialogs.cpp.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "user32.h"

namespace vz {

struct TabItem {
  std::string text;
  int image = -1;
  LPARAM param = 0;
};

struct Window {
  HWND handle = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // the parent of a child window, the owner of a top-level one
  int id = 0;             // control id of a child window
  HMENU menu = nullptr;   // menu of a top-level window
  LONG_PTR userData = 0;
  std::vector<unsigned char> extra;  // the class's cbWndExtra bytes
  RECT rect = {0, 0, 0, 0};          // parent client coordinates (child) or screen coordinates
  std::string text;
  bool destroying = false;
  std::map<std::string, HANDLE> props;  // keys in lower case

  // Dialogs
  bool isDialog = false;
  DLGPROC dialogProc = nullptr;
  LONG_PTR msgResult = 0;
  LONG_PTR dialogUser = 0;
  bool ended = false;
  INT_PTR endResult = 0;

  // List boxes
  std::vector<std::string> items;
  std::vector<LPARAM> itemData;
  int curSel = -1;
  int topIndex = 0;

  // Tab controls
  std::vector<TabItem> tabs;
  int tabSel = -1;
  LONG tabItemWidth = 0;
  LONG tabItemHeight = 0;
};

// The table's lock: held only while reading or changing entries, never while a procedure runs.
std::recursive_mutex& WindowMutex();
// The window behind a handle (nullptr when there is none); sets ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> FindWindowEntry(HWND hwnd);
// Children of a window, in creation order.
std::vector<HWND> ChildrenOf(HWND hwnd);

// Procedures of the built-in classes.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Creates a window; for dialogs the dialog procedure is attached after creation, as Windows does.
HWND CreateWindowInternal(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                          bool isDialog);

// Frame sizes (left, top, right, bottom) around the client area for a style.
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu);

}  // namespace vz

namespace vz {

// Top-level windows of this process (not the desktop), in creation order.
std::vector<HWND> LocalTopLevelWindows();
// The message queue drops what was posted to a window that is destroyed.
void DiscardWindowMessages(HWND hwnd);

// Other running copies of the program (synch.h, instance.cpp): their main windows appear to
// EnumWindows as stand-in handles; showing or fronting one asks that copy over its socket.
void PollInstanceRequests();
std::vector<HWND> RemoteInstanceWindows();
bool IsRemoteInstanceWindow(HWND hwnd);
DWORD RemoteInstanceProcess(HWND hwnd);
bool AskRemoteInstance(HWND hwnd, const char* request);

}  // namespace vz
