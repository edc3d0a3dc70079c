// user32 windows: classes, the window table, synchronous messages, geometry, focus, properties.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform_host.h"
#include "window_table.h"

namespace vz {
namespace {

// A registered window class. Creation copies its name and procedure into each window, so
// re-registering or unregistering the class later leaves existing windows untouched. wndExtra
// sizes each new window's zeroed extra bytes. builtIn entries may be replaced by an application
// class of the same name, but not unregistered.
struct ClassEntry {
  std::string name;
  WNDPROC proc = nullptr;
  UINT style = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  ATOM atom = 0;
  bool builtIn = false;
};

// All user32 window state lives here and is read or changed only under WindowMutex. Window handles
// only grow, so iterating the windows map visits windows in creation order; ChildrenOf,
// LocalTopLevelWindows, GetDlgItem and FindWindowA rely on that order. Classes are keyed by
// lower-case name, or by "#n" for atom names.
struct WindowTable {
  std::map<uintptr_t, std::shared_ptr<Window>> windows;  // by handle value = creation order
  std::map<std::string, ClassEntry> classes;              // by lower-case name
  // Each window or desktop entry takes this value and advances it by 4, so a destroyed window's
  // handle is not handed out again.
  uintptr_t nextHandle = 0x20000;
  // Every registration takes the next atom, including one that replaces a built-in name. Atoms are
  // not reused after UnregisterClassA.
  ATOM nextAtom = 0xC000;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND desktop = nullptr;
  WindowHost* host = nullptr;
};

// Only ASCII A-Z are folded; all other bytes pass through unchanged.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string NameOrAtom(LPCSTR name) {
  // An integer resource name becomes "#" plus its decimal value, e.g. atom 0xC001 gives "#49153".
  // This lets atom and string names share one map key space.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return Lower(name);
}

WindowTable& Table() {
  // The table is built once on first use and never freed, so it stays valid during static
  // destruction. The six built-in classes take atoms 0xC000 (LISTBOX) through 0xC005 (#32770), so
  // the first application class gets 0xC006.
  static WindowTable* table = [] {
    auto* t = new WindowTable;
    auto addBuiltIn = [t](const char* name, WNDPROC proc) {
      ClassEntry entry;
      entry.name = name;
      entry.proc = proc;
      entry.builtIn = true;
      entry.atom = t->nextAtom++;
      t->classes[Lower(name)] = entry;
    };
    addBuiltIn("LISTBOX", ListBoxProc);
    addBuiltIn("SysTabControl32", TabControlProc);
    addBuiltIn("BUTTON", DefWindowProcA);
    addBuiltIn("STATIC", DefWindowProcA);
    addBuiltIn("EDIT", DefWindowProcA);
    addBuiltIn("#32770", DefDlgProcA);
    return t;
  }();
  return *table;
}

// The lock is recursive, so this can be called with WindowMutex already held. Callers still invoke
// the host after leaving their own locked sections.
WindowHost* Host() {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  return Table().host;
}

bool IsChild(const Window& w) { return (w.style & WS_CHILD) != 0; }

// The client size is the window rect minus the frame insets, clamped at zero. Only a top-level
// window's menu counts. Example: 200 x 150 with WS_OVERLAPPEDWINDOW and a menu has insets 4, 42,
// 4, 4, which gives a client area of 192 x 104.
SIZE ClientSizeOf(const Window& w) {
  RECT insets = FrameInsets(w.style, w.exStyle, !IsChild(w) && w.menu != nullptr);
  SIZE size;
  size.cx = std::max<LONG>(0, (w.rect.right - w.rect.left) - insets.left - insets.right);
  size.cy = std::max<LONG>(0, (w.rect.bottom - w.rect.top) - insets.top - insets.bottom);
  return size;
}

// The screen position of a window's client origin.
POINT ClientOrigin(HWND hwnd) {
  // The walk adds each window's left/top plus its frame insets, climbing through WS_CHILD parents
  // until it reaches a top-level window. For that top-level window, a host answer replaces the
  // rect-based offset. Example: a top-level window at (100,50) with a thick frame and caption
  // gives (104,73). A WS_BORDER child at (10,20) inside it gives (115,94).
  POINT origin = {0, 0};
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hwnd);
  WindowHost* host = Table().host;
  while (w) {
    POINT placed;
    if (!IsChild(*w) && host && host->GetClientOrigin(w->handle, &placed)) {
      origin.x += placed.x;
      origin.y += placed.y;
      break;
    }
    RECT insets = FrameInsets(w->style, w->exStyle, !IsChild(*w) && w->menu != nullptr);
    origin.x += w->rect.left + insets.left;
    origin.y += w->rect.top + insets.top;
    if (!IsChild(*w)) break;
    // If a child's parent is gone, the walk ends with the offsets gathered so far.
    w = FindWindowEntry(w->parent);
  }
  return origin;
}

// The procedure pointer is copied under the lock, so SendMessageA can call it with the lock
// released and the procedure may re-enter any of these functions.
WNDPROC ProcOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hwnd);
  return w ? w->proc : nullptr;
}

}  // namespace

// Heap-allocated and never freed so it outlives static destructors. It is recursive because
// helpers such as FindWindowEntry and Host lock it again inside callers that already hold it.
std::recursive_mutex& WindowMutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

// The returned shared_ptr keeps the entry alive even after FinishDestroyTree erases it from the
// table. Its fields are still read and written only under the lock.
std::shared_ptr<Window> FindWindowEntry(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  WindowTable& table = Table();
  auto it = table.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == table.windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return it->second;
}

std::vector<HWND> ChildrenOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  std::vector<HWND> children;
  for (auto& entry : Table().windows) {
    // Only WS_CHILD windows count. Owned top-level windows also store their owner in parent, but
    // they are not children.
    if (entry.second->parent == hwnd && IsChild(*entry.second)) children.push_back(entry.second->handle);
  }
  return children;
}

// Border widths are checked in order: thick frame 4, dialog frame 3, plain border 1, and a client
// edge adds 2. Example: WS_CAPTION alone sets the WS_DLGFRAME bit, giving frame 3, and the caption
// then adds 19, so the insets are 3, 22, 3, 3.
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu) {
  LONG frame = 0;
  if (style & WS_THICKFRAME) {
    frame = 4;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    frame = 3;
  } else if (style & WS_BORDER) {
    frame = 1;
  }
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  RECT insets = {frame, frame, frame, frame};
  // Both bits of WS_CAPTION must be set. WS_DLGFRAME alone gives a frame but no caption height.
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += 19;
  if (hasMenu) insets.top += 19;
  return insets;
}

HWND CreateWindowInternal(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                          bool isDialog) {
  if (!className) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  {
    std::lock_guard<std::recursive_mutex> lock(WindowMutex());
    WindowTable& table = Table();
    const ClassEntry* cls = nullptr;
    // An atom class name is matched by scanning every class. Atoms are unique because each
    // registration takes a new one.
    if (IS_INTRESOURCE(className)) {
      const ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(className));
      for (auto& entry : table.classes) {
        if (entry.second.atom == atom) cls = &entry.second;
      }
    } else {
      auto it = table.classes.find(Lower(className));
      if (it != table.classes.end()) cls = &it->second;
    }
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (style & WS_CHILD) {
      if (!parent) {
        SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
        return nullptr;
      }
    }
    // A parent handle that is not in the table fails creation; FindWindowEntry has already set
    // ERROR_INVALID_WINDOW_HANDLE.
    if (parent && !FindWindowEntry(parent)) return nullptr;
    window->handle = reinterpret_cast<HWND>(table.nextHandle);
    table.nextHandle += 4;
    window->className = cls->name;
    window->proc = cls->proc;
    window->instance = instance;
    // WS_VISIBLE is stripped here so that, when the caller asked for it, ShowWindow later sets it
    // and sends WM_SHOWWINDOW and the host notice.
    window->style = style & ~static_cast<DWORD>(WS_VISIBLE);  // shown after creation
    window->exStyle = exStyle;
    window->parent = parent;
    if (style & WS_CHILD) {
      // For a child window, the HMENU argument carries the control id. Only a top-level window
      // keeps it as a menu, and only such a menu is destroyed with the window.
      window->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
    } else {
      window->menu = menu;
    }
    window->extra.assign(static_cast<size_t>(std::max(0, cls->wndExtra)), 0);
    // CW_USEDEFAULT in x also zeroes y, and in width also zeroes height, so default placement
    // means the origin with zero size.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    window->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    window->isDialog = isDialog;
    // The entry is in the table before any message is sent, so the procedure can already use the
    // handle during WM_NCCREATE.
    table.windows[reinterpret_cast<uintptr_t>(window->handle)] = window;
  }
  HWND hwnd = window->handle;
  if (WindowHost* host = Host()) host->WindowCreated(hwnd);

  // The create struct carries x and y after the CW_USEDEFAULT substitution, width and height
  // before clamping, and the caller's style with WS_VISIBLE still set.
  CREATESTRUCTA cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // A FALSE answer to WM_NCCREATE, or -1 to WM_CREATE, destroys the half-made window and fails
  // creation. DefWindowProcA answers TRUE.
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;  // destroyed by its own procedure
  SIZE client;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowMutex());
    client = ClientSizeOf(*window);
  }
  // The initial WM_SIZE carries the client size, and WM_MOVE carries the client origin: relative
  // to the parent's client area for a child, in screen coordinates otherwise. MAKELONG keeps 16
  // bits of each value.
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(client.cx, client.cy));
  POINT origin = ClientOrigin(hwnd);
  if (IsChild(*window)) {
    POINT parentOrigin = ClientOrigin(parent);
    origin.x -= parentOrigin.x;
    origin.y -= parentOrigin.y;
  }
  SendMessageA(hwnd, WM_MOVE, 0, MAKELONG(origin.x, origin.y));
  // Dialog windows stay hidden here even when WS_VISIBLE was asked for.
  if ((style & WS_VISIBLE) && !isDialog && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  // Null is returned if a procedure destroyed the window during WM_SIZE, WM_MOVE or the show.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

}  // namespace vz

using vz::FindWindowEntry;
using vz::Window;
using vz::WindowMutex;

// ---------------------------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------------------------
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // Both a class name and a window procedure are required.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  vz::WindowTable& table = vz::Table();
  const std::string key = vz::NameOrAtom(wc->lpszClassName);
  auto it = table.classes.find(key);
  // A second registration of an application class fails. A built-in name may be taken over once;
  // the replacement is no longer builtIn, so a third registration fails.
  if (it != table.classes.end() && !it->second.builtIn) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  vz::ClassEntry entry;
  // An atom-named class stores its "#n" key as its name, which GetClassNameA then reports.
  entry.name = IS_INTRESOURCE(wc->lpszClassName) ? key : std::string(wc->lpszClassName);
  entry.proc = wc->lpfnWndProc;
  entry.style = wc->style;
  entry.wndExtra = wc->cbWndExtra;
  entry.instance = wc->hInstance;
  entry.atom = table.nextAtom++;
  table.classes[key] = entry;  // an application class replaces a built-in one of that name
  return entry.atom;
}

// Only style, procedure, cbWndExtra, instance and name survive into the table; the remaining
// copied fields, and hIconSm left zero by the memset, are not kept.
ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA ex;
  std::memset(&ex, 0, sizeof ex);
  ex.cbSize = sizeof ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExA(&ex);
}

// hInstance is ignored. Windows of an unregistered class keep working, because each one copied its
// procedure at creation.
BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  if (!lpClassName) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  vz::WindowTable& table = vz::Table();
  auto it = table.classes.find(vz::NameOrAtom(lpClassName));
  if (it == table.classes.end() || it->second.builtIn) {
    SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
    return FALSE;
  }
  table.classes.erase(it);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Creation, destruction, messages
// ---------------------------------------------------------------------------------------------
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  // isDialog is set only when the class is given as the exact string "#32770". An atom or a
  // differently cased spelling still finds the class but creates a window without dialog
  // behaviour.
  const bool dialogClass = lpClassName && !IS_INTRESOURCE(lpClassName) && std::strcmp(lpClassName, "#32770") == 0;
  return vz::CreateWindowInternal(dwExStyle, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent,
                                  hMenu, hInstance, lpParam, dialogClass);
}

namespace {

// WM_DESTROY goes top-down: the parent first, then each child. The child list is taken after the
// parent's handler returns, so children it creates or destroys are counted.
void SendDestroyTree(HWND hwnd) {
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : vz::ChildrenOf(hwnd)) SendDestroyTree(child);
}

// Teardown goes bottom-up: children are removed first. WM_NCDESTROY is sent while the entry is
// still in the table, so the procedure can still read its window data.
void FinishDestroyTree(HWND hwnd) {
  for (HWND child : vz::ChildrenOf(hwnd)) FinishDestroyTree(child);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  HMENU menu = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowMutex());
    vz::WindowTable& table = vz::Table();
    auto it = table.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it != table.windows.end()) {
      if (!(it->second->style & WS_CHILD)) menu = it->second->menu;
      table.windows.erase(it);
    }
    // Focus and activation are cleared without sending WM_KILLFOCUS or WM_ACTIVATE.
    if (table.focus == hwnd) table.focus = nullptr;
    if (table.active == hwnd) table.active = nullptr;
  }
  if (menu) DestroyMenu(menu);
  // Queued messages are dropped after the entry is erased, and the host hears last, when the
  // handle is already invalid.
  vz::DiscardWindowMessages(hwnd);
  if (WindowHost* host = vz::Host()) host->WindowDestroyed(hwnd);
}

}  // namespace

BOOL DestroyWindow(HWND hWnd) {
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowMutex());
    auto w = FindWindowEntry(hWnd);
    if (!w) return FALSE;
    // The flag makes re-entrant calls, for example from a WM_DESTROY handler, return TRUE without
    // repeating the teardown.
    if (w->destroying) return TRUE;  // already on its way out
    w->destroying = true;
    // The desktop refuses destruction. The flag is reset so a later call is judged again rather
    // than answered TRUE.
    if (hWnd == vz::Table().desktop) {
      w->destroying = false;
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Owned windows are top-level windows whose parent is this window. Each goes through the full
    // DestroyWindow before this window is hidden.
    for (auto& entry : vz::Table().windows) {
      if (entry.second->parent == hWnd && !(entry.second->style & WS_CHILD)) owned.push_back(entry.second->handle);
    }
  }
  for (HWND child : owned) DestroyWindow(child);
  // Hiding first makes WM_SHOWWINDOW(FALSE) and the host's hide notice arrive before WM_DESTROY.
  ShowWindow(hWnd, SW_HIDE);
  SendDestroyTree(hWnd);
  FinishDestroyTree(hWnd);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) {
  if (!hWnd) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  return vz::Table().windows.count(reinterpret_cast<uintptr_t>(hWnd)) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Messages run directly on the calling thread with no queue. An unknown handle, or one without a
  // procedure, answers 0.
  WNDPROC proc = vz::ProcOf(hWnd);
  if (!proc) return 0;
  return proc(hWnd, Msg, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

LRESULT CALLBACK DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // The initial text is stored and passed to the host. Returning TRUE lets creation go on.
      if (cs && cs->lpszName) {
        {
          std::lock_guard<std::recursive_mutex> lock(WindowMutex());
          if (auto w = FindWindowEntry(hWnd)) w->text = cs->lpszName;
        }
        if (WindowHost* host = vz::Host()) host->WindowTextChanged(hWnd, cs->lpszName);
      }
      return TRUE;
    }
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      {
        std::lock_guard<std::recursive_mutex> lock(WindowMutex());
        auto w = FindWindowEntry(hWnd);
        if (!w) return FALSE;
        // A null text is stored, and reported to the host, as an empty string.
        w->text = text ? text : "";
      }
      if (WindowHost* host = vz::Host()) host->WindowTextChanged(hWnd, text ? text : "");
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      // wParam is the buffer size including the terminator. At most wParam - 1 bytes are copied,
      // and the count excludes the terminator. Example: the text "Options" with wParam 4 gives
      // "Opt" and returns 3.
      if (!buffer || wParam == 0) return 0;
      std::lock_guard<std::recursive_mutex> lock(WindowMutex());
      auto w = FindWindowEntry(hWnd);
      if (!w) {
        buffer[0] = '\0';
        return 0;
      }
      const size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> lock(WindowMutex());
      auto w = FindWindowEntry(hWnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before comparing with the SC_ values.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hWnd, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hWnd, SW_MINIMIZE);
      if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hWnd, SW_RESTORE);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 reaches WM_CLOSE through the window's own procedure, so an application procedure
      // can intercept the close.
      if (wParam == VK_F4) SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4
      return 0;
    case WM_SETCURSOR:
    case WM_ERASEBKGND: return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Window data
// ---------------------------------------------------------------------------------------------
namespace {

// Negative GWL indices are answered from the named fields first. For dialog windows only, the DWLP
// offsets are answered from the dialog fields. Any other non-negative index reads the class's
// extra bytes.
bool ReadLong(HWND hwnd, int index, LONG_PTR* value) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hwnd);
  if (!w) return false;
  switch (index) {
    case GWLP_WNDPROC: *value = reinterpret_cast<LONG_PTR>(w->proc); return true;
    case GWLP_HINSTANCE: *value = reinterpret_cast<LONG_PTR>(w->instance); return true;
    case GWLP_HWNDPARENT: *value = reinterpret_cast<LONG_PTR>(w->parent); return true;
    // For a child window this returns the control id; for a top-level window, the menu handle.
    // This mirrors how creation stored the HMENU argument.
    case GWLP_ID: *value = (w->style & WS_CHILD) ? w->id : reinterpret_cast<LONG_PTR>(w->menu); return true;
    // Going through LONG sign-extends the style, so WS_POPUP (0x80000000) reads as a negative
    // LONG_PTR.
    case GWL_STYLE: *value = static_cast<LONG>(w->style); return true;
    case GWL_EXSTYLE: *value = static_cast<LONG>(w->exStyle); return true;
    case GWLP_USERDATA: *value = w->userData; return true;
    default: break;
  }
  if (w->isDialog) {
    if (index == DWLP_MSGRESULT) {
      *value = w->msgResult;
      return true;
    }
    if (index == DWLP_DLGPROC) {
      *value = reinterpret_cast<LONG_PTR>(w->dialogProc);
      return true;
    }
    if (index == DWLP_USER) {
      *value = w->dialogUser;
      return true;
    }
  }
  // The index needs at least sizeof(LONG) bytes. If a full LONG_PTR fits, that width is read;
  // otherwise a LONG is read and sign-extended. Example, with a 4-byte LONG and an 8-byte LONG_PTR
  // over 12 extra bytes: index 0 reads 8 bytes, index 8 reads 4, and index 9 fails.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
    const size_t width = static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size() ? sizeof(LONG_PTR) : sizeof(LONG);
    if (width == sizeof(LONG)) {
      LONG v;
      std::memcpy(&v, &w->extra[static_cast<size_t>(index)], sizeof v);
      *value = v;
    } else {
      std::memcpy(value, &w->extra[static_cast<size_t>(index)], sizeof *value);
    }
    return true;
  }
  SetLastError(1413);  // ERROR_INVALID_INDEX
  return false;
}

bool WriteLong(HWND hwnd, int index, LONG_PTR value, bool pointerWidth, LONG_PTR* previous) {
  // Reading first validates both the handle and the index and fills previous, so an index out of
  // range fails before anything is written.
  if (!ReadLong(hwnd, index, previous)) return false;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hwnd);
  if (!w) return false;
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return true;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return true;
    case GWLP_HWNDPARENT: w->parent = reinterpret_cast<HWND>(value); return true;
    case GWLP_ID:
      if (w->style & WS_CHILD) {
        w->id = static_cast<int>(value);
      } else {
        w->menu = reinterpret_cast<HMENU>(value);
      }
      return true;
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return true;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return true;
    case GWLP_USERDATA: w->userData = value; return true;
    default: break;
  }
  if (w->isDialog) {
    if (index == DWLP_MSGRESULT) {
      w->msgResult = value;
      return true;
    }
    if (index == DWLP_DLGPROC) {
      w->dialogProc = reinterpret_cast<DLGPROC>(value);
      return true;
    }
    if (index == DWLP_USER) {
      w->dialogUser = value;
      return true;
    }
  }
  const size_t offset = static_cast<size_t>(index);
  // ReadLong already proved at least sizeof(LONG) bytes at this offset. A pointer-width write
  // happens only when a full LONG_PTR fits; otherwise the value is truncated to LONG.
  if (pointerWidth && offset + sizeof(LONG_PTR) <= w->extra.size()) {
    std::memcpy(&w->extra[offset], &value, sizeof value);
  } else {
    LONG v = static_cast<LONG>(value);
    std::memcpy(&w->extra[offset], &v, sizeof v);
  }
  return true;
}

}  // namespace

LONG GetWindowLongA(HWND hWnd, int nIndex) {
  LONG_PTR value = 0;
  // Failure returns 0, which looks like a stored zero; only the last error tells them apart.
  return ReadLong(hWnd, nIndex, &value) ? static_cast<LONG>(value) : 0;
}

LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
  LONG_PTR previous = 0;
  // With pointerWidth false, extra bytes get 4-byte writes, while named fields such as the
  // procedure or user data receive the LONG sign-extended.
  return WriteLong(hWnd, nIndex, dwNewLong, false, &previous) ? static_cast<LONG>(previous) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
  LONG_PTR value = 0;
  return ReadLong(hWnd, nIndex, &value) ? value : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  LONG_PTR previous = 0;
  return WriteLong(hWnd, nIndex, dwNewLong, true, &previous) ? previous : 0;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // WM_SETTEXT goes through the window's procedure, so a subclassing procedure sees the change and
  // decides the result.
  return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // The buffer is emptied before validation, so the caller gets an empty string on every failure.
  lpString[0] = '\0';
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

// An invalid handle answers 0, because SendMessageA finds no procedure.
int GetWindowTextLengthA(HWND hWnd) { return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

// ---------------------------------------------------------------------------------------------
// Geometry and visibility
// ---------------------------------------------------------------------------------------------
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  // hWndInsertAfter is ignored because there is no z-order. The new rect is computed and stored
  // under the lock, and every notice is sent after it is released.
  bool moved = false, sized = false;
  RECT newRect;
  SIZE client;
  bool child;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowMutex());
    auto w = FindWindowEntry(hWnd);
    if (!w) return FALSE;
    newRect = w->rect;
    if (!(uFlags & SWP_NOMOVE)) {
      // Moving keeps the size: OffsetRect shifts all four edges.
      moved = newRect.left != X || newRect.top != Y;
      OffsetRect(&newRect, X - newRect.left, Y - newRect.top);
    }
    if (!(uFlags & SWP_NOSIZE)) {
      cx = std::max(0, cx);
      cy = std::max(0, cy);
      // Negative sizes clamp to zero. sized is true only when the size really changes, so a call
      // that repeats the current size only moves the window.
      sized = (newRect.right - newRect.left) != cx || (newRect.bottom - newRect.top) != cy;
      newRect.right = newRect.left + cx;
      newRect.bottom = newRect.top + cy;
    }
    w->rect = newRect;
    client = vz::ClientSizeOf(*w);
    child = (w->style & WS_CHILD) != 0;
  }
  // The host hears once, with the final rect, whether the window moved, was resized, or both.
  if (moved || sized) {
    if (WindowHost* host = vz::Host()) host->WindowMoved(hWnd, newRect);
  }
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
  if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  // WM_SIZE carries the client size taken from the new rect. It is sent after any show or hide the
  // flags ask for, and before WM_MOVE.
  if (sized) SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELONG(client.cx, client.cy));
  if (moved) {
    POINT origin = vz::ClientOrigin(hWnd);
    if (child) {
      // A child's WM_MOVE position is its client origin minus the parent's client origin, both in
      // screen coordinates.
      POINT parentOrigin = vz::ClientOrigin(GetParent(hWnd));
      origin.x -= parentOrigin.x;
      origin.y -= parentOrigin.y;
    }
    SendMessageA(hWnd, WM_MOVE, 0, MAKELONG(origin.x, origin.y));
  }
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  // bRepaint is ignored, and the window is always both moved and sized.
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  if (vz::IsRemoteInstanceWindow(hWnd)) {
    const std::string request = "show " + std::to_string(nCmdShow);
    return vz::AskRemoteInstance(hWnd, request.c_str()) ? TRUE : FALSE;
  }
  bool wasVisible, nowVisible, wasMinimized, nowMinimized, topLevel;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowMutex());
    auto w = FindWindowEntry(hWnd);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    wasMinimized = (w->style & WS_MINIMIZE) != 0;
    // Every command other than SW_HIDE makes the window visible, SW_MINIMIZE included.
    nowVisible = nCmdShow != SW_HIDE;
    if (nowVisible) {
      w->style |= WS_VISIBLE;
    } else {
      w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    switch (nCmdShow) {
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE: w->style |= WS_MINIMIZE; break;
      case SW_RESTORE:
      case SW_SHOWNORMAL:
      case SW_SHOWDEFAULT: w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE); break;
      case SW_SHOWMAXIMIZED: w->style |= WS_MAXIMIZE; break;
      default: break;
    }
    nowMinimized = (w->style & WS_MINIMIZE) != 0;
    topLevel = !(w->style & WS_CHILD);
  }
  WindowHost* host = vz::Host();
  if (wasVisible != nowVisible) {
    if (host) host->WindowShown(hWnd, nowVisible ? TRUE : FALSE);
  }
  // For top-level windows the host receives every command, even when visibility did not change.
  if (host && topLevel) host->WindowShowCommand(hWnd, nCmdShow);
  if (wasVisible != nowVisible) SendMessageA(hWnd, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
  // A top-level window that is minimised loses the activation (the high word says minimised);
  // one that comes back from the task bar gets it again.
  if (topLevel && nowVisible && wasMinimized != nowMinimized && IsWindow(hWnd)) {
    // WM_ACTIVATE is sent only when the minimised state flips on a visible top-level window.
    if (nowMinimized) {
      SendMessageA(hWnd, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 1), 0);
    } else {
      SetActiveWindow(hWnd);
      SendMessageA(hWnd, WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), 0);
    }
  }
  // The return value is the previous visibility, not whether this call succeeded.
  return wasVisible ? TRUE : FALSE;
}

// Nothing is painted here. Both calls only check the handle, and InvalidateRect also accepts null.
BOOL UpdateWindow(HWND hWnd) { return IsWindow(hWnd); }

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) { return hWnd == nullptr || IsWindow(hWnd); }

BOOL IsWindowVisible(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  // A window is visible only if it and every ancestor up to its top-level window have WS_VISIBLE.
  // A child with a missing parent reports FALSE.
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = FindWindowEntry(w->parent);
  }
  return FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  bool wasDisabled;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowMutex());
    auto w = FindWindowEntry(hWnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (bEnable) {
      w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
      w->style |= WS_DISABLED;
    }
  }
  // WM_ENABLE is sent only on a real change. The return value is nonzero when the window was
  // disabled before the call.
  if (wasDisabled != !bEnable) SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  if (!w) return FALSE;
  SIZE size = vz::ClientSizeOf(*w);
  // The client rect always starts at 0,0; only its size comes from the frame insets.
  SetRect(lpRect, 0, 0, size.cx, size.cy);
  return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  if (!w) return FALSE;
  *lpRect = w->rect;
  // A child's stored rect is relative to the parent's client area, so the parent's client origin
  // converts it to screen coordinates.
  if (w->style & WS_CHILD) {
    POINT origin = vz::ClientOrigin(w->parent);
    OffsetRect(lpRect, origin.x, origin.y);
  }
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (!lpPoint || !IsWindow(hWnd)) return FALSE;
  // This uses ClientOrigin, so a host-reported origin of the top-level window applies to both
  // conversions.
  POINT origin = vz::ClientOrigin(hWnd);
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (!lpPoint || !IsWindow(hWnd)) return FALSE;
  POINT origin = vz::ClientOrigin(hWnd);
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  // This is the inverse of ClientSizeOf. Example: 0,0,640,480 with WS_OVERLAPPEDWINDOW and no menu
  // becomes -4,-23,644,484.
  RECT insets = vz::FrameInsets(dwStyle, dwExStyle, bMenu != FALSE);
  lpRect->left -= insets.left;
  lpRect->top -= insets.top;
  lpRect->right += insets.right;
  lpRect->bottom += insets.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) { return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0); }

HWND GetParent(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  if (!w) return nullptr;
  // A top-level window reports its owner only when it has WS_POPUP; an owned overlapped window
  // reports none.
  if ((w->style & WS_CHILD) || (w->style & WS_POPUP)) return w->parent;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Focus and activation
// ---------------------------------------------------------------------------------------------
HWND SetFocus(HWND hWnd) {
  HWND previous;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowMutex());
    // A null hWnd is allowed and clears the focus.
    if (hWnd && !FindWindowEntry(hWnd)) return nullptr;
    vz::WindowTable& table = vz::Table();
    previous = table.focus;
    // Setting the current focus again sends no messages.
    if (previous == hWnd) return previous;
    table.focus = hWnd;
    // The focus window's top-level window becomes the active one.
    auto w = FindWindowEntry(hWnd);
    while (w && (w->style & WS_CHILD)) w = FindWindowEntry(w->parent);
    if (w) table.active = w->handle;
  }
  // WM_KILLFOCUS and WM_SETFOCUS are sent after the lock is released. The active window changes
  // above without any WM_ACTIVATE.
  if (previous && IsWindow(previous)) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  if (hWnd) SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  if (WindowHost* host = vz::Host()) host->FocusChanged(hWnd);
  return previous;
}

HWND GetFocus() {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  return vz::Table().focus;
}

HWND GetActiveWindow() {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  return vz::Table().active;
}

HWND SetActiveWindow(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  // The active window is only recorded here: no messages are sent and the host is not told.
  if (hWnd && !FindWindowEntry(hWnd)) return nullptr;
  HWND previous = vz::Table().active;
  vz::Table().active = hWnd;
  return previous;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hWnd) {
  if (vz::IsRemoteInstanceWindow(hWnd)) return vz::AskRemoteInstance(hWnd, "front") ? TRUE : FALSE;
  if (!IsWindow(hWnd)) return FALSE;
  SetActiveWindow(hWnd);
  if (WindowHost* host = vz::Host()) host->WindowRaised(hWnd);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Finding windows
// ---------------------------------------------------------------------------------------------
namespace vz {

std::vector<HWND> LocalTopLevelWindows() {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  std::vector<HWND> windows;
  for (auto& entry : Table().windows) {
    // The desktop is excluded, but owned top-level windows are included.
    if (!(entry.second->style & WS_CHILD) && entry.second->handle != Table().desktop) {
      windows.push_back(entry.second->handle);
    }
  }
  return windows;
}

}  // namespace vz

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> windows = vz::LocalTopLevelWindows();
  for (HWND remote : vz::RemoteInstanceWindows()) windows.push_back(remote);
  for (HWND hwnd : windows) {
    if (!IsWindow(hwnd) && !vz::IsRemoteInstanceWindow(hwnd)) continue;  // destroyed by the callback
    if (!lpEnumFunc(hwnd, lParam)) return FALSE;
  }
  return TRUE;
}

HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  // Only local top-level windows are searched, in creation order. The class is matched
  // case-insensitively and the title exactly; a null argument matches anything.
  for (HWND hwnd : vz::LocalTopLevelWindows()) {
    auto w = FindWindowEntry(hwnd);
    if (!w) continue;
    if (lpClassName && vz::NameOrAtom(lpClassName) != vz::Lower(w->className)) continue;
    if (lpWindowName && w->text != lpWindowName) continue;
    return hwnd;
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  DWORD process = 0;
  if (vz::IsRemoteInstanceWindow(hWnd)) {
    process = vz::RemoteInstanceProcess(hWnd);
  } else if (IsWindow(hWnd)) {
    // Any local window reports this process's id.
    process = static_cast<DWORD>(getpid());
  } else {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpdwProcessId) *lpdwProcessId = process;
  return process;  // the main thread's id is the process id
}

HWND GetDesktopWindow() {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  vz::WindowTable& table = vz::Table();
  // The desktop is made on first request and takes the next handle. It sits in the table, so
  // IsWindow accepts it, but enumeration skips it and DestroyWindow refuses it.
  if (!table.desktop) {
    // The screen as the game sees it: one 640 x 480 display.
    auto desktop = std::make_shared<Window>();
    desktop->handle = reinterpret_cast<HWND>(table.nextHandle);
    table.nextHandle += 4;
    desktop->className = "#32769";
    desktop->proc = DefWindowProcA;
    desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    desktop->rect = {0, 0, 640, 480};
    table.windows[reinterpret_cast<uintptr_t>(desktop->handle)] = desktop;
    table.desktop = desktop->handle;
  }
  return table.desktop;
}

// ---------------------------------------------------------------------------------------------
// Properties and dialog items
// ---------------------------------------------------------------------------------------------
BOOL SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData) {
  if (!lpString) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  if (!w) return FALSE;
  // String names are lowered, so property names match case-insensitively. Atom names use their
  // "#n" key. Setting the same name again overwrites the value.
  w->props[vz::NameOrAtom(lpString)] = hData;
  return TRUE;
}

HANDLE GetPropA(HWND hWnd, LPCSTR lpString) {
  if (!lpString) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  if (!w) return nullptr;
  auto it = w->props.find(vz::NameOrAtom(lpString));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hWnd, LPCSTR lpString) {
  if (!lpString) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  if (!w) return nullptr;
  auto it = w->props.find(vz::NameOrAtom(lpString));
  if (it == w->props.end()) return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  if (!FindWindowEntry(hDlg)) return nullptr;
  // Only direct WS_CHILD children are searched, and the first one created with a matching id wins.
  for (HWND child : vz::ChildrenOf(hDlg)) {
    auto w = FindWindowEntry(child);
    if (w && w->id == nIDDlgItem) return child;
  }
  SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
  return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  // A top-level window reports 0, because its id field is unused.
  return (w && (w->style & WS_CHILD)) ? w->id : 0;
}

// ---------------------------------------------------------------------------------------------
// The window host
// ---------------------------------------------------------------------------------------------
void SetWindowHost(WindowHost* host) {
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  // A null host turns off every notification.
  vz::Table().host = host;
}

WindowHost* GetWindowHost() { return vz::Host(); }

int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  if (!lpClassName || nMaxCount <= 0) return 0;
  lpClassName[0] = '\0';
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hWnd);
  if (!w) return 0;
  // The copy is truncated like WM_GETTEXT and keeps the registered spelling. Example:
  // "SysTabControl32" with nMaxCount 4 gives "Sys" and returns 3.
  const size_t n = std::min<size_t>(w->className.size(), static_cast<size_t>(nMaxCount - 1));
  std::memcpy(lpClassName, w->className.data(), n);
  lpClassName[n] = '\0';
  return static_cast<int>(n);
}
