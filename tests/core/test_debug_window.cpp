// The debug windows: flag helpers, creation from the dialog resource, first-line display, saving,
// clearing and destruction.
#include <cstring>
#include <string>

#include "test_debug_capture.h"
#include "user32.h"

namespace {

// The answer is true when any bit from 0x8 up to 0x1000 is set. Worked: 0x7 and 0x2000 lie outside
// that range, 0x2007 holds only those outside bits, and 0x1FFF and -1 both contain window bits.
TEST(DebugWindowFlags, IsDebugWindowFlag) {
  const struct {
    int flags;
    bool expected;
  } cases[] = {{0, false},     {0x1, false},   {0x7, false},  {0x8, true},    {0x10, true},
               {0x1000, true}, {0x2000, false}, {0x1FFF, true}, {0x2007, false}, {-1, true}};
  for (const auto& c : cases) EXPECT_EQ(IsDebugWindowFlag(c.flags), c.expected) << std::hex << c.flags;
}

// The index counts from 0x8 to the lowest window bit set, and bits below 0x8 are ignored. Worked:
// 0x30 has 0x10 as its lowest window bit, giving 1, and 0x1007 gives 9. A value with no window bit
// gives -1.
TEST(DebugWindowFlags, IndexFromFlagTakesTheLowestWindowFlag) {
  const struct {
    int flags;
    int expected;
  } cases[] = {{0x18, 0},  {0x8, 0},     {0x10, 1},     {0x30, 1},  {0x800, 8},
               {0x1000, 9}, {0x1007, 9}, {0x7, -1},     {0, -1},    {0x2000, -1}};
  for (const auto& c : cases) EXPECT_EQ(DebugWindowIndexFromFlag(c.flags), c.expected) << std::hex << c.flags;
}

// Indexes 0 to 8 give 0x8 shifted left by the index, so 5 gives 0x100. Index 9 and every index out
// of range, negative or large, give 0x1000. The second loop checks that flag and index round-trip
// for all ten windows.
TEST(DebugWindowFlags, FlagFromIndexGivesWindowNineForEveryOtherIndex) {
  const struct {
    int index;
    int expected;
  } cases[] = {{0, 0x8},     {1, 0x10},    {5, 0x100},    {8, 0x800},
               {9, 0x1000}, {10, 0x1000}, {-1, 0x1000}, {1000, 0x1000}};
  for (const auto& c : cases) EXPECT_EQ(DebugWindowFlagFromIndex(c.index), c.expected) << c.index;
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) EXPECT_EQ(DebugWindowIndexFromFlag(DebugWindowFlagFromIndex(i)), i);
}

// Window procedure for the test parent; it passes every message to the default handler.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Each test gets a new 640 by 480 parent with the debug windows created under it. TearDown
// destroys the debug windows before their parent, then lets DebugCaptureTest finish.
class DebugWindowTest : public DebugCaptureTest {
 protected:
  void SetUp() override {
    DebugCaptureTest::SetUp();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ParentProc;
    windowClass.hInstance = Instance();
    windowClass.lpszClassName = "DebugWindowTestParent";
    RegisterClassA(&windowClass);  // 0 when an earlier test registered it already
    m_parent = CreateWindowExA(0, "DebugWindowTestParent", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                               nullptr, nullptr, Instance(), nullptr);
    ASSERT_NE(m_parent, nullptr);
    CreateDebugWindows(m_parent);
  }
  void TearDown() override {
    DestroyDebugWindows();
    DestroyWindow(m_parent);
    DebugCaptureTest::TearDown();
  }

  // One fixed instance handle, given to both RegisterClassA and CreateWindowExA.
  static HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(0x4000)); }

  // Number of lines held in the list box of the given window index.
  static int Count(int index) {
    return static_cast<int>(SendMessageA(GetDebugWindowListBox(index), LB_GETCOUNT, 0, 0));
  }
  // LB_GETTEXTLEN gives the length without the terminator, or a negative value for a line that
  // does not exist, which is reported as "(none)". The buffer gets one extra byte for the
  // terminator and is then cut at the first NUL.
  static std::string Line(int index, int line) {
    const HWND listBox = GetDebugWindowListBox(index);
    const LRESULT length = SendMessageA(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    if (length < 0) return "(none)";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(listBox, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(std::strlen(text.c_str()));
    return text;
  }

  HWND m_parent = nullptr;
};

// Each dialog must be a child of the parent titled "Debug Window : i" and carry i in its "Debug
// Window Index" property. Its list box must be its child with control ID 1300 + i and be reachable
// through GetDlgItem, and every list box starts empty. The outer size of each dialog is 200 by
// 200.
TEST_F(DebugWindowTest, CreatesTenDialogsWithTheirListBoxes) {
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) {
    SCOPED_TRACE(i);
    const HWND dialog = GetDebugWindow(i);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(GetParent(dialog), m_parent);
    char title[64] = {};
    GetWindowTextA(dialog, title, sizeof(title));
    EXPECT_EQ(std::string(title), "Debug Window : " + std::to_string(i));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(dialog, "Debug Window Index")), i);

    const HWND listBox = GetDebugWindowListBox(i);
    ASSERT_NE(listBox, nullptr);
    EXPECT_EQ(GetParent(listBox), dialog);
    EXPECT_EQ(GetDlgCtrlID(listBox), 1300 + i);
    EXPECT_EQ(GetDlgItem(dialog, 1300 + i), listBox);
    // The list box fills the dialog's client area.
    RECT client = {}, box = {};
    GetClientRect(dialog, &client);
    GetClientRect(listBox, &box);
    EXPECT_EQ(box.right - box.left, client.right - client.left);
    EXPECT_EQ(box.bottom - box.top, client.bottom - client.top);
    RECT outer = {};
    GetWindowRect(dialog, &outer);
    EXPECT_EQ(outer.right - outer.left, 200);
    EXPECT_EQ(outer.bottom - outer.top, 200);
    EXPECT_EQ(Count(i), 0);
  }
  // Out-of-range indexes, below 0 or at 10, yield no dialog and no list box.
  EXPECT_EQ(GetDebugWindow(-1), nullptr);
  EXPECT_EQ(GetDebugWindow(10), nullptr);
  EXPECT_EQ(GetDebugWindowListBox(10), nullptr);
  // Creating the windows must leave the keyboard focus on the parent.
  EXPECT_EQ(GetFocus(), m_parent);
}

// The menu bar has one popup named "File", and its only item is "Save" with command 40001.
TEST_F(DebugWindowTest, DialogCarriesTheFileSaveMenu) {
  const HMENU menu = GetMenu(GetDebugWindow(0));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  char text[32] = {};
  GetMenuStringA(menu, 0, text, sizeof(text), MF_BYPOSITION);
  EXPECT_STREQ(text, "File");
  const HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 1);
  EXPECT_EQ(GetMenuItemID(file, 0), 40001u);
  GetMenuStringA(file, 40001, text, sizeof(text), MF_BYCOMMAND);
  EXPECT_STREQ(text, "Save");
}

// The focus is cleared first, so the final check shows that output hands it back to the parent.
// DebugOutput returns the full length, 23 bytes, but flags 0x8 and 0x20 (windows 0 and 2) each get
// only "first line". Flagged windows become visible, and window 1 stays hidden.
TEST_F(DebugWindowTest, TwoLineTextShowsOnlyItsFirstLineInTheFlaggedWindows) {
  SetFocus(nullptr);
  EXPECT_EQ(DebugOutput(0x8 | 0x20, "first line\nsecond line\n"), 23);
  EXPECT_EQ(Count(0), 1);
  EXPECT_EQ(Count(1), 0);
  EXPECT_EQ(Count(2), 1);
  EXPECT_EQ(Line(0, 0), "first line");
  EXPECT_EQ(Line(2, 0), "first line");
  EXPECT_TRUE(IsWindowVisible(GetDebugWindow(0)));
  EXPECT_FALSE(IsWindowVisible(GetDebugWindow(1)));
  EXPECT_EQ(GetFocus(), m_parent);

  // Lines collect in order and the last one is selected.
  DebugOutput(0x8, "third");
  DebugOutput(0x8, "\nafter an empty first line");
  ASSERT_EQ(Count(0), 3);
  EXPECT_EQ(Line(0, 1), "third");
  EXPECT_EQ(Line(0, 2), "");
  EXPECT_EQ(SendMessageA(GetDebugWindowListBox(0), LB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(Captured().empty());
}

// The text is cut on a copy, so the caller's buffer keeps its "\n". A 3000-byte line shows only
// its first 1023 bytes, and the source string keeps all 3000.
TEST_F(DebugWindowTest, SendLeavesTheCallersTextAndCutsLongLines) {
  char text[] = "one\ntwo";
  SendToDebugWindows(DebugWindowFlagFromIndex(4), text);
  EXPECT_STREQ(text, "one\ntwo");
  EXPECT_EQ(Line(4, 0), "one");

  std::string longText(3000, 'w');
  SendToDebugWindows(0x1000, &longText[0]);
  EXPECT_EQ(Line(9, 0), std::string(1023, 'w'));
  EXPECT_EQ(longText, std::string(3000, 'w'));
}

// With output switched off, flag 0x10 alone is dropped and returns 0, while 0x11 still reaches
// window 1 and returns its length, 6. DebugPrintf formats "%s %d" into "both 2". With flag 0x15
// the text goes to window 1 and is also the one entry in the capture.
TEST_F(DebugWindowTest, WindowsFollowTheDebugOutputSwitch) {
  EnableDebugOutput(FALSE);
  EXPECT_EQ(DebugOutput(0x10, "dropped"), 0);
  EXPECT_EQ(DebugOutput(0x11, "forced"), 6);
  EXPECT_EQ(DebugPrintf(0x15, "%s %d", "both", 2), 6);
  ASSERT_EQ(Count(1), 2);
  EXPECT_EQ(Line(1, 0), "forced");
  EXPECT_EQ(Line(1, 1), "both 2");
  ASSERT_EQ(Captured().size(), 1u);
  EXPECT_EQ(Captured()[0], "both 2");
}

// The file is removed first so a stale copy cannot satisfy the check. "ignored" never reached the
// list box, because only first lines are kept. Save writes each kept line followed by "\n", so the
// empty output becomes the final empty line.
TEST_F(DebugWindowTest, SaveCommandWritesEveryLineToItsFile) {
  std::remove("DebugWindow3.txt");
  const int flag = DebugWindowFlagFromIndex(3);
  DebugOutput(flag, "alpha\nignored");
  DebugPrintf(flag, "%s の読み込みに失敗しました\n", "ball.txt");
  DebugOutput(flag, "");
  SendMessageA(GetDebugWindow(3), WM_COMMAND, ID_DEBUG_WINDOW_SAVE, 0);
  EXPECT_EQ(ReadFile("DebugWindow3.txt"), "alpha\nball.txt の読み込みに失敗しました\n\n");

  // Saving again rewrites the file; other commands save nothing.
  std::remove("DebugWindow5.txt");
  // Command 40002 is not Save and must create no file. Save on a window with no lines then writes
  // an empty file.
  SendMessageA(GetDebugWindow(5), WM_COMMAND, 40002, 0);
  EXPECT_FALSE(FileExists("DebugWindow5.txt"));
  SendMessageA(GetDebugWindow(5), WM_COMMAND, ID_DEBUG_WINDOW_SAVE, 0);
  EXPECT_EQ(ReadFile("DebugWindow5.txt"), "");
}

TEST_F(DebugWindowTest, SaveWritesLinesPutIntoTheListBoxDirectly) {
  // Only SendToDebugWindows cuts lines itself; a line put into the list box directly is saved as
  // the list box keeps it.
  const std::string longLine(3000, 'q');
  // LB_ADDSTRING bypasses SendToDebugWindows, so nothing cuts this 3000-byte line to 1023 bytes.
  SendMessageA(GetDebugWindowListBox(6), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longLine.c_str()));
  SendMessageA(GetDebugWindowListBox(6), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("short"));
  const std::string kept = Line(6, 0);
  ASSERT_FALSE(kept.empty());
  // The list box decides how much of the line it keeps, so the check compares by prefix.
  EXPECT_EQ(kept, longLine.substr(0, kept.size()));
  // SaveDebugWindow takes the index for the file name and the list box to read, and writes
  // whatever the list box holds.
  SaveDebugWindow(6, GetDebugWindowListBox(6));
  EXPECT_EQ(ReadFile("DebugWindow6.txt"), kept + "\nshort\n");
  // A missing list box gives an empty file.
  SaveDebugWindow(7, nullptr);
  EXPECT_TRUE(FileExists("DebugWindow7.txt"));
  EXPECT_EQ(ReadFile("DebugWindow7.txt"), "");
}

// Only the window of the lowest set window flag is cleared: 0x18 empties window 0 and leaves
// window 1. A mask with no window bit clears nothing, and 0x10 alone then reaches window 1.
TEST_F(DebugWindowTest, ClearEmptiesOnlyTheLowestFlaggedWindow) {
  DebugOutput(0x8 | 0x10, "line");
  ClearDebugWindow(0x10 | 0x8);
  EXPECT_EQ(Count(0), 0);
  EXPECT_EQ(Count(1), 1);
  ClearDebugWindow(0x4);  // no window flag
  EXPECT_EQ(Count(1), 1);
  ClearDebugWindow(0x10);
  EXPECT_EQ(Count(1), 0);
}

// The handles are saved before destruction so the test can check the old windows are really gone,
// not only that the getters return null. The parent window survives.
TEST_F(DebugWindowTest, DestroyRemovesTheWindowsAndLaterOutputIsIgnored) {
  HWND dialogs[DEBUG_WINDOW_COUNT];
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) dialogs[i] = GetDebugWindow(i);
  DestroyDebugWindows();
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) {
    EXPECT_FALSE(IsWindow(dialogs[i]));
    EXPECT_EQ(GetDebugWindow(i), nullptr);
    EXPECT_EQ(GetDebugWindowListBox(i), nullptr);
  }
  EXPECT_TRUE(IsWindow(m_parent));

  // Output to windows that do not exist does nothing, not even move the focus.
  SetFocus(nullptr);
  // With no windows, DebugOutput still returns the text length, 14. It must not move the focus or
  // put anything into the capture.
  EXPECT_EQ(DebugOutput(0x1FF8, "nobody listens"), 14);
  ClearDebugWindow(0x8);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(Captured().empty());
  DestroyDebugWindows();  // twice is harmless
}

// Creating again must destroy every dialog of the first set and build new dialogs that own new
// list boxes; output to flag 0x1000 then lands in the new window 9.
TEST_F(DebugWindowTest, CreatingAgainReplacesTheFirstSet) {
  HWND first[DEBUG_WINDOW_COUNT];
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) first[i] = GetDebugWindow(i);
  CreateDebugWindows(m_parent);
  for (int i = 0; i < DEBUG_WINDOW_COUNT; ++i) {
    EXPECT_FALSE(IsWindow(first[i]));
    ASSERT_NE(GetDebugWindow(i), nullptr);
    ASSERT_NE(GetDebugWindowListBox(i), nullptr);
    EXPECT_EQ(GetParent(GetDebugWindowListBox(i)), GetDebugWindow(i));
  }
  DebugOutput(0x1000, "nine");
  EXPECT_EQ(Line(9, 0), "nine");
}

}  // namespace
