/*
 * Detects the processor's vendor text, signature and feature bits through CPUID and keeps them in
 * file-scope statics. Each accessor calls EnsureDetected, which runs GetCpuFeatures once and then
 * answers from the cache until ResetCpuInfoForTesting clears it. GetCpuFeatures writes the vendor
 * buffer itself on each call that finds CPUID, and consults the replaceable SSE check that
 * SetSseUsableCheckForTesting installs.
 */
#include "core/cpuinfo.h"

#include <cstring>

#include "processor.h"

namespace {

BOOL s_bDetected = 0;
unsigned s_uFeatures = 0;
unsigned s_uFamily = 0;
unsigned s_uModel = 0;
unsigned s_uStepping = 0;
// Twelve vendor characters plus the terminator at index 12.
char s_szVendor[13] = {0};

SseUsableFunction s_pSseUsable = nullptr;

enum { EAX = 0, EBX = 1, ECX = 2, EDX = 3 };

bool Bit(DWORD value, int bit) { return (value >> bit) & 1u; }

// Runs the detection once and keeps its results.
void EnsureDetected() {
  // The flag is set only after the results are stored, so a reset makes the next accessor detect
  // again.
  if (s_bDetected) return;
  s_uFeatures = GetCpuFeatures(&s_uFamily, &s_uModel, &s_uStepping);
  s_bDetected = 1;
}

}  // namespace

unsigned GetCpuFeatures(unsigned* family, unsigned* model, unsigned* stepping) {
  unsigned features = 0;
  DWORD signature = 0;
  DWORD regs[4] = {0, 0, 0, 0};

  // The first CPUID tells whether the instruction can run at all.
  if (!ProcessorHasCpuid() || !ProcessorCpuid(0, regs)) return 0;
  features |= CPU_FEATURE_CPUID;

  // The vendor text is built from EBX, EDX, ECX in that order.
  ProcessorCpuid(0, regs);
  std::memcpy(s_szVendor + 0, &regs[EBX], 4);
  std::memcpy(s_szVendor + 4, &regs[EDX], 4);
  std::memcpy(s_szVendor + 8, &regs[ECX], 4);
  s_szVendor[12] = '\0';

  // EAX of leaf 0 is the highest standard leaf; at 0, leaf 1 is never read and the signature stays
  // 0, so family, model and stepping come out as 0.
  if (regs[EAX] != 0) {
    features |= CPU_FEATURE_STD;
    DWORD leaf1[4] = {0, 0, 0, 0};
    ProcessorCpuid(1, leaf1);
    signature = leaf1[EAX];
    const DWORD edx = leaf1[EDX];
    if (Bit(edx, 0)) features |= CPU_FEATURE_FPU;
    if (Bit(edx, 4)) features |= CPU_FEATURE_TSC;
    if (Bit(edx, 23)) features |= CPU_FEATURE_MMX;
    if (Bit(edx, 15)) features |= CPU_FEATURE_CMOV;
    if (Bit(edx, 12)) features |= CPU_FEATURE_MTRR;
    // Bit 25 sets both SSE and MMX_EXT; the later OS check may clear SSE but leaves MMX_EXT.
    if (Bit(edx, 25)) features |= CPU_FEATURE_SSE | CPU_FEATURE_MMX_EXT;

    DWORD ext[4] = {0, 0, 0, 0};
    DWORD extEdx = 0;
    ProcessorCpuid(0x80000000u, ext);
    // Leaf 0x80000001 is read only when the highest extended leaf is above 0x80000000; otherwise
    // extEdx stays 0 and the AMD bits below cannot be set.
    if (ext[EAX] > 0x80000000u) {
      features |= CPU_FEATURE_EXT;
      DWORD ext1[4] = {0, 0, 0, 0};
      ProcessorCpuid(0x80000001u, ext1);
      extEdx = ext1[EDX];
      if (Bit(extEdx, 31)) features |= CPU_FEATURE_3DNOW;
    }

    if (std::memcmp(s_szVendor, "AuthenticAMD", 12) == 0) {
      if (Bit(extEdx, 30)) features |= CPU_FEATURE_3DNOW_EXT;
      if (!(features & CPU_FEATURE_MMX_EXT) && Bit(extEdx, 22)) features |= CPU_FEATURE_MMX_EXT;
      // The low 12 bits hold family, model and stepping; signature 0x5A2 gives 0x5A2, inside 0x588
      // to 0x5FF, while 0x612 is not.
      const DWORD low = signature & 0xFFFu;
      if (low >= 0x588u && low < 0x600u) features |= CPU_FEATURE_AMD_SIG_588;
    }
  }

  // For signature 0x5A2: family 5, model 10, stepping 2.
  if (family) *family = (signature >> 8) & 0xFu;
  if (model) *model = (signature >> 4) & 0xFu;
  if (stepping) *stepping = signature & 0xFu;

  // SSE counts only when the operating system runs SSE instructions; the MMX extensions stay.
  if (features & CPU_FEATURE_SSE) {
    // A null test hook falls back to the platform's check.
    const BOOL usable = s_pSseUsable ? s_pSseUsable() : ProcessorSseUsable();
    if (!usable) features &= ~static_cast<unsigned>(CPU_FEATURE_SSE);
  }
  return features;
}

unsigned IsCpuidSupported() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_CPUID; }
unsigned HasStandardCpuid() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_STD; }
unsigned HasExtendedCpuid() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_EXT; }
unsigned HasTsc() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_TSC; }
unsigned HasMmx() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_MMX; }
unsigned Has3DNow() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_3DNOW; }
unsigned Has3DNowExt() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_3DNOW_EXT; }
unsigned HasMmxExt() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_MMX_EXT; }
unsigned HasSse() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_SSE; }
unsigned HasFpu() { EnsureDetected(); return s_uFeatures & CPU_FEATURE_FPU; }

const char* GetCpuVendor() { EnsureDetected(); return s_szVendor; }
unsigned GetCpuFamily() { EnsureDetected(); return s_uFamily; }
unsigned GetCpuModel() { EnsureDetected(); return s_uModel; }
unsigned GetCpuStepping() { EnsureDetected(); return s_uStepping; }

void ResetCpuInfoForTesting() {
  s_bDetected = 0;
  s_uFeatures = 0;
  s_uFamily = s_uModel = s_uStepping = 0;
  std::memset(s_szVendor, 0, sizeof(s_szVendor));
}

void SetSseUsableCheckForTesting(SseUsableFunction check) { s_pSseUsable = check; }
