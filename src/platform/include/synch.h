// kernel32 synchronisation: mutexes, events, critical sections, threads and the waits on them.
//
// Mutexes. A named mutex is shared between processes: it is a lock file named from the mutex name,
// held with flock by the process that owns the mutex, so a lock file left behind by a process that
// died does not block anyone. The files live in $XDG_RUNTIME_DIR when that is this user's and
// closed to others, else in a folder of this user's own ($TMPDIR or /tmp, "vz-<uid>", mode 0700);
// a lock file that is not this user's single-link regular file is refused. When the files cannot
// be used, CreateMutexA says why (OutputDebugStringA) and fails with ERROR_ACCESS_DENIED. The owner
// also listens on a local socket of the same name, through which a second copy of the program of
// the same user asks it to show its window (see EnumWindows in user32.h).
//
// Threads run on std::thread. A thread handle is signalled once the thread has ended; closing it
// never stops the thread, which runs on and cleans up after itself. Events, mutexes and threads
// share the kernel handle table with files, so CloseHandle closes any of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "win32.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define ERROR_NOT_OWNER 288L
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#define ERROR_SIGNAL_REFCOUNT_EXCEEDED 156L

// ---------------------------------------------------------------------------------------------
// Mutexes
// ---------------------------------------------------------------------------------------------
// With a name that another handle (of this or another process) already holds, the new handle opens
// the same mutex, without ownership, and GetLastError() is ERROR_ALREADY_EXISTS; otherwise
// GetLastError() is 0. NULL on failure.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// FALSE (ERROR_NOT_OWNER) when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE hMutex);
#define CreateMutex CreateMutexA

// ---------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------
// A manual-reset event stays signalled until ResetEvent and releases every waiter; an auto-reset
// event releases one waiter and resets itself. A name opens the event of that name in this process
// when one exists (GetLastError() ERROR_ALREADY_EXISTS, the flags of the new call are ignored);
// named events are not shared with other processes.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// Releases the threads waiting at this moment (manual reset: all of them; auto reset: one, when
// any waits) and leaves the event reset.
BOOL PulseEvent(HANDLE hEvent);
#define CreateEvent CreateEventA

// ---------------------------------------------------------------------------------------------
// Waits
// ---------------------------------------------------------------------------------------------
// Waits for a kernel object: WAIT_OBJECT_0 once signalled, WAIT_TIMEOUT when dwMilliseconds
// (INFINITE: no limit) passed first, WAIT_FAILED (ERROR_INVALID_HANDLE) for handles that cannot be
// waited on. Mutexes are signalled when free or owned by the caller (waiting takes them); events
// while set (an auto-reset event is reset by the wait it releases); threads once they have ended.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// bWaitAll: waits until every object is signalled at the same time and takes them together,
// answering WAIT_OBJECT_0. Otherwise answers WAIT_OBJECT_0 + the lowest index of a signalled object
// (only that one is taken). WAIT_FAILED with ERROR_INVALID_PARAMETER for a count of 0 or more than
// MAXIMUM_WAIT_OBJECTS, no array, or (waiting for all) the same object twice.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds);

// ---------------------------------------------------------------------------------------------
// Critical sections
// ---------------------------------------------------------------------------------------------
// A re-entrant lock for the threads of this process: the owner may enter again and leaves as
// often as it entered. It is a plain member of the object it guards (not copyable). Leaving a
// critical section the calling thread does not own changes nothing (Windows would corrupt it).
typedef struct _CRITICAL_SECTION {
  std::recursive_mutex lock;
  std::atomic<DWORD> ownerThread{0};  // GetCurrentThreadId of the owner, 0 when free
  LONG depth = 0;                     // how often the owner entered; touched only by the owner
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// TRUE when entered (free, or already owned by the caller), FALSE when another thread owns it.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------
#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u
#define MAXIMUM_SUSPEND_COUNT 127
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

// A new thread running lpStartAddress(lpParameter); its return value is the exit code. With
// CREATE_SUSPENDED it does not start before ResumeThread. The stack size is not used (threads get
// the system's default stack). NULL on failure (GetLastError() ERROR_NOT_ENOUGH_MEMORY when the
// system has no thread to spare, ERROR_INVALID_PARAMETER without a start routine).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId);
// The C run-time's form of CreateThread: the handle as a number, 0 on failure with errno set
// (EAGAIN: no thread to spare, EINVAL: no start routine).
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr);
// Ends the calling thread with this exit code. In a thread made by CreateThread or _beginthreadex
// the thread's stack unwinds (destructors run) up to its start routine, so the code between must
// let exceptions through; any other thread ends through pthread_exit.
[[noreturn]] void _endthreadex(unsigned retval);
[[noreturn]] void ExitThread(DWORD dwExitCode);

// Suspend counts. A thread whose start routine has not been called yet (CREATE_SUSPENDED, or
// not yet scheduled) can be suspended, and waits until its count is back at 0. A running
// std::thread cannot be paused from outside: SuspendThread on a running thread fails with
// (DWORD)-1 and ERROR_NOT_SUPPORTED and the thread runs on; on a thread that has ended it fails
// with ERROR_ACCESS_DENIED. Otherwise both answer the count before the call; ResumeThread on a
// thread that is not suspended answers 0 and changes nothing. Closing the handle of a thread that
// is still suspended ends it without running: nothing could resume it any more.
DWORD SuspendThread(HANDLE hThread);
DWORD ResumeThread(HANDLE hThread);
// A running std::thread cannot be killed: FALSE with ERROR_NOT_SUPPORTED, and the thread runs on.
// A thread that has not started yet (still suspended) ends without running, with this exit code;
// one that has ended already is left as it is (TRUE).
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
// STILL_ACTIVE while the thread has not ended, then its exit code.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// The priority is recorded and answered by GetThreadPriority; the system's scheduling is left as
// it is (raising it would need privileges), so setting any valid level succeeds.
// THREAD_PRIORITY_ERROR_RETURN from GetThreadPriority for a handle that is not a thread.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);
// A number that is unique among the threads of the process (never 0), as CreateThread reports.
DWORD GetCurrentThreadId();
