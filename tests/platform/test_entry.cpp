// The entry point: the executable's folder becomes the working folder, the command line is the
// text after the program name, WinMain's result is the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
  std::string output = RunCommand("cd / && SDL_VIDEODRIVER=dummy '" + probe + "' -window 'two words' 3", &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_NE(output.find("cwd=" + folder + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find("cmd=[-window \"two words\" 3]\n"), std::string::npos) << output;
  EXPECT_NE(output.find("same-module=1\n"), std::string::npos);
  EXPECT_NE(output.find("previous=0\n"), std::string::npos);
  EXPECT_NE(output.find("show=10\n"), std::string::npos);
  output = RunCommand("SDL_VIDEODRIVER=dummy '" + probe + "'", &status);
  EXPECT_NE(output.find("cmd=[]\n"), std::string::npos) << output;
}

// Started where nothing can show its window (an ssh session without a display: DISPLAY unset, or
// naming a display that is not there), the program says so in one line and ends at once with 1,
// before WinMain. A driver that shows nothing runs only when SDL_VIDEODRIVER asks for it.
TEST(EntryTest, WithoutADisplayTheProgramSaysSoAndEnds) {
  // A console's own screen would be a display: on a machine that has one, the first case shows.
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has a screen of its own (/dev/dri)";
  if (access("/tmp/.X11-unix/X97", F_OK) == 0) GTEST_SKIP() << "display :97 exists here";
  const std::string probe = VZ_ENTRY_PROBE;
  const struct {
    const char* environment;
    int code;
    const char* said;
  } cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", 1,
       "There is no display to show the game on (neither DISPLAY nor WAYLAND_DISPLAY is set). "},
      {"-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97", 1,
       "There is no display to show the game on (the display DISPLAY=:97 cannot be opened: "},
      {"-u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=vz-no-such-display", 1,
       "(the display WAYLAND_DISPLAY=vz-no-such-display cannot be opened: "},
      {"-u WAYLAND_DISPLAY DISPLAY=:97 SDL_VIDEODRIVER=x11", 1, "DISPLAY=:97 cannot be opened: "},
      {"-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy", 7, "cmd=[]"},
      {"-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen", 7, "cmd=[]"},
      {"DISPLAY=:97 SDL_VIDEODRIVER=dummy", 7, "cmd=[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    int status = 0;
    // With a DISPLAY named, SDL's D-Bus start-up keeps a buffer for good: not this program's leak,
    // and the leak report would take the place of the exit code.
    const std::string output = RunCommand(
        std::string("timeout 20 env ") + c.environment + " ASAN_OPTIONS=detect_leaks=0 '" + probe + "' 2>&1", &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(c.code, WEXITSTATUS(status)) << output;
    EXPECT_NE(std::string::npos, output.find(c.said)) << output;
    if (c.code == 1) {
      EXPECT_EQ(std::string::npos, output.find("cmd=")) << "WinMain ran:\n" << output;
      EXPECT_NE(std::string::npos, output.find("SDL_VIDEODRIVER=dummy to run it without a window.\n")) << output;
    }
  }
}

}  // namespace
