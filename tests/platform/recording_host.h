// A window host that records what the platform asked of the real window: the last show command
// and whether the window was raised. The single-instance tests and their probes install it.
#pragma once

#include "platform_host.h"

class RecordingHost : public WindowHost {
 public:
  int lastShow = -1;
  bool raised = false;
  void WindowShowCommand(HWND, int command) override { lastShow = command; }
  void WindowRaised(HWND) override { raised = true; }
};
