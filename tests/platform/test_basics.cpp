// Time, debugger output, message boxes, rand, string and rectangle helpers, the debug heap,
// result names, the CPUID guard and the system queries (version, machine, error texts).
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "debugheap.h"
#include "direct3d.h"
#include "platform_host.h"
#include "platform_testing.h"
#include "processor.h"
#include "win32.h"

namespace {

// --- clock ---------------------------------------------------------------------------------
DWORD g_fakeNow = 0;
DWORD FakeClock() { return g_fakeNow; }

// FakeClock is installed for both timeGetTime and GetTickCount, so each value they report is
// whatever the test last stored in g_fakeNow. Passing nullptr afterwards restores the host clock,
// and this must happen before the test ends, or every later test would read a frozen time.
TEST(ClockTest, TestsReplaceTheClockAndRestoreIt) {
  SetClockForTesting(FakeClock);
  g_fakeNow = 0xFFFFFFF0u;
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  g_fakeNow = 5;  // wrapped past 32 bits: differences still work in unsigned arithmetic
  EXPECT_EQ(GetTickCount(), 5u);
  // Worked number: the clock now reads 5 and the earlier reading was 0xFFFFFFF0. In 32-bit
  // unsigned arithmetic 5 - 0xFFFFFFF0 is 16 steps up to zero plus 5, which gives 21, so elapsed
  // time stays right across the wrap.
  EXPECT_EQ(timeGetTime() - 0xFFFFFFF0u, 21u);
  SetClockForTesting(nullptr);
  // From here on the host clock is back, so a and b are real readings taken around a real sleep.
  const DWORD a = timeGetTime();
  Sleep(2);
  const DWORD b = timeGetTime();
  EXPECT_GE(b - a, 2u);  // monotonic, and Sleep waits at least as long as asked
  // The 60000 bound only catches a clock that jumps or runs backwards, because that would show up
  // as a huge unsigned difference.
  EXPECT_LT(b - a, 60000u);
  // Sleep(0) must return without hanging; there is nothing to measure.
  Sleep(0);
}

TEST(ClockTest, TimerPeriodsAndCapsSucceed) {
  // Begin and end are paired with the same period, as the multimedia timer calls require.
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  TIMECAPS caps;
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
  // The minimum period is pinned at exactly 1, and the maximum may not lie below it.
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_GE(caps.wPeriodMax, caps.wPeriodMin);
  // A null caps pointer must be refused with an error code instead of being written through.
  EXPECT_NE(timeGetDevCaps(nullptr, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
}

// --- debugger output and message boxes -----------------------------------------------------
std::vector<std::string>* g_captured = nullptr;
// Capture appends each text the sink delivers to the vector g_captured points at. A test must set
// g_captured before it installs the sink and clear it only after it removes the sink, or a late
// delivery would write through a dangling or null pointer.
void Capture(const char* text) { g_captured->push_back(text); }

TEST(DebugOutputTest, SinkReceivesWholeTextsFromManyThreads) {
  std::vector<std::string> captured;
  g_captured = &captured;
  SetDebugSinkForTesting(Capture);
  OutputDebugStringA("hello\n");
  // Because the null text produces no sink call, the count below is 401 and not 402.
  OutputDebugStringA(nullptr);  // ignored
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      const std::string text = "thread " + std::to_string(t) + "\n";
      for (int i = 0; i < 100; ++i) OutputDebugStringA(text.c_str());
    });
  }
  // All threads are joined before the sink is removed, so no delivery can arrive after g_captured
  // is cleared.
  for (std::thread& thread : threads) thread.join();
  SetDebugSinkForTesting(nullptr);
  g_captured = nullptr;
  // Worked count: the single "hello\n", plus 4 threads each writing 100 lines, is 1 + 400 = 401.
  ASSERT_EQ(captured.size(), 401u);
  EXPECT_EQ(captured[0], "hello\n");
  // Each entry after the first must be one whole "thread N\n": 7 characters for "thread ", one
  // digit and the newline make 9. A torn or merged write would fail either the prefix check or the
  // length check.
  for (size_t i = 1; i < captured.size(); ++i) {
    EXPECT_EQ(captured[i].rfind("thread ", 0), 0u);
    EXPECT_EQ(captured[i].size(), 9u);
  }
}

int g_handlerCalls = 0;
// AnswerNo plays a user who answers No. It counts its calls so the test can tell which boxes
// reached a handler.
int AnswerNo(HWND, LPCSTR, LPCSTR, UINT) {
  ++g_handlerCalls;
  return IDNO;
}
// CannotShow returns 0, the result for a box that could not be displayed.
int CannotShow(HWND, LPCSTR, LPCSTR, UINT) {
  ++g_handlerCalls;
  return 0;
}

TEST(MessageBoxTest, AlwaysWritesTheTextAndNeverWaitsWithoutADisplay) {
  std::vector<std::string> captured;
  g_captured = &captured;
  SetMessageBoxSinkForTesting(Capture);
  // No handler is installed yet, so the box only writes its text to the sink and returns IDOK
  // without waiting for anyone.
  EXPECT_EQ(MessageBoxA(nullptr, "Disk full", "Vossbar", MB_OK), IDOK);
  SetMessageBoxHandler(AnswerNo);
  EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Vossbar", MB_YESNO), IDNO);
  SetMessageBoxHandler(CannotShow);
  // When the handler returns 0 the call still yields IDOK. The null caption becomes "Error" and
  // the null text becomes an empty body, as the third captured line shows.
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
  SetMessageBoxHandler(nullptr);
  SetMessageBoxSinkForTesting(nullptr);
  g_captured = nullptr;
  // The count is two, AnswerNo once and CannotShow once; the first box ran before any handler was
  // set.
  EXPECT_EQ(g_handlerCalls, 2);
  ASSERT_EQ(captured.size(), 3u);
  // Every box produces one sink line of the form "[caption] text\n", whatever the handler answers.
  EXPECT_EQ(captured[0], "[Vossbar] Disk full\n");
  EXPECT_EQ(captured[1], "[Vossbar] Quit?\n");
  EXPECT_EQ(captured[2], "[Error] \n");
}

// --- rand ----------------------------------------------------------------------------------
TEST(RandTest, MicrosoftSequence) {
  EXPECT_EQ(RAND_MAX, 32767);
  srand(1);
  // These are the five first values after srand(1). Any change to the generator's arithmetic
  // changes them.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(rand(), value);
  srand(1);
  EXPECT_EQ(std::rand(), 41);  // the std:: spelling reaches the same generator
  std::srand(12345);
  int first = rand();
  srand(12345);
  // Reseeding with the same value must replay the sequence from its start.
  EXPECT_EQ(rand(), first);
  // The loop checks 1000 draws, and each one must lie within 0..32767.
  for (int i = 0; i < 1000; ++i) {
    const int value = rand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, RAND_MAX);
  }
  // A new thread starts as if srand(1) had been called, like Microsoft's run-time.
  int inThread = -1;
  // The new thread never calls srand, yet it must get 41. The main thread was last seeded with
  // 12345, so this also shows that threads do not share generator state.
  std::thread([&inThread] { inThread = rand(); }).join();
  EXPECT_EQ(inThread, 41);
}

// --- strings -------------------------------------------------------------------------------
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(StringTest, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int ci;  // lstrcmpiA
    int cs;  // lstrcmpA
  };
  // lstrcmpA("abc", "ABC") is expected to be negative, the opposite of plain byte order, in which
  // 'a' (0x61) lies above 'A' (0x41). A null string sorts before any text, and two nulls compare
  // equal.
  const Case cases[] = {
      {"abc", "ABC", 0, -1},    {"Frame", "frame", 0, 1},  {"abc", "abd", -1, -1}, {"ABD", "abc", 1, 1},
      {"ab", "abc", -1, -1},    {"", "", 0, 0},            {"a_b", "aab", -1, -1}, {"B", "a", 1, 1},
      {nullptr, "a", -1, -1},   {"a", nullptr, 1, 1},      {nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    // The streamed names label a failing case; a null input is printed as "null" instead of being
    // passed to the stream.
    EXPECT_EQ(Sign(lstrcmpiA(c.a, c.b)), c.ci) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    EXPECT_EQ(Sign(lstrcmpA(c.a, c.b)), c.cs) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
  }
}

TEST(StringTest, CopiesAndLengths) {
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA("abc"), 3);
  char buffer[8];
  // lstrcpyA returns its destination pointer, which lets lstrcatA append to the same buffer right
  // after.
  EXPECT_EQ(lstrcpyA(buffer, "ab"), buffer);
  EXPECT_STREQ(lstrcatA(buffer, "cd"), "abcd");
  // The count given to lstrcpynA includes the terminating zero, so a count of 4 copies "abc" and
  // then terminates.
  EXPECT_STREQ(lstrcpynA(buffer, "abcdefghij", 4), "abc");
  EXPECT_STREQ(lstrcpynA(buffer, "xy", 8), "xy");
  buffer[0] = 'q';
  // With a count of 0 nothing is written, not even a terminator, which the 'q' check below proves.
  lstrcpynA(buffer, "zz", 0);  // nothing written
  EXPECT_EQ(buffer[0], 'q');
  // A null destination makes the copy return null instead of writing.
  EXPECT_EQ(lstrcpyA(nullptr, "a"), nullptr);

  char text[2048];
  // Worked count: "n=" is 2, "-3" is 2, ", " is 2 and "000ff" is 5, which makes 11. The return
  // value excludes the terminating zero.
  EXPECT_EQ(wsprintfA(text, "%s=%d, %05x", "n", -3, 255), 11);
  EXPECT_STREQ(text, "n=-3, 000ff");
  // Output is cut at 1024 characters with the terminating zero, as on Windows.
  std::string longText(1500, 'x');
  // Filling the buffer with 'q' first shows exactly where writing stopped.
  std::memset(text, 'q', sizeof text);
  // 1500 characters are cut to 1023 with the zero in byte 1023, so byte 1024 still holds 'q'.
  EXPECT_EQ(wsprintfA(text, "%s", longText.c_str()), 1023);
  EXPECT_EQ(std::strlen(text), 1023u);
  EXPECT_EQ(text[1024], 'q');  // nothing beyond the 1024 bytes
}

// --- rectangles ----------------------------------------------------------------------------
TEST(RectTest, PointsAndOperations) {
  RECT r;
  // The right and bottom edges are exclusive, so the rectangle covers x 10..29 and y 20..39. The
  // point table tests both edges on each side.
  SetRect(&r, 10, 20, 30, 40);
  struct PointCase {
    LONG x, y;
    BOOL in;
  };
  const PointCase points[] = {{10, 20, TRUE}, {29, 39, TRUE}, {30, 25, FALSE}, {15, 40, FALSE},
                              {9, 25, FALSE}, {15, 19, FALSE}, {20, 30, TRUE}};
  for (const PointCase& p : points) {
    POINT pt = {p.x, p.y};
    EXPECT_EQ(PtInRect(&r, pt), p.in) << p.x << "," << p.y;
  }
  RECT other, out;
  SetRect(&other, 25, 35, 50, 60);
  // The overlap of 10..30 x 20..40 with 25..50 x 35..60 is 25..30 x 35..40.
  EXPECT_TRUE(IntersectRect(&out, &r, &other));
  EXPECT_EQ(out.left, 25);
  EXPECT_EQ(out.top, 35);
  EXPECT_EQ(out.right, 30);
  EXPECT_EQ(out.bottom, 40);
  SetRect(&other, 30, 20, 40, 40);  // touching is not overlapping
  EXPECT_FALSE(IntersectRect(&out, &r, &other));
  // When two rectangles do not overlap, IntersectRect still writes its output, and that output is
  // empty.
  EXPECT_TRUE(IsRectEmpty(&out));
  // The union is the bounding box of both, 10..40 x 20..40.
  EXPECT_TRUE(UnionRect(&out, &r, &other));
  RECT expected = {10, 20, 40, 40};
  EXPECT_TRUE(EqualRect(&out, &expected));
  // Left equals right here, so the width is 0 and the rectangle is empty despite its height of 4.
  RECT empty = {5, 5, 5, 9};
  EXPECT_TRUE(IsRectEmpty(&empty));
  EXPECT_TRUE(UnionRect(&out, &empty, &r));  // an empty rectangle does not count
  EXPECT_TRUE(EqualRect(&out, &r));
  // The union of two empty rectangles fails.
  EXPECT_FALSE(UnionRect(&out, &empty, &empty));
  CopyRect(&out, &r);
  OffsetRect(&out, -10, 5);
  // Worked: r is offset by (-10, 5) to get 0,25,20,45. Inflating by (2, -3) then moves left and
  // right out by 2 and top and bottom in by 3, which gives -2,28,22,42.
  InflateRect(&out, 2, -3);
  RECT moved = {-2, 28, 22, 42};
  EXPECT_TRUE(EqualRect(&out, &moved));
  SetRectEmpty(&out);
  EXPECT_TRUE(IsRectEmpty(&out));
  // A null rectangle counts as empty, and PtInRect on null is FALSE.
  EXPECT_TRUE(IsRectEmpty(nullptr));
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

// --- debug heap, result names --------------------------------------------------------------
TEST(DebugHeapTest, ExistsAndDoesNothing) {
  // _CRTDBG_REPORT_FLAG only reads the flags. Each set returns the previous flags, which is why
  // the next line compares against initial.
  const int initial = _CrtSetDbgFlag(_CRTDBG_REPORT_FLAG);
  EXPECT_EQ(_CrtSetDbgFlag(_CRTDBG_ALLOC_MEM_DF | _CRTDBG_LEAK_CHECK_DF), initial);
  // The read-back matches the two flags just set; the CRT headers define them as 0x01 and 0x20. So
  // the flags are stored even though nothing else acts on them.
  EXPECT_EQ(_CrtSetDbgFlag(_CRTDBG_REPORT_FLAG), 0x21);
  // Restoring the initial flags keeps this test from changing later ones.
  _CrtSetDbgFlag(initial);
  _CrtMemState a, b, diff;
  _CrtMemCheckpoint(&a);
  _CrtMemCheckpoint(&b);
  // No allocation is tracked between the two checkpoints, so the difference is FALSE.
  EXPECT_EQ(_CrtMemDifference(&diff, &a, &b), FALSE);
  _CrtMemDumpAllObjectsSince(&a);
  _CrtMemDumpStatistics(&diff);
  _CrtSetBreakAlloc(10);
  // No leaks are reported; the dump and break calls before this must simply return.
  EXPECT_EQ(_CrtDumpMemoryLeaks(), FALSE);
}

TEST(ErrorStringTest, KnownUnknownAndBounded) {
  char buffer[256];
  // A known code yields the spelling of its constant and S_OK.
  ASSERT_EQ(D3DXGetErrorString(DDERR_INVALIDRECT, buffer, sizeof buffer), S_OK);
  EXPECT_STREQ(buffer, "DDERR_INVALIDRECT");
  D3DXGetErrorString(static_cast<HRESULT>(0x8123ABCD), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Unknown error");
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  // A size of 4 holds three characters and the zero. small[4] keeps its 'x', so nothing is written
  // past the given size.
  D3DXGetErrorString(static_cast<HRESULT>(0x8123ABCD), small, 4);
  EXPECT_STREQ(small, "Unk");
  EXPECT_EQ(small[4], 'x');
  // A null buffer is refused with E_INVALIDARG.
  EXPECT_EQ(D3DXGetErrorString(S_OK, nullptr, 10), E_INVALIDARG);
  // Worked: the channels 1.0, 0.0, 0.5 and 1.0 scale to 0xFF, 0x00, 0x7F (0.5 * 255 = 127.5, cut
  // to 127) and 0xFF. They are packed as alpha, red, green, blue from the top byte down.
  EXPECT_EQ(D3DRGBA(1.0f, 0.0f, 0.5f, 1.0f), 0xFFFF007Fu);
  // RGBA_MAKE puts its fourth argument, alpha, into the top byte and then red, green and blue,
  // which gives 0x04010203.
  EXPECT_EQ(RGBA_MAKE(1, 2, 3, 4), 0x04010203u);
  // D3DLVERTEX must stay 32 bytes, eight 4-byte fields, so vertex arrays keep their layout.
  EXPECT_EQ(sizeof(D3DLVERTEX), 32u);
}

// --- CPUID ---------------------------------------------------------------------------------
BOOL FakeIntel(DWORD leaf, DWORD regs[4]) {
  if (leaf == 0) {
    // Leaf 0 reports leaf 1 as the highest standard leaf.
    regs[0] = 1;
    regs[1] = 0x756E6547;  // "Genu"
    regs[3] = 0x49656E69;  // "ineI"
    regs[2] = 0x6C65746E;  // "ntel"
    return TRUE;
  }
  if (leaf == 1) {
    regs[0] = 0x00000683;
    // In leaf 1, bit 25 of EDX (regs[3]) is the SSE flag that ProcessorSseUsable relies on. Bit 23
    // is MMX and bit 0 is the FPU.
    regs[3] = (1u << 25) | (1u << 23) | 1u;
    return TRUE;
  }
  regs[0] = 0xDEAD;  // filled, but the leaf does not exist: the caller sees zeros
  return FALSE;
}

// FakeWithoutSse answers only leaves 0 and 1 and writes only regs[0], so it never supplies the SSE
// bit. Every higher leaf fails, including the brand-string leaves.
BOOL FakeWithoutSse(DWORD leaf, DWORD regs[4]) {
  if (leaf > 1) return FALSE;
  regs[0] = 1;
  return TRUE;
}

TEST(ProcessorTest, FakeCpuidForTheDetection) {
  SetCpuidForTesting(FakeIntel);
  DWORD regs[4];
  EXPECT_TRUE(ProcessorHasCpuid());
  ASSERT_TRUE(ProcessorCpuid(0, regs));
  char vendor[13] = {};
  // The vendor text is stored in register order EBX, EDX, ECX, which is regs[1], regs[3], regs[2].
  std::memcpy(vendor, &regs[1], 4);
  std::memcpy(vendor + 4, &regs[3], 4);
  std::memcpy(vendor + 8, &regs[2], 4);
  EXPECT_STREQ(vendor, "GenuineIntel");
  ASSERT_TRUE(ProcessorCpuid(1, regs));
  EXPECT_EQ(regs[0], 0x683u);
  EXPECT_TRUE(ProcessorSseUsable());
  // FakeIntel does not answer this leaf. regs[0] reads 0 even though the fake wrote 0xDEAD, which
  // shows that a failed query clears the registers.
  EXPECT_FALSE(ProcessorCpuid(0x80000000u, regs));
  EXPECT_EQ(regs[0], 0u);
  // A null register array returns FALSE.
  EXPECT_EQ(ProcessorCpuid(0, nullptr), FALSE);
  SetCpuidForTesting(FakeWithoutSse);
  EXPECT_FALSE(ProcessorSseUsable());
  // The real CPUID is restored so later tests query the host processor.
  SetCpuidForTesting(nullptr);
}

TEST(ProcessorTest, RealProcessor) {
  DWORD regs[4];
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_TRUE(ProcessorHasCpuid());
  ASSERT_TRUE(ProcessorCpuid(0, regs));
  // Leaf 0's regs[0] is the highest standard leaf, so asking for the leaf one past it must fail.
  EXPECT_GE(regs[0], 1u);  // every processor of this kind has leaf 1
  EXPECT_FALSE(ProcessorCpuid(regs[0] + 1, regs));
  ASSERT_TRUE(ProcessorCpuid(1, regs));
#if defined(__x86_64__)
  // SSE is part of the x86-64 base architecture, so this bit is always set on such hosts.
  EXPECT_NE(regs[3] & (1u << 25), 0u);
  EXPECT_TRUE(ProcessorSseUsable());
#endif
#else
  // Other architectures have no CPUID, so every query fails and SSE is reported unusable.
  EXPECT_FALSE(ProcessorHasCpuid());
  EXPECT_FALSE(ProcessorCpuid(0, regs));
  EXPECT_FALSE(ProcessorSseUsable());
#endif
}

}  // namespace

namespace {

// --- system queries ----------------------------------------------------------------------------

TEST(SystemQueryTest, TheVersionIsTheHostKernelsNameAndRelease) {
  struct utsname host;
  ASSERT_EQ(uname(&host), 0);
  unsigned major = 0, minor = 0, build = 0;
  // sscanf stops at the first non-digit, and any part it cannot read stays 0. The version query
  // must split the release the same way.
  std::sscanf(host.release, "%u.%u.%u", &major, &minor, &build);

  OSVERSIONINFOA info;
  // Filling with 0xCC means that any field GetVersionExA leaves unwritten holds garbage, so each
  // check below proves a write.
  std::memset(&info, 0xCC, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_HOST));
  // szCSDVersion carries the kernel name instead of a service-pack text.
  EXPECT_STREQ(info.szCSDVersion, host.sysname);
  EXPECT_EQ(info.dwMajorVersion, major);
  EXPECT_EQ(info.dwMinorVersion, minor);
  EXPECT_EQ(info.dwBuildNumber, build);

  // A size one byte short must fail and set ERROR_INSUFFICIENT_BUFFER for GetLastError.
  info.dwOSVersionInfoSize = sizeof info - 1;
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(GetVersionExA(nullptr));
}

TEST(SystemQueryTest, TheMachineHasTheHostsProcessorCount) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // Both the processor count and the page size come straight from sysconf, using the online
  // processor count.
  EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
#if defined(__x86_64__)
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
#endif
  SetCpuidForTesting(FakeIntel);  // family 6, model 8, stepping 3
  GetSystemInfo(&info);
  // The fake is removed right after this single query, so the level and revision checked below
  // came from the fake's leaf 1.
  SetCpuidForTesting(nullptr);
  EXPECT_EQ(info.wProcessorLevel, 6);
  // Worked: leaf 1 of FakeIntel gives model 8 and stepping 3. The revision puts the model in the
  // high byte and the stepping in the low one: 0x08 << 8 | 0x03 = 0x0803.
  EXPECT_EQ(info.wProcessorRevision, 0x0803);
  GetSystemInfo(nullptr);  // nothing to fill: no crash
}

// FakeBrand answers only leaves 0x80000002..0x80000004. Each leaf copies 16 bytes of the 48-byte
// brand into regs[0..3], so leaf 0x80000003 gives bytes 16..31. The brand has spaces at both ends,
// and the rest of the array is zero.
BOOL FakeBrand(DWORD leaf, DWORD regs[4]) {
  static const char kBrand[48] = "   Test CPU 3000 @ 1.00GHz  ";
  if (leaf < 0x80000002u || leaf > 0x80000004u) return FALSE;
  std::memcpy(regs, kBrand + 16 * (leaf - 0x80000002u), 16);
  return TRUE;
}

TEST(SystemQueryTest, TheProcessorsModelNameComesFromItsBrandString) {
  char name[64];
  SetCpuidForTesting(FakeBrand);
  EXPECT_TRUE(ProcessorModelName(name, sizeof name));
  // The leading and trailing spaces of the brand are trimmed from the name.
  EXPECT_STREQ(name, "Test CPU 3000 @ 1.00GHz");
  char small[5];
  EXPECT_TRUE(ProcessorModelName(small, sizeof small));
  // A buffer of 5 holds four characters and the zero, and a name that was cut still returns TRUE.
  EXPECT_STREQ(small, "Test");
  SetCpuidForTesting(FakeWithoutSse);  // no brand string: nothing is made up
  EXPECT_FALSE(ProcessorModelName(name, sizeof name));
  // On failure the name is set to an empty string and not left as it was.
  EXPECT_STREQ(name, "");
  SetCpuidForTesting(nullptr);
  // A null buffer returns FALSE.
  EXPECT_FALSE(ProcessorModelName(nullptr, 10));
}

TEST(SystemQueryTest, ErrorMessagesAreTheHostsTexts) {
  char enoent[256];
  // The strerror text is copied at once, because later calls may overwrite the buffer strerror
  // returns.
  std::snprintf(enoent, sizeof enoent, "%s", std::strerror(ENOENT));
  const struct {
    DWORD code;
    const char* text;  // nullptr: no text
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, enoent},
      {ERROR_HANDLE_EOF, "Reached the end of the file."},
      {ERROR_SUCCESS, "The operation completed successfully."},
      {99999, nullptr},
  };
  for (const auto& c : cases) {
    char buffer[256] = "unchanged";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code, 0,
                                   buffer, sizeof buffer, nullptr);
    if (c.text) {
      // The count returned is the characters written without the zero, so it must equal strlen of
      // the expected text.
      EXPECT_EQ(n, std::strlen(c.text)) << c.code;
      EXPECT_STREQ(buffer, c.text) << c.code;
    } else {
      EXPECT_EQ(n, 0u);
      // Unknown code 99999 returns 0 and sets ERROR_MR_MID_NOT_FOUND.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    }
  }
  char tiny[4];
  // The text for ERROR_HANDLE_EOF does not fit in 4 bytes, so the call fails with
  // ERROR_INSUFFICIENT_BUFFER and returns no cut-off text.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_HANDLE_EOF, 0, tiny, sizeof tiny, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
