// The SDL host: the real window of the game's main window, SDL's events as messages, keyboard and
// joystick state, the primary surface on screen, and message boxes.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "keys.h"
#include "platform_host.h"
#include "raster/surface.h"
#include "sdl_host.h"
#include "user32.h"

namespace vz {
namespace sdl {
namespace {

// -----------------------------------------------------------------------------------------------
// Test facility: a script of timed key presses and frame captures (see sdl_host.h)
// -----------------------------------------------------------------------------------------------
struct ScriptStep {
  enum Kind { KEY_DOWN, KEY_UP, CAPTURE };
  Uint32 at = 0;  // ms after the host was installed
  Kind kind = KEY_DOWN;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  std::string path;
};

// A script is a few kilobytes; a file larger than this is taken for something else.
constexpr size_t kMaxScriptBytes = size_t{1} << 20;

// The whole text of the script file. Only a regular file of at most kMaxScriptBytes is read, and
// it is opened without blocking: a FIFO named instead would hold start-up up, and a device such
// as /dev/zero would be read without end. false, with the reason on standard error, otherwise.
bool ReadScriptText(const char* fileName, std::string* text) {
  const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "VZ_TEST_SCRIPT: cannot open %s (%s); running without a script\n", fileName,
                 std::strerror(errno));
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    std::fprintf(stderr, "VZ_TEST_SCRIPT: %s is not a plain file; running without a script\n", fileName);
    return false;
  }
  // Read up to one byte past the limit, whatever size fstat gave (a file may grow meanwhile, and
  // files of /proc tell no size).
  std::string bytes;
  bool failed = false;
  char chunk[65536];
  while (!failed && bytes.size() <= kMaxScriptBytes) {
    const size_t room = kMaxScriptBytes + 1 - bytes.size();
    const ssize_t n = read(fd, chunk, std::min(sizeof chunk, room));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (failed) {
    std::fprintf(stderr, "VZ_TEST_SCRIPT: cannot read %s; running without a script\n", fileName);
    return false;
  }
  if (bytes.size() > kMaxScriptBytes) {
    std::fprintf(stderr,
                 "VZ_TEST_SCRIPT: %s is larger than a script may be (at most 1 MiB); running without a script\n",
                 fileName);
    return false;
  }
  *text = std::move(bytes);
  return true;
}

// Reads the script; a line it does not understand is reported and skipped. *frameClock is set
// when the script asks for its times on the frame clock ("clock frames").
std::vector<ScriptStep> ReadScript(const char* fileName, bool* frameClock) {
  std::vector<ScriptStep> steps;
  *frameClock = false;
  std::string text;
  if (!ReadScriptText(fileName, &text)) return steps;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    long long at = -1;
    std::string action;
    if (!(words >> at)) {
      std::istringstream directive(line);
      std::string first, second;
      directive >> first >> second;
      if (first == "clock" && (second == "frames" || second == "real")) {
        *frameClock = second == "frames";
        continue;
      }
      if (line.find_first_not_of(" \t") != std::string::npos &&
          line[line.find_first_not_of(" \t")] != '#') {
        std::fprintf(stderr, "VZ_TEST_SCRIPT line %d: no time\n", number);
      }
      continue;
    }
    words >> action;
    ScriptStep step;
    step.at = static_cast<Uint32>(std::max(0LL, std::min(at, 86400000LL)));
    if (action == "key") {
      std::string name;
      long long hold = 50;
      words >> name;
      if (!(words >> hold)) hold = 50;
      step.scancode = SDL_GetScancodeFromName(name.c_str());
      if (step.scancode == SDL_SCANCODE_UNKNOWN) {
        // Names with spaces ("Keypad 0", "Left Shift") are written with '_' for each space, as
        // the words of a line are split at spaces.
        std::replace(name.begin(), name.end(), '_', ' ');
        step.scancode = SDL_GetScancodeFromName(name.c_str());
      }
      if (step.scancode == SDL_SCANCODE_UNKNOWN) {
        std::fprintf(stderr, "VZ_TEST_SCRIPT line %d: unknown key '%s'\n", number, name.c_str());
        continue;
      }
      steps.push_back(step);
      step.kind = ScriptStep::KEY_UP;
      step.at += static_cast<Uint32>(std::max(0LL, std::min(hold, 60000LL)));
      steps.push_back(step);
    } else if (action == "capture") {
      step.kind = ScriptStep::CAPTURE;
      words >> step.path;
      if (step.path.empty()) {
        std::fprintf(stderr, "VZ_TEST_SCRIPT line %d: capture needs a file name\n", number);
        continue;
      }
      steps.push_back(step);
    } else {
      std::fprintf(stderr, "VZ_TEST_SCRIPT line %d: unknown action '%s'\n", number, action.c_str());
    }
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
  return steps;
}

// Writes a 16- or 32-bit screen surface as a BMP file. A link at the capture's name is not
// followed, and nothing but a plain file is overwritten.
bool SaveSurfaceBmp(const raster::Surface& surface, Uint32 format, const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    SDL_SetError("cannot write %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
    close(fd);
    SDL_SetError("%s is not a plain file", path.c_str());
    return false;
  }
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    SDL_SetError("cannot write %s", path.c_str());
    return false;
  }
  SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(surface.Row(0)), surface.Width(), surface.Height(),
      surface.Format().bitsPerPixel, surface.Pitch(), format);
  if (!view) {
    std::fclose(file);
    return false;
  }
  SDL_RWops* out = SDL_RWFromFP(file, SDL_TRUE);  // closes the file
  const bool saved = out && SDL_SaveBMP_RW(view, out, 1) == 0;
  if (!out) std::fclose(file);
  SDL_FreeSurface(view);
  return saved;
}

class Host : public WindowHost, public EventHost {
 public:
  Host() {
    for (int vk = 1; vk < 256; ++vk) keyScancodes_[static_cast<size_t>(vk)] = ScancodesOf(vk);
    OpenJoysticks();
  }

  ~Host() override {
    CloseWindow();
    for (SDL_Joystick* joystick : joysticks_) {
      if (joystick) SDL_JoystickClose(joystick);
    }
  }

  HWND Main() const { return main_; }
  SDL_Window* Window() const { return window_; }

  // -- WindowHost ------------------------------------------------------------------------------
  void WindowCreated(HWND hwnd) override {
    if (main_ || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return;
    char className[64];
    GetClassNameA(hwnd, className, sizeof className);
    if (std::strcmp(className, "#32770") == 0) return;  // dialogs stay in memory
    RECT client;
    GetClientRect(hwnd, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) {
      width = 640;
      height = 480;
    }
    window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN);
    if (!window_) {
      std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
      return;
    }
    SDL_StopTextInput();  // characters come from TranslateMessage, not from an input method
    main_ = hwnd;
    closeRequested_ = false;
    collapsed_ = false;
    pendingMinimized_ = -1;
  }

  void WindowDestroyed(HWND hwnd) override {
    if (hwnd == main_) CloseWindow();
  }

  // The real window keeps its size; a window sized to nothing (as the game does while it closes)
  // is not shown again.
  void WindowMoved(HWND hwnd, const RECT& windowRect) override {
    if (hwnd != main_ || !window_) return;
    collapsed_ = windowRect.right <= windowRect.left || windowRect.bottom <= windowRect.top;
    if (collapsed_) SDL_HideWindow(window_);
  }

  void WindowShown(HWND hwnd, BOOL visible) override {
    if (hwnd != main_ || !window_) return;
    if (visible && !collapsed_) {
      SDL_ShowWindow(window_);
    } else {
      SDL_HideWindow(window_);
    }
  }

  void WindowTextChanged(HWND hwnd, LPCSTR text) override {
    if (hwnd == main_ && window_) SDL_SetWindowTitle(window_, text ? text : "");
  }

  BOOL GetClientOrigin(HWND hwnd, POINT* origin) override {
    if (hwnd != main_ || !main_) return FALSE;
    origin->x = 0;  // the game's screen is its own client area
    origin->y = 0;
    return TRUE;
  }

  void WindowShowCommand(HWND hwnd, int command) override {
    if (hwnd != main_ || !window_) return;
    pendingMinimized_ = -1;  // the window's style says it from now on
    const bool minimized = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
    switch (command) {
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
        if (!minimized) SDL_MinimizeWindow(window_);
        break;
      case SW_RESTORE:
      case SW_SHOWNORMAL:
      case SW_SHOWDEFAULT:
        if (minimized) SDL_RestoreWindow(window_);
        break;
      default: break;
    }
  }

  void WindowRaised(HWND hwnd) override {
    if (hwnd == main_ && window_) SDL_RaiseWindow(window_);
  }

  // -- EventHost -------------------------------------------------------------------------------
  void PumpEvents() override {
    RunScript();
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event);
  }

  void WaitEvents(int timeoutMs) override { SDL_WaitEventTimeout(nullptr, timeoutMs); }

  bool IsKeyDown(int vk) override {
    if (vk <= 0 || vk > 255) return false;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (SDL_Scancode sc : keyScancodes_[static_cast<size_t>(vk)]) {
      if ((state && sc < count && state[sc]) || pressed_[sc]) return true;
    }
    return false;
  }

  bool JoystickDriver() override { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0; }
  int JoystickCount() override { return static_cast<int>(joysticks_.size()); }

  bool GetJoystick(int index, HostJoystick* state) override {
    if (!state || index < 0 || index >= JoystickCount()) return false;
    *state = HostJoystick();
    SDL_Joystick* joystick = joysticks_[static_cast<size_t>(index)];
    if (!joystick || !SDL_JoystickGetAttached(joystick)) return true;  // unplugged: keeps its slot
    state->attached = true;
    const char* name = SDL_JoystickName(joystick);
    std::snprintf(state->name, sizeof state->name, "%s", name ? name : "Joystick");
    state->axisCount = std::min(std::max(SDL_JoystickNumAxes(joystick), 0), 6);
    for (int i = 0; i < state->axisCount; ++i) state->axes[i] = SDL_JoystickGetAxis(joystick, i);
    state->buttonCount = std::min(std::max(SDL_JoystickNumButtons(joystick), 0), 32);
    for (int i = 0; i < state->buttonCount; ++i) {
      if (SDL_JoystickGetButton(joystick, i)) state->buttons |= 1u << i;
    }
    return true;
  }

  // -- Presentation ------------------------------------------------------------------------------
  void Present(HWND hwnd, const raster::Surface& primary, const RECT* source) {
    if (!window_ || (hwnd && hwnd != main_) || primary.Empty()) return;
    Uint32 format = 0;
    if (primary.Format() == raster::PixelFormat::R5G6B5()) {
      format = SDL_PIXELFORMAT_RGB565;
    } else if (primary.Format() == raster::PixelFormat::X1R5G5B5()) {
      format = SDL_PIXELFORMAT_RGB555;
    } else if (primary.Format().bitsPerPixel == 32 && primary.Format().rMask == 0xFF0000u) {
      format = SDL_PIXELFORMAT_RGB888;
    } else {
      return;  // not a screen format
    }
    if (!pendingCaptures_.empty()) {
      for (const std::string& path : pendingCaptures_) {
        if (!SaveSurfaceBmp(primary, format, path))
          std::fprintf(stderr, "capture %s: %s\n", path.c_str(), SDL_GetError());
      }
      pendingCaptures_.clear();
    }
    ++framesShown_;
    if (!renderer_) {
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
      if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (!renderer_) {
        std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return;
      }
    }
    if (!texture_ || textureFormat_ != format || textureWidth_ != primary.Width() || textureHeight_ != primary.Height()) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, primary.Width(), primary.Height());
      if (!texture_) return;
      textureFormat_ = format;
      textureWidth_ = primary.Width();
      textureHeight_ = primary.Height();
      source = nullptr;  // a new texture needs all of the surface
    }
    SDL_Rect update = {0, 0, primary.Width(), primary.Height()};
    if (source) {
      const int left = std::max<int>(0, source->left), top = std::max<int>(0, source->top);
      const int right = std::min<int>(primary.Width(), source->right);
      const int bottom = std::min<int>(primary.Height(), source->bottom);
      if (right <= left || bottom <= top) return;
      update = {left, top, right - left, bottom - top};
    }
    const uint8_t* pixels = primary.Row(update.y) + static_cast<size_t>(update.x) * primary.Format().BytesPerPixel();
    SDL_UpdateTexture(texture_, &update, pixels, primary.Pitch());
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void SetScript(std::vector<ScriptStep> steps, bool frameClock) {
    script_ = std::move(steps);
    nextStep_ = 0;
    scriptStart_ = SDL_GetTicks();
    frameClock_ = frameClock;
    framesShown_ = 0;
  }

 private:
  // Pushes the key events that are due as real SDL events (they are translated like the keyboard's
  // own) and arms the captures that are due for the next frame shown.
  void RunScript() {
    // On the frame clock a frame shown counts 1000 / 60 ms, so a slow run (a loaded machine, a
    // sanitizer build) reaches each step at the same point of the game as a fast one.
    const Uint32 now = frameClock_ ? static_cast<Uint32>(framesShown_ * 1000 / 60) : SDL_GetTicks() - scriptStart_;
    while (nextStep_ < script_.size() && script_[nextStep_].at <= now) {
      const ScriptStep& step = script_[nextStep_++];
      if (step.kind == ScriptStep::CAPTURE) {
        pendingCaptures_.push_back(step.path);
        continue;
      }
      SDL_Event event;
      std::memset(&event, 0, sizeof event);
      event.type = step.kind == ScriptStep::KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.state = step.kind == ScriptStep::KEY_DOWN ? SDL_PRESSED : SDL_RELEASED;
      event.key.windowID = window_ ? SDL_GetWindowID(window_) : 0;
      event.key.keysym.scancode = step.scancode;
      event.key.keysym.sym = SDL_GetKeyFromScancode(step.scancode);
      SDL_PushEvent(&event);
    }
  }

  void CloseWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    main_ = nullptr;
  }

  void OpenJoysticks() {
    if (!JoystickDriver()) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenJoystick(i);
  }

  // A joystick that comes back takes the first unplugged slot, so the others keep their ids.
  void OpenJoystick(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_Joystick* joystick : joysticks_) {
      if (joystick && SDL_JoystickInstanceID(joystick) == id) return;  // open already
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    if (!joystick) return;
    for (SDL_Joystick*& slot : joysticks_) {
      if (!slot || !SDL_JoystickGetAttached(slot)) {
        if (slot) SDL_JoystickClose(slot);
        slot = joystick;
        return;
      }
    }
    joysticks_.push_back(joystick);
  }

  // Whether the window is minimised once the messages posted so far are handled: a minimise or
  // restore posted in the same pump as a focus change has not reached the window's style yet.
  bool Minimized() const {
    if (pendingMinimized_ >= 0) return pendingMinimized_ == 1;
    return main_ && (GetWindowLongA(main_, GWL_STYLE) & WS_MINIMIZE) != 0;
  }

  void RequestClose() {
    if (!main_ || closeRequested_) return;
    closeRequested_ = true;
    PostMessageA(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  void Translate(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Scancode sc = event.key.keysym.scancode;
        const bool down = event.type == SDL_KEYDOWN;
        if (sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES) pressed_[sc] = down;
        const int vk = VirtualKeyOf(sc);
        if (!vk || !main_) return;
        const bool system = vk == VK_MENU || (event.key.keysym.mod & KMOD_ALT) != 0;
        const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // Repeat count 1, the scan code in bits 16-23, the previous state in bit 30, the
        // transition in bit 31.
        DWORD lParam = 1u | ((static_cast<DWORD>(sc) & 0xFF) << 16);
        if (!down || event.key.repeat) lParam |= 1u << 30;
        if (!down) lParam |= 1u << 31;
        PostMessageA(main_, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<LONG>(lParam)));
        return;
      }
      case SDL_WINDOWEVENT: {
        if (!window_ || event.window.windowID != SDL_GetWindowID(window_)) return;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostMessageA(main_, WM_ACTIVATE, MAKELONG(WA_ACTIVE, Minimized() ? 1 : 0), 0);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            std::fill(pressed_.begin(), pressed_.end(), false);
            PostMessageA(main_, WM_ACTIVATE, MAKELONG(WA_INACTIVE, Minimized() ? 1 : 0), 0);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            PostMessageA(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            pendingMinimized_ = 1;
            break;
          case SDL_WINDOWEVENT_RESTORED:
            if (Minimized()) {
              PostMessageA(main_, WM_SYSCOMMAND, SC_RESTORE, 0);
              pendingMinimized_ = 0;
            }
            break;
          case SDL_WINDOWEVENT_CLOSE: RequestClose(); break;
          default: break;
        }
        return;
      }
      case SDL_QUIT: RequestClose(); return;
      case SDL_JOYDEVICEADDED: OpenJoystick(event.jdevice.which); return;
      default: return;
    }
  }

  HWND main_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Uint32 textureFormat_ = 0;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool closeRequested_ = false;
  bool collapsed_ = false;
  // A minimise (1) or restore (0) posted to the window and not yet handled; -1 when none.
  int pendingMinimized_ = -1;
  std::array<bool, SDL_NUM_SCANCODES> pressed_{};
  std::array<std::vector<SDL_Scancode>, 256> keyScancodes_;
  std::vector<SDL_Joystick*> joysticks_;
  std::vector<ScriptStep> script_;
  size_t nextStep_ = 0;
  Uint32 scriptStart_ = 0;
  bool frameClock_ = false;
  uint64_t framesShown_ = 0;
  std::vector<std::string> pendingCaptures_;
};

Host* g_host = nullptr;

void PresentThroughHost(HWND window, const raster::Surface& primary, const RECT* source) {
  if (g_host) g_host->Present(window, primary, source);
}

// Video drivers that show nothing: a program on them runs, but no one sees it.
bool ShowsNothing(const char* driver) {
  return driver != nullptr && (SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0);
}

// A real box only where a display shows it: never with the dummy or offscreen drivers.
int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!g_host || !driver || ShowsNothing(driver)) return 0;
  std::vector<SDL_MessageBoxButtonData> buttons;
  auto add = [&buttons](int id, const char* label, Uint32 flags) { buttons.push_back({flags, id, label}); };
  const Uint32 enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  switch (type & 0xF) {
    case MB_OKCANCEL: add(IDOK, "OK", enter); add(IDCANCEL, "Cancel", escape); break;
    case 2: add(IDABORT, "Abort", 0); add(IDRETRY, "Retry", enter); add(IDIGNORE, "Ignore", escape); break;
    case MB_YESNOCANCEL: add(IDYES, "Yes", enter); add(IDNO, "No", 0); add(IDCANCEL, "Cancel", escape); break;
    case MB_YESNO: add(IDYES, "Yes", enter); add(IDNO, "No", escape); break;
    case MB_RETRYCANCEL: add(IDRETRY, "Retry", enter); add(IDCANCEL, "Cancel", escape); break;
    default: add(IDOK, "OK", enter | escape); break;
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData data;
  std::memset(&data, 0, sizeof data);
  data.flags = flags;
  data.window = (owner && owner == g_host->Main()) ? g_host->Window() : nullptr;
  data.title = caption ? caption : "Error";
  data.message = text ? text : "";
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return 0;
  return pressed > 0 ? pressed : IDCANCEL;  // closed without a button
}

// Whether InstallHost started the joystick subsystem (and so UninstallHost quits it).
bool g_joysticksStarted = false;

// Whether SDL_VIDEODRIVER names the driver.
bool AskedFor(const char* chosen, const char* driver) {
  return chosen != nullptr && driver != nullptr && SDL_strcasecmp(chosen, driver) == 0;
}

// One plain line on standard error: why there is nothing to show the game on, and what to do.
void SayNoDisplay(const char* why) {
  std::fprintf(stderr,
               "There is no display to show the game on (%s). Start it from a desktop session (over ssh, "
               "with X forwarding: ssh -X), or set SDL_VIDEODRIVER=dummy to run it without a window.\n",
               why);
}

}  // namespace

bool InstallHost() {
  if (g_host) return true;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool asked = chosen != nullptr && *chosen != '\0';
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool named = (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
  // Why nothing can be shown, for the line that says so.
  auto why = [&](const std::string& detail) {
    if (!named) return std::string("neither DISPLAY nor WAYLAND_DISPLAY is set");
    std::string text = "the display ";
    text += display != nullptr && *display != '\0' ? std::string("DISPLAY=") + display
                                                   : std::string("WAYLAND_DISPLAY=") + wayland;
    return text + " cannot be opened: " + detail;
  };
  // With no display named, the only screen left to try is the console's own.
  if (!asked && !named) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    const std::string error = SDL_GetError();
    if (asked && ShowsNothing(chosen)) {
      std::fprintf(stderr, "SDL_Init: %s\n", error.c_str());
    } else {
      SayNoDisplay(why(error).c_str());
    }
    return false;
  }
  // SDL falls back on a driver that shows nothing when no other works: only one asked for by name
  // runs so.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (ShowsNothing(driver) && !AskedFor(chosen, driver)) {
    const std::string detail = std::string("SDL found only its \"") + driver + "\" video driver, which shows nothing";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SayNoDisplay(why(detail).c_str());
    return false;
  }
  // Joysticks are read while the window is in the background too, as the game polls them.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  g_joysticksStarted = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  if (!g_joysticksStarted) std::fprintf(stderr, "no joysticks: %s\n", SDL_GetError());
  g_host = new Host;
  const char* script = secure_getenv("VZ_TEST_SCRIPT");
  if (script && *script) {
    bool frameClock = false;
    std::vector<ScriptStep> steps = ReadScript(script, &frameClock);
    g_host->SetScript(std::move(steps), frameClock);
  }
  SetWindowHost(g_host);
  SetEventHost(g_host);
  SetPresentHandler(PresentThroughHost);
  SetMessageBoxHandler(ShowMessageBox);
  return true;
}

void UninstallHost() {
  if (!g_host) return;
  SetMessageBoxHandler(nullptr);
  SetPresentHandler(nullptr);
  SetEventHost(nullptr);
  SetWindowHost(nullptr);
  delete g_host;
  g_host = nullptr;
  // Only the subsystems InstallHost started: the sound device (and anything else of the program
  // on SDL) may outlive the host, whatever the order of shut-down.
  if (g_joysticksStarted) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  g_joysticksStarted = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

HWND HostWindow() { return g_host ? g_host->Main() : nullptr; }
SDL_Window* HostSdlWindow() { return g_host ? g_host->Window() : nullptr; }

}  // namespace sdl
}  // namespace vz
