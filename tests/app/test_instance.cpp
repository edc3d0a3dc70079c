// The single-instance guard: the named mutex, the lock holder, the window finder, and two copies
// of the program started side by side.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/SingleInstance.h"
#include "runtime_folder.h"
#include "synch.h"

namespace {

// The lock files and sockets of named mutexes go into a private folder of this process's own.
[[maybe_unused]] ::testing::Environment* const g_runtime =
    ::testing::AddGlobalTestEnvironment(new vztest::PrivateRuntimeFolder);

std::string ReadLine(FILE* pipe) {
  char line[256];
  if (!std::fgets(line, sizeof line, pipe)) return "";
  return line;
}

std::string RunToEnd(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  for (std::string line = ReadLine(pipe); !line.empty(); line = ReadLine(pipe)) out += line;
  const int status = pclose(pipe);
  if (status != 0) out += "status=" + std::to_string(status) + "\n";
  return out;
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

TEST(NamedMutexTest, CreateTellsANewNameFromATakenOne) {
  const std::string name = "C:?Games?app-mutex-" + std::to_string(getpid());
  CNamedMutex first;
  EXPECT_EQ(first.Create(name.c_str()), 0);
  EXPECT_NE(first.GetHandle(), nullptr);
  {
    CNamedMutex second;
    EXPECT_EQ(second.Create(name.c_str()), 1);
    second.Release();
    EXPECT_EQ(second.GetHandle(), nullptr);
    second.Release();  // twice is harmless
  }
  first.Release();
  CNamedMutex again;
  EXPECT_EQ(again.Create(name.c_str()), 0);  // free once the owner let go
}

// A lock whose Create answers a given result and which counts its calls.
class FakeLock : public ILock {
 public:
  explicit FakeLock(int result) : result_(result) {}
  int Create(const char*) override { return result_; }
  void Wait() override { ++waits; }
  void Release() override { ++releases; }
  int waits = 0;
  int releases = 0;

 private:
  int result_;
};

TEST(LockHolderTest, LockWaitsOnlyForATakenNameAndMapsTheResults) {
  struct Case {
    int created;
    int locked;
    int waits;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {5, -1, 0}, {-3, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.created);
    FakeLock lock(c.created);
    CLockHolder holder(&lock);
    EXPECT_EQ(holder.Lock("name"), c.locked);
    EXPECT_EQ(lock.waits, c.waits);
    holder.Unlock();
    EXPECT_EQ(lock.releases, 1);
  }
  CLockHolder none(nullptr);
  EXPECT_EQ(none.Lock("name"), -1);
  none.Unlock();
}

TEST(MutexNameTest, TheNameIsTheProgramPathWithoutBackslashes) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  const std::string path = GetModulePath(instance);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.substr(path.find_last_of("\\/") + 1), "app_instance_test");
  const std::string name = MakeMutexName(instance);
  EXPECT_EQ(name.size(), path.size());
  EXPECT_EQ(name.find('\\'), std::string::npos);
  std::string expected = path;
  for (char& c : expected) {
    if (c == '\\') c = '?';
  }
  EXPECT_EQ(name, expected);
}

TEST(WindowFinderTest, NoWindowOfTheProgramRunsThrough) {
  CProcessWindowFinder finder;
  EXPECT_EQ(finder.FindAndActivate("C:\\Games\\no_such_program_here.exe"), 1);
  EXPECT_EQ(finder.FindAndActivate(""), 1);
}

TEST(SingleInstanceTest, ASecondStartRaisesTheFirstWindowAndEndsWithZeroBeforeSettingUp) {
  const std::string probe = VZ_APP_INSTANCE_PROBE;
  FILE* first = popen((Quote(probe) + " hold").c_str(), "r");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ReadLine(first), "first=1\n");
  ASSERT_EQ(ReadLine(first), "ready\n");

  EXPECT_EQ(RunToEnd(Quote(probe) + " second"), "code=0 window=0 device=0\n");
  // The first copy's minimised window was restored (SW_SHOWNORMAL) and brought to the front.
  EXPECT_EQ(ReadLine(first), "raised=1 show=1\n");

  // A copy of the program under another name, or in another folder, is a program of its own.
  const std::string renamed = "app_instance_probe_renamed";
  const std::string folder = "elsewhere";
  mkdir(folder.c_str(), 0755);
  ASSERT_EQ(std::system(("cp " + Quote(probe) + " " + renamed).c_str()), 0);
  ASSERT_EQ(std::system(("cp " + Quote(probe) + " " + folder + "/").c_str()), 0);
  FILE* again = popen((Quote(probe) + " hold").c_str(), "r");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ReadLine(again), "first=1\n");
  ASSERT_EQ(ReadLine(again), "ready\n");
  EXPECT_EQ(RunToEnd("./" + renamed + " check"), "first=1\n");
  EXPECT_EQ(RunToEnd("./" + folder + "/app_instance_probe check"), "first=1\n");
  EXPECT_EQ(RunToEnd(Quote(probe) + " check"), "first=0\n");
  EXPECT_EQ(ReadLine(again), "raised=1 show=1\n");
  EXPECT_EQ(pclose(again), 0);
  EXPECT_EQ(pclose(first), 0);
  // With every copy gone, a new start is the first again.
  EXPECT_EQ(RunToEnd(Quote(probe) + " check"), "first=1\n");
}

// These tests do not depend on the folder they run from: run again from a work folder with a
// long path that the group may write to, as a checkout anywhere gives, they pass and leave no
// lock file or socket behind, neither there nor in the shared fallback folder.
TEST(SingleInstanceTest, TheseTestsPassFromALongGroupWritableWorkFolder) {
  const vztest::RerunResult run = vztest::RerunFromALongGroupWritableWorkFolder(
      "SingleInstanceTest.TheseTestsPassFromALongGroupWritableWorkFolder");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ]"), std::string::npos) << run.output;
  for (const std::string& path : run.leftBehind) ADD_FAILURE() << "left behind: " << path;
}

// Another user squatting the single-instance files cannot stop the game from starting, and a
// guard that cannot work is never switched off without a word.
TEST(SingleInstanceTest, WhenTheGuardCannotWorkTheGameSaysSoAndStarts) {
  const std::string probe = VZ_APP_INSTANCE_PROBE;
  // A temporary folder like /tmp, with a path short enough for socket addresses wherever the
  // tests run.
  const std::string shared = vztest::PrivateRuntimeFolder::Path() + "/shared";
  std::system(("rm -rf " + Quote(shared)).c_str());
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  // The private folder's name, taken first by a folder others may enter.
  const std::string own = shared + "/vz-" + std::to_string(geteuid());
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(chmod(own.c_str(), 0755), 0);
  const std::string output =
      RunToEnd("env -u XDG_RUNTIME_DIR TMPDIR=" + Quote(shared) + " " + Quote(probe) + " check 2>&1");
  EXPECT_NE(output.find("single-instance guard off: " + own + " is open to other users"), std::string::npos)
      << output;
  EXPECT_NE(output.find("first=1\n"), std::string::npos) << output;
  std::system(("rm -rf " + Quote(shared)).c_str());
}

}  // namespace
