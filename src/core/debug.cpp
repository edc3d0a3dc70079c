// Diagnostic output channels: the debugger print, flag-routed output and the two log files.
// The debug windows live in debugwindow.cpp.
#include "core/debug.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "direct3d.h"

namespace {

// 1 at load; the process entry switches it off right after its single-instance check.
std::atomic<int> g_debugOutputSwitch{1};
// Gates both log files; nothing in the game turns it on.
std::atomic<int> g_logSwitch{0};
// One per log file: the first write of a process deletes the file, then clears its flag.
std::atomic<int> g_firstDebugInfoWrite{1};
std::atomic<int> g_firstOpenLogWrite{1};

const size_t kDebugPrintSize = 256;
const size_t kOutputSize = 1024;
const size_t kLogSize = 6144;

const char kDebugInfoFileName[] = "debug_info.txt";
const char kOpenLogFileName[] = "OpenLog.txt";

// Drops an incomplete UTF-8 sequence at the end of a text that was cut at `length` bytes.
size_t DropPartialCharacter(char* text, size_t length) {
  size_t start = length;
  size_t continuation = 0;
  while (start > 0 && continuation < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
    --start;
    ++continuation;
  }
  if (start == 0) return length;
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  size_t needed = 1;
  if (lead >= 0xF0) {
    needed = 4;
  } else if (lead >= 0xE0) {
    needed = 3;
  } else if (lead >= 0xC0) {
    needed = 2;
  }
  if (needed > 1 && continuation + 1 < needed) {
    length = start - 1;
    text[length] = '\0';
  }
  return length;
}

// Deletes a log file on the first write of the process (a file only, never a folder).
void DeleteOnFirstWrite(std::atomic<int>& firstWrite, const char* fileName) {
  if (firstWrite.exchange(0) != 0) DeleteFileA(fileName);
}

}  // namespace

int FormatDebugTextV(char* buffer, size_t size, const char* format, va_list args) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  if (format == nullptr) return 0;
  const int formatted = vsnprintf(buffer, size, format, args);
  if (formatted < 0) {
    buffer[0] = '\0';
    return 0;
  }
  if (static_cast<size_t>(formatted) < size) return formatted;
  return static_cast<int>(DropPartialCharacter(buffer, size - 1));
}

int FormatDebugText(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatDebugTextV(buffer, size, format, args);
  va_end(args);
  return length;
}

int DebugPrint(const char* format, ...) {
  char buffer[kDebugPrintSize];
  va_list args;
  va_start(args, format);
  const int length = FormatDebugTextV(buffer, sizeof(buffer), format, args);
  va_end(args);
  OutputDebugStringA(buffer);
  return length;
}

namespace {
// Texts DebugPrintOnce has sent; the music thread may print too.
std::mutex g_onceLock;
std::set<std::string>& SentOnce() {
  static std::set<std::string> sent;
  return sent;
}
}  // namespace

int DebugPrintOnce(const char* format, ...) {
  char buffer[kDebugPrintSize];
  va_list args;
  va_start(args, format);
  const int length = FormatDebugTextV(buffer, sizeof(buffer), format, args);
  va_end(args);
  {
    std::lock_guard<std::mutex> hold(g_onceLock);
    if (!SentOnce().insert(buffer).second) return 0;
  }
  OutputDebugStringA(buffer);
  return length;
}

int DebugOutput(int flags, const char* text) {
  if (g_debugOutputSwitch.load() == 0 && (flags & DEBUG_OUT_FORCE) == 0) return 0;

  char buffer[kOutputSize] = {};
  const int length = FormatDebugText(buffer, sizeof(buffer), "%s", text != nullptr ? text : "");
  if (flags & DEBUG_OUT_FILE) AppendDebugInfo(buffer);
  if (flags & DEBUG_OUT_DEBUGGER) OutputDebugStringA(buffer);
  if (IsDebugWindowFlag(flags)) SendToDebugWindows(flags, buffer);
  return length;
}

int DebugPrintf(int flags, const char* format, ...) {
  char buffer[kOutputSize] = {};
  va_list args;
  va_start(args, format);
  const int length = FormatDebugTextV(buffer, sizeof(buffer), format, args);
  va_end(args);
  DebugOutput(flags, buffer);
  return length;
}

int DebugTrace(const char* format, ...) {
  char buffer[kOutputSize] = {};
  va_list args;
  va_start(args, format);
  const int length = FormatDebugTextV(buffer, sizeof(buffer), format, args);
  va_end(args);
  DebugOutput(DEBUG_OUT_DEBUGGER, buffer);
  return length;
}

void AppendDebugInfo(const char* text) {
  if (g_logSwitch.load() == 0) return;
  DeleteOnFirstWrite(g_firstDebugInfoWrite, kDebugInfoFileName);
  FILE* file = std::fopen(kDebugInfoFileName, "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s", text != nullptr ? text : "");
  std::fclose(file);
}

int WriteLog(const char* format, ...) {
  if (g_logSwitch.load() == 0) return 0;

  // The log buffer of 6144 characters; a local one keeps the writer re-entrant.
  char buffer[kLogSize];
  va_list args;
  va_start(args, format);
  const int length = FormatDebugTextV(buffer, sizeof(buffer), format, args);
  va_end(args);

  DeleteOnFirstWrite(g_firstOpenLogWrite, kOpenLogFileName);
  FILE* file = std::fopen(kOpenLogFileName, "a");
  if (file != nullptr) {
    std::fputs(buffer, file);
    std::fclose(file);
  }
  return length;
}

void DebugPrintD3DXError(HRESULT hr) {
  char buffer[256] = {};
  D3DXGetErrorString(hr, buffer, sizeof(buffer));
  buffer[sizeof(buffer) - 1] = '\0';
  DebugPrint("%s\n", buffer);
}

void OutputToDebugger(const char* text) { OutputDebugStringA(text); }

void EnableDebugOutput(BOOL enable) { g_debugOutputSwitch.store(enable ? 1 : 0); }
BOOL IsDebugOutputEnabled() { return g_debugOutputSwitch.load() != 0 ? TRUE : FALSE; }
void SetLogSwitch(BOOL on) { g_logSwitch.store(on ? 1 : 0); }
BOOL GetLogSwitch() { return g_logSwitch.load() != 0 ? TRUE : FALSE; }

size_t CountDebugPrintOnceTexts() {
  std::lock_guard<std::mutex> hold(g_onceLock);
  return SentOnce().size();
}

void ResetDiagnosticState() {
  g_debugOutputSwitch.store(1);
  g_logSwitch.store(0);
  g_firstDebugInfoWrite.store(1);
  g_firstOpenLogWrite.store(1);
  std::lock_guard<std::mutex> hold(g_onceLock);
  SentOnce().clear();
}
