/*
 * Guards against a second running copy with a named mutex created owned. CSingleInstance names it
 * from the module path, and CNamedMutex::Create tells whether the name already existed. On a
 * clash, CProcessWindowFinder walks the top-level windows, looks up each one's executable through
 * a Toolhelp snapshot and fronts the first whose file name matches. CLockHolder wraps any ILock so
 * that it waits until the lock can be taken.
 */
#include "app/SingleInstance.h"

#include <cstring>

#include "pack/pelkfile.h"
#include "synch.h"

int CNamedMutex::Create(const char* name) {
  // A second Create replaces the first handle instead of leaking it.
  Release();
  m_hMutex = CreateMutexA(nullptr, TRUE, name);
  // GetLastError must be read at once, before another call overwrites it.
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return 1;
  // The name belongs to a non-mutex object; the handle is then null.
  if (error == ERROR_INVALID_HANDLE) return 2;
  return 0;
}

void CNamedMutex::Wait() {
  if (m_hMutex) WaitForSingleObject(m_hMutex, INFINITE);
}

void CNamedMutex::Release() {
  if (!m_hMutex) return;
  ReleaseMutex(m_hMutex);  // fails harmlessly for a handle that does not own the mutex
  CloseHandle(m_hMutex);
  m_hMutex = nullptr;
}

int CLockHolder::Lock(const char* name) {
  if (!m_pLock) return -1;
  const int result = m_pLock->Create(name);
  if (result == 0) return 0;
  if (result == 1) {
    // Blocks with no time-out until the other holder releases the mutex.
    m_pLock->Wait();
    return 0;
  }
  if (result == 2) return 1;
  return -1;
}

void CLockHolder::Unlock() {
  if (m_pLock) m_pLock->Release();
}

CProcessWindowFinder::CProcessWindowFinder() {
  // Toolhelp is looked up at run time; if an entry is missing, its pointer stays null and
  // FindAndActivate returns 1.
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  if (!kernel) return;
  m_pfnCreateSnapshot =
      reinterpret_cast<SnapshotFunction>(GetProcAddress(kernel, "CreateToolhelp32Snapshot"));
  m_pfnProcessFirst = reinterpret_cast<WalkFunction>(GetProcAddress(kernel, "Process32First"));
  m_pfnProcessNext = reinterpret_cast<WalkFunction>(GetProcAddress(kernel, "Process32Next"));
}

std::string CProcessWindowFinder::GetProcessExeName(DWORD processId) const {
  // A new snapshot is taken for every window visited.
  HANDLE snapshot = m_pfnCreateSnapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE || !snapshot) return std::string();
  PROCESSENTRY32 entry;
  std::memset(&entry, 0, sizeof entry);
  entry.dwSize = sizeof entry;
  std::string exe;
  for (BOOL more = m_pfnProcessFirst(snapshot, &entry); more;
       more = m_pfnProcessNext(snapshot, &entry)) {
    if (entry.th32ProcessID == processId) {
      exe.assign(entry.szExeFile, strnlen(entry.szExeFile, MAX_PATH));
      break;
    }
  }
  CloseHandle(snapshot);
  return exe;
}

BOOL CALLBACK CProcessWindowFinder::VisitWindow(HWND hWnd, LPARAM context) {
  CProcessWindowFinder* finder = reinterpret_cast<CProcessWindowFinder*>(context);
  DWORD processId = 0;
  GetWindowThreadProcessId(hWnd, &processId);
  const std::string exe = finder->GetProcessExeName(processId);
  if (exe.empty()) return TRUE;
  // Only file names are compared, so a copy started from another folder also matches.
  if (GetFileNamePart(exe) != finder->m_strExeName) return TRUE;
  ShowWindow(hWnd, SW_SHOWNORMAL);
  SetForegroundWindow(hWnd);
  // FALSE stops EnumWindows, which then returns FALSE, so FindAndActivate gives 0.
  return FALSE;
}

int CProcessWindowFinder::FindAndActivate(const char* path) {
  if (!m_pfnCreateSnapshot || !m_pfnProcessFirst || !m_pfnProcessNext) return 1;
  m_strExeName = GetFileNamePart(path ? path : "");
  return EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(this)) ? 1 : 0;
}

std::string GetModulePath(HINSTANCE hInstance) {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(hInstance), path, MAX_PATH);
  // A path cut at MAX_PATH is kept cut.
  return std::string(path, length < MAX_PATH ? length : MAX_PATH);
}

std::string MakeMutexName(HINSTANCE hInstance) {
  std::string name = GetModulePath(hInstance);
  for (char& c : name) {
    if (c == '\\') c = '?';
  }
  return name;
}

bool CSingleInstance::CheckAlreadyRunning(const char* name) {
  const std::string mutexName = (name && name[0]) ? std::string(name) : MakeMutexName(m_hInstance);
  // Results 1 and 2 both count as another copy running.
  if (m_mutex.Create(mutexName.c_str()) == 0) return true;
  CProcessWindowFinder finder;
  finder.FindAndActivate(GetModulePath(m_hInstance).c_str());
  return false;
}
