// The message queue in Win32's order, TranslateMessage's characters, the keyboard state and the
// joysticks as the window host reports them, screen metrics and cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "joystick.h"
#include "message_pump.h"
#include "platform_host.h"
#include "user32.h"

namespace {

// One call of RecordingProc as it arrived; tests compare only the message ids in order, or read
// wParam and lParam of a given entry by its index.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Global because the window procedure is a plain function with no test instance to reach; SetUp
// and the tests clear it so each check sees only its own calls.
std::vector<Seen> g_seen;

// Keeps only the messages some test asserts on, so the expected lists do not depend on whatever
// else DefWindowProcA sends; any id from WM_USER up counts, which covers every private message the
// tests post.
bool Recorded(UINT msg) {
  return msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY || msg == WM_CLOSE || msg == WM_ACTIVATE ||
         msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_SYSCOMMAND || msg == WM_SYSCHAR || msg >= WM_USER;
}

// Like the game's procedure: WM_DESTROY posts the quit message; the rest goes to DefWindowProcA.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Recorded before any handling, so WM_DESTROY appears in the list even though it returns early
  // below.
  if (Recorded(msg)) g_seen.push_back({hwnd, msg, wParam, lParam});
  if (msg == WM_DESTROY) {
    // The exit code 5 comes back as WM_QUIT's wParam, which the SendMessage test checks.
    PostQuitMessage(5);
    return 0;
  }
  // Answering twice the wParam lets a test see from SendMessageA's result that the procedure ran:
  // 21 gives 42.
  if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The window host's side as a test sets it: keys held down and joysticks.
class FakeHost : public EventHost {
 public:
  // A key with no entry reads as up; IsKeyDown checks count first so operator[] never inserts one.
  std::map<int, bool> keys;
  // False makes joyGetNumDevs answer 0.
  bool driver = true;
  std::vector<HostJoystick> joysticks;
  std::vector<MSG> toPost;  // posted on the next pump, as the host does with its events
  HWND target = nullptr;
  int pumps = 0;

  // Each call posts the waiting batch to target, ignoring each MSG's own hwnd, then empties it so
  // the batch goes out once; pumps lets a test see that the pump asked the host first.
  void PumpEvents() override {
    ++pumps;
    for (const MSG& m : toPost) PostMessageA(target, m.message, m.wParam, m.lParam);
    toPost.clear();
  }
  bool IsKeyDown(int vk) override { return keys.count(vk) && keys[vk]; }
  bool JoystickDriver() override { return driver; }
  int JoystickCount() override { return static_cast<int>(joysticks.size()); }
  // A negative index or one past the list answers false and leaves state untouched.
  bool GetJoystick(int index, HostJoystick* state) override {
    if (index < 0 || index >= JoystickCount()) return false;
    *state = joysticks[static_cast<size_t>(index)];
    return true;
  }
};

class MessagesTest : public ::testing::Test {
 protected:
  // Registered once for the whole suite, because every SetUp creates a window of this class.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Vossbar";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void SetUp() override {
    g_seen.clear();
    SetEventHost(&host_);
    RECT outer = {0, 0, 640, 480};
    // Grows the 640 x 480 client rectangle by the frame kStyle adds, so the window's client area
    // is exactly 640 x 480, as the first test checks.
    AdjustWindowRect(&outer, kStyle, FALSE);
    window_ = CreateWindowExA(0, "Vossbar", "Veroraz2006", kStyle, 0, 0, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    host_.target = window_;
    // Creation traffic is pumped away and forgotten so each test starts with an empty queue and an
    // empty record.
    Drain();
    g_seen.clear();
  }
  void TearDown() override {
    // Tests may already have destroyed the window; the Drain after removes the WM_QUIT that
    // WM_DESTROY posted, and the host is unset because host_ dies with the fixture.
    if (IsWindow(window_)) DestroyWindow(window_);
    Drain();
    SetEventHost(nullptr);
  }
  // Takes every waiting message, WM_QUIT included, and answers the messages' names in order.
  std::vector<UINT> Drain() { return vztest::PumpMessages(); }
  std::vector<UINT> SeenMessages() const {
    std::vector<UINT> out;
    for (const Seen& s : g_seen) out.push_back(s.msg);
    return out;
  }

  static constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  FakeHost host_;
  HWND window_ = nullptr;
};

TEST_F(MessagesTest, TheGameWindowHasAClientAreaOf640By480) {
  EXPECT_EQ(kStyle, 0x00CA0000u);
  RECT client;
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  // An index the metrics do not know answers 0.
  EXPECT_EQ(GetSystemMetrics(12345), 0);
  char className[16];
  // The answer is the length without the terminator: 7 for the seven letters.
  EXPECT_EQ(GetClassNameA(window_, className, sizeof className), 7);
  EXPECT_STREQ(className, "Vossbar");
  // The class lookup ignores case, a title alone is enough, and a wrong title fails even when the
  // class matches.
  EXPECT_EQ(FindWindowA("VOSSBAR", nullptr), window_);
  EXPECT_EQ(FindWindowA(nullptr, "Veroraz2006"), window_);
  EXPECT_EQ(FindWindowA("Vossbar", "Other"), nullptr);
}

TEST_F(MessagesTest, SendMessageAndDestroyWindowRunTheProcedureBeforeTheyReturn) {
  EXPECT_EQ(SendMessageA(window_, WM_USER + 1, 21, 0), 42);
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_USER + 1}));
  g_seen.clear();
  // WM_CLOSE to DefWindowProcA destroys the window at once; WM_DESTROY posts the quit message.
  SendMessageA(window_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // taken once
}

TEST_F(MessagesTest, QuitComesOutOnlyAfterEveryPostedMessage) {
  // WM_QUIT is posted between ordinary messages, yet the drain below must return it last.
  PostMessageA(window_, WM_USER + 2, 1, 0);
  PostQuitMessage(3);
  PostMessageA(window_, WM_USER + 3, 2, 0);
  PostMessageA(nullptr, WM_USER + 4, 3, 0);  // a thread message: taken, never dispatched
  MSG msg;
  // PM_NOREMOVE looks without taking.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 2, WM_USER + 3, WM_USER + 4, WM_QUIT}));
  // Only messages with a window reach the procedure; the thread message and WM_QUIT come out of
  // Drain but are never recorded.
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_USER + 2, WM_USER + 3}));
  EXPECT_TRUE(host_.pumps > 0);  // the host turned its events into messages first
}

TEST_F(MessagesTest, FiltersByWindowAndRangeAndGetMessageEndsOnQuit) {
  PostMessageA(window_, WM_USER + 5, 0, 0);
  PostMessageA(nullptr, WM_USER + 6, 0, 0);
  MSG msg;
  // A window filter of -1 takes only messages with no window, so WM_USER + 6 comes out although
  // WM_USER + 5 was posted first.
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 6));
  // The key range excludes WM_USER + 5, so nothing is taken and it stays queued for the next call.
  EXPECT_FALSE(PeekMessageA(&msg, window_, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, window_, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, window_);
  EXPECT_EQ(PostMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x123)), WM_USER, 0, 0), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE), FALSE);
  PostMessageA(window_, WM_USER + 7, 0, 0);
  PostQuitMessage(9);
  // TRUE for an ordinary message, FALSE once WM_QUIT is taken (its exit code in wParam), -1 for a
  // null MSG.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST_F(MessagesTest, MessagesOfADestroyedWindowAreDropped) {
  PostMessageA(window_, WM_USER + 8, 0, 0);
  DestroyWindow(window_);
  g_seen.clear();
  // Messages posted to the window before its destruction are removed; only the quit from
  // WM_DESTROY remains.
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_QUIT}));
  EXPECT_TRUE(g_seen.empty());
  MSG stale = {window_, WM_USER, 0, 0, 0, {0, 0}};
  // A message naming a dead window dispatches to nothing and answers 0.
  EXPECT_EQ(DispatchMessageA(&stale), 0);
}

TEST_F(MessagesTest, TranslateMessagePutsTheCharacterRightAfterItsKey) {
  struct Case {
    WPARAM vk;
    bool shift;
    int character;  // 0: none
  };
  // Letters with and without shift, a digit, a numpad digit and control characters give a
  // character; arrows, shift itself, a function key and a code with no character give none.
  const Case cases[] = {
      {'F', false, 'f'},       {'F', true, 'F'},       {'7', false, '7'},      {VK_NUMPAD3, false, '3'},
      {VK_SPACE, false, ' '},  {VK_ESCAPE, false, 27}, {VK_RETURN, false, 13}, {VK_TAB, false, 9},
      {VK_LEFT, false, 0},     {VK_SHIFT, true, 0},    {VK_F5, false, 0},      {0xE8, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vk " << c.vk << " shift " << c.shift);
    g_seen.clear();
    // The shift state is read through the host's IsKeyDown when the key is translated.
    host_.keys[VK_SHIFT] = c.shift;
    // The WM_USER + 9 marker posted after the key proves WM_CHAR is dispatched before the next
    // queued message.
    host_.toPost = {{nullptr, WM_KEYDOWN, c.vk, 0x00210001, 0, {0, 0}}, {nullptr, WM_USER + 9, 0, 0, 0, {0, 0}}};
    Drain();
    std::vector<UINT> expected = {WM_KEYDOWN};
    if (c.character) expected.push_back(WM_CHAR);
    expected.push_back(WM_USER + 9);
    ASSERT_EQ(SeenMessages(), expected);
    EXPECT_EQ(g_seen[0].wParam, c.vk);
    if (c.character) {
      EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(c.character));
      // WM_CHAR carries its key's lParam unchanged.
      EXPECT_EQ(g_seen[1].lParam, 0x00210001);
    }
  }
  MSG other = {window_, WM_KEYUP, 'F', 0, 0, {0, 0}};
  // A key-up gives no character, and translation answers FALSE.
  EXPECT_FALSE(TranslateMessage(&other));
  EXPECT_FALSE(TranslateMessage(nullptr));
}

TEST_F(MessagesTest, SystemCommandsGoThroughDefWindowProc) {
  // Showing first, then clearing, keeps showing's own messages out of the expected list.
  ShowWindow(window_, SW_SHOWNORMAL);
  g_seen.clear();
  // Minimising takes the activation away, with the minimised flag in the high word; restoring
  // gives it back.
  SendMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(GetWindowLongA(window_, GWL_STYLE) & WS_MINIMIZE);
  SendMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(GetWindowLongA(window_, GWL_STYLE) & WS_MINIMIZE);
  ASSERT_EQ(SeenMessages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_ACTIVATE, WM_SYSCOMMAND, WM_ACTIVATE}));
  // The low word is the activation state and the high word is the minimised flag.
  EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(MAKELONG(WA_INACTIVE, 1)));
  EXPECT_EQ(g_seen[3].wParam, static_cast<WPARAM>(MAKELONG(WA_ACTIVE, 0)));
  g_seen.clear();
  // The close command (and Alt+F4) ends in WM_CLOSE and the window's destruction.
  host_.toPost = {{nullptr, WM_SYSKEYDOWN, VK_F4, 0, 0, {0, 0}}};
  // Drain returns the key message itself and WM_QUIT; WM_SYSKEYDOWN is not recorded, so the
  // procedure's list starts at WM_SYSCOMMAND.
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_QUIT}));
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(MessagesTest, GetAsyncKeyStateHasTheHighBitWhileTheKeyIsDown) {
  host_.keys[VK_SHIFT] = true;
  host_.keys['W'] = true;
  host_.keys[VK_NUMPAD8] = false;
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0x8000);
  EXPECT_NE(GetAsyncKeyState('W') & 0x8000, 0);
  // A key explicitly up answers 0, exactly like a key the host never mentioned.
  EXPECT_EQ(GetAsyncKeyState(VK_NUMPAD8), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
  EXPECT_EQ(GetAsyncKeyState(0), 0);      // not a key
  EXPECT_EQ(GetAsyncKeyState(0x1234), 0);  // out of range
  SetEventHost(nullptr);
  EXPECT_EQ(GetAsyncKeyState('W'), 0);  // no host: nothing is down
  SetEventHost(&host_);
}

// Axes fill consecutive slots and axisCount counts them; buttons is a bit mask whose lowest bit is
// button 1.
HostJoystick Stick(std::initializer_list<int32_t> axes, int buttonCount, uint32_t buttons) {
  HostJoystick j;
  j.attached = true;
  std::snprintf(j.name, sizeof j.name, "Test pad");
  for (int32_t a : axes) j.axes[j.axisCount++] = a;
  j.buttonCount = buttonCount;
  j.buttons = buttons;
  return j;
}

TEST_F(MessagesTest, JoysticksReadTheirAxesFrom0To65535AndTheirButtonsAsBits) {
  host_.joysticks = {Stick({-32768, 32767}, 6, 0x2A), HostJoystick()};  // the second is unplugged
  // 16 whatever the host holds, as long as the driver is present.
  EXPECT_EQ(joyGetNumDevs(), 16u);
  JOYCAPSA caps;
  ASSERT_EQ(joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(caps.wXmin, 0u);
  EXPECT_EQ(caps.wXmax, 65535u);
  EXPECT_EQ(caps.wYmax, 65535u);
  EXPECT_EQ(caps.wNumButtons, 6u);
  EXPECT_EQ(caps.wNumAxes, 2u);
  EXPECT_STREQ(caps.szPname, "Test pad");
  // An unplugged stick and an id past the host's list both give JOYERR_PARMS; a size below
  // JOYCAPSA's gives MMSYSERR_INVALPARAM.
  EXPECT_EQ(joyGetDevCapsA(JOYSTICKID2, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_PARMS));
  EXPECT_EQ(joyGetDevCapsA(5, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_PARMS));
  EXPECT_EQ(joyGetDevCapsA(JOYSTICKID1, &caps, 10), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));

  struct Case {
    int32_t x, y;
    DWORD xpos, ypos;
  };
  // Each signed axis maps to value + 32768: -32768 gives 0, -1 gives 32767, 0 gives 32768, 32767
  // gives 65535.
  const Case cases[] = {{-32768, 32767, 0, 65535}, {0, -1, 32768, 32767}, {32767, -32768, 65535, 0}};
  for (const Case& c : cases) {
    host_.joysticks[0].axes[0] = c.x;
    host_.joysticks[0].axes[1] = c.y;
    JOYINFOEX info = {};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    ASSERT_EQ(joyGetPosEx(JOYSTICKID1, &info), static_cast<MMRESULT>(JOYERR_NOERROR));
    EXPECT_EQ(info.dwXpos, c.xpos);
    EXPECT_EQ(info.dwYpos, c.ypos);
    EXPECT_EQ(info.dwZpos, 32767u);  // an axis the stick lacks rests in the centre
    EXPECT_EQ(info.dwButtons, 0x2Au);  // buttons 2, 4 and 6
    // The number of set bits in 0x2A.
    EXPECT_EQ(info.dwButtonNumber, 3u);
  }
  // dwSize must match these 52 bytes; the size of 20 below is refused.
  EXPECT_EQ(sizeof(JOYINFOEX), 52u);
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNALL;
  EXPECT_EQ(joyGetPosEx(JOYSTICKID2, &info), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  // Id 2 lies under the 16 devices but past the host's two sticks, so it reads as unplugged; 99 is
  // past the 16, so it is a parameter error.
  EXPECT_EQ(joyGetPosEx(2, &info), static_cast<MMRESULT>(JOYERR_UNPLUGGED));  // nothing at that id
  EXPECT_EQ(joyGetPosEx(99, &info), static_cast<MMRESULT>(JOYERR_PARMS));
  info.dwSize = 20;
  EXPECT_EQ(joyGetPosEx(JOYSTICKID1, &info), static_cast<MMRESULT>(JOYERR_PARMS));
  EXPECT_EQ(joyGetPosEx(JOYSTICKID1, nullptr), static_cast<MMRESULT>(JOYERR_PARMS));
  host_.driver = false;
  EXPECT_EQ(joyGetNumDevs(), 0u);
}

TEST(TimerPeriodTest, TheSmallestPeriodIsOneMillisecond) {
  TIMECAPS caps;
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
  // The period is clamped to at least 1 and at most wPeriodMax; a minimum of 0 and a large maximum
  // give 1.
  const UINT period = std::min(std::max(caps.wPeriodMin, 1u), caps.wPeriodMax);
  EXPECT_EQ(period, 1u);
  EXPECT_EQ(timeBeginPeriod(period), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(period), static_cast<MMRESULT>(TIMERR_NOERROR));
  // A size of 1 is too small for TIMECAPS, so the call fails.
  EXPECT_NE(timeGetDevCaps(&caps, 1), static_cast<MMRESULT>(TIMERR_NOERROR));
}

TEST(CursorTest, StandardCursorsAndClipping) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  // Loading a standard cursor twice gives the same handle; an unknown id gives null.
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
  SetCursor(arrow);
  // SetCursor answers the cursor it replaces.
  EXPECT_EQ(SetCursor(nullptr), arrow);
  RECT clip = {10, 20, 30, 40}, got;
  EXPECT_TRUE(ClipCursor(&clip));
  GetClipCursor(&got);
  EXPECT_TRUE(EqualRect(&got, &clip));
  EXPECT_TRUE(ClipCursor(nullptr));
  GetClipCursor(&got);
  // Releasing the clip returns it to the whole screen, whose right edge is the 640 that
  // SM_CXSCREEN reports.
  EXPECT_EQ(got.right, 640);
  EXPECT_NE(LoadIconA(nullptr, MAKEINTRESOURCEA(105)), nullptr);
  InitCommonControls();
}

}  // namespace
