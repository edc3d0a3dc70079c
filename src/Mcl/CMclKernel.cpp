/*
 * Implements the kernel-object wrappers and the error report they share. CMclReportError formats a
 * Win32 code with a file name and line, sends the text to OutputDebugStringA and throws the code
 * as a DWORD. CMclKernel owns one handle, which its waits pass straight to the system calls and
 * its destructor closes. CMclThread starts its thread in the constructor through _beginthreadex,
 * with a static entry function that calls the runner's ThreadProc; its other methods forward the
 * stored handle or id. CMclCriticalSection wraps one critical section from initialization to
 * deletion.
 */
#include "Mcl/CMclKernel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The file name that error reports name: this source, without the folders it was built from.
const char* LibrarySourceName() {
  const char* name = __FILE__;
  // Only '/' is searched for, so "src/Mcl/CMclKernel.cpp" gives "CMclKernel.cpp", and a name
  // without a slash is returned whole.
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

}  // namespace

void CMclReportError(DWORD dwError, LPCSTR lpFilename, int line) {
  const char* format = "CMcl Library Win32 Error 0x%08x(%d) at %s line %d\n";
  const char* file = lpFilename ? lpFilename : "";
  // The same bits are printed twice, in hex and as signed decimal: 0xFFFFFFFF appears as
  // "0xffffffff(-1)".
  const unsigned code = dwError;
  const int signedCode = static_cast<int>(dwError);
  // Sized for any file name, so a long path is never cut.
  const int length = std::snprintf(nullptr, 0, format, code, signedCode, file, line);
  // A negative length means snprintf failed; nothing is printed, but the code is still thrown.
  if (length > 0) {
    // The extra byte holds the terminating null that the second snprintf writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, code, signedCode, file, line);
    OutputDebugStringA(text.c_str());
  }
  throw static_cast<DWORD>(dwError);
}

// ---------------------------------------------------------------------------------------------
// CMclKernel
// ---------------------------------------------------------------------------------------------
CMclKernel::CMclKernel() : m_hHandle(nullptr), m_dwStatus(ERROR_INVALID_HANDLE) {}

CMclKernel::~CMclKernel() {
  // Both null and INVALID_HANDLE_VALUE mean there is no handle to close.
  if (m_hHandle && m_hHandle != INVALID_HANDLE_VALUE) CloseHandle(m_hHandle);
  m_hHandle = nullptr;
}

HANDLE CMclKernel::GetHandle() const { return m_hHandle; }

DWORD CMclKernel::Status() const { return m_dwStatus; }

DWORD CMclKernel::Wait(DWORD dwMilliseconds) {
  return WaitForSingleObject(m_hHandle, dwMilliseconds);
}

DWORD CMclKernel::WaitForTwo(CMclWaitable& rCMclWaitable, BOOL bWaitAll, DWORD dwMilliseconds) {
  const HANDLE handles[2] = {m_hHandle, rCMclWaitable.GetHandle()};
  // A result of WAIT_OBJECT_0 means this object, WAIT_OBJECT_0 + 1 the other one.
  return WaitForMultipleObjects(2, handles, bWaitAll, dwMilliseconds);
}

// ---------------------------------------------------------------------------------------------
// CMclThread
// ---------------------------------------------------------------------------------------------
CMclThread::CMclThread(CMclRunnable* pCMclRunnable, unsigned uInitFlag,
                       LPSECURITY_ATTRIBUTES lpSecurity, unsigned uStackSize)
    : m_dwThreadId(0), m_pRunner(pCMclRunnable) {
  const uintptr_t handle = _beginthreadex(lpSecurity, uStackSize, &CMclThread::CallThreadProc,
                                          m_pRunner, uInitFlag, &m_dwThreadId);
  m_hHandle = reinterpret_cast<HANDLE>(handle);
  // _beginthreadex returns 0 on failure and sets errno, which becomes the status.
  if (!m_hHandle || m_hHandle == INVALID_HANDLE_VALUE) {
    m_hHandle = nullptr;
    m_dwStatus = static_cast<DWORD>(errno);
    // The exception leaves the constructor; the base destructor finds no handle to close.
    CMclReportError(m_dwStatus, LibrarySourceName(), 24);
  }
  // Reached only on success, because CMclReportError never returns.
  m_dwStatus = 0;
}

CMclThread::~CMclThread() = default;

unsigned CMclThread::CallThreadProc(void* pvParam) {
  CMclRunnable* runner = static_cast<CMclRunnable*>(pvParam);
  // A null runner ends the thread at once with exit code 0.
  return runner ? runner->ThreadProc() : 0;
}

DWORD CMclThread::Suspend() { return SuspendThread(m_hHandle); }

DWORD CMclThread::Resume() { return ResumeThread(m_hHandle); }

BOOL CMclThread::Terminate(DWORD dwExitCode) { return TerminateThread(m_hHandle, dwExitCode); }

BOOL CMclThread::GetExitCode(DWORD* pdwExitCode) {
  return GetExitCodeThread(m_hHandle, pdwExitCode);
}

BOOL CMclThread::SetPriority(int nPriority) { return SetThreadPriority(m_hHandle, nPriority); }

int CMclThread::GetPriority() { return GetThreadPriority(m_hHandle); }

DWORD CMclThread::GetThreadId() { return m_dwThreadId; }

// ---------------------------------------------------------------------------------------------
// CMclCriticalSection
// ---------------------------------------------------------------------------------------------
CMclCriticalSection::CMclCriticalSection() { InitializeCriticalSection(&m_cs); }

CMclCriticalSection::~CMclCriticalSection() { DeleteCriticalSection(&m_cs); }

void CMclCriticalSection::Enter() { EnterCriticalSection(&m_cs); }

void CMclCriticalSection::Leave() { LeaveCriticalSection(&m_cs); }
