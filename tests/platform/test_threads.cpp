// Threads, events, critical sections and the waits on them, across real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform_testing.h"
#include "synch.h"

namespace {

// Waits (polling) until the condition holds; false after ten seconds, which no working
// implementation comes near.
template <class Condition>
bool Eventually(Condition condition) {
  // Each pass that fails sleeps 1 ms, so the 10000 passes set the ten-second bound, while a
  // condition that already holds returns on the first pass without sleeping.
  for (int i = 0; i < 10000; ++i) {
    if (condition()) return true;
    Sleep(1);
  }
  // One last check after the final sleep, so a condition that turns true during that sleep is
  // still reported as true and not as a timeout.
  return condition();
}

// Closes a handle at the end of a test, so a failed assertion leaks nothing.
struct ScopedHandle {
  // Takes over the handle as it is; a null handle is accepted and later simply not closed.
  explicit ScopedHandle(HANDLE h) : handle(h) {}
  // Runs when the test leaves its scope, including after an ASSERT_* returns early.
  ~ScopedHandle() {
    // Only non-null handles are closed, so a creation that answered null needs no separate cleanup
    // path.
    if (handle) CloseHandle(handle);
  }
  // Copying is deleted so that two owners can never close the same handle twice.
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  // The implicit conversion lets a ScopedHandle be passed straight to any API call that takes a
  // HANDLE.
  operator HANDLE() const { return handle; }
  HANDLE handle;
};

// Creates an unnamed event with default security: manual picks manual reset over auto reset, and
// signalled sets the initial state.
HANDLE Event(bool manual, bool signalled) {
  return CreateEventA(nullptr, manual, signalled, nullptr);
}

// A thread procedure that waits for the event passed to it and then answers 7.
unsigned WaitThenSeven(void* event) {
  // Blocks until the test sets the event, so the test can look at a thread that is still running;
  // the 7 returned afterwards is what GetExitCodeThread reports.
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  return 7;
}

// ---------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------
TEST(EventTest, ManualResetStaysSetUntilReset) {
  ScopedHandle event(Event(true, false));
  ASSERT_NE(event.handle, nullptr);
  // A pure poll (timeout 0) and a short 20 ms wait must both report WAIT_TIMEOUT on an event that
  // was never set.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(event));
  // Three waits in a row all succeed, because a satisfied wait does not consume a manual-reset
  // event.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  // Created already signalled, so even the INFINITE wait below returns at once and cannot hang the
  // test.
  ScopedHandle initiallySet(Event(true, true));
  EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(initiallySet, INFINITE), WAIT_OBJECT_0);
}

TEST(EventTest, AutoResetReleasesOneWaitAndResets) {
  // Auto reset and initially set: the first wait takes the signal, so the zero and 10 ms waits
  // that follow both time out.
  ScopedHandle event(Event(false, true));
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
  SetEvent(event);
  SetEvent(event);  // setting a set event counts once
  // Only one of these two waits succeeds after the double SetEvent, which shows the event holds a
  // flag rather than a count.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(EventTest, SetWakesWaitingThreads) {
  // Manual reset: one SetEvent releases every waiter. Auto reset: each SetEvent releases one.
  for (bool manual : {true, false}) {
    // Labels any failure inside the loop with the mode being tested.
    SCOPED_TRACE(manual ? "manual reset" : "auto reset");
    ScopedHandle event(Event(manual, false));
    // Counts the waiters whose wait succeeded; it is atomic because three threads increment it.
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
      // The waiters capture event and released by reference; both outlive the threads, which are
      // joined before the iteration ends.
      waiters.emplace_back([&] {
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++released;
      });
    }
    // The waiters may not be waiting yet; a manual-reset event stays set until they arrive, and an
    // auto-reset signal stays pending until one waiter takes it.
    SetEvent(event);
    if (!manual) {
      EXPECT_TRUE(Eventually([&] { return released.load() >= 1; }));
      // The 30 ms pause gives a second waiter that was wrongly released time to increment the
      // counter before the exact check below.
      Sleep(30);
      EXPECT_EQ(released.load(), 1);  // one SetEvent, one waiter
      SetEvent(event);
      EXPECT_TRUE(Eventually([&] { return released.load() >= 2; }));
      // The third SetEvent releases the last waiter; without it the join below would block
      // forever.
      SetEvent(event);
    }
    EXPECT_TRUE(Eventually([&] { return released.load() == 3; }));
    for (auto& t : waiters) t.join();
    // After the waits, the manual-reset event is still set, while the last waiter consumed the
    // auto-reset one.
    EXPECT_EQ(WaitForSingleObject(event, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
  }
}

TEST(EventTest, PulseReleasesWaitersAndLeavesTheEventReset) {
  for (bool manual : {true, false}) {
    SCOPED_TRACE(manual ? "manual reset" : "auto reset");
    // Starts signalled, so the first PulseEvent has a set state to clear.
    ScopedHandle event(Event(manual, true));
    // Nobody waits: the pulse only resets the event.
    EXPECT_TRUE(PulseEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // A waiting thread is released by a pulse (pulsed until it is, as it may not wait yet).
    std::atomic<bool> released{false};
    // released turns true only after WaitForSingleObject has returned WAIT_OBJECT_0 in the thread.
    std::thread waiter([&] { released = WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0; });
    // A pulse sent before the thread waits wakes no one and is lost, so the lambda pulses again on
    // every poll until the waiter reports that it was released.
    EXPECT_TRUE(Eventually([&] {
      PulseEvent(event);
      return released.load();
    }));
    waiter.join();
    // In both modes the pulse leaves the event reset once the waiter is gone.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  }
}

TEST(EventTest, NamedEventsOpenTheSameEvent) {
  const std::string name = "vz-threads-test-event";
  // A new name: GetLastError must be ERROR_SUCCESS here, not a code left over from an earlier
  // call.
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second =
      CreateEventA(nullptr, FALSE, TRUE, name.c_str());  // flags of an existing event are kept
  ASSERT_NE(second, nullptr);
  // Opening an existing name still returns a usable handle but sets ERROR_ALREADY_EXISTS.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The second handle is distinct yet refers to the same object, so closing one must not affect
  // the other.
  EXPECT_NE(first, second);
  // The existing unset state wins over the TRUE initial state passed in the second call.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // still manual reset
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // lives while a handle is open
  EXPECT_TRUE(CloseHandle(second));
  // Both handles are closed, so the name is free again and this creates a fresh, unset event
  // instead of reopening the old one.
  HANDLE fresh = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
  CloseHandle(fresh);
}

TEST(EventTest, BadHandlesFail) {
  // Closed at once, so event is a stale handle used below as bad input; a second CloseHandle on it
  // must fail.
  HANDLE event = Event(true, false);
  ASSERT_TRUE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(event));
  // A mutex is a valid handle of the wrong kind, so the event functions must reject it as well.
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, event, mutex}) {
    // Cleared first, so the ERROR_INVALID_HANDLE check proves the failing call itself set the
    // code.
    SetLastError(0);
    EXPECT_FALSE(SetEvent(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ResetEvent(bad));
    EXPECT_FALSE(PulseEvent(bad));
  }
  // Handles that are not waitable, or gone.
  FILE* file = std::fopen("threads-test.txt", "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  ScopedHandle opened(
      CreateFileA("threads-test.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(opened.handle, INVALID_HANDLE_VALUE);
  // WaitForSingleObject rejects a file handle in the same way as null, INVALID_HANDLE_VALUE and a
  // closed handle.
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, event, opened.handle}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // Closed by hand because mutex is a raw HANDLE rather than a ScopedHandle.
  CloseHandle(mutex);
}

// ---------------------------------------------------------------------------------------------
// WaitForMultipleObjects
// ---------------------------------------------------------------------------------------------
TEST(WaitMultipleTest, WaitAnyAnswersTheLowestSignalledAndTakesOnlyIt) {
  // All three are auto reset: a starts unset, b and c start set.
  ScopedHandle a(Event(false, false)), b(Event(false, true)), c(Event(false, true));
  const HANDLE handles[] = {a, b, c};
  // With b and c both signalled, the lowest index wins, so the wait answers WAIT_OBJECT_0 + 1 for
  // b.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);   // taken by the wait
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);  // left alone
  // Now nothing is signalled, so both a poll and a 15 ms wait time out.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 15), WAIT_TIMEOUT);

  // Released by a later SetEvent from another thread.
  std::thread setter([&] {
    // The delay means the main thread is most likely already blocked in the INFINITE wait when c
    // is set.
    Sleep(10);
    SetEvent(c);
  });
  // Only c can be signalled at this point, so index 2 is expected.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, INFINITE), WAIT_OBJECT_0 + 2);
  setter.join();
}

TEST(WaitMultipleTest, WaitAllTakesEverythingAtOnceOrNothing) {
  // autoSet starts set, manualOff starts unset and the mutex is unowned.
  ScopedHandle autoSet(Event(false, true)), manualOff(Event(true, false));
  ScopedHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  const HANDLE handles[] = {autoSet, manualOff, mutex};
  // manualOff holds the all-wait back, so both the poll and the 15 ms wait time out.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 15), WAIT_TIMEOUT);
  // Not all were signalled: nothing was taken.
  EXPECT_EQ(WaitForSingleObject(autoSet, 0), WAIT_OBJECT_0);
  // The successful single wait above consumed autoSet, so it is set again before the all-wait.
  SetEvent(autoSet);
  // The mutex is still free: another thread can take it.
  std::thread other([&] {
    // Checked from another thread because the owner of a mutex may take it again; only a second
    // thread can show it was free.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
  });
  other.join();

  std::thread setter([&] {
    // The same delay pattern: the main thread is blocked when the last missing object becomes
    // signalled.
    Sleep(10);
    SetEvent(manualOff);
  });
  // WAIT_OBJECT_0 from an all-wait means every object was acquired together.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, INFINITE), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(WaitForSingleObject(autoSet, 0), WAIT_TIMEOUT);  // the auto-reset event was taken
  EXPECT_EQ(WaitForSingleObject(manualOff, 0), WAIT_OBJECT_0);
  // And the mutex is ours: another thread cannot take it until we release it.
  std::thread blocked([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); });
  blocked.join();
  // The mutex must be released by the thread that owns it, which here is the main thread.
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(WaitMultipleTest, AMutexHeldElsewhereIsNotTakenByAWaitAnyOnAnEvent) {
  ScopedHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  ScopedHandle event(Event(true, false));
  ScopedHandle release(Event(true, false));
  std::atomic<bool> holding{false};
  // The owner takes the mutex, reports that it holds it, and keeps it until release is set.
  std::thread owner([&] {
    WaitForSingleObject(mutex, INFINITE);
    holding = true;
    WaitForSingleObject(release, INFINITE);
    ReleaseMutex(mutex);
  });
  // ASSERT so the test stops instead of checking waits against a mutex that was never taken.
  ASSERT_TRUE(Eventually([&] { return holding.load(); }));
  const HANDLE handles[] = {mutex, event};
  // The mutex is owned by the other thread and the event is unset, so nothing is ready.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 10), WAIT_TIMEOUT);
  SetEvent(event);
  // The event at index 1 satisfies the wait-any; the held mutex at index 0 is not taken.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  // Reset so the event cannot satisfy the next wait-any, leaving the mutex as the only way out.
  ResetEvent(event);
  SetEvent(release);
  // Once the owner lets go, the wait gets the mutex.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, INFINITE), WAIT_OBJECT_0);
  // This wait made the main thread the mutex owner, so it releases it here; the owner thread has
  // already finished, so the join below does not block.
  EXPECT_TRUE(ReleaseMutex(mutex));
  owner.join();
}

TEST(WaitMultipleTest, BadArgumentsFail) {
  ScopedHandle a(Event(true, true));
  // Closed at once to provide a handle that no longer exists.
  HANDLE gone = Event(true, true);
  CloseHandle(gone);
  // One more than the limit, every entry the same event; the first MAXIMUM_WAIT_OBJECTS entries
  // also serve the valid full-size wait at the end.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, a.handle);
  const HANDLE twice[] = {a, a};
  const HANDLE withGone[] = {a, gone};
  // Each case holds the arguments of one failing call and the error code that call must leave
  // behind.
  struct Case {
    const char* what;
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {"no handles", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
      {"too many", MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, ERROR_INVALID_PARAMETER},
      {"no array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"one object twice, all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
      {"closed handle", 2, withGone, FALSE, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each call, so a code left from an earlier case cannot satisfy the check.
    SetLastError(0);
    // The zero timeout keeps a case that wrongly succeeds from blocking the test.
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
  }
  // Waiting for any of one object twice is fine, and so are the full 64.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), WAIT_OBJECT_0);
}

// ---------------------------------------------------------------------------------------------
// Critical sections
// ---------------------------------------------------------------------------------------------
TEST(CriticalSectionTest, OwnerReentersAndOthersWaitUntilItLeavesAsOftenAsItEntered) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  // Together with the TryEnter below, the owner enters three times, so three leaves are needed
  // before any other thread can get in.
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  // Probes from a fresh thread that tries once without blocking and leaves at once if it got in,
  // so the probe never changes who holds the section.
  auto otherCanEnter = [&] {
    BOOL entered = FALSE;
    std::thread other([&] {
      entered = TryEnterCriticalSection(&cs);
      if (entered) LeaveCriticalSection(&cs);
    });
    other.join();
    return entered != FALSE;
  };
  EXPECT_FALSE(otherCanEnter());
  // Two of the three leaves: one level is still held, so the probe below fails.
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(otherCanEnter());
  // Another thread leaving what it does not own changes nothing.
  std::thread([&] { LeaveCriticalSection(&cs); }).join();
  EXPECT_FALSE(otherCanEnter());
  // The owner's third leave frees the section.
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(otherCanEnter());
  // Leaving once too often is harmless as well.
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(otherCanEnter());
  // Deleted while free, after the probe threads have joined.
  DeleteCriticalSection(&cs);
}

TEST(CriticalSectionTest, ExcludesOtherThreads) {
  struct Guarded {
    CRITICAL_SECTION cs;
    long counter = 0;  // plain: only the critical section keeps the updates apart
  } guarded;
  InitializeCriticalSection(&guarded.cs);
  std::vector<std::thread> threads;
  // Four threads of 20000 increments reach exactly 80000 only if no read-modify-write of the
  // counter overlaps another.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&guarded.cs);
        // Entered twice to exercise recursion under contention; both levels must be left before
        // another thread can enter.
        EnterCriticalSection(&guarded.cs);
        // The read and the write are kept apart, so an unprotected update would be lost between
        // them.
        const long seen = guarded.counter;
        guarded.counter = seen + 1;
        LeaveCriticalSection(&guarded.cs);
        LeaveCriticalSection(&guarded.cs);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(guarded.counter, 80000);
  DeleteCriticalSection(&guarded.cs);
}

TEST(CriticalSectionTest, DeletingWhileHeldByTheCallerFreesTheLock) {
  // On the heap so the test decides when the storage is freed after deletion.
  auto* cs = new CRITICAL_SECTION;
  InitializeCriticalSection(cs);
  // Entered twice, so deletion has to handle a recursion count above one.
  EnterCriticalSection(cs);
  EnterCriticalSection(cs);
  DeleteCriticalSection(cs);
  // An ownerThread of zero shows that deletion cleared the owner even though the caller still held
  // the section.
  EXPECT_EQ(cs->ownerThread.load(), 0u);
  delete cs;  // destroying a locked mutex would be undefined
}

// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------
TEST(ThreadTest, ExitCodeAndWaitOnTheHandle) {
  ScopedHandle gate(Event(true, false));
  // Starts at zero, so the check below shows that _beginthreadex wrote an id.
  unsigned id = 0;
  ScopedHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitThenSeven, gate.handle, 0, &id)));
  ASSERT_NE(thread.handle, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
  SetEvent(gate);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // The handle of an ended thread stays signalled for any later wait.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  // A null output pointer must fail with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(GetExitCodeThread(thread, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Writes the id as the new thread sees it and returns 0xFFFFFFFE, a value with the high bit set,
// which the test compares exactly as the exit code.
DWORD WINAPI ReportId(LPVOID out) {
  *static_cast<DWORD*>(out) = GetCurrentThreadId();
  return 0xFFFFFFFEu;
}

TEST(ThreadTest, CreateThreadReportsTheIdTheThreadSees) {
  DWORD seen = 0;
  DWORD id = 0;
  ScopedHandle thread(CreateThread(nullptr, 0, ReportId, &seen, 0, &id));
  ASSERT_NE(thread.handle, nullptr);
  // Once the wait returns, the thread has finished writing seen, so reading it is ordered after
  // the write.
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(seen, id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0xFFFFFFFEu);
}

TEST(ThreadTest, ThreadHandlesCountInWaitForMultipleObjects) {
  ScopedHandle gate(Event(true, false));
  ScopedHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitThenSeven, gate.handle, 0, nullptr)));
  ScopedHandle never(Event(true, false));
  // never sits at index 0 and stays unset until later, so only the thread's exit can end the first
  // wait-any.
  const HANDLE handles[] = {never, thread};
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 10), WAIT_TIMEOUT);
  SetEvent(gate);
  // Once the gate opens the thread exits, and its handle at index 1 satisfies the wait.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  // The all-wait still fails because never is unset.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(never);
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, INFINITE), WAIT_OBJECT_0);
}

// Sets the flag it was given at creation and exits with code 3.
unsigned MarkRan(void* flag) {
  static_cast<std::atomic<bool>*>(flag)->store(true);
  return 3;
}

TEST(ThreadTest, ASuspendedThreadStartsWhenItsCountIsBackToZero) {
  std::atomic<bool> ran{false};
  ScopedHandle thread(reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, MarkRan, &ran, CREATE_SUSPENDED, nullptr)));
  ASSERT_NE(thread.handle, nullptr);
  // Created with CREATE_SUSPENDED, the thread has a suspend count of 1, so it neither runs nor
  // exits during this wait.
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  EXPECT_FALSE(ran.load());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The count goes from 1 to 2; the ResumeThread below answers 2 and lowers it to 1, so the thread
  // is still held.
  EXPECT_EQ(SuspendThread(thread), 1u);  // answers the count before the call
  EXPECT_EQ(ResumeThread(thread), 2u);
  EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
  EXPECT_FALSE(ran.load());
  // Answers 1 and brings the count to zero, which finally lets the thread run.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 3u);
  // Resuming a thread whose count is zero answers 0 and changes nothing.
  EXPECT_EQ(ResumeThread(thread), 0u);                       // not suspended
  // An ended thread cannot be suspended: the call answers (DWORD)-1 and sets ERROR_ACCESS_DENIED.
  EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));  // ended
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(ThreadTest, SuspendCountsHaveALimit) {
  std::atomic<bool> ran{false};
  ScopedHandle thread(reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, MarkRan, &ran, CREATE_SUSPENDED, nullptr)));
  // The thread starts at a count of 1, so each call answers i and raises the count to i + 1,
  // ending at MAXIMUM_SUSPEND_COUNT.
  for (DWORD i = 1; i < MAXIMUM_SUSPEND_COUNT; ++i) ASSERT_EQ(SuspendThread(thread), i);
  // One more suspend beyond the maximum fails and leaves the count at MAXIMUM_SUSPEND_COUNT.
  EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SIGNAL_REFCOUNT_EXCEEDED));
  // Each resume answers the count before it, from MAXIMUM_SUSPEND_COUNT down to 1; the last one
  // reaches zero and lets the thread run.
  for (DWORD i = MAXIMUM_SUSPEND_COUNT; i > 0; --i) ASSERT_EQ(ResumeThread(thread), i);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ran.load());
}

// Says that it runs, then waits for the gate and answers 7.
struct Gated {
  // The event the thread blocks on; the test's ScopedHandle owns it.
  HANDLE gate;
  // Set by the thread itself, so the test knows the thread has started executing.
  std::atomic<bool> running{false};
};

unsigned RunThenWait(void* p) {
  auto* gated = static_cast<Gated*>(p);
  // Set before blocking, so the test can tell a thread that is running from one that is merely
  // created.
  gated->running = true;
  WaitForSingleObject(gated->gate, INFINITE);
  return 7;
}

TEST(ThreadTest, ARunningThreadCannotBeSuspendedOrTerminatedAndRunsOn) {
  ScopedHandle gate(Event(true, false));
  Gated gated;
  gated.gate = gate;
  ScopedHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunThenWait, &gated, 0, nullptr)));
  // Waits for the flag, so the calls below meet a thread that has already started.
  ASSERT_TRUE(Eventually([&] { return gated.running.load(); }));
  SetLastError(0);
  // A running thread cannot be suspended: the call answers (DWORD)-1 with ERROR_NOT_SUPPORTED.
  EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // The count is still zero, so resume answers 0.
  EXPECT_EQ(ResumeThread(thread), 0u);
  // Termination of a running thread is refused too, so the thread goes on and later exits with 7.
  EXPECT_FALSE(TerminateThread(thread, 99));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  SetEvent(gate);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 7u);
  // TerminateThread on an ended thread succeeds but leaves the exit code at 7.
  EXPECT_TRUE(TerminateThread(thread, 99));  // nothing left to stop
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 7u);
}

TEST(ThreadTest, TerminatingAThreadThatHasNotStartedEndsItUnrun) {
  std::atomic<bool> ran{false};
  ScopedHandle thread(reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, MarkRan, &ran, CREATE_SUSPENDED, nullptr)));
  // The thread is still suspended and has never run; terminating it ends it with code 99.
  EXPECT_TRUE(TerminateThread(thread, 99));
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 99u);
  // The ended thread still reports a suspend count of 1, and resuming it does not start MarkRan,
  // which the flag checked after 20 ms confirms.
  EXPECT_EQ(ResumeThread(thread), 1u);
  Sleep(20);
  EXPECT_FALSE(ran.load());
}

TEST(ThreadTest, ClosingTheHandleDoesNotStopTheThread) {
  ScopedHandle gate(Event(true, false));
  struct Shared {
    HANDLE gate;
    std::atomic<bool> finished{false};
  } shared;
  shared.gate = gate;
  // A lambda without captures converts to a plain function pointer, which is what _beginthreadex
  // takes.
  auto proc = [](void* p) -> unsigned {
    auto* s = static_cast<Shared*>(p);
    WaitForSingleObject(s->gate, INFINITE);
    s->finished = true;
    return 0;
  };
  // Kept as a raw HANDLE because the test closes it explicitly below.
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, &shared, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  // Closing drops only this handle; the thread keeps waiting on the gate.
  EXPECT_TRUE(CloseHandle(thread));
  // The handle is gone, so waiting on it fails.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
  EXPECT_FALSE(shared.finished.load());
  SetEvent(gate);
  // shared lives on the test's stack; waiting for finished means the thread has done its last
  // write to it before the test returns.
  EXPECT_TRUE(Eventually([&] { return shared.finished.load(); }));
}

// The number of threads of this process.
int ThreadCount() {
  // Reads the "Threads:" line of the Linux per-process status file; answers -1 if the file cannot
  // be opened or has no such line.
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  int threads = -1;
  while (std::fgets(line, sizeof line, status)) {
    // atoi skips the whitespace after the colon and reads the number.
    if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atoi(line + 8);
  }
  std::fclose(status);
  return threads;
}

TEST(ThreadTest, ClosingTheHandleOfASuspendedThreadEndsItUnrun) {
  // Nobody could resume it any more: it ends, without running its start routine.
  std::thread([] {}).join();  // a sanitizer starts its own helper thread with the first thread
  // Taken after the helper thread exists, so only the suspended thread can raise the count.
  const int before = ThreadCount();
  ASSERT_GT(before, 0);
  std::atomic<bool> ran{false};
  HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, MarkRan, &ran, CREATE_SUSPENDED, nullptr));
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  // The count dropping back to its earlier value shows the suspended thread ended once its only
  // handle was closed.
  EXPECT_TRUE(Eventually([&] { return ThreadCount() <= before; }));
  EXPECT_FALSE(ran.load());
}

// Flags written by EndEarly and read by the test after the thread's handle is signalled.
struct EndState {
  std::atomic<bool> unwound{false};
  std::atomic<bool> pastEnd{false};
};

unsigned EndEarly(void* p) {
  auto* state = static_cast<EndState*>(p);
  // A local object whose destructor records that the stack was unwound when _endthreadex ended the
  // thread.
  struct Unwind {
    EndState* state;
    ~Unwind() { state->unwound = true; }
  } guard{state};
  _endthreadex(42);
  state->pastEnd = true;  // never reached
  return 0;
}

TEST(ThreadTest, EndThreadExEndsTheThreadWithItsCode) {
  EndState state;
  ScopedHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, EndEarly, &state, 0, nullptr)));
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  // unwound true shows _endthreadex ran the destructors of the thread's locals, and pastEnd false
  // that the call did not return.
  EXPECT_TRUE(state.unwound.load());
  EXPECT_FALSE(state.pastEnd.load());
}

TEST(ThreadTest, PriorityIsRecordedForValidLevels) {
  ScopedHandle gate(Event(true, false));
  ScopedHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitThenSeven, gate.handle, 0, nullptr)));
  // A new thread starts at THREAD_PRIORITY_NORMAL.
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  // Each valid level is set and read back; the list ends on ABOVE_NORMAL, which the check after
  // the bad values relies on.
  for (int level :
       {THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_IDLE,
        THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL}) {
    EXPECT_TRUE(SetThreadPriority(thread, level)) << level;
    EXPECT_EQ(GetThreadPriority(thread), level);
  }
  // Values outside the valid levels fail with ERROR_INVALID_PARAMETER and must leave the stored
  // priority untouched.
  for (int bad : {3, -3, 16, -16, 100}) {
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(thread, bad)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ABOVE_NORMAL);
  SetEvent(gate);
  // The thread has ended before the checks below; gate itself stays open until its ScopedHandle
  // closes it.
  WaitForSingleObject(thread, INFINITE);
  // An event is not a thread.
  EXPECT_FALSE(SetThreadPriority(gate, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // An event handle makes every thread call fail: priority reads answer
  // THREAD_PRIORITY_ERROR_RETURN, and suspend and resume answer (DWORD)-1.
  EXPECT_EQ(GetThreadPriority(gate), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_EQ(SuspendThread(gate), static_cast<DWORD>(-1));
  EXPECT_EQ(ResumeThread(gate), static_cast<DWORD>(-1));
  EXPECT_FALSE(TerminateThread(gate, 0));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(gate, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ThreadTest, CreationFailuresAreReportedAndRunNothing) {
  std::atomic<bool> ran{false};
  // Arms a failure for the next thread creation only.
  FailNextThreadCreationForTesting();
  errno = 0;
  // A sentinel, so the test can see the id output was not written when creation failed.
  unsigned id = 12345;
  // The forced failure is answered as 0 with errno set to EAGAIN.
  EXPECT_EQ(_beginthreadex(nullptr, 0, MarkRan, &ran, 0, &id), 0u);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(id, 12345u);  // untouched

  // Only that one creation failed.
  ScopedHandle next(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, MarkRan, &ran, 0, nullptr)));
  ASSERT_NE(next.handle, nullptr);
  WaitForSingleObject(next, INFINITE);
  // ran true shows the second creation really ran MarkRan.
  EXPECT_TRUE(ran.load());

  FailNextThreadCreationForTesting();
  SetLastError(0);
  // CreateThread reports the same forced failure as a null handle with ERROR_NOT_ENOUGH_MEMORY.
  EXPECT_EQ(CreateThread(nullptr, 0, ReportId, &id, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  errno = 0;
  // A null start routine fails without any arming: errno EINVAL for _beginthreadex,
  // ERROR_INVALID_PARAMETER for CreateThread.
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

unsigned WaitForever(void* event) {
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  return 0;
}

TEST(ThreadDeathTest, TheProcessExitsCleanlyWhileAThreadStillRuns) {
  // The threadsafe style runs the death-test statement in a freshly started copy of the test
  // binary rather than in a plain fork of this multi-threaded process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both threads block on an event that nobody sets, one with its handle open and one closed;
  // std::exit(0) must still end the process with code 0, while code 3 flags a failed creation.
  EXPECT_EXIT(
      {
        HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE running =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitForever, never, 0, nullptr));
        HANDLE closed =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitForever, never, 0, nullptr));
        CloseHandle(closed);
        if (!running || !closed) std::exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
