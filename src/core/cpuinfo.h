// The processor's vendor, signature and instruction-set features, for the machine report that
// the graphics device writes at set-up. Nothing in play depends on them.
#pragma once

#include "win32.h"

// Feature bits of GetCpuFeatures.
enum {
  CPU_FEATURE_CPUID = 0x1,          // CPUID can be executed
  CPU_FEATURE_STD = 0x2,            // standard leaves above 0 exist
  CPU_FEATURE_EXT = 0x4,            // extended leaves above 0x80000000 exist
  CPU_FEATURE_TSC = 0x10,           // time-stamp counter
  CPU_FEATURE_MMX = 0x20,
  CPU_FEATURE_CMOV = 0x40,          // conditional move
  CPU_FEATURE_3DNOW = 0x80,
  CPU_FEATURE_3DNOW_EXT = 0x100,    // AMD only
  CPU_FEATURE_MMX_EXT = 0x200,      // with SSE, or AMD's extended MMX
  CPU_FEATURE_SSE = 0x400,          // SSE present and enabled by the operating system
  CPU_FEATURE_AMD_SIG_588 = 0x800,  // AMD signature 0x588 to 0x5FF
  CPU_FEATURE_MTRR = 0x1000,        // memory type range registers
  CPU_FEATURE_FPU = 0x2000,
};

// Runs the detection: returns the feature bits, fills family, model and stepping (each may be
// null) and the vendor text that GetCpuVendor answers. A processor without CPUID answers 0 and
// leaves the three outputs untouched.
unsigned GetCpuFeatures(unsigned* family, unsigned* model, unsigned* stepping);

// Cached accessors: the first call runs the detection once. Each feature accessor answers the
// feature's bit value, or 0.
unsigned IsCpuidSupported();
unsigned HasStandardCpuid();
unsigned HasExtendedCpuid();
unsigned HasTsc();
unsigned HasMmx();
unsigned Has3DNow();
unsigned Has3DNowExt();
unsigned HasMmxExt();
unsigned HasSse();
unsigned HasFpu();
const char* GetCpuVendor();
unsigned GetCpuFamily();
unsigned GetCpuModel();
unsigned GetCpuStepping();

// For tests: forget the cached detection so the next accessor runs it again, and replace the
// check whether the operating system runs SSE instructions (nullptr: the platform's own).
void ResetCpuInfoForTesting();
typedef BOOL (*SseUsableFunction)();
void SetSseUsableCheckForTesting(SseUsableFunction check);
