// The entry point: the executable's folder becomes the working folder, the command line is the
// text after the program name, WinMain's result is the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  *status = pclose(pipe);
  return output;
}

TEST(EntryTest, WinMainGetsTheProgramFolderAndCommandLine) {
  const std::string probe = VZ_ENTRY_PROBE;
  const std::string folder = probe.substr(0, probe.find_last_of('/'));
  int status = 0;
  // Started from another folder, with arguments (one with a space).
  std::string output = RunCommand("cd / && '" + probe + "' -window 'two words' 3", &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_NE(output.find("cwd=" + folder + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find("cmd=[-window \"two words\" 3]\n"), std::string::npos) << output;
  EXPECT_NE(output.find("same-module=1\n"), std::string::npos);
  EXPECT_NE(output.find("previous=0\n"), std::string::npos);
  EXPECT_NE(output.find("show=10\n"), std::string::npos);
  output = RunCommand("'" + probe + "'", &status);
  EXPECT_NE(output.find("cmd=[]\n"), std::string::npos) << output;
}

}  // namespace
