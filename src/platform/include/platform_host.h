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
  // ShowWindow was called (after the table has been updated, before WM_SHOWWINDOW/WM_ACTIVATE):
  // the host minimises or restores its real window to match.
  virtual void WindowShowCommand(HWND hwnd, int showCommand) {}
  // SetForegroundWindow: bring the real window to the front.
  virtual void WindowRaised(HWND hwnd) {}
};

// nullptr detaches the host. The host must outlive its attachment.
void SetWindowHost(WindowHost* host);
WindowHost* GetWindowHost();

// Shows a real message box when a display is open: answers the button pressed (IDOK, ...) or 0
// when it could not show one. MessageBoxA has written the text to standard error already.
typedef int (*MessageBoxHandler)(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
void SetMessageBoxHandler(MessageBoxHandler handler);

// ---------------------------------------------------------------------------------------------
// Presentation of the primary surface
// ---------------------------------------------------------------------------------------------
namespace raster {
class Surface;
}

// Shows the primary surface in a window: called by DirectDraw after every Blt into the primary
// surface. source: the part of the surface that changed (NULL: all of it). Does nothing until the
// window host has installed a handler (no display: nothing to show).
void PresentPrimarySurface(HWND window, const raster::Surface& primary, const RECT* source);
typedef void (*PresentHandler)(HWND window, const raster::Surface& primary, const RECT* source);
// nullptr removes the handler. Returns the previous handler.
PresentHandler SetPresentHandler(PresentHandler handler);

// ---------------------------------------------------------------------------------------------
// Events and input devices
// ---------------------------------------------------------------------------------------------
// One joystick as the host sees it. Axes run from -32768 to 32767 (centre 0); buttons holds
// button 1 in bit 0, button 2 in bit 1, ...
struct HostJoystick {
  bool attached = false;
  char name[32] = {};
  int axisCount = 0;  // at most 6 are reported (X, Y, Z, R, U, V)
  int32_t axes[6] = {};
  int buttonCount = 0;
  uint32_t buttons = 0;
};

// Where the message queue and the input functions get their events and device state. All calls
// come from the thread that reads messages (the game's main thread).
class EventHost {
 public:
  virtual ~EventHost() = default;
  // Turns the host's waiting events into messages (PostMessageA/SendMessageA). Called by
  // PeekMessageA and GetMessageA before they look at the queue.
  virtual void PumpEvents() {}
  // Blocks until an event may be waiting or timeoutMs passed (GetMessageA with an empty queue).
  virtual void WaitEvents(int timeoutMs) {}
  // Whether the key with this virtual-key code is down right now (GetAsyncKeyState).
  virtual bool IsKeyDown(int virtualKey) { return false; }
  // Joysticks: false from JoystickDriver means there is no joystick support at all.
  virtual bool JoystickDriver() { return false; }
  virtual int JoystickCount() { return 0; }
  // false when index is outside 0..JoystickCount()-1.
  virtual bool GetJoystick(int index, HostJoystick* state) { return false; }
};

// nullptr detaches the host. The host must outlive its attachment.
void SetEventHost(EventHost* host);
EventHost* GetEventHost();
