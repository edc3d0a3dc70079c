// The single-instance guard: the named mutex, the lock holder, the window finder, and two copies
// of the program started side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/SingleInstance.h"
#include "runtime_folder.h"
#include "synch.h"

namespace {

// The lock files and sockets of named mutexes go into a private folder of this process's own.
[[maybe_unused]] ::testing::Environment* const g_runtime =
    ::testing::AddGlobalTestEnvironment(new vztest::PrivateRuntimeFolder);

std::vector<std::string> LocksAndSockets() {
  std::vector<std::string> files = vztest::EntriesEndingIn(vztest::PrivateRuntimeFolder::Path(), ".lock");
  for (const std::string& f : vztest::EntriesEndingIn(vztest::PrivateRuntimeFolder::Path(), ".sock")) {
    files.push_back(f);
  }
  return files;
}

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

// A probe started with a pipe to its standard input and one from its standard output; it ends
// when Finish closes its input.
class Probe {
 public:
  bool Start(const std::string& program, const char* mode) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execl(program.c_str(), program.c_str(), mode, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = fdopen(out[0], "r");
    return output_ != nullptr;
  }
  std::string Line() { return output_ ? ReadLine(output_) : ""; }
  // Ends the probe; answers its exit status (-1 when it did not exit normally).
  int Finish() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (FILE* output = std::exchange(output_, nullptr)) std::fclose(output);
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Probe() { Finish(); }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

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

// The copy that holds the guard takes its lock file and socket away when it ends; second copies
// that found the guard taken end without touching them, and they still keep further copies out.
TEST(SingleInstanceTest, TheFirstCopyTakesItsFilesAwayWhenItEndsAndNoOtherCopyDoes) {
  const std::string probe = VZ_APP_INSTANCE_PROBE;
  ASSERT_EQ(RunToEnd(Quote(probe) + " check"), "first=1\n");
  EXPECT_TRUE(LocksAndSockets().empty());

  Probe first;
  ASSERT_TRUE(first.Start(probe, "keep"));
  ASSERT_EQ(first.Line(), "first=1\n");
  const std::vector<std::string> held = LocksAndSockets();
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(RunToEnd(Quote(probe) + " check"), "first=0\n");
  EXPECT_EQ(LocksAndSockets(), held);
  EXPECT_EQ(RunToEnd(Quote(probe) + " second"), "code=0 window=0 device=0\n");  // WinMain's course
  EXPECT_EQ(LocksAndSockets(), held);
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_TRUE(LocksAndSockets().empty());
  EXPECT_EQ(RunToEnd(Quote(probe) + " check"), "first=1\n");
  EXPECT_TRUE(LocksAndSockets().empty());
}

// The tests above do not depend on the folder they run from: run again from a work folder with a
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
