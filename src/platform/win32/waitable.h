// Kernel objects that WaitForSingleObject and WaitForMultipleObjects can wait on. The state of
// every such object lives under one lock (WaitLock), so a wait on several objects sees them all at
// one instant and can take them together; whoever changes a state calls WakeWaiters, and each
// waiting thread looks again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "handles.h"

namespace vz {

std::mutex& WaitLock();
// Notified (by WakeWaiters) after every change of a waitable state.
std::condition_variable& WaitChanged();
// With WaitLock held, after a state change that may satisfy a wait.
void WakeWaiters();

class WaitableObject : public KernelObject {
 public:
  // All of these are called with WaitLock held.

  // A wait begins (or looks again after a wake that did not satisfy it); the answer is handed to
  // Signalled and Take for this wait. Events count their waiters and pulses here.
  virtual uint64_t StartWaiting() { return 0; }
  // That wait ends, or is about to look again.
  virtual void StopWaiting() {}
  // Whether the wait would be satisfied now.
  virtual bool Signalled(uint64_t mark) = 0;
  // Takes the object for the waiting thread, after Signalled answered true: a mutex becomes owned,
  // an auto-reset event resets.
  virtual void Take(uint64_t mark) {}
  // True when the state may change without WakeWaiters (another process holds it): waits then
  // look again every few milliseconds.
  virtual bool Polled() { return false; }
};

// The wait of WaitForSingleObject and WaitForMultipleObjects on objects already looked up.
DWORD WaitForObjects(const std::shared_ptr<WaitableObject>* objects, size_t count, bool all,
                     DWORD milliseconds);

}  // namespace vz
