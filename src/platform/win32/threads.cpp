// Threads on std::thread, thread ids, and critical sections.
//
// Every thread is detached as soon as it starts: its handle object and the thread share a state
// record, so closing the handle never stops the thread (and no joinable std::thread is ever
// destroyed, which would end the process). Suspend counts, the exit code and whether the thread
// has ended live under WaitLock, so a thread handle is waited on like any other object.
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>
#include <thread>

#include "platform_testing.h"
#include "synch.h"
#include "waitable.h"

namespace vz {
namespace {

std::atomic<bool> g_failNextThread{false};
std::atomic<DWORD> g_nextThreadId{1};

DWORD NewThreadId() {
  DWORD id;
  do {
    id = g_nextThreadId.fetch_add(1);
  } while (id == 0);  // 0 means no thread
  return id;
}

thread_local DWORD t_threadId = 0;
// Whether this thread was started here (so _endthreadex may unwind to its start routine).
thread_local bool t_platformThread = false;

// Thrown by _endthreadex in a thread started here; caught by its start routine.
struct ThreadExit {
  DWORD code;
};

struct ThreadState {
  unsigned (*start)(void*) = nullptr;
  void* argument = nullptr;
  DWORD id = 0;
  // Guarded by WaitLock.
  DWORD suspendCount = 0;
  bool started = false;    // the start routine has been called
  bool ended = false;      // the thread has ended (or was terminated before it started)
  bool cancelled = false;  // ended before it started: it must not call the start routine
  DWORD exitCode = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
};

class ThreadObject : public WaitableObject {
 public:
  explicit ThreadObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}

  // The handle is gone and there is no other way to reach the thread: one still waiting for
  // ResumeThread could never start, so it ends instead of waiting until the process exits.
  ~ThreadObject() override {
    std::lock_guard<std::mutex> lock(WaitLock());
    if (!state_->started && !state_->ended && state_->suspendCount > 0) {
      state_->cancelled = true;
      state_->ended = true;
      WakeWaiters();
    }
  }

  bool Signalled(uint64_t) override { return state_->ended; }

  ThreadState& State() { return *state_; }

 private:
  std::shared_ptr<ThreadState> state_;
};

void RunThread(std::shared_ptr<ThreadState> state) {
  t_threadId = state->id;
  t_platformThread = true;
  {
    std::unique_lock<std::mutex> lock(WaitLock());
    WaitChanged().wait(lock, [&] { return state->suspendCount == 0 || state->cancelled; });
    if (state->cancelled) return;
    state->started = true;
  }
  DWORD code;
  try {
    code = state->start(state->argument);
  } catch (const ThreadExit& exit) {
    code = exit.code;
  }
  std::lock_guard<std::mutex> lock(WaitLock());
  state->exitCode = code;
  state->ended = true;
  WakeWaiters();
}

// The thread behind CreateThread and _beginthreadex. nullptr with *error an errno value on failure.
HANDLE StartThread(unsigned (*start)(void*), void* argument, unsigned flags, DWORD* id,
                   int* error) {
  if (!start) {
    *error = EINVAL;
    return nullptr;
  }
  if (g_failNextThread.exchange(false)) {
    *error = EAGAIN;
    return nullptr;
  }
  try {
    auto state = std::make_shared<ThreadState>();
    state->start = start;
    state->argument = argument;
    state->id = NewThreadId();
    state->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    auto object = std::make_shared<ThreadObject>(state);
    std::thread(RunThread, state).detach();
    *id = state->id;
    return AddHandle(std::move(object));
  } catch (const std::system_error& e) {
    *error = e.code().value() == ENOMEM ? ENOMEM : EAGAIN;
  } catch (const std::bad_alloc&) {
    *error = ENOMEM;
  }
  return nullptr;
}

[[noreturn]] void EndThread(DWORD code) {
  if (t_platformThread) throw ThreadExit{code};
  pthread_exit(nullptr);
}

bool ValidPriority(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      return true;
    default:
      return false;
  }
}

std::shared_ptr<ThreadObject> FindThread(HANDLE handle) {
  auto thread = LookupHandleAs<ThreadObject>(handle);
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

}  // namespace
}  // namespace vz

void FailNextThreadCreationForTesting() { vz::g_failNextThread.store(true); }

// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
  DWORD id = 0;
  int error = 0;
  HANDLE handle = vz::StartThread(lpStartAddress, lpParameter, dwCreationFlags, &id, &error);
  if (!handle) {
    SetLastError(error == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (lpThreadId) *lpThreadId = id;
  return handle;
}

uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr) {
  DWORD id = 0;
  int error = 0;
  HANDLE handle = vz::StartThread(start_address, arglist, initflag, &id, &error);
  if (!handle) {
    errno = error;
    return 0;
  }
  if (thrdaddr) *thrdaddr = id;
  return reinterpret_cast<uintptr_t>(handle);
}

void _endthreadex(unsigned retval) { vz::EndThread(retval); }

void ExitThread(DWORD dwExitCode) { vz::EndThread(dwExitCode); }

DWORD SuspendThread(HANDLE hThread) {
  auto thread = vz::FindThread(hThread);
  if (!thread) return static_cast<DWORD>(-1);
  std::lock_guard<std::mutex> lock(vz::WaitLock());
  vz::ThreadState& state = thread->State();
  DWORD error = ERROR_SUCCESS;
  if (state.ended) {
    error = ERROR_ACCESS_DENIED;
  } else if (state.started) {
    error = ERROR_NOT_SUPPORTED;  // a running std::thread cannot be stopped from outside
  } else if (state.suspendCount >= MAXIMUM_SUSPEND_COUNT) {
    error = ERROR_SIGNAL_REFCOUNT_EXCEEDED;
  } else {
    return state.suspendCount++;
  }
  SetLastError(error);
  return static_cast<DWORD>(-1);
}

DWORD ResumeThread(HANDLE hThread) {
  auto thread = vz::FindThread(hThread);
  if (!thread) return static_cast<DWORD>(-1);
  std::lock_guard<std::mutex> lock(vz::WaitLock());
  vz::ThreadState& state = thread->State();
  const DWORD previous = state.suspendCount;
  if (state.suspendCount > 0 && --state.suspendCount == 0) vz::WakeWaiters();
  return previous;
}

BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode) {
  auto thread = vz::FindThread(hThread);
  if (!thread) return FALSE;
  std::lock_guard<std::mutex> lock(vz::WaitLock());
  vz::ThreadState& state = thread->State();
  if (state.ended) return TRUE;
  if (state.started) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  state.cancelled = true;
  state.ended = true;
  state.exitCode = dwExitCode;
  vz::WakeWaiters();
  return TRUE;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = vz::FindThread(hThread);
  if (!thread) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(vz::WaitLock());
  *lpExitCode = thread->State().exitCode;
  return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  auto thread = vz::FindThread(hThread);
  if (!thread) return FALSE;
  if (!vz::ValidPriority(nPriority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(vz::WaitLock());
  thread->State().priority = nPriority;
  return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
  auto thread = vz::FindThread(hThread);
  if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> lock(vz::WaitLock());
  return thread->State().priority;
}

DWORD GetCurrentThreadId() {
  if (vz::t_threadId == 0) vz::t_threadId = vz::NewThreadId();
  return vz::t_threadId;
}

// ---------------------------------------------------------------------------------------------
// Critical sections
// ---------------------------------------------------------------------------------------------
// The lock inside is ready from construction; initialising only checks the bookkeeping.
void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  if (lpCriticalSection->ownerThread.load() == 0) lpCriticalSection->depth = 0;
}

// A critical section is not destroyed while its lock is held: the caller's own entries are left
// here, so the lock is free when the object that contains it goes away.
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  while (lpCriticalSection->ownerThread.load() == GetCurrentThreadId()) {
    LeaveCriticalSection(lpCriticalSection);
  }
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  lpCriticalSection->lock.lock();
  lpCriticalSection->ownerThread.store(GetCurrentThreadId());
  ++lpCriticalSection->depth;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection || !lpCriticalSection->lock.try_lock()) return FALSE;
  lpCriticalSection->ownerThread.store(GetCurrentThreadId());
  ++lpCriticalSection->depth;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection || lpCriticalSection->ownerThread.load() != GetCurrentThreadId()) return;
  if (--lpCriticalSection->depth == 0) lpCriticalSection->ownerThread.store(0);
  lpCriticalSection->lock.unlock();
}
