// The debug-heap interface does nothing (leaks are found with LeakSanitizer and valgrind); only
// the flags are kept so that _CrtSetDbgFlag reports them back.
#include "debugheap.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<int> g_debugFlags{_CRTDBG_ALLOC_MEM_DF};
}

int _CrtSetDbgFlag(int newFlag) {
  if (newFlag == _CRTDBG_REPORT_FLAG) return g_debugFlags.load();
  return g_debugFlags.exchange(newFlag);
}

void _CrtMemCheckpoint(_CrtMemState* state) {
  if (state) std::memset(state, 0, sizeof *state);
}

int _CrtMemDifference(_CrtMemState* stateDiff, const _CrtMemState* oldState, const _CrtMemState* newState) {
  if (stateDiff) std::memset(stateDiff, 0, sizeof *stateDiff);
  return FALSE;
}

void _CrtMemDumpAllObjectsSince(const _CrtMemState* state) {}
void _CrtMemDumpStatistics(const _CrtMemState* state) {}
long _CrtSetBreakAlloc(long breakAlloc) { return -1; }
int _CrtDumpMemoryLeaks() { return FALSE; }
int _CrtCheckMemory() { return TRUE; }
