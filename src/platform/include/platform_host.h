// What the window host (the SDL side of the platform layer) plugs into the in-memory window
// table and the message box. Game code does not include this.
#pragma once

#include "win32.h"

// Told about every change of a window in the table, after the table has been updated and before
// the change's messages are sent. All calls come from the thread that changed the window.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual void WindowCreated(HWND hwnd) {}
  virtual void WindowDestroyed(HWND hwnd) {}
  virtual void WindowShown(HWND hwnd, BOOL visible) {}
  virtual void WindowMoved(HWND hwnd, const RECT& windowRect) {}
  virtual void WindowTextChanged(HWND hwnd, LPCSTR text) {}
  virtual void FocusChanged(HWND focus) {}
  // Where a top-level window's client area is on the screen, when the host places it itself
  // (the game's window has its client origin at 0, 0). FALSE: from the window's rectangle.
  // Called while the window table is locked: answer from the host's own data only.
  virtual BOOL GetClientOrigin(HWND hwnd, POINT* origin) { return FALSE; }
};

// nullptr detaches the host. The host must outlive its attachment.
void SetWindowHost(WindowHost* host);
WindowHost* GetWindowHost();

// Shows a real message box when a display is open: answers the button pressed (IDOK, ...) or 0
// when it could not show one. MessageBoxA has written the text to standard error already.
typedef int (*MessageBoxHandler)(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
void SetMessageBoxHandler(MessageBoxHandler handler);
