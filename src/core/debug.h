// Diagnostic output: the debugger print used everywhere, flag-routed output, the log files and
// the debug windows. None of it changes what the game does.
//
// Every text that goes out is cut to the buffer of its channel instead of overrunning it; a cut
// never leaves half of a multi-byte (UTF-8) character at the end. The functions that return a
// length return the length of the text that was actually sent (after a cut), never more.
#pragma once

#include "win32.h"

// DebugPrint that sends each distinct text once per process (until ResetDiagnosticState): for
// reports that would otherwise repeat on every set-up or frame, such as a bad data value. Returns
// the length sent, 0 when the text went out before.
int DebugPrintOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flags of DebugOutput (several may be combined).
enum {
  DEBUG_OUT_FORCE = 0x1,     // output even while the debug-output switch is off
  DEBUG_OUT_FILE = 0x2,      // append to "debug_info.txt" (only with the log switch)
  DEBUG_OUT_DEBUGGER = 0x4,  // send to the debugger
  DEBUG_OUT_WINDOW0 = 0x8,   // 0x8 << i: add to debug window i (i = 0..9)
};

// Number of debug windows and the flag bits that address them (0x8 .. 0x1000).
enum { DEBUG_WINDOW_COUNT = 10, DEBUG_WINDOW_FLAGS = 0x1FF8 };

// Dialog and menu resources of the debug windows, and the "Save" command of their "File" menu.
enum { IDD_DEBUG_WINDOW = 101, IDR_DEBUG_WINDOW_MENU = 102, ID_DEBUG_WINDOW_SAVE = 40001 };

// printf-style print to the debugger (not gated). The text is cut to 255 characters; returns the
// length sent.
int DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Routes one text (cut to 1023 characters) by flags; returns 0 when the debug-output switch is off
// and the force flag is clear, otherwise the length of the copied text.
int DebugOutput(int flags, const char* text);
// printf-style DebugOutput; returns the length of the formatted text (at most 1023) whether or not
// the switch let it through.
int DebugPrintf(int flags, const char* format, ...) __attribute__((format(printf, 2, 3)));
// DebugPrintf with DEBUG_OUT_DEBUGGER.
int DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends to "debug_info.txt" (only with the log switch; the first write of a process deletes it).
void AppendDebugInfo(const char* text);
// printf-style append to "OpenLog.txt" (only with the log switch; the first write of a process
// deletes it). The text is cut to 6143 characters; returns its length, 0 with the switch off.
int WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintD3DXError(HRESULT hr);
void OutputToDebugger(const char* text);

// The debug-output switch (1 at load; the process entry turns it off) and the log switch
// (0, gates both log files and selects the untransformed paths of the line scrambler).
void EnableDebugOutput(BOOL enable);
BOOL IsDebugOutputEnabled();
void SetLogSwitch(BOOL on);
BOOL GetLogSwitch();

// Bounded vsnprintf/snprintf of every channel: formats into buffer (size > 0), cuts an over-long
// text (dropping a trailing partial UTF-8 character) and returns the length written; a format
// error leaves an empty text and returns 0.
int FormatDebugTextV(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int FormatDebugText(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Back to the state at load: debug output on, log switch off, both log files to be deleted by
// their next write, no text of DebugPrintOnce sent yet. For tests, which run many cases in one process.
void ResetDiagnosticState();
// How many texts DebugPrintOnce keeps as sent (each is kept for the life of the process). For tests.
size_t CountDebugPrintOnceTexts();

// Debug windows.
void CreateDebugWindows(HWND parent);
INT_PTR CALLBACK DebugWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void SaveDebugWindow(int index, HWND listBox);
// Adds the first line of the text (at most 1023 characters) to every existing window whose flag is
// set; the text itself is left unchanged.
void SendToDebugWindows(int flags, char* text);
void ClearDebugWindow(int flags);
void DestroyDebugWindows();
bool IsDebugWindowFlag(int flags);
int DebugWindowIndexFromFlag(int flags);
int DebugWindowFlagFromIndex(int index);
// The dialog and the list box of debug window i (null when it does not exist or i is out of range).
HWND GetDebugWindow(int index);
HWND GetDebugWindowListBox(int index);

// Registers dialog resource 101 and menu resource 102 in the resource table (registering again
// replaces them with the same). CreateDebugWindows calls it.
void RegisterDebugWindowResources();

// The class of the debug windows; no instance is ever made (the operations are the free functions
// above).
class CDebugWindow {
 public:
  virtual ~CDebugWindow() {}
};
