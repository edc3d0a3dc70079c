// The game's message loop in small, for the window and message tests.
#pragma once

#include <vector>

#include "user32.h"

namespace vztest {

// Takes and dispatches every waiting message until the queue is empty or WM_QUIT comes (which is
// taken, not dispatched), and answers the messages taken, in order.
inline std::vector<UINT> PumpMessages() {
  std::vector<UINT> taken;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    taken.push_back(msg.message);
    if (msg.message == WM_QUIT) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return taken;
}

}  // namespace vztest
