// kernel32 mutexes. A named mutex is shared between processes: it is a lock file (in
// $XDG_RUNTIME_DIR, else /tmp) named from the mutex name, held with flock by the process that owns
// the mutex, so a lock file left behind by a process that died does not block anyone. The owner
// also listens on a local socket of the same name, through which a second copy of the program
// asks it to show its window (see EnumWindows in user32.h).
#pragma once

#include "win32.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define ERROR_NOT_OWNER 288L

// With a name that another handle (of this or another process) already holds, the new handle opens
// the same mutex, without ownership, and GetLastError() is ERROR_ALREADY_EXISTS; otherwise
// GetLastError() is 0. NULL on failure.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// FALSE (ERROR_NOT_OWNER) when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE hMutex);
// Waits for a kernel object. Mutexes: WAIT_OBJECT_0 once owned (the owner may take it again),
// WAIT_TIMEOUT; WAIT_FAILED (ERROR_INVALID_HANDLE) for handles that cannot be waited on.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
#define CreateMutex CreateMutexA
