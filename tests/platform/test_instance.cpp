// Named mutexes between handles and processes, Toolhelp snapshots, and a second copy of the
// program bringing the first one's window to the front.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "synch.h"
#include "toolhelp.h"
#include "user32.h"

namespace {

std::string UniqueName(const char* what) {
  return std::string("C:?Games?Veroraz2006?") + what + "-" + std::to_string(getpid());
}

TEST(MutexTest, ASecondHandleToANamedMutexFindsItExisting) {
  const std::string name = UniqueName("two-handles");
  HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);  // the owner may take it again
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_FALSE(ReleaseMutex(first));  // not owned any more
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);  // the first handle still holds the name
  EXPECT_FALSE(ReleaseMutex(second));
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(second));
  EXPECT_TRUE(CloseHandle(second));
  HANDLE again = CreateMutexA(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(again);
  // Other names, and unnamed mutexes, never collide.
  HANDLE a = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE b = CreateMutexA(nullptr, FALSE, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(a, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(a));
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(MutexTest, ALockFileLeftByADeadProcessDoesNotBlock) {
  const std::string name = UniqueName("stale");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Dies holding the mutex, leaving its lock file and socket behind.
    CreateMutexA(nullptr, TRUE, name.c_str());
    _exit(GetLastError() == ERROR_SUCCESS ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // And the stale socket was replaced: this process's windows are the only ones listed.
  EXPECT_TRUE(EnumWindows([](HWND, LPARAM) -> BOOL { return FALSE; }, 0));
  CloseHandle(mutex);
}

TEST(ToolhelpTest, ASnapshotListsThisProcessWithItsExecutableName) {
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), kernel);
  EXPECT_NE(GetProcAddress(kernel, "CreateToolhelp32Snapshot"), nullptr);
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "Process32First"), nullptr);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry;
  entry.dwSize = 100;
  EXPECT_FALSE(Process32First(snapshot, &entry));  // too small
  entry.dwSize = sizeof entry;
  bool foundSelf = false;
  int count = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    ++count;
    if (entry.th32ProcessID == static_cast<DWORD>(getpid())) {
      foundSelf = true;
      EXPECT_STREQ(entry.szExeFile, "platform_instance_test");
      EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(getppid()));
    }
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_GT(count, 1);
  EXPECT_TRUE(foundSelf);
  EXPECT_TRUE(CloseHandle(snapshot));
  EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0), INVALID_HANDLE_VALUE);
}

std::string ReadLine(FILE* pipe) {
  char line[256];
  if (!std::fgets(line, sizeof line, pipe)) return "";
  return line;
}

TEST(SingleInstanceTest, ASecondCopyBringsTheFirstCopysWindowToTheFront) {
  const std::string probe = VZ_INSTANCE_PROBE;
  const std::string name = UniqueName("probe");
  FILE* first = popen(("'" + probe + "' hold '" + name + "'").c_str(), "r");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ReadLine(first), "existed=0\n");
  ASSERT_EQ(ReadLine(first), "ready\n");
  FILE* second = popen(("'" + probe + "' second '" + name + "'").c_str(), "r");
  ASSERT_NE(second, nullptr);
  std::string answer;
  for (std::string line = ReadLine(second); !line.empty(); line = ReadLine(second)) answer += line;
  EXPECT_EQ(pclose(second), 0);
  EXPECT_EQ(answer, "existed=1\nfound=1 ranThrough=0\n");
  // The first copy restored its minimised window and came to the front.
  EXPECT_EQ(ReadLine(first), "raised=1 show=1 minimized=0\n");
  EXPECT_EQ(pclose(first), 0);
  // With the first copy gone, a new start is the first again.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(mutex);
}

}  // namespace
