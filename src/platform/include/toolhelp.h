// Toolhelp process snapshots, reached like on Windows through GetProcAddress on the kernel module
// (GetModuleHandleA("KERNEL32.DLL")). A snapshot lists the running processes of the system with
// the file name of each one's executable.
#pragma once

#include "win32.h"

// A generic function address: cast it to the function's own type before calling.
typedef void(WINAPI* FARPROC)();
// Exported functions of the kernel module by name: "CreateToolhelp32Snapshot", "Process32First",
// "Process32Next". NULL (ERROR_PROC_NOT_FOUND) for others.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_LENGTH 24L

#define TH32CS_SNAPHEAPLIST 0x00000001
#define TH32CS_SNAPPROCESS 0x00000002
#define TH32CS_SNAPTHREAD 0x00000004
#define TH32CS_SNAPMODULE 0x00000008

typedef struct tagPROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];  // the executable's file name
} PROCESSENTRY32, *LPPROCESSENTRY32;

// Only TH32CS_SNAPPROCESS is supported; INVALID_HANDLE_VALUE otherwise. Close with CloseHandle.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// dwSize must be at least 296 (the entry up to and with szExeFile on 32-bit Windows).
// FALSE (ERROR_NO_MORE_FILES) after the last entry.
BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
