// The thread and lock classes: a runner's procedure on its own thread, handle ownership, waits on
// two objects, the critical section, and the report that a failed thread creation throws.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Mcl/CMclKernel.h"
#include "platform_testing.h"

namespace {

// Debugger output of the code under test.
std::mutex g_outputLock;
// Filled by the code under test, possibly from other threads, so reads go through output() under
// g_outputLock.
std::vector<std::string> g_output;

void CaptureOutput(const char* text) {
  std::lock_guard<std::mutex> lock(g_outputLock);
  g_output.push_back(text);
}

class MclTest : public ::testing::Test {
 protected:
  // Debug output is routed into g_output for each test; TearDown restores the default sink so no
  // later test writes into this vector.
  void SetUp() override {
    g_output.clear();
    SetDebugSinkForTesting(CaptureOutput);
  }
  void TearDown() override { SetDebugSinkForTesting(nullptr); }
  // Returns a copy, so callers inspect it without holding the lock.
  static std::vector<std::string> output() {
    std::lock_guard<std::mutex> lock(g_outputLock);
    return g_output;
  }
};

// An event owned by a CMclKernel, for waits on two objects.
class TestEvent : public CMclKernel {
 public:
  // A manual-reset event, so it stays signalled across waits, which the repeated WaitForTwo calls
  // rely on; status is 0 or the creation error.
  explicit TestEvent(bool signalled) {
    m_hHandle = CreateEventA(nullptr, TRUE, signalled, nullptr);
    m_dwStatus = m_hHandle ? 0 : GetLastError();
  }
  void Set() { SetEvent(m_hHandle); }
};

// A CMclKernel that owns whatever handle it is given.
class AnyKernel : public CMclKernel {
 public:
  // Owns the handle from here on, so its destructor decides whether to close it.
  explicit AnyKernel(HANDLE handle) { m_hHandle = handle; }
};

// Waits for its gate, then answers its result.
class GatedRunner : public CMclRunnable {
 public:
  explicit GatedRunner(unsigned result)
      : result_(result), gate_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~GatedRunner() override { CloseHandle(gate_); }
  void Open() { SetEvent(gate_); }
  unsigned ThreadProc() override {
    // The id is recorded before blocking, so a test can compare it with the thread object's while
    // the procedure is still waiting.
    threadId = GetCurrentThreadId();
    WaitForSingleObject(gate_, INFINITE);
    ++runs;
    return result_;
  }
  std::atomic<DWORD> threadId{0};
  std::atomic<int> runs{0};

 private:
  const unsigned result_;
  HANDLE gate_;
};

TEST_F(MclTest, TheRunnersProcedureRunsOnTheThreadAndGivesTheExitCode) {
  GatedRunner runner(1234);
  CMclThread thread(&runner);
  EXPECT_EQ(thread.Status(), 0u);
  ASSERT_NE(thread.GetHandle(), nullptr);
  EXPECT_EQ(static_cast<HANDLE>(thread), thread.GetHandle());
  EXPECT_EQ(CMclWaitable::GetHandle(&thread), thread.GetHandle());
  EXPECT_TRUE(thread.SetPriority(THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(thread.GetPriority(), THREAD_PRIORITY_HIGHEST);
  DWORD code = 0;
  EXPECT_TRUE(thread.GetExitCode(&code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(thread.Wait(10), WAIT_TIMEOUT);
  runner.Open();
  EXPECT_EQ(thread.Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(thread.GetExitCode(&code));
  EXPECT_EQ(code, 1234u);
  EXPECT_EQ(runner.runs.load(), 1);
  EXPECT_EQ(runner.threadId.load(), thread.GetThreadId());
  EXPECT_NE(thread.GetThreadId(), GetCurrentThreadId());
  EXPECT_TRUE(output().empty());
}

// Created suspended, the thread does not run even with its gate open; Suspend returns the old
// count 1 (now 2), and the two Resumes return 2 and then 1, leaving 0 so the thread starts.
TEST_F(MclTest, ASuspendedThreadRunsOnResume) {
  GatedRunner runner(5);
  runner.Open();
  CMclThread thread(&runner, CREATE_SUSPENDED);
  EXPECT_EQ(thread.Wait(10), WAIT_TIMEOUT);
  EXPECT_EQ(runner.runs.load(), 0);
  EXPECT_EQ(thread.Suspend(), 1u);
  EXPECT_EQ(thread.Resume(), 2u);
  EXPECT_EQ(thread.Resume(), 1u);
  EXPECT_EQ(thread.Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(runner.runs.load(), 1);
  // Running threads cannot be terminated; one that has ended is left as it is.
  EXPECT_TRUE(thread.Terminate(9));
  DWORD code = 0;
  // The exit code stays ThreadProc's 5, not Terminate's 9.
  thread.GetExitCode(&code);
  EXPECT_EQ(code, 5u);
}

TEST_F(MclTest, DeletingTheThreadObjectLetsTheThreadRunOn) {
  GatedRunner runner(0);
  // Deleting the object neither stops nor joins the thread; the runner outlives it, and the loop
  // polls for up to 10000 sleeps of 1 ms.
  auto* thread = new CMclThread(&runner);
  delete thread;
  runner.Open();
  for (int i = 0; i < 10000 && runner.runs.load() == 0; ++i) Sleep(1);
  EXPECT_EQ(runner.runs.load(), 1);
}

TEST_F(MclTest, GetHandleOfANullObjectIsZero) {
  const CMclWaitable* none = nullptr;
  EXPECT_EQ(CMclWaitable::GetHandle(none), nullptr);
}

TEST_F(MclTest, AFailedCreationPrintsTheLineAndThrowsTheCode) {
  GatedRunner runner(0);
  // Only the next creation fails with EAGAIN; the constructor reports it and throws the code as a
  // DWORD before ThreadProc can run.
  FailNextThreadCreationForTesting();
  bool threw = false;
  try {
    CMclThread thread(&runner);
    ADD_FAILURE() << "the constructor returned normally";
  } catch (DWORD code) {
    threw = true;
    EXPECT_EQ(code, static_cast<DWORD>(EAGAIN));
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(runner.runs.load(), 0);
  EXPECT_EQ(runner.threadId.load(), 0u);
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "CMcl Library Win32 Error 0x%08x(%d) at CMclKernel.cpp line 24\n", EAGAIN, EAGAIN);
  ASSERT_EQ(output().size(), 1u);
  EXPECT_EQ(output()[0], expected);

  // The next creation works again.
  CMclThread next(&runner);
  runner.Open();
  EXPECT_EQ(next.Wait(INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(runner.runs.load(), 1);
}

TEST_F(MclTest, ReportErrorFormatsTheCodeBothWaysAndThrowsItUnsigned) {
  struct Case {
    DWORD code;
    const char* file;
    int line;
    const char* text;
  } cases[] = {
      {0, "a.cpp", 1, "CMcl Library Win32 Error 0x00000000(0) at a.cpp line 1\n"},
      {0xFFFFFFFFu, "x\\Mcl\\CMclThread.cpp", 24,
       "CMcl Library Win32 Error 0xffffffff(-1) at x\\Mcl\\CMclThread.cpp line 24\n"},
      {0x80000000u, nullptr, -5, "CMcl Library Win32 Error 0x80000000(-2147483648) at  line -5\n"},
  };
  for (const Case& c : cases) {
    g_output.clear();
    try {
      CMclReportError(c.code, c.file, c.line);
    } catch (DWORD thrown) {
      EXPECT_EQ(thrown, c.code);
    } catch (...) {
      ADD_FAILURE() << "thrown as another type";
    }
    ASSERT_EQ(output().size(), 1u);
    EXPECT_EQ(output()[0], c.text);
  }
  // A long file name is printed whole.
  const std::string longName(600, 'f');
  g_output.clear();
  EXPECT_THROW(CMclReportError(6, longName.c_str(), 2), DWORD);
  ASSERT_EQ(output().size(), 1u);
  // Checks that the whole 600-character name and its line suffix appear, so nothing was cut.
  EXPECT_NE(output()[0].find(longName + " line 2\n"), std::string::npos);
}

TEST_F(MclTest, AKernelClosesOnlyARealHandle) {
  for (HANDLE none : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    // Neither null nor INVALID_HANDLE_VALUE may be closed; a failed CloseHandle would have left a
    // nonzero last error.
    SetLastError(ERROR_SUCCESS);
    { AnyKernel kernel(none); }
    // CloseHandle on it would have failed and set the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  }
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    AnyKernel kernel(event);
    EXPECT_EQ(kernel.Status(), static_cast<DWORD>(ERROR_INVALID_HANDLE));  // as constructed
  }
  EXPECT_FALSE(SetEvent(event));  // closed with the object
}

TEST_F(MclTest, WaitForTwoWaitsOnBothHandles) {
  GatedRunner runner(0);
  CMclThread thread(&runner);
  TestEvent event(false);
  // The thread's handle is index 0 and the event is index 1: an any-wait reports 1 once only the
  // event is set, an all-wait times out until the runner ends, and with both set the any-wait
  // reports 0.
  EXPECT_EQ(thread.WaitForTwo(event, FALSE, 10), WAIT_TIMEOUT);
  event.Set();
  EXPECT_EQ(thread.WaitForTwo(event, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(thread.WaitForTwo(event, TRUE, 10), WAIT_TIMEOUT);
  runner.Open();
  EXPECT_EQ(thread.WaitForTwo(event, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(thread.WaitForTwo(event, FALSE, 0), WAIT_OBJECT_0);  // the lowest index first
}

TEST_F(MclTest, CriticalSectionIsReentrantAndExcludes) {
  struct Counter {
    CMclCriticalSection cs;
    long value = 0;
  } counter;
  counter.cs.Enter();
  counter.cs.Enter();
  BOOL entered = TRUE;
  // Another thread's try fails while this thread holds the section twice; both Leaves are needed
  // before anyone else may enter.
  std::thread([&] { entered = TryEnterCriticalSection(counter.cs.GetCriticalSection()); }).join();
  EXPECT_FALSE(entered);
  counter.cs.Leave();
  counter.cs.Leave();

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        counter.cs.Enter();
        // The read-then-write increment would lose counts without the section; 4 threads × 10000
        // gives 40000.
        counter.value = counter.value + 1;
        counter.cs.Leave();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter.value, 40000);
}

}  // namespace
