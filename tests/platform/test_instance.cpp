// Named mutexes between handles and processes, Toolhelp snapshots, and a second copy of the
// program bringing the first one's window to the front.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform_host.h"
#include "platform_testing.h"
#include "recording_host.h"
#include "runtime_folder.h"
#include "synch.h"
#include "toolhelp.h"
#include "user32.h"

namespace {

// The lock files and sockets of named mutexes go into a private folder of this process's own.
[[maybe_unused]] ::testing::Environment* const g_runtime =
    ::testing::AddGlobalTestEnvironment(new vztest::PrivateRuntimeFolder);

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

// ---------------------------------------------------------------------------------------------
// Another user, a planted file or a misbehaving client must neither stop the game, nor switch
// its guard off unnoticed, nor hold it up. Another user is a real second uid where this process
// may change to one (it runs as root), otherwise the same owner and mode checks on files made
// for it.
// ---------------------------------------------------------------------------------------------
const uid_t kOtherUser = 65534;

std::mutex g_messageMutex;
std::string g_messages;

void CollectMessage(const char* text) {
  std::lock_guard<std::mutex> lock(g_messageMutex);
  g_messages += text;
}

std::string Messages() {
  std::lock_guard<std::mutex> lock(g_messageMutex);
  return g_messages;
}

std::string Absolute(const std::string& relative) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return relative;
  return std::string(cwd) + "/" + relative;
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

void WriteAll(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// A process that runs `setup` (as another user when asked), answers whether that worked, and
// then lives on until Stop(): a holder of a lock, a socket, or a connection.
class Helper {
 public:
  // 0: running; 77: the other user is not available here; else the setup failed.
  int Start(bool otherUser, const std::function<bool()>& setup) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return 1;
    pid_ = fork();
    if (pid_ < 0) return 1;
    if (pid_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      char answer = 0;
      if (otherUser && (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)) {
        answer = 77;
      } else {
        answer = setup() ? 0 : 1;
      }
      if (write(fromChild[1], &answer, 1) != 1) _exit(1);
      char ignored;
      while (read(toChild[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    toChild_ = toChild[1];
    char answer = 1;
    if (read(fromChild[0], &answer, 1) != 1) answer = 1;
    close(fromChild[0]);
    return answer;
  }
  void Stop() {
    if (pid_ <= 0) return;
    close(toChild_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~Helper() { Stop(); }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
};

// Each test works in a folder of its own with a runtime folder and a shared temporary folder
// (like /tmp) in it, and collects the platform's messages. The folder is made in /tmp, so that
// its paths are short enough for socket addresses wherever the tests run.
class InstanceGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      const char* value = std::getenv(variable);
      saved_.push_back(value ? value : "");
      hadValue_.push_back(value != nullptr);
    }
    char scratch[] = "/tmp/vz-guard-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    scratch_ = scratch;
    ASSERT_EQ(chmod(scratch_.c_str(), 0755), 0);  // the other user may pass through
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home_ = cwd;
    ASSERT_EQ(chdir(scratch_.c_str()), 0);
    runtime_ = scratch_ + "/r";
    shared_ = scratch_ + "/t";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(shared_.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared_.c_str(), 01777), 0);  // anyone may make files here, as in /tmp
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("TMPDIR", shared_.c_str(), 1);
    own_ = shared_ + "/vz-" + std::to_string(geteuid());
    {
      std::lock_guard<std::mutex> lock(g_messageMutex);
      g_messages.clear();
    }
    SetDebugSinkForTesting(CollectMessage);
  }
  void TearDown() override {
    SetDebugSinkForTesting(nullptr);
    const char* variables[] = {"XDG_RUNTIME_DIR", "TMPDIR"};
    for (size_t i = 0; i < 2; ++i) {
      if (hadValue_[i]) {
        setenv(variables[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(variables[i]);
      }
    }
    ASSERT_EQ(chdir(home_.c_str()), 0);
    std::system(("rm -rf '" + scratch_ + "'").c_str());
  }

  // The mutex's lock file (made once to learn its name; its holder takes it away again).
  std::string LockPathOf(const std::string& name, const std::string& folder) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_NE(mutex, nullptr);
    const std::vector<std::string> locks = vztest::EntriesEndingIn(folder, ".lock");
    CloseHandle(mutex);
    EXPECT_EQ(locks.size(), 1u);
    return locks.empty() ? "" : locks[0];
  }

  // A process of this user holding the mutex (the first copy, without a window).
  int StartHolder(Helper* holder, const std::string& name) {
    return holder->Start(false, [name]() {
      HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
      return mutex && GetLastError() == ERROR_SUCCESS;  // kept until the process ends
    });
  }

  // The stand-in window of the copy holding a mutex that this process opened second.
  static HWND RemoteWindow() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM context) -> BOOL {
          *reinterpret_cast<HWND*>(context) = hwnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  std::string runtime_;
  std::string shared_;
  std::string own_;  // the private folder made in the shared one

 private:
  std::string scratch_;  // the test's own folder (the current folder while it runs)
  std::string home_;
  std::vector<std::string> saved_;
  std::vector<bool> hadValue_;
};

TEST_F(InstanceGuardTest, AnUnusableRuntimeFolderGivesWayToAPrivateFolderOfThisUser) {
  ASSERT_EQ(mkdir("open", 0777), 0);
  ASSERT_EQ(chmod("open", 0777), 0);
  ASSERT_EQ(mkdir("theirs", 0700), 0);
  ASSERT_EQ(chown("theirs", kOtherUser, kOtherUser) == 0 || geteuid() != 0, true);
  WriteAll("plain", "x");
  ASSERT_EQ(symlink(runtime_.c_str(), "link"), 0);
  const struct {
    const char* label;
    bool set;
    std::string value;
  } cases[] = {
      {"unset", false, ""},
      {"empty", true, ""},
      {"relative", true, "relative"},
      {"missing", true, Absolute("missing")},
      {"a file", true, Absolute("plain")},
      {"a link", true, Absolute("link")},
      {"writable by all", true, Absolute("open")},
      {"another user's", true, Absolute("theirs")},
      {"far too long for a socket", true, runtime_ + "/" + std::string(100, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (std::string(c.label) == "another user's" && geteuid() != 0) continue;
    if (c.set) {
      setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    const std::string name = UniqueName(c.label);
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(mutex, nullptr) << Messages();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    struct stat st;
    ASSERT_EQ(lstat(own_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(vztest::EntriesEndingIn(own_, ".lock").size(), 1u);
    EXPECT_TRUE(vztest::EntriesEndingIn(runtime_, ".lock").empty());
    CloseHandle(mutex);
    std::system(("rm -f '" + own_ + "'/*").c_str());
  }
  // A usable runtime folder is used as it is.
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, UniqueName("usable").c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(vztest::EntriesEndingIn(runtime_, ".lock").size(), 1u);
  EXPECT_EQ(vztest::EntriesEndingIn(runtime_, ".sock").size(), 1u);
  CloseHandle(mutex);
  EXPECT_EQ(Messages(), "");
}

// Without a runtime folder, another user who made the private folder's name first (and holds a
// lock in it) neither makes the game believe it runs already nor switches the guard off
// silently: the guard is off, and says so.
TEST_F(InstanceGuardTest, APrivateFolderMadeBySomeoneElseTurnsTheGuardOffOutLoud) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string name = UniqueName("squatted");
  Helper squatter;
  const std::string own = own_;
  const int started = squatter.Start(true, [own]() {
    if (mkdir(own.c_str(), 0777) != 0 || chmod(own.c_str(), 0777) != 0) return false;
    // Every lock file the game could ask for, held.
    for (int i = 0; i < 4; ++i) {
      const int fd = open((own + "/vz-mutex-" + std::to_string(i) + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) return false;
    }
    return true;
  });
  if (started == 77) GTEST_SKIP() << "no second user here";
  ASSERT_EQ(started, 0);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  EXPECT_EQ(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));  // not "already exists"
  EXPECT_NE(Messages().find("single-instance guard off: " + own_ + " belongs to another user"), std::string::npos)
      << Messages();
  squatter.Stop();
}

TEST_F(InstanceGuardTest, APrivateFolderThatIsNotPrivateIsRefused) {
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(mkdir("elsewhere", 0700), 0);
  const struct {
    const char* label;
    std::function<void(const std::string&)> plant;
    const char* reason;
  } cases[] = {
      {"open to others", [](const std::string& p) { mkdir(p.c_str(), 0700); chmod(p.c_str(), 0755); },
       "is open to other users (mode 0755)"},
      {"a link", [](const std::string& p) { symlink(Absolute("elsewhere").c_str(), p.c_str()); }, "is a link"},
      {"a file", [](const std::string& p) { WriteAll(p, "x"); }, "is not a folder"},
      {"another user's", [](const std::string& p) { mkdir(p.c_str(), 0700); chown(p.c_str(), kOtherUser, kOtherUser); },
       "belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (std::string(c.label) == "another user's" && geteuid() != 0) continue;
    std::system(("rm -rf '" + own_ + "'").c_str());
    c.plant(own_);
    SetLastError(0);
    HANDLE mutex = CreateMutexA(nullptr, TRUE, UniqueName("planted").c_str());
    EXPECT_EQ(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_NE(Messages().find(std::string("single-instance guard off: ") + own_ + " " + c.reason), std::string::npos)
        << Messages();
    if (mutex) CloseHandle(mutex);
  }
  EXPECT_TRUE(vztest::EntriesEndingIn(Absolute("elsewhere"), ".lock").empty());
}

// A lock file is taken only when it is this user's own regular file with one name: a link or a
// second name would let the game write its process id into another file, and a file of someone
// else's would let them hold the lock.
TEST_F(InstanceGuardTest, ALockFileThatIsNotThisUsersOwnPlainFileIsRefused) {
  const std::string name = UniqueName("lockfile");
  const std::string lock = LockPathOf(name, runtime_);
  ASSERT_FALSE(lock.empty());
  const std::string victim = Absolute("victim.txt");
  const struct {
    const char* label;
    std::function<void()> plant;
    const char* reason;
  } cases[] = {
      {"a link", [&]() { symlink(victim.c_str(), lock.c_str()); }, "cannot open"},
      {"a second name", [&]() { link(victim.c_str(), lock.c_str()); }, "has other names (2 links)"},
      {"a FIFO", [&]() { mkfifo(lock.c_str(), 0600); }, "not a regular file"},
      {"a folder", [&]() { mkdir(lock.c_str(), 0700); }, "not a regular file"},
      {"another user's", [&]() { WriteAll(lock, ""); chown(lock.c_str(), kOtherUser, kOtherUser); },
       "belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (std::string(c.label) == "another user's" && geteuid() != 0) continue;
    std::system(("rm -rf '" + lock + "'").c_str());
    WriteAll(victim, "keep me");
    c.plant();
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_NE(Messages().find("single-instance guard off: "), std::string::npos);
    EXPECT_NE(Messages().find(c.reason), std::string::npos) << Messages();
    EXPECT_EQ(ReadAll(victim), "keep me");
    if (mutex) CloseHandle(mutex);
  }
  // Its own file again: taken.
  std::system(("rm -rf '" + lock + "'").c_str());
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  EXPECT_NE(mutex, nullptr);
  CloseHandle(mutex);
}

// The handle that holds a named mutex takes its lock file and socket away when it is closed, and
// only those: files that another copy has put at these names since are left alone, and a handle
// that found the mutex taken removes nothing.
TEST_F(InstanceGuardTest, TheHolderTakesAwayItsOwnFilesAndNoOneElses) {
  const std::string name = UniqueName("own-files");
  HANDLE holder = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(holder, nullptr);
  const std::vector<std::string> locks = vztest::EntriesEndingIn(runtime_, ".lock");
  const std::vector<std::string> sockets = vztest::EntriesEndingIn(runtime_, ".sock");
  ASSERT_EQ(locks.size(), 1u);
  ASSERT_EQ(sockets.size(), 1u);
  HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(second);
  EXPECT_EQ(vztest::EntriesEndingIn(runtime_, ".lock"), locks);
  EXPECT_EQ(vztest::EntriesEndingIn(runtime_, ".sock"), sockets);
  CloseHandle(holder);
  EXPECT_TRUE(vztest::EntriesEndingIn(runtime_, ".lock").empty());
  EXPECT_TRUE(vztest::EntriesEndingIn(runtime_, ".sock").empty());

  // Files put at the names while the holder ran are someone else's: they stay.
  holder = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(unlink(locks[0].c_str()), 0);
  WriteAll(locks[0], "other");
  ASSERT_EQ(unlink(sockets[0].c_str()), 0);
  WriteAll(sockets[0], "other");
  CloseHandle(holder);
  EXPECT_EQ(ReadAll(locks[0]), "other");
  EXPECT_EQ(ReadAll(sockets[0]), "other");
}

// A lock taken on a lock file that its holder has removed as it ended counts for nothing: a copy
// that had the old file open and a copy that made the new one never both hold the mutex.
TEST_F(InstanceGuardTest, ALockOnARemovedLockFileCountsForNothing) {
  const std::string name = UniqueName("removed");
  HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(first, nullptr);
  HANDLE waiting = CreateMutexA(nullptr, TRUE, name.c_str());  // has the first one's file open
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(first);                                       // its file goes
  HANDLE next = CreateMutexA(nullptr, TRUE, name.c_str());  // makes a new file, and holds it
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(waiting, 0), WAIT_TIMEOUT);
  CloseHandle(next);
  EXPECT_EQ(WaitForSingleObject(waiting, 0), WAIT_OBJECT_0);  // now the name is free
  EXPECT_EQ(vztest::EntriesEndingIn(runtime_, ".lock").size(), 1u);
  EXPECT_TRUE(ReleaseMutex(waiting));
  CloseHandle(waiting);
  EXPECT_TRUE(vztest::EntriesEndingIn(runtime_, ".lock").empty());
}

// Puts a listening socket of another user (or this one's, never accepting) where the holder's
// request socket was.
int SquatSocket(const std::string& path) {
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return fd;
}

int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// A socket put in the holder's place by another user gets no request: the second copy checks who
// listens before it says anything.
TEST_F(InstanceGuardTest, ARequestSocketOfAnotherUserGetsNothing) {
  const std::string name = UniqueName("peer");
  Helper holder;
  ASSERT_EQ(StartHolder(&holder, name), 0);
  const std::vector<std::string> sockets = vztest::EntriesEndingIn(runtime_, ".sock");
  ASSERT_EQ(sockets.size(), 1u);
  const int squat = SquatSocket(sockets[0]);
  ASSERT_GE(squat, 0);
  int toSquatter[2];
  ASSERT_EQ(pipe(toSquatter), 0);
  Helper squatter;
  // Listens as the other user (the socket's owner is whoever called listen), and reports what
  // reached it through its exit... through the pipe: the bytes it read.
  const int started = squatter.Start(true, [squat, toSquatter]() {
    if (listen(squat, 4) != 0) return false;
    if (fork() == 0) {
      std::string got;
      pollfd p = {squat, POLLIN, 0};
      if (poll(&p, 1, 5000) > 0) {
        const int client = accept(squat, nullptr, nullptr);
        char buffer[64];
        ssize_t n;
        while (client >= 0 && (n = read(client, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
      }
      got += "|";
      if (write(toSquatter[1], got.data(), got.size()) < 0) _exit(1);
      _exit(0);
    }
    return true;
  });
  close(squat);
  close(toSquatter[1]);
  if (started == 77) GTEST_SKIP() << "no second user here";
  ASSERT_EQ(started, 0);

  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HWND remote = RemoteWindow();
  ASSERT_NE(remote, nullptr);
  EXPECT_FALSE(ShowWindow(remote, SW_SHOWNORMAL));
  EXPECT_FALSE(SetForegroundWindow(remote));
  EXPECT_NE(Messages().find("answers on a socket of another user"), std::string::npos) << Messages();
  char reached[64] = {};
  EXPECT_GT(read(toSquatter[0], reached, sizeof reached - 1), 0);
  EXPECT_STREQ(reached, "|");  // connected, and was told nothing
  close(toSquatter[0]);
  CloseHandle(mutex);
  squatter.Stop();
  holder.Stop();
}

// A socket that never accepts (its queue full) makes the second copy give up after a moment
// instead of hanging in connect().
TEST_F(InstanceGuardTest, ASocketThatNeverAcceptsDoesNotHoldUpTheSecondCopy) {
  const std::string name = UniqueName("stuck");
  Helper holder;
  ASSERT_EQ(StartHolder(&holder, name), 0);
  const std::vector<std::string> sockets = vztest::EntriesEndingIn(runtime_, ".sock");
  ASSERT_EQ(sockets.size(), 1u);
  const int squat = SquatSocket(sockets[0]);
  ASSERT_GE(squat, 0);
  ASSERT_EQ(listen(squat, 0), 0);
  std::vector<int> queued;
  for (int i = 0; i < 64; ++i) {  // fill its queue
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, sockets[0].c_str(), sizeof address.sun_path - 1);
    const bool in = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    queued.push_back(fd);
    if (!in) break;
  }
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(mutex, nullptr);
  HWND remote = RemoteWindow();
  ASSERT_NE(remote, nullptr);
  alarm(60);  // a hang ends the test run instead of blocking it
  EXPECT_FALSE(ShowWindow(remote, SW_SHOWNORMAL));
  alarm(0);
  EXPECT_NE(Messages().find("does not answer"), std::string::npos) << Messages();
  for (int fd : queued) close(fd);
  close(squat);
  CloseHandle(mutex);
  holder.Stop();
}

// This process as the first copy: holds the mutex and shows a window; requests arrive on its
// socket and are answered by the message pump.
class FirstCopyTest : public InstanceGuardTest {
 protected:
  void SetUp() override {
    InstanceGuardTest::SetUp();
    mutex_ = CreateMutexA(nullptr, TRUE, UniqueName("first").c_str());
    ASSERT_NE(mutex_, nullptr);
    const std::vector<std::string> sockets = vztest::EntriesEndingIn(runtime_, ".sock");
    ASSERT_EQ(sockets.size(), 1u);
    socket_ = sockets[0];
    SetWindowHost(&host_);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GuardTest";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "GuardTest", "Veroraz2006", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 646,
                              505, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    host_.lastShow = -1;
  }
  void TearDown() override {
    DestroyWindow(window_);
    Pump();
    SetWindowHost(nullptr);
    CloseHandle(mutex_);
    InstanceGuardTest::TearDown();
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // Sends whole request texts, one per connection.
  void Send(const std::string& text) {
    const int fd = ConnectTo(socket_);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  // Pumps until the window was brought to the front (a few seconds at most).
  bool PumpUntilRaised() {
    for (int i = 0; i < 1000 && !host_.raised; ++i) {
      Pump();
      if (!host_.raised) Sleep(2);
    }
    return host_.raised;
  }

  HANDLE mutex_ = nullptr;
  std::string socket_;
  RecordingHost host_;
  HWND window_ = nullptr;
};

// "show" takes plain decimal digits naming a command that keeps the window on screen; garbage
// (which atoi read as 0, hide) and hiding itself are ignored, so the window stays reachable.
TEST_F(FirstCopyTest, ShowRequestsAreParsedStrictlyAndNeverHide) {
  const struct {
    const char* request;
    int shown;  // -1: ignored
  } cases[] = {
      {"show 1\n", SW_SHOWNORMAL}, {"show 9\n", SW_RESTORE}, {"show 6\n", SW_MINIMIZE},
      {"show 10\n", SW_SHOWDEFAULT}, {"show 0\n", -1}, {"show x\n", -1},
      {"show \n", -1}, {"show\n", -1}, {"show 1x\n", -1},
      {"show -1\n", -1}, {"show +1\n", -1}, {"show  1\n", -1},
      {"show 11\n", -1}, {"show 4294967296\n", -1}, {"show 1", -1},
      {"hide\n", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    host_.lastShow = -1;
    host_.raised = false;
    Send(c.request);
    Send("front\n");  // answered after the request before it
    ASSERT_TRUE(PumpUntilRaised());
    EXPECT_EQ(host_.lastShow, c.shown);
    EXPECT_TRUE(IsWindowVisible(window_));
  }
}

// Requests from processes of another user are refused, even when the socket file lets them in.
TEST_F(FirstCopyTest, ARequestFromAnotherUserIsRefused) {
  ASSERT_EQ(chmod(runtime_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(socket_.c_str(), 0666), 0);
  Helper other;
  const std::string path = socket_;
  const int started = other.Start(true, [path]() {
    const int fd = ConnectTo(path);
    if (fd < 0) return false;
    const bool sent = write(fd, "show 0\n", 7) == 7;
    close(fd);
    return sent;
  });
  if (started == 77) GTEST_SKIP() << "no second user here";
  ASSERT_EQ(started, 0);
  for (int i = 0; i < 1000 && Messages().find("refused") == std::string::npos; ++i) {
    Pump();
    Sleep(2);
  }
  EXPECT_NE(Messages().find("request socket: refused a request from uid 65534"), std::string::npos) << Messages();
  EXPECT_EQ(host_.lastShow, -1);
  EXPECT_TRUE(IsWindowVisible(window_));
  // This user's own requests still work.
  Send("show 9\nfront\n");
  Send("front\n");
  ASSERT_TRUE(PumpUntilRaised());
  other.Stop();
}

// A client dripping its line byte by byte does not hold up the message pump: each poll takes what
// has arrived and returns, and the line is answered once it is whole.
TEST_F(FirstCopyTest, AClientDrippingItsRequestDoesNotHoldUpThePump) {
  const int fd = ConnectTo(socket_);
  ASSERT_GE(fd, 0);
  const std::string line = "show 9\n";
  std::atomic<size_t> sent(0);
  std::atomic<bool> go(false);
  std::thread dripper([&]() {
    for (char c : line) {
      while (!go) std::this_thread::yield();
      if (write(fd, &c, 1) != 1) break;
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  go = true;
  while (sent == 0) std::this_thread::yield();
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // one poll
  EXPECT_LT(sent.load(), line.size());              // it returned before the line was whole
  EXPECT_EQ(host_.lastShow, -1);
  dripper.join();
  for (int i = 0; i < 1000 && host_.lastShow == -1; ++i) {
    Pump();
    Sleep(2);
  }
  EXPECT_EQ(host_.lastShow, SW_RESTORE);
  close(fd);
}

// These tests do not depend on the folder they run from: run again from a work folder with a
// long path that the group may write to, they pass and leave no lock file or socket behind.
TEST(SingleInstanceTest, TheseTestsPassFromALongGroupWritableWorkFolder) {
  const vztest::RerunResult run = vztest::RerunFromALongGroupWritableWorkFolder(
      "SingleInstanceTest.TheseTestsPassFromALongGroupWritableWorkFolder");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ]"), std::string::npos) << run.output;
  for (const std::string& path : run.leftBehind) ADD_FAILURE() << "left behind: " << path;
}

}  // namespace
