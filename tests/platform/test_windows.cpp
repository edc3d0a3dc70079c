// user32 in memory: classes and creation messages, destruction order, window data, geometry,
// focus, properties, list boxes, tab controls, dialogs from registered templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform_host.h"
#include "user32.h"

namespace {

// One recorded message: the window it went to and the parameters the window or dialog procedure
// received.
struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Shared by LoggingProc, RefusingProc and TestDialogProc; SetUp clears it before each test, and
// tests clear it again right before the step they check.
std::vector<Logged> g_log;

// Limits the log to the messages the tests compare, so other traffic cannot disturb order checks.
bool Interesting(UINT msg) {
  return msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY || msg == WM_SIZE ||
         msg == WM_MOVE || msg == WM_INITDIALOG || msg == WM_COMMAND || msg == WM_SETFOCUS || msg == WM_KILLFOCUS ||
         msg == WM_SHOWWINDOW || msg == WM_CLOSE || msg == WM_USER;
}

// Copied from the CREATESTRUCTA of the most recent WM_CREATE; a null name becomes the empty
// string.
std::string g_createName;
void* g_createParam = nullptr;

LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logged before handling, so nested sends appear in the order they arrived.
  if (Interesting(msg)) g_log.push_back({hwnd, msg, wParam, lParam});
  if (msg == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    g_createName = cs->lpszName ? cs->lpszName : "";
    g_createParam = cs->lpCreateParams;
  }
  // A distinctive answer that lets a test see SendMessageA return the procedure's own result.
  if (msg == WM_USER) return 1234;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK RefusingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Returning -1 from WM_CREATE makes creation fail; every other message goes on to LoggingProc so
  // it is still logged.
  if (msg == WM_CREATE) return -1;
  return LoggingProc(hwnd, msg, wParam, lParam);
}

class WindowsTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, since classes stay registered and a second registration fails
  // as checked below.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = LoggingProc;
    // 16 extra bytes per window, which the offset-8 SetWindowLongPtrA and GetWindowLongPtrA check
    // uses.
    wc.cbWndExtra = 16;
    wc.lpszClassName = "TestWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    EXPECT_EQ(RegisterClassA(&wc), 0);  // a second registration fails
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASSEXA ex = {};
    ex.cbSize = sizeof ex;
    ex.lpfnWndProc = RefusingProc;
    ex.lpszClassName = "Refusing";
    ASSERT_NE(RegisterClassExA(&ex), 0);
  }
  void SetUp() override { g_log.clear(); }
  // Picks one window's entries from the shared log, in the order they arrived.
  std::vector<UINT> MessagesOf(HWND hwnd) const {
    std::vector<UINT> out;
    for (const Logged& l : g_log) {
      if (l.hwnd == hwnd) out.push_back(l.msg);
    }
    return out;
  }
  // A fixed instance value small enough to survive a round trip through the 32-bit GetWindowLongA.
  HINSTANCE instance_ = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
};

TEST_F(WindowsTest, CreationSendsItsMessagesSynchronously) {
  int param = 0;
  // Class lookup ignores case: "testwindow" finds the class registered as TestWindow.
  HWND hwnd = CreateWindowExA(0, "testwindow", "Veroraz2006", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                              nullptr, instance_, &param);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  // All four messages are already logged when CreateWindowExA returns.
  EXPECT_EQ(MessagesOf(hwnd), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(g_createName, "Veroraz2006");
  EXPECT_EQ(g_createParam, &param);
  char title[64];
  // Answers the number of characters copied without the terminator, 11 here.
  EXPECT_EQ(GetWindowTextA(hwnd, title, sizeof title), 11);
  EXPECT_STREQ(title, "Veroraz2006");
  EXPECT_EQ(GetWindowTextA(hwnd, title, 4), 3);  // cut to the buffer
  EXPECT_STREQ(title, "Ver");
  EXPECT_TRUE(SetWindowTextA(hwnd, "Other"));
  EXPECT_EQ(GetWindowTextLengthA(hwnd), 5);
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 1234);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // ShowWindow answers the earlier visibility: FALSE the first time, TRUE once the window is
  // shown.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));
  EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)), instance_);
  // Instance handles survive the 32-bit GetWindowLongA, as the game reads them that way.
  EXPECT_EQ(reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(GetWindowLongA(hwnd, GWL_HINSTANCE))), instance_);
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)), LoggingProc);
  // SetWindowLongPtrA answers the old value, which is zero on a new window.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 77);
  // Offset 8 plus 8 bytes fits inside the 16 extra bytes, and the value needs more than 32 bits,
  // so truncation would show.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, 8, 0x123456789LL), 0);  // extra bytes of the class
  EXPECT_EQ(GetWindowLongPtrA(hwnd, 8), 0x123456789LL);
  // Offset 100 lies past the extra bytes and reads as 0.
  EXPECT_EQ(GetWindowLongA(hwnd, 100), 0);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  // Destroying again fails, and a message sent to the destroyed window answers 0.
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);

  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, instance_, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  g_log.clear();
  EXPECT_EQ(CreateWindowExA(0, "Refusing", "", 0, 0, 0, 1, 1, nullptr, nullptr, instance_, nullptr), nullptr);
  ASSERT_FALSE(g_log.empty());
  EXPECT_EQ(g_log.back().msg, static_cast<UINT>(WM_NCDESTROY));  // the refused window was destroyed
  // WS_CHILD without a parent window makes creation fail.
  EXPECT_EQ(CreateWindowExA(0, "TestWindow", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, instance_, nullptr),
            nullptr);  // a child needs a parent
}

TEST_F(WindowsTest, DestroyReachesOwnedWindowsAndChildrenInWindowsOrder) {
  HWND top = CreateWindowExA(0, "TestWindow", "top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance_, nullptr);
  HWND child = CreateWindowExA(0, "TestWindow", "child", WS_CHILD, 0, 0, 10, 10, top,
                               reinterpret_cast<HMENU>(5), instance_, nullptr);
  HWND grandchild = CreateWindowExA(0, "TestWindow", "grandchild", WS_CHILD, 0, 0, 5, 5, child,
                                    reinterpret_cast<HMENU>(6), instance_, nullptr);
  // A WS_POPUP created with top as its parent becomes an owned window, not a child, yet GetParent
  // still answers top.
  HWND owned = CreateWindowExA(0, "TestWindow", "owned", WS_POPUP, 0, 0, 10, 10, top, nullptr, instance_, nullptr);
  ASSERT_TRUE(top && child && grandchild && owned);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(owned), top);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetDlgItem(top, 5), child);
  EXPECT_EQ(GetDlgItem(top, 6), nullptr);  // only direct children
  EXPECT_EQ(GetDlgCtrlID(grandchild), 6);
  // No window had the focus before; focusing grandchild lets the test check later that destroying
  // its ancestor clears the focus.
  EXPECT_EQ(SetFocus(grandchild), nullptr);
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Logged& l : g_log) {
    if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) order.emplace_back(l.hwnd, l.msg);
  }
  // Owned windows go first; then WM_DESTROY travels from the parent down to its children, while
  // WM_NCDESTROY comes back up from the deepest child to the parent.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {top, WM_DESTROY},
      {child, WM_DESTROY},      {grandchild, WM_DESTROY},   {grandchild, WM_NCDESTROY},
      {child, WM_NCDESTROY},    {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  for (HWND hwnd : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(GetFocus(), nullptr);  // the focus window is gone
}

TEST_F(WindowsTest, GeometryMoveAndSizeMessages) {
  // Caption and thick frame give a nonclient area, so the client and window rectangles differ.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  HWND top = CreateWindowExA(0, "TestWindow", "", style, 0, 0, 200, 200, nullptr, nullptr, instance_, nullptr);
  ASSERT_NE(top, nullptr);
  RECT client, window;
  ASSERT_TRUE(GetClientRect(top, &client));
  ASSERT_TRUE(GetWindowRect(top, &window));
  RECT adjusted = client;
  // AdjustWindowRect grows the client rectangle by the frame and caption of the style, which must
  // give exactly the window size.
  AdjustWindowRect(&adjusted, style, FALSE);
  EXPECT_EQ(adjusted.right - adjusted.left, window.right - window.left);
  EXPECT_EQ(adjusted.bottom - adjusted.top, window.bottom - window.top);
  EXPECT_LT(client.right, 200);

  g_log.clear();
  // The position stays at 0, 0, so only WM_SIZE is sent.
  EXPECT_TRUE(MoveWindow(top, 0, 0, 300, 250, TRUE));
  ASSERT_EQ(MessagesOf(top), (std::vector<UINT>{WM_SIZE}));  // only the size changed
  GetClientRect(top, &client);
  EXPECT_EQ(g_log[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  // WM_SIZE packs the client width into the low word of lParam and the height into the high word.
  EXPECT_EQ(LOWORD(g_log[0].lParam), client.right);
  EXPECT_EQ(HIWORD(g_log[0].lParam), client.bottom);
  g_log.clear();
  // SWP_NOSIZE keeps the 300-pixel width while the window moves to 40, 50, so only WM_MOVE is
  // sent.
  EXPECT_TRUE(SetWindowPos(top, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_MOVE}));
  GetWindowRect(top, &window);
  EXPECT_EQ(window.left, 40);
  EXPECT_EQ(window.right - window.left, 300);

  // A child's rectangle is relative to the parent's client area.
  HWND child = CreateWindowExA(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 5, 6, 50, 60, top,
                               reinterpret_cast<HMENU>(1), instance_, nullptr);
  POINT p = {0, 0};
  ClientToScreen(child, &p);
  POINT parentOrigin = {0, 0};
  ClientToScreen(top, &parentOrigin);
  EXPECT_EQ(p.x, parentOrigin.x + 5);
  EXPECT_EQ(p.y, parentOrigin.y + 6);
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 0);
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 50);
  // A child counts as visible only when it and every ancestor are; its own WS_VISIBLE is not
  // enough.
  EXPECT_FALSE(IsWindowVisible(child));  // the parent is hidden
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  DestroyWindow(top);
}

TEST_F(WindowsTest, FocusAndProperties) {
  HWND a = CreateWindowExA(0, "TestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance_, nullptr);
  HWND b = CreateWindowExA(0, "TestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance_, nullptr);
  g_log.clear();
  // Three entries follow: WM_SETFOCUS to a, then WM_KILLFOCUS to a and WM_SETFOCUS to b, which the
  // checks read at indices 1 and 2.
  SetFocus(a);
  // SetFocus answers the window that had the focus before.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  ASSERT_EQ(g_log.size(), 3u);
  EXPECT_EQ(g_log[1].hwnd, a);
  EXPECT_EQ(g_log[1].msg, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(g_log[2].hwnd, b);
  EXPECT_EQ(g_log[2].msg, static_cast<UINT>(WM_SETFOCUS));

  EXPECT_EQ(GetPropA(a, "Debug Window Index"), nullptr);
  EXPECT_TRUE(SetPropA(a, "Debug Window Index", reinterpret_cast<HANDLE>(3)));
  EXPECT_EQ(GetPropA(a, "debug window index"), reinterpret_cast<HANDLE>(3));  // names ignore case
  EXPECT_EQ(GetPropA(b, "Debug Window Index"), nullptr);
  // RemovePropA answers the removed value, and a second removal finds nothing and answers null.
  EXPECT_EQ(RemovePropA(a, "Debug Window Index"), reinterpret_cast<HANDLE>(3));
  EXPECT_EQ(GetPropA(a, "Debug Window Index"), nullptr);
  EXPECT_EQ(RemovePropA(a, "Debug Window Index"), nullptr);
  DestroyWindow(a);
  DestroyWindow(b);
  // Properties cannot be set on a destroyed window.
  EXPECT_FALSE(SetPropA(a, "x", nullptr));
}

TEST_F(WindowsTest, ListBoxMessages) {
  HWND parent = CreateWindowExA(0, "TestWindow", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance_, nullptr);
  // A zero height is accepted together with LBS_NOINTEGRALHEIGHT.
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0,
                              0, parent, reinterpret_cast<HMENU>(1300), instance_, nullptr);
  ASSERT_NE(list, nullptr);
  auto add = [list](const char* text) { return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); };
  // LB_ERR from LB_GETCURSEL means no line is selected.
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(add("first"), 0);
  EXPECT_EQ(add("second"), 1);
  EXPECT_EQ(add("third"), 2);
  // Inserting at 1 moves "second" and "third" up by one index.
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("inserted")), 1);
  // Index -1 appends at the end, here index 4.
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("last")), 4);
  // Index 9 lies past the five lines, so the insert fails.
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 5);
  char buffer[1024];
  // LB_GETTEXT answers the length without the terminator: 8 for "inserted".
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 8);
  EXPECT_STREQ(buffer, "inserted");
  // Index 2 now holds "second", six characters long.
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 2, 0), 6);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0), LB_ERR);

  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 4, 0), 4);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 4);  // answers the lines left
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);     // the selection moves with its line
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 3, 0), 3);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 7, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);  // clears, answers LB_ERR
  // A start of -1 searches the whole list without regard to case; after the two deletions "third"
  // sits at index 2.
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("THIRD")), 2);

  // A line longer than the 1024-byte read buffers callers use is kept cut to 1023 characters.
  std::string longLine(3000, 'y');
  // The long line is added after the three remaining lines, so index is 3.
  const LRESULT index = add(longLine.c_str());
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0), 1023);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)), 1023);
  // A null string still adds a line, at the next index.
  EXPECT_EQ(add(nullptr), index + 1);

  EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(GetDlgCtrlID(list), 1300);

  // Sorted list boxes insert in order.
  HWND sorted = CreateWindowExA(0, "listbox", "", WS_CHILD | LBS_SORT, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(2), instance_, nullptr);
  SendMessageA(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
  SendMessageA(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("C"));
  // The answer 0 shows ordering ignores case: case-blind, a < b < C; with case, "C" would sort
  // first and "a" would land at 1.
  EXPECT_EQ(SendMessageA(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a")), 0);
  DestroyWindow(parent);
  // Destroying the parent also destroys the child list box.
  EXPECT_FALSE(IsWindow(list));
}

TEST_F(WindowsTest, TabControl) {
  HWND parent = CreateWindowExA(0, "TestWindow", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance_, nullptr);
  RECT client;
  GetClientRect(parent, &client);
  // The instance is read back through the 32-bit GetWindowLongA, the same route checked in the
  // creation test.
  HWND tabs = CreateWindowExA(0, "SysTabControl32", "",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH, 0, 0,
                              client.right, client.bottom, parent, nullptr,
                              reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(GetWindowLongA(parent, GWL_HINSTANCE))),
                              nullptr);
  ASSERT_NE(tabs, nullptr);
  // -1 means no tab is selected yet.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), -1);
  TCITEMA item = {};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<char*>("One");
  item.lParam = 11;
  EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
  item.pszText = const_cast<char*>("Two");
  item.lParam = 22;
  // Position 5 lies past the end, so the tab lands at index 1.
  EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, 5, reinterpret_cast<LPARAM>(&item)), 1);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  // The first insert selected tab 0.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
  // TCM_SETCURSEL answers the previous selection.
  EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 1, 0), 0);
  char text[8];
  TCITEMA out = {};
  out.mask = TCIF_TEXT | TCIF_PARAM;
  out.pszText = text;
  // cchTextMax limits the copy to the 8-byte buffer.
  out.cchTextMax = sizeof text;
  EXPECT_TRUE(SendMessageA(tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&out)));
  EXPECT_STREQ(text, "Two");
  EXPECT_EQ(out.lParam, 22);
  EXPECT_TRUE(SendMessageA(tabs, TCM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
  DestroyWindow(parent);
}

// --- dialogs -------------------------------------------------------------------------------
std::vector<HWND> g_lists;
// Counts WM_COMMAND messages with command id 40001.
int g_dialogCommands = 0;

// Answers TRUE for the messages it handles and FALSE for the rest, which then get the default
// handling.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (Interesting(msg)) g_log.push_back({dialog, msg, wParam, lParam});
  switch (msg) {
    case WM_INITDIALOG: {
      // Each WM_INITDIALOG adds a list box with id 1300 plus the number already made, so the first
      // one is 1300.
      HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0,
                                  0, 0, dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(1300 + g_lists.size())),
                                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), nullptr);
      g_lists.push_back(list);
      // Returning TRUE asks the dialog to give the focus to its first control, which the control
      // test checks.
      return TRUE;
    }
    case WM_SIZE: {
      // The "Index" property holds an offset from 1300; a null value means 0, the first list box.
      HWND list = GetDlgItem(dialog, 1300 + static_cast<int>(reinterpret_cast<intptr_t>(GetPropA(dialog, "Index"))));
      if (list) MoveWindow(list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == 40001) ++g_dialogCommands;
      return TRUE;
    // LB_ADDSTRING sent to the dialog is forwarded to list 1300; SendMessageA on the dialog then
    // answers DWLP_MSGRESULT, not the TRUE returned here.
    case LB_ADDSTRING: {
      HWND list = GetDlgItem(dialog, 1300);
      SendMessageA(list, LB_ADDSTRING, 0, lParam);
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 55);
      return TRUE;
    }
    default: return FALSE;
  }
}

TEST_F(WindowsTest, ModelessDialogFromARegisteredTemplate) {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;
  dialog.cx = 186;
  dialog.cy = 93;
  dialog.fontName = "ＭＳ Ｐゴシック";
  dialog.fontSize = 9;
  dialog.title = "ﾀﾞｲｱﾛｸﾞ";
  // menuId links the dialog to menu template 102, registered below.
  dialog.menuId = 102;
  RegisterDialogTemplate(101, dialog);
  MenuItemTemplate file;
  file.text = "File";
  file.flags = MF_POPUP;
  MenuItemTemplate save;
  save.text = "Save";
  save.id = 40001;
  file.items.push_back(save);
  // The menu has a single popup, "File", holding one item, "Save", with id 40001.
  RegisterMenuTemplate(102, {file});

  HWND parent = CreateWindowExA(0, "TestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                                instance_, nullptr);
  g_log.clear();
  g_lists.clear();
  // 99 reaches WM_INITDIALOG as its lParam.
  HWND dlg = CreateDialogParamA(instance_, MAKEINTRESOURCEA(101), parent, TestDialogProc, 99);
  ASSERT_NE(dlg, nullptr);
  // The dialog procedure gets WM_INITDIALOG (not the creation messages) before the call returns.
  std::vector<UINT> seen = MessagesOf(dlg);
  // Creation messages do not reach TestDialogProc, so WM_INITDIALOG is the only message logged for
  // dlg.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(g_log[0].lParam, 99);
  ASSERT_EQ(g_lists.size(), 1u);
  EXPECT_EQ(GetParent(dlg), parent);  // the owner
  EXPECT_EQ(GetParent(g_lists[0]), dlg);
  EXPECT_FALSE(IsWindowVisible(dlg));  // the template has no WS_VISIBLE
  char title[32];
  GetWindowTextA(dlg, title, sizeof title);
  EXPECT_STREQ(title, "ﾀﾞｲｱﾛｸﾞ");
  EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dlg, GWLP_HINSTANCE)), instance_);
  EXPECT_EQ(reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dlg, DWLP_DLGPROC)), TestDialogProc);
  // 186 x 93 dialog units of a 9-point font: 12-pixel characters, 6 across.
  RECT client;
  GetClientRect(dlg, &client);
  // Width 186 × 6 / 4 = 279 and height 93 × 12 / 8 = 139.5, which gives 140.
  EXPECT_EQ(client.right, 279);
  EXPECT_EQ(client.bottom, 140);
  HMENU menu = GetMenu(dlg);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 40001u);

  // MoveWindow gives WM_SIZE with the client size; the procedure resizes its list box.
  SetPropA(dlg, "Index", nullptr);
  g_log.clear();
  MoveWindow(dlg, 0, 0, 200, 200, TRUE);
  GetClientRect(dlg, &client);
  RECT listRect;
  GetClientRect(g_lists[0], &listRect);
  EXPECT_EQ(listRect.right, client.right);
  EXPECT_EQ(listRect.bottom, client.bottom);
  EXPECT_EQ(client.right, 200 - 8);           // thick frame on both sides
  // 200 − 8 − 19 − 19 = 154 pixels of client height.
  EXPECT_EQ(client.bottom, 200 - 8 - 19 - 19);  // frame, caption, menu bar

  // Messages sent to the dialog answer DWLP_MSGRESULT when the procedure handles them.
  EXPECT_EQ(SendMessageA(dlg, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("line")), 55);
  EXPECT_EQ(SendMessageA(g_lists[0], LB_GETCOUNT, 0, 0), 1);
  // The command id travels in the low word of wParam, as TestDialogProc reads it.
  SendMessageA(dlg, WM_COMMAND, MAKELONG(40001, 0), 0);
  EXPECT_EQ(g_dialogCommands, 1);
  // Unhandled messages get the default handling (WM_SETTEXT stores the text).
  SetWindowTextA(dlg, "Debug Window : 0");
  GetWindowTextA(dlg, title, sizeof title);
  EXPECT_STREQ(title, "Debug Window : 0");

  ShowWindow(dlg, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(dlg));
  // EndDialog on a modeless dialog only hides it.
  EXPECT_TRUE(EndDialog(dlg, IDOK));
  EXPECT_FALSE(IsWindowVisible(dlg));
  EXPECT_TRUE(IsWindow(dlg));  // a modeless dialog stays until destroyed

  // Destroying the owner takes the dialog (and its list box and menu) along.
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_FALSE(IsWindow(g_lists[0]));
  // -1 shows the menu was destroyed along with its window.
  EXPECT_EQ(GetMenuItemCount(menu), -1);

  // No template 999 was ever registered.
  EXPECT_EQ(CreateDialogParamA(instance_, MAKEINTRESOURCEA(999), nullptr, TestDialogProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(WindowsTest, DialogControlsAndVisibleStyle) {
  DialogTemplate dialog;
  // WS_VISIBLE in the template leaves the dialog visible after creation, unlike template 101.
  dialog.style = WS_POPUP | WS_VISIBLE;
  dialog.cx = 40;
  dialog.cy = 16;
  DialogItemTemplate list;
  list.className = "LISTBOX";
  list.id = 7;
  list.style = WS_VISIBLE | WS_TABSTOP;
  list.cx = 20;
  list.cy = 8;
  dialog.items.push_back(list);
  RegisterDialogTemplate(300, dialog);
  g_lists.clear();
  HWND dlg = CreateDialogA(instance_, MAKEINTRESOURCEA(300), nullptr, TestDialogProc);
  ASSERT_NE(dlg, nullptr);
  HWND control = GetDlgItem(dlg, 7);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(g_log.front().wParam, reinterpret_cast<WPARAM>(control));  // WM_INITDIALOG names it
  EXPECT_EQ(GetFocus(), control);  // TRUE from WM_INITDIALOG focuses it
  RECT rect;
  GetClientRect(control, &rect);
  // 20 × 8 / 4 = 40 and 8 × 16 / 8 = 16.
  EXPECT_EQ(rect.right, 40);  // system font units: 8 x 16
  EXPECT_EQ(rect.bottom, 16);
  EXPECT_TRUE(IsWindowVisible(dlg));
  // Forwarded to control 7; the first line lands at index 0.
  EXPECT_EQ(SendDlgItemMessageA(dlg, 7, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), 0);
  DestroyWindow(dlg);
}

// --- the window host -----------------------------------------------------------------------
class RecordingHost : public WindowHost {
 public:
  // Each callback appends one string, so the test compares the whole sequence at once.
  void WindowCreated(HWND) override { events.push_back("created"); }
  void WindowDestroyed(HWND) override { events.push_back("destroyed"); }
  void WindowShown(HWND, BOOL visible) override { events.push_back(visible ? "shown" : "hidden"); }
  void WindowMoved(HWND, const RECT& r) override { events.push_back("moved " + std::to_string(r.right)); }
  void WindowTextChanged(HWND, LPCSTR text) override { events.push_back(std::string("text ") + text); }
  void FocusChanged(HWND) override { events.push_back("focus"); }
  // Reports a client origin only for the window in placed, namely the screen origin; other windows
  // get FALSE.
  BOOL GetClientOrigin(HWND hwnd, POINT* origin) override {
    if (hwnd != placed) return FALSE;
    *origin = POINT{0, 0};
    return TRUE;
  }
  std::vector<std::string> events;
  HWND placed = nullptr;
};

TEST_F(WindowsTest, TheHostSeesEveryChange) {
  RecordingHost host;
  SetWindowHost(&host);
  EXPECT_EQ(GetWindowHost(), &host);
  HWND hwnd = CreateWindowExA(0, "TestWindow", "T", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, instance_,
                              nullptr);
  SetWindowTextA(hwnd, "U");
  MoveWindow(hwnd, 0, 0, 20, 10, TRUE);

  SetFocus(hwnd);
  DestroyWindow(hwnd);
  SetWindowHost(nullptr);
  // Creation, the initial text, shown from WS_VISIBLE, then each change in order, and finally
  // hidden and destroyed during DestroyWindow.
  EXPECT_EQ(host.events, (std::vector<std::string>{"created", "text T", "shown", "text U", "moved 20", "focus",
                                                   "hidden", "destroyed"}));
}

TEST_F(WindowsTest, TheHostPlacesTopLevelClientAreas) {
  RecordingHost host;
  SetWindowHost(&host);
  HWND game = CreateWindowExA(0, "TestWindow", "", WS_OVERLAPPEDWINDOW, 30, 40, 100, 100, nullptr, nullptr,
                              instance_, nullptr);
  HWND child = CreateWindowExA(0, "TestWindow", "", WS_CHILD, 2, 3, 10, 10, game, nullptr, instance_, nullptr);
  POINT p = {0, 0};
  ClientToScreen(child, &p);
  // Before placed is set, screen coordinates add the window position 30, the 4-pixel thick frame
  // and the child offset 2.
  EXPECT_EQ(p.x, 30 + 4 + 2);  // window position, thick frame, child position
  host.placed = game;           // the game's client area at the screen origin
  p = POINT{5, 6};
  ClientToScreen(game, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
  p = POINT{0, 0};
  ClientToScreen(child, &p);
  // Once the host places the window, its children are offset from that origin: the child lands at
  // 2, 3.
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 3);
  g_log.clear();
  MoveWindow(game, 0, 0, 100, 100, TRUE);
  ASSERT_EQ(MessagesOf(game), (std::vector<UINT>{WM_MOVE}));
  // The reported origin comes from the host, so WM_MOVE carries 0, 0.
  EXPECT_EQ(g_log[0].lParam, 0);  // WM_MOVE reports the client origin 0, 0
  DestroyWindow(game);
  // Detached so that later tests do not call back into host, which goes out of scope here.
  SetWindowHost(nullptr);
}

}  // namespace
