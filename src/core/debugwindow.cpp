// The debug windows: ten modeless dialogs, each filled by one list box, that collect the first
// lines of DebugOutput texts carrying their window flag. Nothing in the game creates them; they are
// kept working for debugging sessions.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/debug.h"
#include "user32.h"

namespace {

const char kIndexProperty[] = "Debug Window Index";
const int kListBoxBaseId = 1300;
const size_t kLineSize = 1024;

// The debug dialogs by index.
HWND g_debugWindows[DEBUG_WINDOW_COUNT] = {};
// The list box of each debug dialog, in creation order, with their count.
HWND g_listBoxes[DEBUG_WINDOW_COUNT] = {};
int g_listBoxCount = 0;
// Gets the focus back after a debug window was updated.
HWND g_focusWindow = nullptr;

// The index stored on a debug dialog, -1 when it is out of range.
int DialogIndex(HWND dialog) {
  const INT_PTR index = reinterpret_cast<INT_PTR>(GetPropA(dialog, kIndexProperty));
  return (index >= 0 && index < DEBUG_WINDOW_COUNT) ? static_cast<int>(index) : -1;
}

HWND DialogListBox(HWND dialog) {
  const int index = DialogIndex(dialog);
  if (index < 0 || index >= g_listBoxCount) return nullptr;
  return g_listBoxes[index];
}

}  // namespace

void RegisterDebugWindowResources() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;
  dialog.cx = 186;
  dialog.cy = 93;
  dialog.title = "ﾀﾞｲｱﾛｸﾞ";
  dialog.fontName = "ＭＳ Ｐゴシック";
  dialog.fontSize = 9;
  dialog.menuId = IDR_DEBUG_WINDOW_MENU;
  RegisterDialogTemplate(IDD_DEBUG_WINDOW, dialog);

  MenuItemTemplate save;
  save.text = "Save";
  save.id = ID_DEBUG_WINDOW_SAVE;
  MenuItemTemplate file;
  file.text = "File";
  file.flags = MF_POPUP;
  file.items.push_back(save);
  RegisterMenuTemplate(IDR_DEBUG_WINDOW_MENU, {file});
}

void CreateDebugWindows(HWND parent) {
  // A second call would orphan the first set of dialogs and leave the new ones without list
  // boxes: start from a clean table instead.
  DestroyDebugWindows();
  RegisterDebugWindowResources();

  const HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(GetWindowLongA(parent, GWL_HINSTANCE)));
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) {
    const HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_DEBUG_WINDOW), parent,
                                           DebugWindowProc, 0);
    g_debugWindows[i] = dialog;
    if (dialog == nullptr) continue;
    char title[64];
    FormatDebugText(title, sizeof(title), "Debug Window : %d", i);
    SetWindowTextA(dialog, title);
    SetPropA(dialog, kIndexProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(i)));
    MoveWindow(dialog, 0, 0, 200, 200, TRUE);
  }
  g_focusWindow = parent;
  SetFocus(parent);
}

INT_PTR CALLBACK DebugWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      if (g_listBoxCount < DEBUG_WINDOW_COUNT) {
        const HINSTANCE instance =
            reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(GetWindowLongA(dialog, GWL_HINSTANCE)));
        const HWND listBox = CreateWindowExA(
            0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
            dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListBoxBaseId + g_listBoxCount)),
            instance, nullptr);
        g_listBoxes[g_listBoxCount] = listBox;
        ++g_listBoxCount;
      }
      return TRUE;
    }
    case WM_SIZE: {
      const HWND listBox = DialogListBox(dialog);
      if (listBox != nullptr) MoveWindow(listBox, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == ID_DEBUG_WINDOW_SAVE) {
        const int index = DialogIndex(dialog);
        if (index >= 0) SaveDebugWindow(index, DialogListBox(dialog));
        return TRUE;
      }
      return FALSE;
    case LB_ADDSTRING: {
      const HWND listBox = DialogListBox(dialog);
      // LB_ERRSPACE (a full list box) is a failed add as well.
      const LRESULT result = listBox != nullptr ? SendMessageA(listBox, LB_ADDSTRING, 0, lParam) : LB_ERR;
      if (result < 0) OutputDebugStringA("error send message LB_ADDSTRING\n");
      if (listBox != nullptr) {
        const LRESULT count = SendMessageA(listBox, LB_GETCOUNT, 0, 0);
        SendMessageA(listBox, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
      }
      return TRUE;
    }
    case LB_RESETCONTENT: {
      const HWND listBox = DialogListBox(dialog);
      if (listBox != nullptr) SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void SaveDebugWindow(int index, HWND listBox) {
  char fileName[64];
  FormatDebugText(fileName, sizeof(fileName), "DebugWindow%d.txt", index);
  FILE* file = std::fopen(fileName, "w");
  if (file == nullptr) return;

  // Lines added through SendToDebugWindows fit the 1024-byte buffer; a longer line put into the
  // list box by other means gets a buffer of its own size instead of overrunning it.
  std::vector<char> line(kLineSize);
  const LRESULT count = listBox != nullptr ? SendMessageA(listBox, LB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageA(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    if (static_cast<size_t>(length) + 1 > line.size()) line.resize(static_cast<size_t>(length) + 1);
    line[0] = '\0';
    SendMessageA(listBox, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
    line[static_cast<size_t>(length)] = '\0';
    std::fprintf(file, "%s\n", line.data());
  }
  std::fclose(file);
}

void SendToDebugWindows(int flags, char* text) {
  const char* source = text != nullptr ? text : "";
  // Only the first line goes to the windows. The caller's text stays as it is.
  const size_t lineLength = std::strcspn(source, "\n");
  const int shown = lineLength < kLineSize ? static_cast<int>(lineLength) : static_cast<int>(kLineSize - 1);

  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) {
    if ((flags & DebugWindowFlagFromIndex(i)) == 0) continue;
    const HWND dialog = g_debugWindows[i];
    // A window that does not exist is skipped, which also leaves the focus where it is.
    if (dialog == nullptr) continue;
    char line[kLineSize];
    FormatDebugText(line, sizeof(line), "%.*s", shown, source);
    SendMessageA(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    SetFocus(g_focusWindow);
  }
}

void ClearDebugWindow(int flags) {
  const int index = DebugWindowIndexFromFlag(flags);
  if (index < 0 || g_debugWindows[index] == nullptr) return;
  SendMessageA(g_debugWindows[index], LB_RESETCONTENT, 0, 0);
}

void DestroyDebugWindows() {
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) {
    if (g_debugWindows[i] == nullptr) continue;
    RemovePropA(g_debugWindows[i], kIndexProperty);
    DestroyWindow(g_debugWindows[i]);
    g_debugWindows[i] = nullptr;
  }
  // The list boxes were children of the dialogs.
  for (HWND& listBox : g_listBoxes) listBox = nullptr;
  g_listBoxCount = 0;
}

bool IsDebugWindowFlag(int flags) { return (flags & DEBUG_WINDOW_FLAGS) != 0; }

int DebugWindowIndexFromFlag(int flags) {
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) {
    if (flags & (DEBUG_OUT_WINDOW0 << i)) return i;
  }
  return -1;
}

int DebugWindowFlagFromIndex(int index) {
  if (index >= 0 && index <= 8) return DEBUG_OUT_WINDOW0 << index;
  return DEBUG_OUT_WINDOW0 << 9;
}

HWND GetDebugWindow(int index) {
  if (index < 0 || index >= DEBUG_WINDOW_COUNT) return nullptr;
  return g_debugWindows[index];
}

HWND GetDebugWindowListBox(int index) {
  if (index < 0 || index >= DEBUG_WINDOW_COUNT) return nullptr;
  return g_debugWindows[index] != nullptr ? DialogListBox(g_debugWindows[index]) : nullptr;
}
