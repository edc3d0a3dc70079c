// The SDL host on SDL's dummy drivers: the real window of the game's window, SDL events as the
// messages the game's procedure sees, the keyboard state, joysticks, and frames on screen.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "joystick.h"
#include "message_pump.h"
#include "platform_host.h"
#include "raster/surface.h"
#include "sdl_audio.h"
#include "sdl_host.h"
#include "user32.h"

namespace {

struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT CALLBACK GameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOVE:
    case WM_ACTIVATE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSCOMMAND:
    case WM_CLOSE:
    case WM_DESTROY: g_seen.push_back({msg, wParam, lParam}); break;
    default: break;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class SdlHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = GameProc;
    wc.lpszClassName = "Vossbar";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void SetUp() override {
    ASSERT_TRUE(vz::sdl::InstallHost());
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer = {0, 0, 640, 480};
    AdjustWindowRect(&outer, style, FALSE);
    g_seen.clear();
    window_ = CreateWindowExA(0, "Vossbar", "Veroraz2006", style, GetSystemMetrics(SM_CXSCREEN) / 2 - 320,
                              GetSystemMetrics(SM_CYSCREEN) / 2 - 240, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    Pump();
    g_seen.clear();
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
    Pump();
    vz::sdl::UninstallHost();
  }
  // Runs the game's loop until nothing waits.
  std::vector<UINT> Pump() { return vztest::PumpMessages(); }
  std::vector<UINT> SeenMessages() const {
    std::vector<UINT> out;
    for (const Seen& s : g_seen) out.push_back(s.msg);
    return out;
  }
  void PushKey(SDL_Scancode scancode, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(vz::sdl::HostSdlWindow());
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void PushWindowEvent(Uint8 what) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(vz::sdl::HostSdlWindow());
    event.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  HWND window_ = nullptr;
};

TEST_F(SdlHostTest, TheGameWindowGetsARealWindowOf640By480) {
  EXPECT_EQ(vz::sdl::HostWindow(), window_);
  SDL_Window* real = vz::sdl::HostSdlWindow();
  ASSERT_NE(real, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(real, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_STREQ(SDL_GetWindowTitle(real), "Veroraz2006");
  const Uint32 flags = SDL_GetWindowFlags(real);
  EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  // The client area is the game's screen: its origin is 0, 0.
  POINT origin = {0, 0};
  ClientToScreen(window_, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  g_seen.clear();
  SetWindowPos(window_, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_EQ(SeenMessages(), (std::vector<UINT>{WM_MOVE}));
  EXPECT_EQ(g_seen[0].lParam, MAKELONG(0, 0));
  // Dialogs and children stay in memory.
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, window_, nullptr, nullptr, nullptr);
  EXPECT_EQ(vz::sdl::HostSdlWindow(), real);
  DestroyWindow(child);
}

TEST_F(SdlHostTest, TheClosingSequenceKeepsTheRealWindowHidden) {
  // What the game's WM_CLOSE does before it destroys its window: size 0 x 0 and hidden, a tool
  // window, shown again.
  SDL_Window* real = vz::sdl::HostSdlWindow();
  SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW);
  SetWindowLongA(window_, GWL_EXSTYLE, GetWindowLongA(window_, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  EXPECT_FALSE(SDL_GetWindowFlags(real) & SDL_WINDOW_SHOWN);
  int width = 0, height = 0;
  SDL_GetWindowSize(real, &width, &height);
  EXPECT_EQ(width, 640);  // the real window keeps its size
  EXPECT_TRUE(DestroyWindow(window_));
  EXPECT_EQ(vz::sdl::HostSdlWindow(), nullptr);
  EXPECT_EQ(Pump(), (std::vector<UINT>{WM_QUIT}));
}

TEST_F(SdlHostTest, KeysBecomeKeyDownMessagesWithVirtualKeyCodes) {
  struct Case {
    SDL_Scancode scancode;
    WPARAM vk;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE}, {SDL_SCANCODE_TAB, VK_TAB},     {SDL_SCANCODE_F, 'F'},
      {SDL_SCANCODE_LEFT, VK_LEFT},     {SDL_SCANCODE_UP, VK_UP},       {SDL_SCANCODE_RIGHT, VK_RIGHT},
      {SDL_SCANCODE_DOWN, VK_DOWN},     {SDL_SCANCODE_KP_0, VK_NUMPAD0}, {SDL_SCANCODE_KP_8, VK_NUMPAD8},
      {SDL_SCANCODE_LSHIFT, VK_SHIFT},  {SDL_SCANCODE_RSHIFT, VK_SHIFT}, {SDL_SCANCODE_SPACE, VK_SPACE},
      {SDL_SCANCODE_Z, 'Z'},            {SDL_SCANCODE_1, '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    g_seen.clear();
    PushKey(c.scancode, true);
    Pump();
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(g_seen[0].wParam, c.vk);
    EXPECT_EQ(GetAsyncKeyState(static_cast<int>(c.vk)) & 0x8000, 0x8000);
    PushKey(c.scancode, false);
    Pump();
    EXPECT_EQ(g_seen.back().msg, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(GetAsyncKeyState(static_cast<int>(c.vk)), 0);
  }
  // F types 'f' through TranslateMessage; a key the game's keyboard lacks gives no message.
  g_seen.clear();
  PushKey(SDL_SCANCODE_F, true);
  PushKey(SDL_SCANCODE_AC_BACK, true);
  PushKey(SDL_SCANCODE_F, false);
  Pump();
  ASSERT_EQ(SeenMessages(), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>('f'));
  EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 0);
}

TEST_F(SdlHostTest, FocusAndMinimisingGiveActivateMessages) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  ASSERT_EQ(SeenMessages(), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATE}));
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(WA_INACTIVE));
  EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(WA_ACTIVE));
  g_seen.clear();
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Pump();
  ASSERT_EQ(SeenMessages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_ACTIVATE}));
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(SC_MINIMIZE));
  EXPECT_EQ(LOWORD(g_seen[1].wParam), WA_INACTIVE);
  EXPECT_NE(HIWORD(g_seen[1].wParam), 0);  // minimised
  g_seen.clear();
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Pump();
  ASSERT_EQ(SeenMessages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_ACTIVATE}));
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(SC_RESTORE));
  EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(MAKELONG(WA_ACTIVE, 0)));
}

// Coming back from the task bar gives the restore and the focus together, in either order. The
// last activation the window sees must say active and not minimised: one that still says
// minimised would leave the game paused although it is on screen with the focus.
TEST_F(SdlHostTest, RestoringWithTheFocusEndsActiveWhateverTheEventOrder) {
  const std::vector<std::vector<Uint8>> orders = {
      {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
      {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_RESTORED},
  };
  for (const std::vector<Uint8>& order : orders) {
    SCOPED_TRACE(order.front() == SDL_WINDOWEVENT_RESTORED ? "restore first" : "focus first");
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    ASSERT_TRUE(GetWindowLongA(window_, GWL_STYLE) & WS_MINIMIZE);
    g_seen.clear();
    for (Uint8 what : order) PushWindowEvent(what);
    Pump();
    const Seen* last = nullptr;
    for (const Seen& seen : g_seen) {
      if (seen.msg == WM_ACTIVATE) last = &seen;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->wParam, static_cast<WPARAM>(MAKELONG(WA_ACTIVE, 0)));
    EXPECT_FALSE(GetWindowLongA(window_, GWL_STYLE) & WS_MINIMIZE);
  }
}

TEST_F(SdlHostTest, TheCloseButtonAndQuitCloseTheWindowOnce) {
  for (Uint32 how : {static_cast<Uint32>(SDL_WINDOWEVENT), static_cast<Uint32>(SDL_QUIT)}) {
    SCOPED_TRACE(how);
    if (!IsWindow(window_)) SetUp();
    g_seen.clear();
    if (how == SDL_WINDOWEVENT) {
      PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    } else {
      SDL_Event quit = {};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);  // SDL follows the last window's close with a quit
    const std::vector<UINT> taken = Pump();
    EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(taken.back(), static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(vz::sdl::HostSdlWindow(), nullptr);
    TearDown();
  }
  SetUp();  // for the fixture's own TearDown
}

TEST_F(SdlHostTest, PresentedFramesReachTheWindow) {
  raster::Surface primary(640, 480, raster::PixelFormat::R5G6B5());
  SDL_Renderer* renderer = nullptr;
  for (int frame = 0; frame < 3; ++frame) {
    const uint16_t colour = frame == 0 ? 0xF800 : frame == 1 ? 0x07E0 : 0x001F;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) primary.SetPixel(x, y, x < 320 ? colour : static_cast<uint16_t>(x ^ y));
    }
    PresentPrimarySurface(window_, primary, nullptr);
    renderer = SDL_GetRenderer(vz::sdl::HostSdlWindow());
    ASSERT_NE(renderer, nullptr);
    std::vector<uint16_t> shown(640 * 480);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB565, shown.data(), 640 * 2), 0)
        << SDL_GetError();
    EXPECT_EQ(shown[0], colour);
    EXPECT_EQ(shown[479 * 640 + 319], colour);
    EXPECT_EQ(shown[5 * 640 + 400], static_cast<uint16_t>(400 ^ 5));
  }
  // A changed part alone: only that rectangle is copied again.
  RECT part = {600, 400, 640, 480};
  primary.SetPixel(610, 410, 0x1234);
  primary.SetPixel(10, 10, 0x4321);  // outside the part: not shown yet
  PresentPrimarySurface(window_, primary, &part);
  std::vector<uint16_t> shown(640 * 480);
  ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB565, shown.data(), 640 * 2), 0);
  EXPECT_EQ(shown[410 * 640 + 610], 0x1234);
  EXPECT_EQ(shown[10 * 640 + 10], 0x001F);
  // Odd calls do nothing: an empty surface, an unknown window, a rectangle off the surface.
  RECT outside = {700, 500, 800, 600};
  PresentPrimarySurface(window_, primary, &outside);
  PresentPrimarySurface(window_, raster::Surface(), nullptr);
  PresentPrimarySurface(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x44)), primary, nullptr);
  DestroyWindow(window_);
  PresentPrimarySurface(window_, primary, nullptr);  // the window is gone
}

// The test facility for runs of the real program: VZ_TEST_SCRIPT names timed key presses, pushed
// as real key events, and frame captures; lines it does not understand are skipped.
TEST_F(SdlHostTest, ATestScriptPressesKeysAndCapturesTheNextFrame) {
  DestroyWindow(window_);
  Pump();
  vz::sdl::UninstallHost();
  {
    FILE* script = std::fopen("host_script.txt", "w");
    ASSERT_NE(script, nullptr);
    std::fputs("# keys at once, a capture, and lines to skip\r\n"
               "0 key Escape 0\n"
               "0 key Tab 100000\n"
               "0 key Keypad_0 0\n"
               "nonsense\n"
               "3 key NoSuchKey\n"
               "4 capture\n"
               "5 jump high\n"
               "0 capture host_capture.bmp\n"
               "0 capture host_linked.bmp\n",
               script);
    std::fclose(script);
  }
  std::remove("host_capture.bmp");
  // A capture name that is a link to another file writes nothing through it.
  {
    FILE* victim = std::fopen("host_victim.txt", "w");
    ASSERT_NE(victim, nullptr);
    std::fputs("keep", victim);
    std::fclose(victim);
    std::remove("host_linked.bmp");
    ASSERT_EQ(symlink("host_victim.txt", "host_linked.bmp"), 0);
  }
  setenv("VZ_TEST_SCRIPT", "host_script.txt", 1);
  ASSERT_TRUE(vz::sdl::InstallHost());
  unsetenv("VZ_TEST_SCRIPT");
  window_ = CreateWindowExA(0, "Vossbar", "Veroraz2006", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                            646, 505, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window_, nullptr);
  ShowWindow(window_, SW_SHOWNORMAL);
  g_seen.clear();
  Pump();
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const Seen& seen : g_seen) {
    if (seen.msg == WM_KEYDOWN || seen.msg == WM_KEYUP) keys.push_back({seen.msg, seen.wParam});
  }
  EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{
                      {WM_KEYDOWN, VK_ESCAPE}, {WM_KEYUP, VK_ESCAPE}, {WM_KEYDOWN, VK_TAB},
                      {WM_KEYDOWN, VK_NUMPAD0}, {WM_KEYUP, VK_NUMPAD0}}));
  EXPECT_TRUE(GetAsyncKeyState(VK_TAB) & 0x8000);  // held until its release is due
  EXPECT_FALSE(GetAsyncKeyState(VK_ESCAPE) & 0x8000);

  // The capture takes the next frame shown, once.
  raster::Surface primary(640, 480, raster::PixelFormat::R5G6B5());
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) primary.SetPixel(x, y, x < 320 ? 0xF800 : 0x001F);
  }
  PresentPrimarySurface(window_, primary, nullptr);
  SDL_Surface* captured = SDL_LoadBMP("host_capture.bmp");
  ASSERT_NE(captured, nullptr) << SDL_GetError();
  EXPECT_EQ(captured->w, 640);
  EXPECT_EQ(captured->h, 480);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(captured, SDL_PIXELFORMAT_RGB888, 0);
  ASSERT_NE(rgb, nullptr);
  const Uint32* row = static_cast<const Uint32*>(rgb->pixels) + 100 * rgb->pitch / 4;
  EXPECT_EQ(row[10] & 0xF8FCF8, 0xF80000u);  // the 16-bit colours, however widened
  EXPECT_EQ(row[630] & 0xF8FCF8, 0x0000F8u);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(captured);
  std::remove("host_capture.bmp");
  {
    char kept[16] = {};
    FILE* victim = std::fopen("host_victim.txt", "r");
    ASSERT_NE(victim, nullptr);
    EXPECT_EQ(std::fread(kept, 1, sizeof kept - 1, victim), 4u);
    std::fclose(victim);
    EXPECT_STREQ(kept, "keep");
  }
  std::remove("host_linked.bmp");
  std::remove("host_victim.txt");
  PresentPrimarySurface(window_, primary, nullptr);
  EXPECT_EQ(SDL_LoadBMP("host_capture.bmp"), nullptr);
}

// What the process writes to standard error while one of these lives, for the test to read.
class StandardErrorCapture {
 public:
  explicit StandardErrorCapture(const char* path) : path_(path) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      dup2(fd, 2);
      close(fd);
    }
  }
  ~StandardErrorCapture() { Finish(); }
  std::string Finish() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    std::string text;
    if (FILE* f = std::fopen(path_.c_str(), "rb")) {
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    std::remove(path_.c_str());
    return text;
  }

 private:
  std::string path_;
  int saved_ = -1;
};

// A script name that is no regular file of a script's size is refused at once, with the reason on
// standard error, and the game starts without a script: a FIFO held start-up up, and /dev/zero
// was read into memory without end.
TEST_F(SdlHostTest, AScriptThatIsNoPlainFileOfAScriptsSizeIsRefusedAndTheGameStarts) {
  std::remove("script_fifo");
  ASSERT_EQ(mkfifo("script_fifo", 0600), 0);
  rmdir("script_folder");
  ASSERT_EQ(mkdir("script_folder", 0700), 0);
  {
    // A script that would press a key, padded past 1 MiB with a comment.
    FILE* big = std::fopen("script_big.txt", "w");
    ASSERT_NE(big, nullptr);
    std::fputs("0 key Escape 0\n# ", big);
    const std::string padding(1 << 20, 'x');
    std::fputs(padding.c_str(), big);
    std::fclose(big);
  }
  std::remove("script_missing.txt");
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"script_fifo", "script_fifo is not a plain file"},
      {"/dev/zero", "/dev/zero is not a plain file"},
      {"script_folder", "script_folder is not a plain file"},
      {"script_big.txt", "script_big.txt is larger than a script may be (at most 1 MiB)"},
      {"script_missing.txt", "cannot open script_missing.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    DestroyWindow(window_);
    Pump();
    vz::sdl::UninstallHost();
    setenv("VZ_TEST_SCRIPT", c.file, 1);
    StandardErrorCapture captured("script_stderr.txt");
    alarm(60);  // a start-up stuck in the FIFO ends the run instead of holding it up
    ASSERT_TRUE(vz::sdl::InstallHost());
    alarm(0);
    const std::string said = captured.Finish();
    unsetenv("VZ_TEST_SCRIPT");
    EXPECT_NE(said.find(std::string("VZ_TEST_SCRIPT: ") + c.reason), std::string::npos) << said;
    EXPECT_NE(said.find("running without a script"), std::string::npos) << said;
    window_ = CreateWindowExA(0, "Vossbar", "Veroraz2006", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 646, 505,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    g_seen.clear();
    Pump();
    for (const Seen& seen : g_seen) EXPECT_NE(seen.msg, static_cast<UINT>(WM_KEYDOWN));  // no script runs
  }
  std::remove("script_fifo");
  std::remove("script_big.txt");
  rmdir("script_folder");
}

TEST_F(SdlHostTest, VirtualJoysticksReadThroughWinmm) {
  EXPECT_EQ(joyGetNumDevs(), 16u);
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNALL;
  EXPECT_EQ(joyGetPosEx(JOYSTICKID1, &info), static_cast<MMRESULT>(JOYERR_UNPLUGGED));  // none yet
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 6, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  Pump();  // the host opens it when it hears of it
  SDL_Joystick* stick = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickIsVirtual(i)) stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
  }
  ASSERT_NE(stick, nullptr);
  JOYCAPSA caps;
  ASSERT_EQ(joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(caps.wNumButtons, 6u);
  EXPECT_EQ(caps.wXmax, 65535u);
  SDL_JoystickSetVirtualAxis(stick, 0, -32768);
  SDL_JoystickSetVirtualAxis(stick, 1, 32767);
  SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(stick, 4, SDL_PRESSED);  // button 5: outside the game's four
  Pump();
  ASSERT_EQ(joyGetPosEx(JOYSTICKID1, &info), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(info.dwXpos, 0u);
  EXPECT_EQ(info.dwYpos, 65535u);
  EXPECT_EQ(info.dwButtons & 0xF, static_cast<DWORD>(JOY_BUTTON2));
  EXPECT_EQ(info.dwButtons, 0x12u);
  SDL_JoystickDetachVirtual(device);
  Pump();
  EXPECT_EQ(joyGetPosEx(JOYSTICKID1, &info), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
}

TEST_F(SdlHostTest, MessageBoxesNeverBlockWithoutADisplay) {
  EXPECT_EQ(MessageBoxA(window_, "Fail to Rendering", "Vossbar", MB_OK), IDOK);
}

}  // namespace

// The host quits only the parts of SDL it started: the sound device installed beside it keeps
// running when the host goes first, and goes on its own later.
TEST(SdlHostShutdownTest, UninstallingTheHostLeavesTheSoundDeviceRunning) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(vz::sdl::InstallAudio());
  ASSERT_TRUE(vz::sdl::InstallHost());
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  vz::sdl::UninstallHost();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the host quit the sound device's subsystem";
  vz::sdl::UninstallAudio();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  unsetenv("SDL_AUDIODRIVER");
}
