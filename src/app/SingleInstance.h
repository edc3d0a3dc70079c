// The single-instance guard: a named mutex derived from the program's own path. The first copy
// owns it for as long as it runs; a second copy finds it taken, brings the first copy's window to
// the front and ends.
#pragma once

#include <string>

#include "toolhelp.h"
#include "user32.h"
#include "win32.h"

// A lock that can be created by name, waited for and released.
class ILock {
 public:
  // 0 when the lock was made new, 1 when the name existed already, 2 when the name belongs to
  // another kind of object.
  virtual int Create(const char* name) = 0;
  virtual void Wait() = 0;
  virtual void Release() = 0;
  virtual ~ILock() {}
};

// A named kernel mutex, created owned.
class CNamedMutex : public ILock {
 public:
  CNamedMutex() = default;
  ~CNamedMutex() override { Release(); }
  CNamedMutex(const CNamedMutex&) = delete;
  CNamedMutex& operator=(const CNamedMutex&) = delete;

  int Create(const char* name) override;
  void Wait() override;
  void Release() override;
  HANDLE GetHandle() const { return m_hMutex; }

 private:
  HANDLE m_hMutex = nullptr;
};

// Takes a lock by name and waits for it when another holder has it. Nothing in the game uses it.
class CLockHolder {
 public:
  explicit CLockHolder(ILock* lock) : m_pLock(lock) {}
  virtual ~CLockHolder() {}

  // 0 when the lock is held (made new, or existed and was waited for), 1 when the name belongs to
  // another kind of object, -1 otherwise (or without a lock).
  int Lock(const char* name);
  void Unlock();

 private:
  ILock* m_pLock;
};

// Shows and fronts the first top-level window of a process running an executable of the given
// file name, found through the Toolhelp process snapshot.
class CProcessWindowFinder {
 public:
  CProcessWindowFinder();
  virtual ~CProcessWindowFinder() {}

  // 1 when no window was found or Toolhelp is missing, 0 when one was activated.
  int FindAndActivate(const char* path);

 private:
  typedef HANDLE(WINAPI* SnapshotFunction)(DWORD, DWORD);
  typedef BOOL(WINAPI* WalkFunction)(HANDLE, LPPROCESSENTRY32);

  static BOOL CALLBACK VisitWindow(HWND hWnd, LPARAM context);
  // The executable's file name of a process ("" when the snapshot does not list it).
  std::string GetProcessExeName(DWORD processId) const;

  std::string m_strExeName;
  SnapshotFunction m_pfnCreateSnapshot = nullptr;
  WalkFunction m_pfnProcessFirst = nullptr;
  WalkFunction m_pfnProcessNext = nullptr;
};

// The guard that WinMain keeps on its stack.
class CSingleInstance {
 public:
  explicit CSingleInstance(HINSTANCE hInstance) : m_hInstance(hInstance) {}
  virtual ~CSingleInstance() {}
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // true for the first copy (which now owns the mutex), false when another copy runs (its window
  // has been brought to the front). An empty name takes the mutex name from the program's path.
  bool CheckAlreadyRunning(const char* name);

 private:
  CNamedMutex m_mutex;
  HINSTANCE m_hInstance;
};

// The program's path (at most 260 characters) with every '\' replaced by '?', which a mutex name
// may not contain.
std::string MakeMutexName(HINSTANCE hInstance);
// The program's path, unchanged.
std::string GetModulePath(HINSTANCE hInstance);
