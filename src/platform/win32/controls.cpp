// The built-in controls: list boxes and tab controls, kept as data in the window table.
#include <algorithm>
#include <cstring>

#include "window_table.h"

namespace vz {
namespace {

// The longest line a list box keeps. Callers read lines with LB_GETTEXT into 1024-byte buffers,
// and the message has no size: longer lines are cut when they are added, so a read never
// overruns such a buffer.
constexpr size_t kListBoxMaxText = 1023;

// Returns the NUL-terminated string at lParam, cut to at most kListBoxMaxText characters, or an
// empty string when lParam is null. For example, a 2000-character line keeps its first 1023
// characters, so LB_GETTEXT later writes at most 1024 bytes with the terminator.
std::string ListBoxText(LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  if (!text) return std::string();
  size_t n = 0;
  while (n < kListBoxMaxText && text[n]) ++n;
  return std::string(text, n);
}

// Inserts at index, where a negative index appends. An index past the end gives LB_ERR, and a full
// list gives LB_ERRSPACE. items and itemData grow together so they stay the same length.
int ListInsert(Window& w, int index, LPARAM lParam) {
  const int count = static_cast<int>(w.items.size());
  if (count >= VZ_LISTBOX_MAX_ITEMS) return LB_ERRSPACE;
  if (index < 0) index = count;
  if (index > count) return LB_ERR;
  w.items.insert(w.items.begin() + index, ListBoxText(lParam));
  w.itemData.insert(w.itemData.begin() + index, 0);
  // A selection at or after the insertion point moves down one to stay on the same item (curSel 2,
  // insert at 1 gives curSel 3). A cleared selection (-1) is untouched because index is never
  // negative here.
  if (w.curSel >= index) ++w.curSel;
  return index;
}

// Linear scan for the first item that compares greater without regard to case, so equal lines keep
// their arrival order. For example, with "apple" and "Bob", adding "bob" lands at position 2.
int SortedPosition(const Window& w, const std::string& text) {
  int position = 0;
  while (position < static_cast<int>(w.items.size()) && lstrcmpiA(w.items[static_cast<size_t>(position)].c_str(), text.c_str()) <= 0) {
    ++position;
  }
  return position;
}

// Searches forward from the item after `after`, wrapping once round the list. An out-of-range
// `after`, including -1, starts at 0: with 3 items and after 1, items 2, 0, 1 are checked. Without
// exact, only the first wanted.size() characters of each item are compared, so an empty string
// matches the first item checked.
int ListFind(const Window& w, int after, LPARAM lParam, bool exact) {
  const std::string wanted = ListBoxText(lParam);
  const int count = static_cast<int>(w.items.size());
  if (count == 0) return LB_ERR;
  int start = (after < 0 || after >= count) ? 0 : after + 1;
  for (int k = 0; k < count; ++k) {
    const int i = (start + k) % count;
    const std::string& item = w.items[static_cast<size_t>(i)];
    const std::string head = exact ? item : item.substr(0, wanted.size());
    if (lstrcmpiA(head.c_str(), wanted.c_str()) == 0) return i;
  }
  return LB_ERR;
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only the list box message range is handled here. Everything else goes to DefWindowProcA
  // without taking the window lock.
  if (msg < LB_ADDSTRING || msg > LB_FINDSTRINGEXACT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hwnd);
  if (!w) return LB_ERR;
  const int count = static_cast<int>(w->items.size());
  // wParam is read as a signed value so that -1 (append, or search from the start) arrives as -1.
  // count and valid are taken once, before any change.
  const int index = static_cast<int>(static_cast<intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  switch (msg) {
    case LB_ADDSTRING: {
      int position = (w->style & LBS_SORT) ? SortedPosition(*w, ListBoxText(lParam)) : count;
      return ListInsert(*w, position, lParam);
    }
    case LB_INSERTSTRING: return ListInsert(*w, index, lParam);
    case LB_DELETESTRING:
      if (!valid) return LB_ERR;
      w->items.erase(w->items.begin() + index);
      w->itemData.erase(w->itemData.begin() + index);
      if (w->curSel == index) {
        w->curSel = -1;
      } else if (w->curSel > index) {
        --w->curSel;
      }
      // Keeps topIndex on an existing item after the erase, or 0 when the list is now empty. The
      // message returns the remaining count.
      if (w->topIndex >= static_cast<int>(w->items.size())) w->topIndex = std::max(0, static_cast<int>(w->items.size()) - 1);
      return static_cast<LRESULT>(w->items.size());
    case LB_RESETCONTENT:
      w->items.clear();
      w->itemData.clear();
      w->curSel = -1;
      w->topIndex = 0;
      return LB_OKAY;
    case LB_GETCOUNT: return count;
    case LB_SETCURSEL:
      if (index == -1) {
        w->curSel = -1;
        return LB_ERR;  // Windows answers LB_ERR for a cleared selection as well
      }
      if (!valid) return LB_ERR;
      w->curSel = index;
      // Scrolls up just enough to show the new selection, but never scrolls down.
      if (index < w->topIndex) w->topIndex = index;
      return index;
    case LB_GETCURSEL: return w->curSel >= 0 ? w->curSel : LB_ERR;
    case LB_SETSEL:
    case LB_GETSEL:
      // With a single selection, an item counts as selected only when it is curSel.
      if (msg == LB_GETSEL) return valid ? (w->curSel == index ? 1 : 0) : LB_ERR;
      return LB_ERR;  // multiple selection is not offered
    case LB_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!valid || !buffer) return LB_ERR;
      const std::string& text = w->items[static_cast<size_t>(index)];
      // Copies the line and its terminator. The caller's buffer must hold at least the line length
      // plus one, which the cut in ListBoxText bounds at 1024 bytes.
      std::memcpy(buffer, text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case LB_GETTEXTLEN: return valid ? static_cast<LRESULT>(w->items[static_cast<size_t>(index)].size()) : LB_ERR;
    case LB_GETITEMDATA: return valid ? w->itemData[static_cast<size_t>(index)] : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid) return LB_ERR;
      w->itemData[static_cast<size_t>(index)] = lParam;
      return LB_OKAY;
    case LB_GETTOPINDEX: return w->topIndex;
    case LB_SETTOPINDEX:
      if (!valid) return LB_ERR;
      w->topIndex = index;
      return LB_OKAY;
    case LB_FINDSTRING: return ListFind(*w, index, lParam, false);
    case LB_FINDSTRINGEXACT: return ListFind(*w, index, lParam, true);
    case LB_SELECTSTRING: {
      int found = ListFind(*w, index, lParam, false);
      // Uses prefix search, as LB_FINDSTRING does, and moves the selection only on a match.
      // topIndex is left where it was.
      if (found != LB_ERR) w->curSel = found;
      return found;
    }
    default: return LB_ERR;
  }
}

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages outside the tab control range go to DefWindowProcA, and a window missing from the
  // table gives -1.
  if (msg < TCM_FIRST || msg > TCM_SETCURFOCUS) return DefWindowProcA(hwnd, msg, wParam, lParam);
  std::lock_guard<std::recursive_mutex> lock(WindowMutex());
  auto w = FindWindowEntry(hwnd);
  if (!w) return -1;
  const int count = static_cast<int>(w->tabs.size());
  const int index = static_cast<int>(static_cast<intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  const TCITEMA* item = reinterpret_cast<const TCITEMA*>(lParam);
  switch (msg) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMA: {
      // A negative index is refused. An index past the end is clamped to count below, which
      // appends.
      if (!item || index < 0) return -1;
      TabItem tab;
      if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
      if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
      if (item->mask & TCIF_PARAM) tab.param = item->lParam;
      const int position = std::min(index, count);
      w->tabs.insert(w->tabs.begin() + position, tab);
      // Each insert at or before the selected tab shifts tabSel so the same tab stays selected.
      if (w->tabSel < 0) {
        w->tabSel = 0;  // the first tab is selected when it arrives
      } else if (w->tabSel >= position) {
        ++w->tabSel;
      }
      return position;
    }
    case TCM_SETITEMA: {
      if (!valid || !item) return FALSE;
      TabItem& tab = w->tabs[static_cast<size_t>(index)];
      // Only the fields named in the mask change, and a null text pointer leaves the old text.
      if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
      if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
      if (item->mask & TCIF_PARAM) tab.param = item->lParam;
      return TRUE;
    }
    case TCM_GETITEMA: {
      TCITEMA* out = reinterpret_cast<TCITEMA*>(lParam);
      if (!valid || !out) return FALSE;
      const TabItem& tab = w->tabs[static_cast<size_t>(index)];
      if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        // lstrcpynA cuts the text to cchTextMax - 1 characters plus the terminator.
        lstrcpynA(out->pszText, tab.text.c_str(), out->cchTextMax);
      }
      if (out->mask & TCIF_IMAGE) out->iImage = tab.image;
      if (out->mask & TCIF_PARAM) out->lParam = tab.param;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (!valid) return FALSE;
      w->tabs.erase(w->tabs.begin() + index);
      // Deleting the selected tab leaves no selection, and later tabs shift down one index.
      if (w->tabSel == index) {
        w->tabSel = -1;
      } else if (w->tabSel > index) {
        --w->tabSel;
      }
      return TRUE;
    case TCM_DELETEALLITEMS:
      w->tabs.clear();
      w->tabSel = -1;
      return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS: return w->tabSel;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      if (!valid) return -1;
      const int previous = w->tabSel;
      w->tabSel = index;
      // TCM_SETCURSEL returns the previous selection, and TCM_SETCURFOCUS returns 0.
      return msg == TCM_SETCURSEL ? previous : 0;
    }
    case TCM_SETITEMSIZE: {
      // Returns the old size packed as width and height, then reads each new half as a signed
      // 16-bit value. For example, lParam 0x00180050 gives width 80 and height 24.
      const LRESULT previous = MAKELONG(w->tabItemWidth, w->tabItemHeight);
      w->tabItemWidth = static_cast<LONG>(static_cast<int16_t>(LOWORD(lParam)));
      w->tabItemHeight = static_cast<LONG>(static_cast<int16_t>(HIWORD(lParam)));
      return previous;
    }
    case TCM_GETITEMRECT: {
      RECT* out = reinterpret_cast<RECT*>(lParam);
      if (!valid || !out) return FALSE;
      // Fixed-width tabs in one row along the top.
      SetRect(out, index * w->tabItemWidth, 0, (index + 1) * w->tabItemWidth, w->tabItemHeight);
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      // Only the top edge moves, by one tab height. For example, top 0 with height 24 and wParam
      // FALSE becomes 24.
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return 0;
      // wParam TRUE: display rectangle to window rectangle; FALSE: the other way.
      if (wParam) {
        rect->top -= w->tabItemHeight;
      } else {
        rect->top += w->tabItemHeight;
      }
      return 0;
    }
    default: return 0;
  }
}

}  // namespace vz
