// The window procedure of the "Vossbar" class: activation and the pause keys steer the main
// loop's flags and timer 0, a move recomputes where the frame is copied, and closing the window
// takes the process down through ReleaseAll.
#include "app/App.h"
#include "core/timer.h"
#include "sound/sound.h"

namespace {

const int kTargetWidth = 640;
const int kTargetHeight = 480;

// One axis of a move: the coordinate in 16-bit form, the target's size along the axis and the
// screen's. Gives the visible span on the screen [destLow, destHigh) and in the target
// [srcLow, srcHigh).
void ClipAxis(int coordinate, int targetSize, int screenSize, LONG* destLow, LONG* destHigh,
              LONG* srcLow, LONG* srcHigh) {
  int position = coordinate;
  *srcLow = 0;
  if (coordinate > screenSize) {
    // Left of or above the screen: 65536 minus the distance.
    *srcLow = 65536 - coordinate;
    position = coordinate - 65536;
  }
  if (position + targetSize <= screenSize) {
    *srcHigh = targetSize;
    *destHigh = position + targetSize;
  } else {
    *srcHigh = screenSize - position;
    *destHigh = screenSize;
  }
  *destLow = position > 0 ? position : 0;
}

}  // namespace

void ComputeBltRects(int x, int y, int screenWidth, int screenHeight, RECT* dest, RECT* src) {
  RECT d;
  RECT s;
  ClipAxis(x, kTargetWidth, screenWidth, &d.left, &d.right, &s.left, &s.right);
  ClipAxis(y, kTargetHeight, screenHeight, &d.top, &d.bottom, &s.top, &s.bottom);
  // Wholly off the screen: nothing is visible, and an inverted rectangle would make the copy
  // fail (ending the game with "Fail to Rendering"), so both become empty.
  if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top) {
    d = RECT{0, 0, 0, 0};
    s = RECT{0, 0, 0, 0};
  }
  *dest = d;
  *src = s;
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: InitCommonControls(); return 0;

    case WM_DESTROY:
      ReleaseAll();
      if (hWnd == g_hWnd) g_hWnd = nullptr;
      PostQuitMessage(0);
      return 0;

    case WM_MOVE:
      ComputeBltRects(LOWORD(lParam), HIWORD(lParam), GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), &g_rcBltDest, &g_rcBltSrc);
      return 0;

    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
        g_isActive = 1;
        ResumeTimer(0);
      } else {
        g_isActive = 0;
        PauseTimer(0);
      }
      return 0;

    case WM_CLOSE:
      g_isActive = 0;
      StopStaticSound();
      SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW);
      SetWindowLongA(hWnd, GWL_EXSTYLE, GetWindowLongA(hWnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
      ShowWindow(hWnd, SW_SHOWNORMAL);
      UpdateWindow(hWnd);
      DestroyWindow(hWnd);
      return 0;

    case WM_SETCURSOR: return 0;

    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        SendMessageA(hWnd, WM_CLOSE, 0, 0);
      } else if (wParam == VK_TAB) {
        if (g_isPaused) {
          ResumeTimer(0);
          g_isPaused = 0;
        } else {
          PauseTimer(0);
          g_isPaused = 1;
        }
      }
      return 0;

    case WM_CHAR:
      if (wParam == 'F' || wParam == 'f') g_showFps = !g_showFps;
      return 0;

    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE) PauseTimer(0);
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);

    case WM_COMMAND:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOVING: return 0;

    default: return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }
}
