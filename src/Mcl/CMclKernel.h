// A small class library over the kernel objects: the handle base shared by waitable objects, a
// thread that runs a runner object's thread procedure, and a critical section. A thread that
// cannot be created is reported with CMclReportError, which throws the error code (a DWORD); it is
// the only place in the game that throws.
#pragma once

#include "synch.h"
#include "win32.h"

// Prints "CMcl Library Win32 Error 0x...(...) at <file> line <line>" through OutputDebugStringA
// and throws dwError as a DWORD.
[[noreturn]] void CMclReportError(DWORD dwError, LPCSTR lpFilename, int line);

// Anything that has a kernel handle to wait on.
class CMclWaitable {
 public:
  virtual HANDLE GetHandle() const = 0;
  virtual DWORD Status() const = 0;

  // The handle of an object that may be missing: 0 for a null pointer.
  static HANDLE GetHandle(const CMclWaitable* pWaitable) {
    return pWaitable ? pWaitable->GetHandle() : nullptr;
  }

 protected:
  CMclWaitable() = default;
  // Objects are deleted through their own class (CMclKernel's destructor is virtual).
  ~CMclWaitable() = default;
};

// Owns one kernel handle and closes it when destroyed. Only derived objects exist.
class CMclKernel : public CMclWaitable {
 public:
  CMclKernel();
  CMclKernel(const CMclKernel&) = delete;  // the handle has one owner
  CMclKernel& operator=(const CMclKernel&) = delete;

  HANDLE GetHandle() const override;
  DWORD Status() const override;
  virtual ~CMclKernel() = 0;

  // WaitForSingleObject on the handle.
  DWORD Wait(DWORD dwMilliseconds);
  // WaitForMultipleObjects on this handle (index 0) and the other object's (index 1).
  DWORD WaitForTwo(CMclWaitable& rCMclWaitable, BOOL bWaitAll, DWORD dwMilliseconds);
  operator HANDLE() const { return GetHandle(); }

 protected:
  HANDLE m_hHandle;  // 0 until a derived class has made its object
  DWORD m_dwStatus;  // ERROR_INVALID_HANDLE until then, 0 once made, else the failure's code
};

// Implemented by the objects that a CMclThread runs.
class CMclRunnable {
 public:
  virtual ~CMclRunnable() = default;
  // Runs on the new thread; its result is the thread's exit code.
  virtual unsigned ThreadProc() = 0;
};

// A thread that runs pCMclRunnable->ThreadProc(). The runner is not owned and must outlive the
// thread. Throws (through CMclReportError) when the thread cannot be created. The owner waits for
// the thread to end before deleting the object; deleting it closes the handle, which never stops a
// running thread.
class CMclThread : public CMclKernel {
 public:
  explicit CMclThread(CMclRunnable* pCMclRunnable, unsigned uInitFlag = 0,
                      LPSECURITY_ATTRIBUTES lpSecurity = nullptr, unsigned uStackSize = 0);
  ~CMclThread() override;

  DWORD Suspend();
  DWORD Resume();
  BOOL Terminate(DWORD dwExitCode);
  BOOL GetExitCode(DWORD* pdwExitCode);
  BOOL SetPriority(int nPriority);
  int GetPriority();
  DWORD GetThreadId();

 protected:
  DWORD m_dwThreadId;
  CMclRunnable* m_pRunner;

 private:
  static unsigned CallThreadProc(void* pvParam);
};

// A critical section that its user enters and leaves; re-entrant for the owning thread.
class CMclCriticalSection {
 public:
  CMclCriticalSection();
  CMclCriticalSection(const CMclCriticalSection&) = delete;
  CMclCriticalSection& operator=(const CMclCriticalSection&) = delete;
  virtual ~CMclCriticalSection();

  void Enter();
  void Leave();
  CRITICAL_SECTION* GetCriticalSection() { return &m_cs; }

 protected:
  CRITICAL_SECTION m_cs;
};
