// Debug-heap checkpoints. The first instance of a process turns on allocation tracking and the
// leak report at exit; the process entry keeps two instances for a checkpoint before
// initialisation and one after shut-down.
#pragma once

#include "debugheap.h"

class CMemoryCheck {
 public:
  CMemoryCheck();
  virtual ~CMemoryCheck();

  void Checkpoint();
  // The difference of two checkpoints into this one; answers whether they differ.
  int Difference(const CMemoryCheck& oldState, const CMemoryCheck& newState);
  void DumpAllObjectsSince();
  void DumpStatistics();

  static void SetBreakAlloc(long allocationNumber);
  static void DumpMemoryLeaks();
  static void SetDbgFlag(int flags);

 private:
  _CrtMemState m_state;
};
