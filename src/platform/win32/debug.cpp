// Debugger output and message boxes: both end on standard error, one whole text at a time.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform_host.h"
#include "platform_testing.h"
#include "win32.h"

namespace {

std::mutex& OutputMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

DebugSink g_debugSink = nullptr;      // guarded by OutputMutex
DebugSink g_messageBoxSink = nullptr;  // guarded by OutputMutex
std::atomic<MessageBoxHandler> g_messageBoxHandler{nullptr};

void WriteStderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void SetDebugSinkForTesting(DebugSink sink) {
  std::lock_guard<std::mutex> lock(OutputMutex());
  g_debugSink = sink;
}

void SetMessageBoxSinkForTesting(DebugSink sink) {
  std::lock_guard<std::mutex> lock(OutputMutex());
  g_messageBoxSink = sink;
}

void SetMessageBoxHandler(MessageBoxHandler handler) { g_messageBoxHandler.store(handler); }

void OutputDebugStringA(LPCSTR lpOutputString) {
  if (!lpOutputString) return;
  std::lock_guard<std::mutex> lock(OutputMutex());
  if (g_debugSink) {
    g_debugSink(lpOutputString);
    return;
  }
  WriteStderr(lpOutputString);
}

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  std::string text = "[";
  text += lpCaption ? lpCaption : "Error";  // Windows' caption when none is given
  text += "] ";
  text += lpText ? lpText : "";
  text += '\n';
  {
    std::lock_guard<std::mutex> lock(OutputMutex());
    if (g_messageBoxSink) {
      g_messageBoxSink(text.c_str());
    } else {
      WriteStderr(text);
    }
  }
  if (MessageBoxHandler handler = g_messageBoxHandler.load()) {
    int answer = handler(hWnd, lpText, lpCaption, uType);
    if (answer != 0) return answer;
  }
  // No display: the first button's answer, as a player pressing Enter would give.
  switch (uType & 0xFu) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    case 2: return IDABORT;  // MB_ABORTRETRYIGNORE
    default: return IDOK;
  }
}
