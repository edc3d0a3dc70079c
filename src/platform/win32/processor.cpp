// CPUID for the processor report. x86 and x86-64 run the instruction through <cpuid.h>; other
// processors have none.
#include "processor.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

#include "platform_testing.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
// Used both in #if tests and as a plain value in ProcessorHasCpuid.
#define VZ_HAVE_CPUID 1
#else
#define VZ_HAVE_CPUID 0
#endif

#if VZ_HAVE_CPUID && defined(__i386__)
#include <csetjmp>
#include <csignal>
#endif

namespace {

// Set by tests to stand in for the instruction in every query below; null means the hardware
// answers.
std::atomic<CpuidFunction> g_fakeCpuid{nullptr};

#if VZ_HAVE_CPUID && defined(__i386__)
sigjmp_buf g_sseProbeJump;
// Jumps back into ProbeSse, whose sigsetjmp then returns 1 and skips setting usable.
void OnSseProbeFault(int) { siglongjmp(g_sseProbeJump, 1); }

// Runs one SSE instruction; SIGILL means the operating system left SSE off.
bool ProbeSse() {
  struct sigaction guard, previous;
  std::memset(&guard, 0, sizeof guard);
  guard.sa_handler = OnSseProbeFault;
  sigemptyset(&guard.sa_mask);
  // If the handler cannot be installed, SSE is reported unusable instead of risking an unhandled
  // SIGILL.
  if (sigaction(SIGILL, &guard, &previous) != 0) return false;
  bool usable = false;
  // The 1 saves the signal mask, so the long jump out of the handler restores the mask that was in
  // force before the fault.
  if (sigsetjmp(g_sseProbeJump, 1) == 0) {
    unsigned int control = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(control));  // SSE state instruction, changes no register
    usable = true;
  }
  sigaction(SIGILL, &previous, nullptr);
  return usable;
}
#endif

}  // namespace

void SetCpuidForTesting(CpuidFunction cpuid) { g_fakeCpuid.store(cpuid); }

BOOL ProcessorHasCpuid() {
  if (g_fakeCpuid.load()) return TRUE;
  return VZ_HAVE_CPUID ? TRUE : FALSE;
}

BOOL ProcessorCpuid(DWORD leaf, DWORD regs[4]) {
  if (!regs) return FALSE;
  // Zeroed first, so callers see all-zero registers on every failure.
  std::memset(regs, 0, 4 * sizeof(DWORD));
  if (CpuidFunction fake = g_fakeCpuid.load()) {
    if (fake(leaf, regs)) return TRUE;
    std::memset(regs, 0, 4 * sizeof(DWORD));
    return FALSE;
  }
#if VZ_HAVE_CPUID
  // The top bit of the leaf selects the basic or the extended range; for example, 0x80000004 is
  // checked against the highest extended leaf.
  const unsigned int highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (highest == 0 || leaf > highest) return FALSE;
  unsigned int a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, 0, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
  return TRUE;
#else
  return FALSE;
#endif
}

BOOL ProcessorSseUsable() {
  if (g_fakeCpuid.load()) {
    DWORD regs[4];
    // With a fake set, EDX bit 25 of leaf 1 decides alone and no probe runs.
    return (ProcessorCpuid(1, regs) && (regs[3] & (1u << 25))) ? TRUE : FALSE;
  }
#if defined(__x86_64__)
  return TRUE;  // every x86-64 processor and system runs SSE
#elif VZ_HAVE_CPUID
  DWORD regs[4];
  if (!ProcessorCpuid(1, regs) || !(regs[3] & (1u << 25))) return FALSE;
  // A static local, so the probe runs once per process and later calls reuse the answer.
  static const bool usable = ProbeSse();
  return usable ? TRUE : FALSE;
#else
  return FALSE;
#endif
}

BOOL ProcessorModelName(char* name, DWORD size) {
  if (!name || size == 0) return FALSE;
  name[0] = '\0';
  std::string text;
  DWORD regs[4];
  // The check at 273 accepts 0x80000004 only if it is not above the highest extended leaf, so
  // 0x80000002 and 0x80000003 are present too. They hold 48 bytes of text, and the 49th byte stays
  // the terminator.
  if (ProcessorCpuid(0x80000004u, regs)) {
    char brand[49] = {};
    for (DWORD leaf = 0; leaf < 3; ++leaf) {
      ProcessorCpuid(0x80000002u + leaf, regs);
      std::memcpy(brand + 16 * leaf, regs, 16);
    }
    text = brand;
  } else if (!g_fakeCpuid.load()) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
      if (line.compare(0, 10, "model name") != 0) continue;
      const size_t colon = line.find(':');
      if (colon != std::string::npos) text = line.substr(colon + 1);
      break;
    }
  }
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return FALSE;
  // Trims spaces and tabs at both ends; snprintf then truncates to size - 1 characters.
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::snprintf(name, size, "%s", text.c_str());
  return TRUE;
}
