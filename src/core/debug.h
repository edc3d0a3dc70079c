// Diagnostic output: the debugger print used everywhere, flag-routed output, the log files and
// the debug windows. None of it changes what the game does.
#pragma once

#include "win32.h"

// Flags of DebugOutput (several may be combined).
enum {
  DEBUG_OUT_FORCE = 0x1,     // output even while the debug-output switch is off
  DEBUG_OUT_FILE = 0x2,      // append to "debug_info.txt" (only with the log switch)
  DEBUG_OUT_DEBUGGER = 0x4,  // send to the debugger
  DEBUG_OUT_WINDOW0 = 0x8,   // 0x8 << i: add to debug window i (i = 0..9)
};

// printf-style print to the debugger (not gated); returns the formatted length.
int DebugPrint(const char* format, ...);
int DebugOutput(int flags, const char* text);
int DebugPrintf(int flags, const char* format, ...);
int DebugTrace(const char* format, ...);
void AppendDebugInfo(const char* text);
int WriteLog(const char* format, ...);
void DebugPrintD3DXError(HRESULT hr);
void OutputToDebugger(const char* text);

// The debug-output switch (1 at load; the process entry turns it off) and the log switch
// (0, gates both log files and selects the untransformed paths of the line scrambler).
void EnableDebugOutput(BOOL enable);
BOOL IsDebugOutputEnabled();
void SetLogSwitch(BOOL on);
BOOL GetLogSwitch();

// Debug windows.
void CreateDebugWindows(HWND parent);
INT_PTR CALLBACK DebugWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void SaveDebugWindow(int index, HWND listBox);
void SendToDebugWindows(int flags, char* text);
void ClearDebugWindow(int flags);
void DestroyDebugWindows();
bool IsDebugWindowFlag(int flags);
int DebugWindowIndexFromFlag(int flags);
int DebugWindowFlagFromIndex(int index);
