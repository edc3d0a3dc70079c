// The window and its procedure after the real start-up (headless, in-memory window table): its
// geometry, the blit rectangles of a move, activation, the Tab/F/Esc keys; and ReleaseAll's
// order, its idempotence and its guard against running inside itself.
#include "app_fixture.h"
#include "app_test_util.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/RenderStateBlock.h"

namespace {

using apptest::AppTest;
using apptest::S;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// x and y as WM_MOVE carries them: a position left of or above the screen in 16-bit form.
int Word(int v) { return v & 0xFFFF; }

// WM_ACTIVATE's wParam: the activation state and whether the window is minimised.
WPARAM Activation(int state, int minimized) {
  return static_cast<WPARAM>(static_cast<DWORD>(state) | static_cast<DWORD>(minimized) << 16);
}

// WM_MOVE's lParam: x and y in its two words.
LPARAM MovedTo(int x, int y) {
  return static_cast<LPARAM>(static_cast<DWORD>(Word(x)) | static_cast<DWORD>(Word(y)) << 16);
}

TEST(BltRectsTest, OnlyThePartOfTheWindowOnTheScreenIsCopied) {
  struct Case {
    const char* what;
    int x, y;
    RECT dest, src;
  };
  const int W = 1024, H = 768;
  const Case cases[] = {
      {"on the screen", 100, 50, {100, 50, 740, 530}, {0, 0, 640, 480}},
      {"at the origin", 0, 0, {0, 0, 640, 480}, {0, 0, 640, 480}},
      {"touching the bottom-right corner", 384, 288, {384, 288, 1024, 768}, {0, 0, 640, 480}},
      {"off the left edge", Word(-100), 50, {0, 50, 540, 530}, {100, 0, 640, 480}},
      {"off the top edge", 100, Word(-30), {100, 0, 740, 450}, {0, 30, 640, 480}},
      {"off the right edge", 900, 50, {900, 50, 1024, 530}, {0, 0, 124, 480}},
      {"off the bottom edge", 100, 700, {100, 700, 740, 768}, {0, 0, 640, 68}},
      {"off the left and bottom", Word(-600), 760, {0, 760, 40, 768}, {600, 0, 640, 8}},
      {"wholly off the left", Word(-700), 50, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"wholly off the top", 100, Word(-480), {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"at the right edge", 1024, 50, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT dest = {-1, -1, -1, -1}, src = {-1, -1, -1, -1};
    ComputeBltRects(c.x, c.y, W, H, &dest, &src);
    EXPECT_TRUE(SameRect(dest, c.dest)) << Show(dest);
    EXPECT_TRUE(SameRect(src, c.src)) << Show(src);
    // Copied one to one: both always have the same size.
    EXPECT_EQ(dest.right - dest.left, src.right - src.left);
    EXPECT_EQ(dest.bottom - dest.top, src.bottom - src.top);
  }
}

class WindowTest : public AppTest {};

TEST_F(WindowTest, TheWindowHasAFixedClientOf640By480CentredOnTheScreen) {
  Start();
  ASSERT_NE(g_hWnd, nullptr);
  EXPECT_EQ(FindWindowA("Vossbar", "Veroraz2006"), g_hWnd);
  RECT client;
  ASSERT_TRUE(GetClientRect(g_hWnd, &client));
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  RECT outer;
  ASSERT_TRUE(GetWindowRect(g_hWnd, &outer));
  EXPECT_EQ(outer.left, GetSystemMetrics(SM_CXSCREEN) / 2 - 320);
  EXPECT_EQ(outer.top, GetSystemMetrics(SM_CYSCREEN) / 2 - 240);
  const LONG style = GetWindowLongA(g_hWnd, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
            WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);  // neither resizable nor maximisable
  EXPECT_TRUE(IsWindowVisible(g_hWnd));
  // The frame is copied onto the client area's place on the screen.
  POINT origin = {0, 0};
  ClientToScreen(g_hWnd, &origin);
  EXPECT_TRUE(SameRect(g_rcBltDest, RECT{origin.x, origin.y, origin.x + 640, origin.y + 480}))
      << Show(g_rcBltDest);
}

TEST_F(WindowTest, AMoveRecomputesTheBltRectangles) {
  Start();
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  SendMessageA(g_hWnd, WM_MOVE, 0, MovedTo(-100, -20));
  RECT dest, src;
  ComputeBltRects(Word(-100), Word(-20), W, H, &dest, &src);
  EXPECT_TRUE(SameRect(g_rcBltDest, dest)) << Show(g_rcBltDest);
  EXPECT_TRUE(SameRect(g_rcBltSrc, src)) << Show(g_rcBltSrc);
  EXPECT_EQ(g_rcBltSrc.left, 100);
  EXPECT_EQ(g_rcBltSrc.top, 20);
  // Wholly off the screen, a draw pass copies nothing and does not fail.
  SendMessageA(g_hWnd, WM_MOVE, 0, MovedTo(-2000, 0));
  g_isUpdatePhase = 0;
  EXPECT_EQ(RenderFrame(), 1);
  EXPECT_TRUE(S().shown.empty());
}

TEST_F(WindowTest, ActivationSetsTheActiveFlagAndPausesTimerZero) {
  Start();
  struct Case {
    WPARAM wParam;
    int active;
  };
  const Case cases[] = {
      {Activation(WA_INACTIVE, 0), 0}, {Activation(WA_ACTIVE, 0), 1},
      {Activation(WA_ACTIVE, 1), 0},   {Activation(WA_CLICKACTIVE, 0), 1},
      {Activation(WA_INACTIVE, 1), 0}, {Activation(WA_CLICKACTIVE, 1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    SendMessageA(g_hWnd, WM_ACTIVATE, c.wParam, 0);
    EXPECT_EQ(g_isActive, c.active);
    EXPECT_EQ(IsTimerPaused(0), c.active == 0);
  }
}

TEST_F(WindowTest, TabTogglesThePauseAndFTogglesTheFrameRate) {
  Start();
  SendMessageA(g_hWnd, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(g_isPaused, 1);
  EXPECT_TRUE(IsTimerPaused(0));
  SendMessageA(g_hWnd, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(g_isPaused, 0);
  EXPECT_FALSE(IsTimerPaused(0));
  for (WPARAM c : {WPARAM('f'), WPARAM('F')}) {
    SendMessageA(g_hWnd, WM_CHAR, c, 0);
    EXPECT_EQ(g_showFps, 1);
    SendMessageA(g_hWnd, WM_CHAR, c, 0);
    EXPECT_EQ(g_showFps, 0);
  }
  SendMessageA(g_hWnd, WM_CHAR, 'g', 0);
  SendMessageA(g_hWnd, WM_KEYDOWN, 'F', 0);  // the character, not the key, toggles
  EXPECT_EQ(g_showFps, 0);
  SendMessageA(g_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsTimerPaused(0));
}

TEST_F(WindowTest, EscClosesTheWindowReleasesEverythingAndPostsQuit) {
  Start();
  HWND window = g_hWnd;
  SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_isActive, 0);
  EXPECT_TRUE(IsReleased());
  EXPECT_EQ(g_lpDD, nullptr);
  MSG msg;
  bool quit = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
  // A frame that still comes touches nothing.
  g_isUpdatePhase = 1;
  EXPECT_EQ(RenderFrame(), 1);
  g_isUpdatePhase = 0;
  EXPECT_EQ(RenderFrame(), 1);
}

// -------------------------------------------------------------------------------------------------
// ReleaseAll
// -------------------------------------------------------------------------------------------------

// The graphics device's own count of references to its objects: ReleaseAll must give back exactly
// the main module's references, once.
struct RefCounts {
  ULONG dd, primary, back, d3d, device;
};

template <class T>
ULONG CountOf(T* object) {
  if (!object) return 0;
  return object->Release();  // the getter added one
}

RefCounts Counts() {
  CGraphicsDevice* g = CGraphicsDevice::GetInstance();
  return {CountOf(g->GetDirectDraw()), CountOf(g->GetPrimarySurface()),
          CountOf(g->GetBackSurface()), CountOf(g->GetDirect3D()), CountOf(g->GetDevice())};
}

class ReleaseTest : public AppTest {};

TEST_F(ReleaseTest, ReleaseAllGivesBackTheModulesReferencesOnceAndEverySurfaceBeforeTheDevices) {
  apptest::WriteFpsPictures();
  Start();
  ASSERT_EQ(g_fpsDisplay.Draw(g_lpBack), 1);  // its pictures are loaded
  ASSERT_NE(CRenderStateBlock::GetHandle(1), 0u);
  const RefCounts before = Counts();
  ReleaseAll();
  const RefCounts after = Counts();
  EXPECT_EQ(after.dd, before.dd - 1);
  EXPECT_EQ(after.primary, before.primary - 1);
  EXPECT_EQ(after.back, before.back - 1);
  EXPECT_EQ(after.d3d, before.d3d - 1);
  EXPECT_EQ(after.device, before.device - 1);
  for (void* p :
       {static_cast<void*>(g_lpDD), static_cast<void*>(g_lpPrimary), static_cast<void*>(g_lpBack),
        static_cast<void*>(g_lpD3D), static_cast<void*>(g_lpD3DDevice),
        static_cast<void*>(g_lpClipper), static_cast<void*>(g_lpDummySurface)}) {
    EXPECT_EQ(p, nullptr);
  }
  // The frame-rate display's surfaces and the state blocks went with the rest.
  IDirectDrawSurface7* target = CGraphicsDevice::GetInstance()->GetBackSurface();
  EXPECT_EQ(g_fpsDisplay.Draw(target), 0);
  target->Release();
  for (int i = 0; i < CRenderStateBlock::BLOCK_COUNT; ++i)
    EXPECT_EQ(CRenderStateBlock::GetHandle(i), 0u);

  // Twice is harmless: nothing is released a second time, no box is shown again.
  ReleaseAll();
  const RefCounts again = Counts();
  EXPECT_EQ(again.device, after.device);
  EXPECT_EQ(again.back, after.back);
  EXPECT_EQ(again.dd, after.dd);
}

TEST_F(ReleaseTest, TheStoredFailureIsShownFirstWhileTheDevicesStillExist) {
  Start();
  S().boxes.clear();  // a missing sound device speaks up at start-up
  g_errorText = "Fail to SetViewport";
  ReleaseAll();
  ASSERT_EQ(S().boxes.size(), 1u);
  EXPECT_EQ(S().boxes[0].text, "Fail to SetViewport");
  EXPECT_EQ(S().boxes[0].caption, "Vossbar");
  EXPECT_TRUE(S().boxes[0].devicesAlive);
  EXPECT_STREQ(g_errorText, "Fail to SetViewport");  // the text stays set
  ReleaseAll();
  EXPECT_EQ(S().boxes.size(), 1u);
}

// While the failure box is up, the window can be destroyed (its WM_DESTROY runs ReleaseAll
// again): the inner call must not release anything a second time.
TEST_F(ReleaseTest, AReleaseThatArrivesWhileTheBoxIsUpDoesNothing) {
  Start();
  S().boxes.clear();
  const RefCounts before = Counts();
  HWND window = g_hWnd;
  bool innerSawDevices = false;
  S().onBox = [&] {
    DestroyWindow(window);
    innerSawDevices = g_lpD3DDevice != nullptr;
  };
  g_errorText = "Fail to Rendering";
  ReleaseAll();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(innerSawDevices);  // the inner call left everything to the outer one
  EXPECT_EQ(S().boxes.size(), 1u);
  const RefCounts after = Counts();
  EXPECT_EQ(after.device, before.device - 1);
  EXPECT_EQ(after.back, before.back - 1);
  EXPECT_EQ(after.primary, before.primary - 1);
  EXPECT_EQ(after.dd, before.dd - 1);
  EXPECT_TRUE(IsReleased());
}

}  // namespace
