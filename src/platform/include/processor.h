// The processor's identification (CPUID) for the CPU report. On x86 and x86-64 it runs the real
// instruction through the compiler's <cpuid.h>; on other processors there is no CPUID and no
// feature is reported.
#pragma once

#include "win32.h"

// Runs CPUID with EAX = leaf (ECX = 0) and stores EAX, EBX, ECX, EDX in regs[0..3]. FALSE (regs
// zeroed) when the processor has no CPUID or the leaf is above the highest one it supports
// (basic leaves 0..max, extended leaves 0x80000000..max of that range).
BOOL ProcessorCpuid(DWORD leaf, DWORD regs[4]);
// Whether the operating system runs SSE instructions (saves the SSE state): always on x86-64;
// on 32-bit x86 checked by running one SSE instruction under a SIGILL guard; FALSE elsewhere.
BOOL ProcessorSseUsable();
// Whether this build can run CPUID at all (x86 or x86-64).
BOOL ProcessorHasCpuid();
// The processor's model name ("Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz"): the brand string of
// CPUID leaves 0x80000002..4 without its leading and trailing blanks, or on processors without
// one the "model name" line of /proc/cpuinfo. FALSE (name empty) when neither is there.
BOOL ProcessorModelName(char* name, DWORD size);
