// The real program, started from its game folder on SDL's dummy drivers: it shows the caution
// screen and the splash logo, and Esc ends it with exit code 0. Key presses and frame captures
// come from the SDL host's test script (VZ_TEST_SCRIPT).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app_test_util.h"

namespace {

std::string WorkFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string GameFolder() {
  const std::string exe = VZ_GAME_EXECUTABLE;
  return exe.substr(0, exe.find_last_of('/'));
}

struct Outcome {
  bool exited = false;
  int code = -1;
  std::string errors;
};

// Runs the game with the script and the dummy drivers; gives up (and kills it) after a generous
// limit, so that a hang fails the test instead of blocking it.
// started (when given) is called with the child's pid once the game runs; it may signal it.
// display: the DISPLAY the game is started with, or null for the dummy drivers.
Outcome RunGame(const std::string& script, int limitSeconds, void (*started)(pid_t) = nullptr,
                const std::string& startedFile = "", const char* display = nullptr) {
  Outcome outcome;
  const std::string errFile = WorkFolder() + "/game_stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    if (display != nullptr) {
      // With a DISPLAY named, SDL's D-Bus start-up keeps a buffer for good: not the game's leak,
      // and the leak report would take the place of the exit code.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      unsetenv("SDL_VIDEODRIVER");
      unsetenv("WAYLAND_DISPLAY");
      if (*display != '\0')
        setenv("DISPLAY", display, 1);
      else
        unsetenv("DISPLAY");
    } else {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VZ_TEST_SCRIPT", script.c_str(), 1);
    if (!std::freopen(errFile.c_str(), "w", stderr)) _exit(125);
    execl(VZ_GAME_EXECUTABLE, VZ_GAME_EXECUTABLE, static_cast<char*>(nullptr));
    _exit(126);
  }
  if (child < 0) return outcome;
  int status = 0;
  bool signalled = false;
  for (int waited = 0; waited < limitSeconds * 20; ++waited) {
    if (started && !signalled && access(startedFile.c_str(), F_OK) == 0) {
      signalled = true;
      started(child);
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      outcome.exited = WIFEXITED(status);
      outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    usleep(50000);
  }
  if (!outcome.exited && outcome.code == -1 && waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  std::ifstream err(errFile);
  outcome.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return outcome;
}

using apptest::PictureCoverage;

TEST(EndToEndTest, TheGameShowsTheCautionAndTheLogoAndEscEndsItWithZero) {
  apptest::Picture logo;
  ASSERT_TRUE(apptest::ReadBmp(GameFolder() + "/Start/88lumens.bmp", &logo))
      << "the game content is missing";

  // The caution screen stays 5 s and then waits for a button: Space moves on to the logo, which
  // drops in, rests for about two seconds and fades. Captures every 500 ms cover that span even
  // when frames come slower than 60 a second.
  const std::string work = WorkFolder();
  const std::string script = work + "/script.txt";
  {
    std::ofstream out(script);
    out << "# caution, logo, quit\n";
    out << "2500 capture " << work << "/caution.bmp\n";
    for (int t = 6000; t <= 9000; t += 1000) out << t << " key Space 200\n";
    for (int i = 0; i < 16; ++i)
      out << 6500 + 500 * i << " capture " << work << "/frame" << i << ".bmp\n";
    out << "14500 key Escape\n";
  }
  for (int i = 0; i < 16; ++i) std::remove((work + "/frame" + std::to_string(i) + ".bmp").c_str());

  const Outcome outcome = RunGame(script, 60);
  ASSERT_TRUE(outcome.exited) << "the game did not end\n" << outcome.errors;
  EXPECT_EQ(outcome.code, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors.find("Fail to"), std::string::npos) << outcome.errors;

  // The caution screen: mostly not white once it has faded in.
  apptest::Picture caution;
  ASSERT_TRUE(apptest::ReadBmp(work + "/caution.bmp", &caution)) << outcome.errors;
  EXPECT_EQ(caution.width, 640);
  EXPECT_EQ(caution.height, 480);
  apptest::Picture cautionPicture;
  if (apptest::ReadBmp(GameFolder() + "/Start/Caution.bmp", &cautionPicture)) {
    EXPECT_GT(PictureCoverage(cautionPicture, caution), 0.9)
        << "the caution picture was not on screen";
  }

  // Some capture shows the logo on white.
  double best = 0.0;
  int frames = 0;
  for (int i = 0; i < 16; ++i) {
    apptest::Picture frame;
    if (!apptest::ReadBmp(work + "/frame" + std::to_string(i) + ".bmp", &frame)) continue;
    ++frames;
    const double coverage = PictureCoverage(logo, frame);
    if (coverage > best) best = coverage;
  }
  EXPECT_GT(frames, 0);
  EXPECT_GT(best, 0.9) << "the logo was not seen in any capture";
}

// Closing the window (here: SIGTERM, which SDL turns into a quit request like the close button)
// takes the same road as Esc and ends the program with 0.
// Started from a terminal without a display (DISPLAY unset, or naming no server) and without
// SDL_VIDEODRIVER, the game says so and ends at once with 1, holding nothing: the next start
// ends the same way instead of finding an unseen copy to raise.
TEST(EndToEndTest, WithoutADisplayTheGameSaysSoAndEnds) {
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has a screen of its own (/dev/dri)";
  if (access("/tmp/.X11-unix/X97", F_OK) == 0) GTEST_SKIP() << "display :97 exists here";
  for (const char* display : {"", ":97", ""}) {
    SCOPED_TRACE(std::string("DISPLAY=") + display);
    const Outcome outcome = RunGame("", 20, nullptr, "", display);
    ASSERT_TRUE(outcome.exited) << "the game did not end\n" << outcome.errors;
    EXPECT_EQ(1, outcome.code) << outcome.errors;
    EXPECT_NE(std::string::npos, outcome.errors.find("There is no display to show the game on (")) << outcome.errors;
  }
}

TEST(EndToEndTest, AQuitRequestFromOutsideEndsTheProgramWithZero) {
  const std::string work = WorkFolder();
  const std::string script = work + "/close_script.txt";
  const std::string started = work + "/started.bmp";
  std::remove(started.c_str());
  {
    std::ofstream out(script);
    out << "500 capture " << started << "\n";
  }
  const Outcome outcome = RunGame(
      script, 60, [](pid_t pid) { kill(pid, SIGTERM); }, started);
  ASSERT_TRUE(outcome.exited) << "the game did not end\n" << outcome.errors;
  EXPECT_EQ(outcome.code, 0) << outcome.errors;
  EXPECT_EQ(access(started.c_str(), F_OK), 0);
}

// The way out through the title: Space leaves the caution screen, the splash logo runs, Space
// skips the title's intro, Up takes the menu from 1P round the top to quit, Space decides it, and
// the program ends by itself with 0. Captures show the logo at rest over the menu, then the quit
// bar in the menu's window.
TEST(EndToEndTest, TheTitleMenusQuitEntryEndsTheProgramWithZero) {
  apptest::Picture titleLogo, quitBar;
  ASSERT_TRUE(apptest::ReadBmp(GameFolder() + "/Title/TitleLogo.bmp", &titleLogo)) << "the game content is missing";
  ASSERT_TRUE(apptest::ReadBmp(GameFolder() + "/Title/TitleBar4.bmp", &quitBar));
  const std::string work = WorkFolder();
  const std::string script = work + "/title_script.txt";
  const std::string title = work + "/title.bmp", menu = work + "/title_quit.bmp";
  std::remove(title.c_str());
  std::remove(menu.c_str());
  {
    // The script runs on the frame clock, so the presses meet the same screens however slowly a
    // loaded machine or a sanitizer build draws: the caution screen ends at about 6.3 s of game
    // time, the logo at about 9.2 s, and the title's own intro would end at about 10.3 s.
    std::ofstream out(script);
    out << "# caution, logo, title intro skipped, menu to quit, fire\n";
    out << "clock frames\n";
    out << "6000 key Space 200\n";
    out << "7500 key Space 200\n";
    out << "9700 key Space 200\n";
    out << "12500 capture " << title << "\n";
    out << "13500 key Up 200\n";
    out << "15500 capture " << menu << "\n";
    out << "16000 key Space 200\n";
  }
  const Outcome outcome = RunGame(script, 60);
  ASSERT_TRUE(outcome.exited) << "the game did not end\n" << outcome.errors;
  EXPECT_EQ(outcome.code, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors.find("Fail to"), std::string::npos) << outcome.errors;

  apptest::Picture shot;
  ASSERT_TRUE(apptest::ReadBmp(title, &shot));
  EXPECT_GT(PictureCoverage(titleLogo, shot), 0.9) << "the title logo was not on screen";
  ASSERT_TRUE(apptest::ReadBmp(menu, &shot));
  EXPECT_GT(PictureCoverage(titleLogo, shot), 0.9) << "the title logo was not on screen";
  // The quit bar's label sits in the menu's window.
  apptest::Picture label;
  label.width = 272;
  label.height = 59;
  for (int y = 12; y < 71; ++y)
    for (int x = 63; x < 335; ++x) label.rgb.push_back(quitBar.rgb[static_cast<size_t>(y) * quitBar.width + x]);
  EXPECT_GT(PictureCoverage(label, shot), 0.9) << "the quit bar was not in the menu";
}

}  // namespace
