// Events, and the waits on every kind of kernel object (events, mutexes, threads).
#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "synch.h"
#include "waitable.h"

namespace vz {

std::mutex& WaitLock() {
  // Lives until exit: threads that are still running then may be waiting on it.
  static auto* lock = new std::mutex;
  return *lock;
}

std::condition_variable& WaitChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}

void WakeWaiters() { WaitChanged().notify_all(); }

DWORD WaitForObjects(const std::shared_ptr<WaitableObject>* objects, size_t count, bool all,
                     DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  uint64_t marks[MAXIMUM_WAIT_OBJECTS];
  count = std::min<size_t>(count, MAXIMUM_WAIT_OBJECTS);

  std::unique_lock<std::mutex> lock(WaitLock());
  for (size_t i = 0; i < count; ++i) marks[i] = objects[i]->StartWaiting();
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    bool done = false;
    if (all) {
      done = true;
      for (size_t i = 0; i < count && done; ++i) done = objects[i]->Signalled(marks[i]);
      if (done) {
        for (size_t i = 0; i < count; ++i) objects[i]->Take(marks[i]);
        result = WAIT_OBJECT_0;
      }
    } else {
      for (size_t i = 0; i < count && !done; ++i) {
        if (objects[i]->Signalled(marks[i])) {
          objects[i]->Take(marks[i]);
          result = WAIT_OBJECT_0 + static_cast<DWORD>(i);
          done = true;
        }
      }
    }
    if (done) break;
    const Clock::time_point now = Clock::now();
    if (milliseconds != INFINITE && now >= deadline) {
      result = WAIT_TIMEOUT;
      break;
    }
    bool polled = false;
    for (size_t i = 0; i < count; ++i) {
      polled = objects[i]->Polled() || polled;
      // A pulse that came and went while this wait could not be satisfied is over.
      objects[i]->StopWaiting();
      marks[i] = objects[i]->StartWaiting();
    }
    if (polled) {
      Clock::time_point until = now + std::chrono::milliseconds(5);
      if (milliseconds != INFINITE) until = std::min(until, deadline);
      WaitChanged().wait_until(lock, until);
    } else if (milliseconds == INFINITE) {
      WaitChanged().wait(lock);
    } else {
      WaitChanged().wait_until(lock, deadline);
    }
  }
  for (size_t i = 0; i < count; ++i) objects[i]->StopWaiting();
  return result;
}

namespace {

class EventObject : public WaitableObject {
 public:
  EventObject(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}

  // These run with WaitLock held.
  uint64_t StartWaiting() override {
    ++waiters_;
    return pulses_;
  }
  void StopWaiting() override { --waiters_; }
  bool Signalled(uint64_t mark) override {
    if (signalled_) return true;
    // Pulsed since this wait began: a manual-reset pulse releases every such wait, an auto-reset
    // one the first to take it.
    return pulses_ > mark && (manual_ || pulseUnclaimed_);
  }
  void Take(uint64_t mark) override {
    if (manual_) return;
    if (signalled_) {
      signalled_ = false;
    } else {
      pulseUnclaimed_ = false;
    }
  }

  void Set() {
    signalled_ = true;
    WakeWaiters();
  }
  void Reset() { signalled_ = false; }
  void Pulse() {
    signalled_ = false;
    if (waiters_ == 0) return;  // nobody to release: the pulse is lost, as it is on Windows
    ++pulses_;
    pulseUnclaimed_ = true;
    WakeWaiters();
  }

 private:
  const bool manual_;
  bool signalled_;
  int waiters_ = 0;
  uint64_t pulses_ = 0;
  bool pulseUnclaimed_ = false;
};

// Events with a name, so that a second CreateEventA of the name opens the same event. Weak: the
// handles own the events.
std::mutex& NamedEventsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<std::string, std::weak_ptr<EventObject>>& NamedEvents() {
  static auto* events = new std::map<std::string, std::weak_ptr<EventObject>>;
  return *events;
}

template <class Change>
BOOL ChangeEvent(HANDLE hEvent, Change change) {
  auto event = LookupHandleAs<EventObject>(hEvent);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WaitLock());
  change(event.get());
  return TRUE;
}

}  // namespace
}  // namespace vz

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName) {
  if (!lpName || !lpName[0]) {
    HANDLE handle = vz::AddHandle(
        std::make_shared<vz::EventObject>(bManualReset != FALSE, bInitialState != FALSE));
    SetLastError(ERROR_SUCCESS);
    return handle;
  }
  std::lock_guard<std::mutex> lock(vz::NamedEventsLock());
  auto& named = vz::NamedEvents();
  // Names whose events are gone are forgotten here, so the map holds only live ones.
  for (auto it = named.begin(); it != named.end();) {
    it = it->second.expired() ? named.erase(it) : std::next(it);
  }
  auto found = named.find(lpName);
  if (found != named.end()) {
    if (auto existing = found->second.lock()) {
      HANDLE handle = vz::AddHandle(existing);
      SetLastError(ERROR_ALREADY_EXISTS);
      return handle;
    }
  }
  auto event = std::make_shared<vz::EventObject>(bManualReset != FALSE, bInitialState != FALSE);
  named[lpName] = event;
  HANDLE handle = vz::AddHandle(event);
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL SetEvent(HANDLE hEvent) {
  return vz::ChangeEvent(hEvent, [](vz::EventObject* event) { event->Set(); });
}

BOOL ResetEvent(HANDLE hEvent) {
  return vz::ChangeEvent(hEvent, [](vz::EventObject* event) { event->Reset(); });
}

BOOL PulseEvent(HANDLE hEvent) {
  return vz::ChangeEvent(hEvent, [](vz::EventObject* event) { event->Pulse(); });
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  auto object = vz::LookupHandleAs<vz::WaitableObject>(hHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return vz::WaitForObjects(&object, 1, false, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<vz::WaitableObject> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    objects[i] = vz::LookupHandleAs<vz::WaitableObject>(lpHandles[i]);
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Taking one object twice in one wait cannot be done at one instant.
    for (DWORD j = 0; bWaitAll && j < i; ++j) {
      if (objects[j] == objects[i]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
  }
  return vz::WaitForObjects(objects, nCount, bWaitAll != FALSE, dwMilliseconds);
}
