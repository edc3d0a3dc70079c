// The single-instance tests' own runtime folder, and a way to prove that they do not depend on
// the folder they run from.
//
// Named mutexes keep their lock files and sockets in $XDG_RUNTIME_DIR when it is private and
// short enough for a socket address, otherwise in a shared fallback folder (/tmp/vz-<uid>). The
// test runner names each test's work folder there, so a checkout at a long path, or a work folder
// open to the group, would send the tests' files to the fallback folder and change what they
// see. Each test process instead makes a short private folder of its own under /tmp with mkdtemp
// (mode 0700), names it in XDG_RUNTIME_DIR while its tests run, and removes it with everything in
// it at the end.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vztest {

class PrivateRuntimeFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    old_ = old ? old : "";
    char path[] = "/tmp/vz-test-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr) << std::strerror(errno);
    Path() = path;
    setenv("XDG_RUNTIME_DIR", path, 1);
  }
  void TearDown() override {
    if (hadOld_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(Path(), ec);
    Path().clear();
  }
  // The folder while the tests run.
  static std::string& Path() {
    static std::string path;
    return path;
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

// The entries of a folder whose names end in `suffix` (none when it cannot be read).
inline std::vector<std::string> EntriesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        found.push_back(folder + "/" + name);
      }
    }
    closedir(dir);
  }
  return found;
}

// What a run of this test program from another work folder gave.
struct RerunResult {
  int status = -1;                      // the exit status (-1: not run, or not ended normally)
  std::string output;                   // its standard output and error
  std::vector<std::string> leftBehind;  // lock files and sockets in the work and temporary folders
};

// Runs this test program again, every test but `self`, the way the test runner would from a work
// folder whose path is longer than a socket address holds and that the group may write to: the
// work folder is the current folder and is named in XDG_RUNTIME_DIR. TMPDIR names an empty
// private folder, so that files put into the fallback folder would be seen. Both folders are made
// inside this process's private runtime folder.
inline RerunResult RerunFromALongGroupWritableWorkFolder(const std::string& self) {
  RerunResult result;
  const std::string work = PrivateRuntimeFolder::Path() + "/work-" + std::string(80, 'w');
  const std::string temporary = PrivateRuntimeFolder::Path() + "/tmp";
  if (mkdir(work.c_str(), 0700) != 0 || chmod(work.c_str(), 0775) != 0 || mkdir(temporary.c_str(), 0700) != 0) {
    result.output = "cannot make the folders: " + std::string(std::strerror(errno));
    return result;
  }
  char program[4096];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) {
    result.output = "cannot find this program";
    return result;
  }
  program[length] = '\0';
  const std::string command = "cd '" + work + "' && XDG_RUNTIME_DIR='" + work + "' TMPDIR='" + temporary + "' '" +
                              program + "' --gtest_filter='-" + self + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    result.output = "popen failed";
    return result;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (const std::string& folder : {work, temporary, temporary + "/vz-" + std::to_string(geteuid())}) {
    for (const char* suffix : {".lock", ".sock"}) {
      for (const std::string& path : EntriesEndingIn(folder, suffix)) result.leftBehind.push_back(path);
    }
  }
  return result;
}

}  // namespace vztest
