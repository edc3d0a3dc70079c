// Hooks that let tests replace what the platform layer reads from the machine: the clock and
// sleeps, the debugger output and the processor's CPUID. Passing nullptr restores the real one. Not for game
// code.
#pragma once

#include "win32.h"

// The clock behind timeGetTime and GetTickCount (milliseconds).
typedef DWORD (*PlatformClock)();
void SetClockForTesting(PlatformClock clock);

// Called by Sleep (with the milliseconds asked for) instead of sleeping.
typedef void (*PlatformSleep)(DWORD milliseconds);
void SetSleepForTesting(PlatformSleep sleep);

// Receives each OutputDebugStringA text instead of standard error (called under the sink's lock,
// so calls never overlap).
typedef void (*DebugSink)(const char* text);
void SetDebugSinkForTesting(DebugSink sink);

// Replaces the CPUID instruction: called with the leaf, fills EAX, EBX, ECX, EDX and answers
// whether the leaf exists. With a fake installed ProcessorHasCpuid answers TRUE and
// ProcessorSseUsable answers whether the fake's leaf 1 has the SSE bit (EDX bit 25).
typedef BOOL (*CpuidFunction)(DWORD leaf, DWORD regs[4]);
void SetCpuidForTesting(CpuidFunction cpuid);

// Writes of MessageBoxA to standard error go here instead (nullptr: standard error).
void SetMessageBoxSinkForTesting(DebugSink sink);

// Makes the next thread creation (_beginthreadex or CreateThread, from any thread) fail as if the
// system had no thread to spare: _beginthreadex answers 0 with errno EAGAIN, CreateThread NULL
// with ERROR_NOT_ENOUGH_MEMORY. Only that one creation fails.
void FailNextThreadCreationForTesting();
