// The C run-time's debug-heap interface. Every function exists and does nothing: leaks are found
// with LeakSanitizer and valgrind instead. _CrtSetDbgFlag still keeps and reports the flags.
#pragma once

#include <cstddef>

#include "win32.h"

#define _CRTDBG_ALLOC_MEM_DF 0x01
#define _CRTDBG_DELAY_FREE_MEM_DF 0x02
#define _CRTDBG_CHECK_ALWAYS_DF 0x04
#define _CRTDBG_RESERVED_DF 0x08
#define _CRTDBG_CHECK_CRT_DF 0x10
#define _CRTDBG_LEAK_CHECK_DF 0x20
#define _CRTDBG_REPORT_FLAG (-1)

#define _FREE_BLOCK 0
#define _NORMAL_BLOCK 1
#define _CRT_BLOCK 2
#define _IGNORE_BLOCK 3
#define _CLIENT_BLOCK 4
#define _MAX_BLOCKS 5

typedef struct _CrtMemState {
  struct _CrtMemBlockHeader* pBlockHeader;
  size_t lCounts[_MAX_BLOCKS];
  size_t lSizes[_MAX_BLOCKS];
  size_t lHighWaterCount;
  size_t lTotalCount;
} _CrtMemState;

// Sets the flags and returns the previous ones; _CRTDBG_REPORT_FLAG only reads them.
int _CrtSetDbgFlag(int newFlag);
// Fills the state with zeros.
void _CrtMemCheckpoint(_CrtMemState* state);
// Zeroes the difference and answers FALSE (no difference).
int _CrtMemDifference(_CrtMemState* stateDiff, const _CrtMemState* oldState,
                      const _CrtMemState* newState);
void _CrtMemDumpAllObjectsSince(const _CrtMemState* state);
void _CrtMemDumpStatistics(const _CrtMemState* state);
// Returns the previous break number (always -1: none).
long _CrtSetBreakAlloc(long breakAlloc);
// Answers FALSE (no leaks reported here).
int _CrtDumpMemoryLeaks();
int _CrtCheckMemory();
