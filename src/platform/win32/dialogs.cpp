// Dialogs and menus built from in-memory resources registered by the game.
#include <cmath>
#include <cstring>

#include "window_table.h"

namespace {

// One item of a live menu; popup is the handle of its submenu, null for a plain command item, and
// id is what GetMenuItemID reports for the latter.
struct MenuEntry {
  std::string text;
  UINT id = 0;
  UINT flags = 0;
  HMENU popup = nullptr;
};

struct Menu {
  std::vector<MenuEntry> entries;
};

// Shared state for every menu and dialog call, guarded by mutex: templates registered by number,
// and the live menus built from them keyed by handle value.
struct Resources {
  std::mutex mutex;
  std::map<int, DialogTemplate> dialogs;
  std::map<int, std::vector<MenuItemTemplate>> menus;
  std::map<uintptr_t, Menu> liveMenus;
  // Menu handles are handed out from here in steps of 4 and the counter only grows, so a destroyed
  // menu's handle is not given out again.
  uintptr_t nextMenu = 0x30000;
};

Resources& Res() {
  static Resources* resources = new Resources;
  return *resources;
}

// Builds a menu (and its popups) from template entries; the caller holds the lock.
HMENU BuildMenu(Resources& res, const std::vector<MenuItemTemplate>& items) {
  HMENU handle = reinterpret_cast<HMENU>(res.nextMenu);
  res.nextMenu += 4;
  Menu menu;
  for (const MenuItemTemplate& item : items) {
    MenuEntry entry;
    entry.text = item.text;
    entry.id = item.id;
    entry.flags = item.flags;
    if (item.flags & MF_POPUP) entry.popup = BuildMenu(res, item.items);
    menu.entries.push_back(entry);
  }
  // The parent is stored after all its popups, so one LoadMenuA yields a whole tree of live menus,
  // each found by its own handle.
  res.liveMenus[reinterpret_cast<uintptr_t>(handle)] = menu;
  return handle;
}

// Destroys a menu and, depth first, every popup under it; an unknown handle, including one already
// destroyed through another parent, is ignored. The caller holds the lock.
void DestroyMenuLocked(Resources& res, HMENU handle) {
  auto it = res.liveMenus.find(reinterpret_cast<uintptr_t>(handle));
  if (it == res.liveMenus.end()) return;
  // Popup handles are copied out because the entry holding them is erased before they are
  // destroyed.
  std::vector<HMENU> popups;
  for (const MenuEntry& entry : it->second.entries) {
    if (entry.popup) popups.push_back(entry.popup);
  }
  res.liveMenus.erase(it);
  for (HMENU popup : popups) DestroyMenuLocked(res, popup);
}

const Menu* FindMenu(Resources& res, HMENU handle) {
  auto it = res.liveMenus.find(reinterpret_cast<uintptr_t>(handle));
  return it == res.liveMenus.end() ? nullptr : &it->second;
}

// Dialog units to pixels: with a dialog font the units follow its size (point size at 96 dpi is
// the character height; the average width is half of it), else the system font's 8 x 16.
struct BaseUnits {
  int x;
  int y;
};

// Example: an 8-point font gives a height of lround(10.67) = 11 and an average width of 5; the
// floor of 1 keeps a tiny font from giving zero-width units.
BaseUnits UnitsFor(const DialogTemplate& dialog) {
  if ((dialog.style & DS_SETFONT) && dialog.fontSize > 0) {
    const int height = static_cast<int>(std::lround(dialog.fontSize * 96.0 / 72.0));
    return BaseUnits{height / 2 > 0 ? height / 2 : 1, height};
  }
  return BaseUnits{8, 16};
}

// Four horizontal units make one average character width and eight vertical units one character
// height: with the system font 100 x 50 units become 200 x 100 pixels, with 5 x 11 they become 125
// x 69.
int ToPixelsX(int units, const BaseUnits& base) { return static_cast<int>(std::lround(units * base.x / 4.0)); }
int ToPixelsY(int units, const BaseUnits& base) { return static_cast<int>(std::lround(units * base.y / 8.0)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resources and menus
// ---------------------------------------------------------------------------------------------
void RegisterDialogTemplate(int id, const DialogTemplate& dialog) {
  std::lock_guard<std::mutex> lock(Res().mutex);
  Res().dialogs[id] = dialog;
}

void RegisterMenuTemplate(int id, const std::vector<MenuItemTemplate>& items) {
  std::lock_guard<std::mutex> lock(Res().mutex);
  Res().menus[id] = items;
}

HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
  // An integer resource is a small number carried in the pointer value; a real string name cannot
  // match anything registered.
  if (!IS_INTRESOURCE(lpMenuName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);  // resources are registered by number only
    return nullptr;
  }
  Resources& res = Res();
  std::lock_guard<std::mutex> lock(res.mutex);
  auto it = res.menus.find(static_cast<int>(reinterpret_cast<uintptr_t>(lpMenuName)));
  if (it == res.menus.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Each load builds a fresh tree with new handles, so two loads of one template are independent
  // and each must be destroyed.
  return BuildMenu(res, it->second);
}

HMENU GetMenu(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> lock(vz::WindowMutex());
  auto w = vz::FindWindowEntry(hWnd);
  return (w && !(w->style & WS_CHILD)) ? w->menu : nullptr;
}

BOOL DestroyMenu(HMENU hMenu) {
  Resources& res = Res();
  std::lock_guard<std::mutex> lock(res.mutex);
  if (!FindMenu(res, hMenu)) {
    SetLastError(1401);  // ERROR_INVALID_MENU_HANDLE
    return FALSE;
  }
  DestroyMenuLocked(res, hMenu);
  return TRUE;
}

int GetMenuItemCount(HMENU hMenu) {
  Resources& res = Res();
  std::lock_guard<std::mutex> lock(res.mutex);
  const Menu* menu = FindMenu(res, hMenu);
  return menu ? static_cast<int>(menu->entries.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  Resources& res = Res();
  std::lock_guard<std::mutex> lock(res.mutex);
  const Menu* menu = FindMenu(res, hMenu);
  if (!menu || nPos < 0 || nPos >= static_cast<int>(menu->entries.size())) return static_cast<UINT>(-1);
  const MenuEntry& entry = menu->entries[static_cast<size_t>(nPos)];
  // Out-of-range positions, unknown menus and popup items all give -1, so a caller cannot tell
  // them apart by the result.
  return entry.popup ? static_cast<UINT>(-1) : entry.id;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  Resources& res = Res();
  std::lock_guard<std::mutex> lock(res.mutex);
  const Menu* menu = FindMenu(res, hMenu);
  if (!menu || nPos < 0 || nPos >= static_cast<int>(menu->entries.size())) return nullptr;
  return menu->entries[static_cast<size_t>(nPos)].popup;
}

int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  Resources& res = Res();
  std::lock_guard<std::mutex> lock(res.mutex);
  const Menu* menu = FindMenu(res, hMenu);
  if (!menu) return 0;
  const MenuEntry* found = nullptr;
  if (flags & MF_BYPOSITION) {
    if (uIDItem < menu->entries.size()) found = &menu->entries[uIDItem];
  } else {
    // By command id only plain items are compared, and the scan does not stop, so with duplicate
    // ids the last matching item is used.
    for (const MenuEntry& entry : menu->entries) {
      if (!entry.popup && entry.id == uIDItem) found = &entry;
    }
  }
  if (!found) return 0;
  // Without a usable buffer the length of the text, without the zero, is reported so the caller
  // can size one.
  if (!lpString || cchMax <= 0) return static_cast<int>(found->text.size());
  lstrcpynA(lpString, found->text.c_str(), cchMax);
  return lstrlenA(lpString);
}

// ---------------------------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------------------------
HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  // The template is copied out and the resource lock dropped before LoadMenuA, which takes the
  // same non-recursive mutex.
  DialogTemplate dialog;
  {
    Resources& res = Res();
    std::lock_guard<std::mutex> lock(res.mutex);
    auto it = IS_INTRESOURCE(lpTemplateName)
                  ? res.dialogs.find(static_cast<int>(reinterpret_cast<uintptr_t>(lpTemplateName)))
                  : res.dialogs.end();
    if (it == res.dialogs.end()) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    dialog = it->second;
  }
  if (hWndParent && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HMENU menu = nullptr;
  if (dialog.menuId != 0) {
    menu = LoadMenuA(hInstance, MAKEINTRESOURCEA(dialog.menuId));
    if (!menu) return nullptr;
  }
  const BaseUnits units = UnitsFor(dialog);
  RECT rect;
  SetRect(&rect, ToPixelsX(dialog.x, units), ToPixelsY(dialog.y, units), ToPixelsX(dialog.x + dialog.cx, units),
          ToPixelsY(dialog.y + dialog.cy, units));
  const bool child = (dialog.style & WS_CHILD) != 0;
  // Turns the client rectangle into the window rectangle; only a top-level dialog counts its menu,
  // since a child is created without one.
  AdjustWindowRectEx(&rect, dialog.style, menu != nullptr && !child, dialog.exStyle);
  // The window is created hidden; WS_VISIBLE shows it once WM_INITDIALOG has run.
  HWND hwnd = vz::CreateWindowInternal(dialog.exStyle, "#32770", dialog.title.c_str(),
                                       dialog.style & ~static_cast<DWORD>(WS_VISIBLE), rect.left, rect.top,
                                       rect.right - rect.left, rect.bottom - rect.top, hWndParent,
                                       child ? nullptr : menu, hInstance, nullptr, true);
  if (!hwnd) {
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  // Stored before any control is created or WM_INITDIALOG is sent, so DefDlgProcA finds the
  // procedure for every message from here on.
  SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(lpDialogFunc));
  HWND firstControl = nullptr;
  for (const DialogItemTemplate& item : dialog.items) {
    // WS_CHILD is forced onto every item, and the item id travels in the menu argument, as child
    // windows take it on Windows.
    HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                   ToPixelsX(item.x, units), ToPixelsY(item.y, units), ToPixelsX(item.cx, units),
                                   ToPixelsY(item.cy, units), hwnd,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), hInstance, nullptr);
    if (!control) {
      DestroyWindow(hwnd);
      return nullptr;
    }
    // The first control is kept unless a later one has WS_TABSTOP and the kept one does not: for a
    // static, an edit and a button, the edit is chosen.
    if (!firstControl || ((item.style & WS_TABSTOP) && !(GetWindowLongA(firstControl, GWL_STYLE) & WS_TABSTOP))) {
      firstControl = control;
    }
  }
  // wParam carries the chosen control and lParam the caller's value; a nonzero answer asks for the
  // default focus below.
  const LRESULT focusDefault =
      SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), dwInitParam);
  if (!IsWindow(hwnd)) return nullptr;  // the dialog destroyed itself
  if (focusDefault && firstControl && IsWindow(firstControl)) SetFocus(firstControl);
  // Shown only after WM_INITDIALOG, so the procedure can fill in the controls before the dialog is
  // seen.
  if (dialog.style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  {
    std::lock_guard<std::recursive_mutex> lock(vz::WindowMutex());
    auto w = vz::FindWindowEntry(hDlg);
    if (!w || !w->isDialog) return FALSE;
    // The ended flag and result are set under the window lock; the dialog is only hidden, not
    // destroyed, so its handle stays valid.
    w->ended = true;
    w->endResult = nResult;
  }
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

// The dialog manager: the dialog procedure first; what it leaves (FALSE) gets the default
// handling. For most messages the answer of a handled message is DWLP_MSGRESULT; a few answer
// the procedure's own result, as on Windows.
LRESULT CALLBACK DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
  if (proc) {
    // Cleared first so a procedure that returns TRUE without setting a result answers 0, not a
    // value left by an earlier message.
    SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
    const INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    if (handled) {
      // WM_INITDIALOG and the WM_CTLCOLOR messages answer with the procedure's own return value
      // instead of DWLP_MSGRESULT.
      switch (Msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: return handled;
        // The procedure may have destroyed the dialog while handling the message; the stored
        // result is then gone and 0 is answered.
        default: return IsWindow(hDlg) ? GetWindowLongPtrA(hDlg, DWLP_MSGRESULT) : 0;
      }
    }
  }
  switch (Msg) {
    case WM_INITDIALOG: return TRUE;  // let the dialog put the focus on its first control
    case WM_CLOSE:
      // Closing a dialog is its Cancel button.
      SendMessageA(hDlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
      return 0;
    default: return DefWindowProcA(hDlg, Msg, wParam, lParam);
  }
}
