/*
 * Wraps the CRT debug heap. Each instance holds one _CrtMemState snapshot that Checkpoint,
 * Difference and the dump calls work on, while the static members change process-wide CRT
 * settings. Checkpoint must fill the states that Difference reads.
 */
#include "core/memorycheck.h"

namespace {
// Only the first instance of the process sets the debug-heap flags.
bool g_debugHeapFlagsSet = false;
}  // namespace

CMemoryCheck::CMemoryCheck() : m_state() {
  // Later instances leave any flags set by SetDbgFlag untouched.
  if (!g_debugHeapFlagsSet) {
    g_debugHeapFlagsSet = true;
    _CrtSetDbgFlag(_CRTDBG_ALLOC_MEM_DF | _CRTDBG_LEAK_CHECK_DF);
  }
}

CMemoryCheck::~CMemoryCheck() {}

void CMemoryCheck::Checkpoint() { _CrtMemCheckpoint(&m_state); }

// Writes the difference into this object's own state and answers non-zero when the two snapshots
// differ.
int CMemoryCheck::Difference(const CMemoryCheck& oldState, const CMemoryCheck& newState) {
  return _CrtMemDifference(&m_state, &oldState.m_state, &newState.m_state);
}

void CMemoryCheck::DumpAllObjectsSince() { _CrtMemDumpAllObjectsSince(&m_state); }

void CMemoryCheck::DumpStatistics() { _CrtMemDumpStatistics(&m_state); }

void CMemoryCheck::SetBreakAlloc(long allocationNumber) { _CrtSetBreakAlloc(allocationNumber); }

void CMemoryCheck::DumpMemoryLeaks() { _CrtDumpMemoryLeaks(); }

void CMemoryCheck::SetDbgFlag(int flags) { _CrtSetDbgFlag(flags); }
