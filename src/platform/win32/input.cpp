// Keyboard state, screen metrics, cursors and icons.
#include <mutex>

#include "platform_host.h"
#include "window_table.h"

namespace {

// Guards g_cursor, g_clipped and g_clip, which SetCursor, ClipCursor and GetClipCursor share
// across threads.
std::mutex g_cursorMutex;
HCURSOR g_cursor = nullptr;
bool g_clipped = false;
RECT g_clip = {0, 0, 0, 0};

// Cursor and icon handles are tokens outside every other handle range.
HCURSOR StandardCursor(uintptr_t id) { return reinterpret_cast<HCURSOR>(0x7FFC0000u + id); }

}  // namespace

// Codes outside 1..0xFE, or no event host, read as up. Only the high bit (0x8000) is ever set, for
// a key that is down now.
SHORT GetAsyncKeyState(int vKey) {
  if (vKey <= 0 || vKey > 0xFE) return 0;
  EventHost* host = GetEventHost();
  if (!host) return 0;
  return host->IsKeyDown(vKey) ? static_cast<SHORT>(0x8000) : 0;
}

// The screen is a fixed 640x480. SM_CYFULLSCREEN takes off one 19-pixel caption: 480 - 19 = 461.
// Unknown indices give 0.
int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return 640;
    case SM_CYSCREEN: return 480;
    case SM_CYFULLSCREEN: return 480 - 19;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_MOUSEPRESENT: return 1;
    default: return 0;
  }
}

// Only the standard ids 32512..32650 with a null instance give a cursor. For example, 32512
// becomes the token 0x7FFC0000 + 32512.
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (hInstance == nullptr && IS_INTRESOURCE(lpCursorName)) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(lpCursorName);
    if (id >= 32512 && id <= 32650) return StandardCursor(id);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  std::lock_guard<std::mutex> lock(g_cursorMutex);
  HCURSOR previous = g_cursor;
  g_cursor = hCursor;
  return previous;
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (!lpIconName) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // A string name counts as id 1. The mask keeps each icon token inside 0x7FFD0000..0x7FFDFFFF.
  const uintptr_t id = IS_INTRESOURCE(lpIconName) ? reinterpret_cast<uintptr_t>(lpIconName) : 1;
  return reinterpret_cast<HICON>(0x7FFD0000u + (id & 0xFFFF));
}

BOOL ClipCursor(const RECT* lpRect) {
  std::lock_guard<std::mutex> lock(g_cursorMutex);
  // A null rectangle lifts the clip.
  g_clipped = lpRect != nullptr;
  if (lpRect) g_clip = *lpRect;
  return TRUE;
}

BOOL GetClipCursor(LPRECT lpRect) {
  if (!lpRect) return FALSE;
  std::lock_guard<std::mutex> lock(g_cursorMutex);
  if (g_clipped) {
    *lpRect = g_clip;
  } else {
    // With no clip set, the whole fixed screen is reported.
    SetRect(lpRect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
  return TRUE;
}

void InitCommonControls() {}
