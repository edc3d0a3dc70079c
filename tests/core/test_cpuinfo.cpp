/*
 * Drives CPU feature detection through a fake CPUID table and a fake check for whether the system
 * runs SSE, both installed by the fixture. Each test then checks the feature mask, the family,
 * model and stepping outputs, and the cached accessors. Each fixture test fills g_leaves before
 * its first query, because detection runs once and its result is cached until
 * ResetCpuInfoForTesting. SetUp and TearDown reset the hooks and the cache, so no test sees
 * another's result. The last test removes the hooks and runs on the real processor.
 */
#include "core/cpuinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform_testing.h"
#include "processor.h"

namespace {

// The fake processor: leaf -> EAX, EBX, ECX, EDX. A leaf missing from the table does not exist.
struct Regs { DWORD r[4]; };
std::map<DWORD, Regs> g_leaves;
BOOL g_osRunsSse = TRUE;

// Answers a leaf from g_leaves; an unknown leaf zeroes all four registers and returns FALSE.
BOOL FakeCpuid(DWORD leaf, DWORD regs[4]) {
  const auto it = g_leaves.find(leaf);
  if (it == g_leaves.end()) {
    std::memset(regs, 0, 4 * sizeof(DWORD));
    return FALSE;
  }
  std::memcpy(regs, it->second.r, 4 * sizeof(DWORD));
  return TRUE;
}
BOOL FakeSseUsable() { return g_osRunsSse; }

// Packs four characters into a DWORD in memory order, the form in which CPUID returns vendor text.
DWORD Chars(const char* four) {
  DWORD v;
  std::memcpy(&v, four, 4);
  return v;
}
// Leaf 0 of a vendor: EBX, EDX, ECX hold the vendor's 12 characters in that order.
Regs VendorLeaf(DWORD highest, const char* vendor) {
  // The array order is EAX, EBX, ECX, EDX, so characters 4 to 7 go in the last slot and 8 to 11 in
  // the third.
  return Regs{{highest, Chars(vendor), Chars(vendor + 8), Chars(vendor + 4)}};
}

// Standard feature bits of leaf 1 EDX.
const DWORD kFpu = 1u << 0, kTsc = 1u << 4, kMtrr = 1u << 12, kCmov = 1u << 15, kMmx = 1u << 23,
            kSse = 1u << 25;

class CpuInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_leaves.clear();
    g_osRunsSse = TRUE;
    SetCpuidForTesting(&FakeCpuid);
    SetSseUsableCheckForTesting(&FakeSseUsable);
    ResetCpuInfoForTesting();
  }
  void TearDown() override {
    SetCpuidForTesting(nullptr);
    SetSseUsableCheckForTesting(nullptr);
    ResetCpuInfoForTesting();
  }
  // Fills the outputs with 0xDEAD first so a test can tell whether GetCpuFeatures wrote them.
  static unsigned Detect(unsigned* fms) {
    fms[0] = fms[1] = fms[2] = 0xDEAD;
    return GetCpuFeatures(&fms[0], &fms[1], &fms[2]);
  }
};

// With no leaves at all, detection reports nothing and leaves the outputs untouched.
TEST_F(CpuInfoTest, NoCpuid) {
  unsigned fms[3];
  EXPECT_EQ(0u, Detect(fms));
  EXPECT_EQ(0xDEADu, fms[0]) << "family, model and stepping are not written";
  EXPECT_EQ(0u, IsCpuidSupported());
  EXPECT_EQ(0u, HasFpu());
  EXPECT_STREQ("", GetCpuVendor());
  EXPECT_EQ(0u, GetCpuFamily());
  EXPECT_EQ(0u, GetCpuModel());
  EXPECT_EQ(0u, GetCpuStepping());
}

// With the highest standard leaf 0, the vendor is still read and the outputs are set to zero. Leaf
// 1 is not read, so only the CPUID bit 0x1 is set.
TEST_F(CpuInfoTest, HighestLeafZero) {
  g_leaves[0] = VendorLeaf(0, "GenuineIntel");
  g_leaves[1] = Regs{{0x6A5, 0, 0, kFpu | kMmx | kSse}};  // must not be read
  unsigned fms[3];
  EXPECT_EQ(0x1u, Detect(fms));
  EXPECT_EQ(0u, fms[0]);
  EXPECT_EQ(0u, fms[1]);
  EXPECT_EQ(0u, fms[2]);
  EXPECT_STREQ("GenuineIntel", GetCpuVendor());
  EXPECT_EQ(0x1u, IsCpuidSupported());
  EXPECT_EQ(0u, HasStandardCpuid());
  EXPECT_EQ(0u, HasMmx());
}

TEST_F(CpuInfoTest, IntelWithSseTheSystemDoesNotRun) {
  g_leaves[0] = VendorLeaf(2, "GenuineIntel");
  g_leaves[1] = Regs{{0x673, 0, 0, kFpu | kTsc | kMtrr | kCmov | kMmx | kSse}};
  g_leaves[0x80000000u] = Regs{{0x80000004u, 0, 0, 0}};
  g_leaves[0x80000001u] = Regs{{0, 0, 0, (1u << 31) | (1u << 30) | (1u << 22)}};
  // The processor reports SSE but the system check says no, so 0x400 must be absent from the mask.
  g_osRunsSse = FALSE;
  unsigned fms[3];
  const unsigned features = Detect(fms);
  // 3DNow! comes from the extended leaf for every vendor; its extensions and the extended MMX
  // bit only for AMD.
  EXPECT_EQ(0x1u | 0x2u | 0x4u | 0x10u | 0x20u | 0x40u | 0x80u | 0x200u | 0x1000u | 0x2000u,
            features);
  // Signature 0x673 splits into family 6, model 7 and stepping 3, one hexadecimal digit each from
  // the low twelve bits.
  EXPECT_EQ(6u, fms[0]);
  EXPECT_EQ(7u, fms[1]);
  EXPECT_EQ(3u, fms[2]);

  EXPECT_EQ(0u, HasSse());
  EXPECT_EQ(0x200u, HasMmxExt());
  EXPECT_EQ(0u, Has3DNowExt());
  EXPECT_EQ(0x80u, Has3DNow());
  EXPECT_EQ(0x10u, HasTsc());
  EXPECT_EQ(0x2000u, HasFpu());
  EXPECT_EQ(0x4u, HasExtendedCpuid());
  EXPECT_EQ(0x2u, HasStandardCpuid());
  EXPECT_EQ(6u, GetCpuFamily());
  EXPECT_EQ(7u, GetCpuModel());
  EXPECT_EQ(3u, GetCpuStepping());
}

TEST_F(CpuInfoTest, IntelWithSseTheSystemRuns) {
  g_leaves[0] = VendorLeaf(1, "GenuineIntel");
  // Only the SSE bit is set in leaf 1, and the system check allows it.
  g_leaves[1] = Regs{{0x6B1, 0, 0, kSse}};
  unsigned fms[3];
  EXPECT_EQ(0x1u | 0x2u | 0x200u | 0x400u, Detect(fms)) << "no extended leaves";
  EXPECT_EQ(0x400u, HasSse());
  EXPECT_EQ(0u, HasExtendedCpuid());
}

TEST_F(CpuInfoTest, AmdExtensionsAndSignatureRange) {
  struct Case { DWORD signature; bool inRange; };
  // Only signatures 0x588 to 0x5FF add 0x800; 0x587 and 0x600 lie just outside. 0xF588 also adds
  // it, so bits above the low twelve do not count.
  const Case cases[] = {{0x587, false}, {0x588, true}, {0x5FF, true}, {0x600, false},
                        {0xF588, true}, {0x591, true}};
  for (const Case& c : cases) {
    g_leaves.clear();
    g_leaves[0] = VendorLeaf(1, "AuthenticAMD");
    g_leaves[1] = Regs{{c.signature, 0, 0, kFpu | kMmx}};
    g_leaves[0x80000000u] = Regs{{0x80000001u, 0, 0, 0}};
    g_leaves[0x80000001u] = Regs{{0, 0, 0, (1u << 31) | (1u << 30) | (1u << 22)}};
    unsigned fms[3];
    const unsigned features = Detect(fms);
    // With the three extended bits on AMD, 0x100 and 0x200 join the 3DNow! bit 0x80.
    EXPECT_EQ(0x1u | 0x2u | 0x4u | 0x20u | 0x80u | 0x100u | 0x200u | 0x2000u |
                  (c.inRange ? 0x800u : 0u),
              features)
        << std::hex << c.signature;
  }
  // The cached accessors of the last case.
  EXPECT_STREQ("AuthenticAMD", GetCpuVendor());
  EXPECT_EQ(0x100u, Has3DNowExt());
  EXPECT_EQ(0x200u, HasMmxExt());
  // The accessors hold the last case, signature 0x591.
  EXPECT_EQ(5u, GetCpuFamily());
  EXPECT_EQ(9u, GetCpuModel());
  EXPECT_EQ(1u, GetCpuStepping());
}

TEST_F(CpuInfoTest, AmdWithoutExtendedBits) {
  g_leaves[0] = VendorLeaf(1, "AuthenticAMD");
  g_leaves[1] = Regs{{0x500, 0, 0, kFpu}};
  g_leaves[0x80000000u] = Regs{{0x80000000u, 0, 0, 0}};  // no extended leaf above the base
  g_leaves[0x80000001u] = Regs{{0, 0, 0, (1u << 31) | (1u << 30) | (1u << 22)}};
  unsigned fms[3];
  // With no extended leaf above 0x80000000, neither 0x4 nor any extended bit appears, even though
  // leaf 0x80000001 is in the table.
  EXPECT_EQ(0x1u | 0x2u | 0x2000u, Detect(fms));
}

// The first accessor call runs detection; changing the fake afterwards has no effect until the
// cache is reset.
TEST_F(CpuInfoTest, DetectionRunsOnceAndIsCached) {
  g_leaves[0] = VendorLeaf(1, "GenuineIntel");
  g_leaves[1] = Regs{{0x6B1, 0, 0, kFpu}};
  EXPECT_EQ(0x2000u, HasFpu());
  g_leaves[1] = Regs{{0x6B1, 0, 0, 0}};
  g_leaves[0] = VendorLeaf(1, "AuthenticAMD");
  EXPECT_EQ(0x2000u, HasFpu());
  EXPECT_STREQ("GenuineIntel", GetCpuVendor());
}

// Runs on the real processor: the hooks are removed and the cache reset, and the cache is reset
// again at the end.
TEST(CpuInfoMachineTest, RealProcessorIsSane) {
  SetCpuidForTesting(nullptr);
  SetSseUsableCheckForTesting(nullptr);
  ResetCpuInfoForTesting();
  unsigned family = 0, model = 0, stepping = 0;
  const unsigned features = GetCpuFeatures(&family, &model, &stepping);
  // Without CPUID the mask must be 0, and nothing else is checked.
  if (!ProcessorHasCpuid()) {
    EXPECT_EQ(0u, features);
    return;
  }
  EXPECT_EQ(0x1u, IsCpuidSupported());
  EXPECT_EQ(0x2u, HasStandardCpuid());
  EXPECT_EQ(12u, std::strlen(GetCpuVendor()));
  EXPECT_EQ(features & 0x2000u, HasFpu());
  EXPECT_EQ(features & 0x400u, HasSse());
  EXPECT_EQ(family, GetCpuFamily());
  EXPECT_EQ(model, GetCpuModel());
  EXPECT_EQ(stepping, GetCpuStepping());
  EXPECT_LT(family, 16u);
#if defined(__x86_64__)
  // Every x86-64 processor has the FPU, MMX and SSE, and every x86-64 system runs SSE.
  EXPECT_EQ(0x2000u, HasFpu());
  EXPECT_EQ(0x20u, HasMmx());
  EXPECT_EQ(0x400u, HasSse());
  EXPECT_EQ(0x10u, HasTsc());
#endif
  ResetCpuInfoForTesting();
}

}  // namespace
