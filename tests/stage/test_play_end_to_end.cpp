// The real program played from its first screen into stage 1, on SDL's dummy drivers, by keys only
// (the SDL host's test script, VZ_TEST_SCRIPT, on the frame clock so that a slow sanitizer build
// meets the same screens): Space leaves the caution screen and the logo, skips the title's intro
// and takes the menu's first entry (1P); stage 1 shows its READY banner, then play with the
// cockpit showing 3 lives; the player walks and fires; Esc ends the program with 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app_test_util.h"

namespace {

std::string WorkFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string GameFolder(const std::string& exe = VZ_GAME_EXECUTABLE) { return exe.substr(0, exe.find_last_of('/')); }

// Runs the game with the script on the dummy drivers; kills it after the limit (a hang fails the
// test instead of blocking it). Answers the exit code, -1 when it did not exit by itself.
int RunGame(const std::string& script, int limitSeconds, std::string* errors,
            const std::string& exe = VZ_GAME_EXECUTABLE) {
  const std::string errFile = WorkFolder() + "/game_stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(GameFolder(exe).c_str()) != 0) _exit(124);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VZ_TEST_SCRIPT", script.c_str(), 1);
    if (!std::freopen(errFile.c_str(), "w", stderr)) _exit(125);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(126);
  }
  if (child < 0) return -1;
  int status = 0, code = -1;
  bool ended = false;
  for (int waited = 0; waited < limitSeconds * 20 && !ended; ++waited) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
      usleep(50000);
    }
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  std::ifstream err(errFile);
  errors->assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return code;
}

uint32_t To565(uint32_t rgb) {
  return ((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F);
}

// Share of a picture's own (non-key, non-white) colours that appear in the capture.
double Coverage(const apptest::Picture& picture, const apptest::Picture& capture) {
  std::set<uint32_t> shown;
  for (uint32_t c : capture.rgb) shown.insert(To565(c));
  size_t own = 0, found = 0;
  for (uint32_t c : picture.rgb) {
    if (c == 0x00FF00 || To565(c) == To565(0xFFFFFF)) continue;
    ++own;
    if (shown.count(To565(c))) ++found;
  }
  return own ? static_cast<double>(found) / own : 0.0;
}

// The gold of the cockpit's digits (their dark outline and the key are left out).
bool Gold(uint32_t c) {
  const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
  return r > 170 && g > 80 && b < 120;
}

// Reads the digit in a box of the capture: the gold pixels of the box, fitted to their bounds,
// against each digit cell of the digit sheet fitted the same way; the digit that differs least.
int ReadDigit(const apptest::Picture& capture, int left, int top, int right, int bottom,
              const apptest::Picture& sheet, int cell) {
  auto bounds = [](const apptest::Picture& p, int l, int t, int r, int b, int* box) {
    box[0] = r, box[1] = b, box[2] = l - 1, box[3] = t - 1;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        if (Gold(p.At(x, y))) {
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
    return box[2] >= box[0];
  };
  int shot[4];
  if (!bounds(capture, left, top, right, bottom, shot)) return -1;
  const int w = shot[2] - shot[0] + 1, h = shot[3] - shot[1] + 1;
  int best = -1;
  double bestMiss = 2.0;
  for (int digit = 0; digit < 10; ++digit) {
    int ref[4];
    if (!bounds(sheet, digit * cell, 0, digit * cell + cell, sheet.height, ref)) continue;
    const int rw = ref[2] - ref[0] + 1, rh = ref[3] - ref[1] + 1;
    int miss = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool a = Gold(capture.At(shot[0] + x, shot[1] + y));
        const bool b = Gold(sheet.At(ref[0] + x * rw / w, ref[1] + y * rh / h));
        if (a != b) ++miss;
      }
    const double share = static_cast<double>(miss) / (w * h);
    if (share < bestMiss) bestMiss = share, best = digit;
  }
  return best;
}

// The script of the run into stage 1: captures of the READY banner and of play, Esc at 20 s.
void WriteStageOneScript(const std::string& script, const std::string& ready, const std::string& play) {
  // Game time: the caution screen ends at about 6.3 s, the logo at about 9.2 s; the title's
  // menu stands on 1P; stage 1's READY banner shows from about 13 s to 15 s.
  std::ofstream out(script);
  out << "# caution, logo, title intro skipped, 1P, stage 1 played by keys, Esc\n";
  out << "clock frames\n";
  out << "6000 key Space 200\n";
  out << "7500 key Space 200\n";
  out << "9700 key Space 200\n";
  out << "12500 key Space 200\n";
  out << "14000 capture " << ready << "\n";
  out << "16000 capture " << play << "\n";
  out << "16500 key Right 700\n";
  out << "17300 key Space 100\n";
  out << "18000 key Left 500\n";
  out << "18700 key Space 100\n";
  out << "20000 key Escape\n";
}

TEST(PlayEndToEndTest, TheGameGoesFromTheCautionScreenIntoStageOneAndEscEndsItWithZero) {
  apptest::Picture banner, name, digits;
  ASSERT_TRUE(apptest::ReadBmp(GameFolder() + "/Stage/StageStart.bmp", &banner)) << "the game content is missing";
  ASSERT_TRUE(apptest::ReadBmp(GameFolder() + "/Stage/CockpitName1.bmp", &name));
  ASSERT_TRUE(apptest::ReadBmp(GameFolder() + "/Stage/CockpitScore.bmp", &digits));
  const std::string work = WorkFolder();
  const std::string script = work + "/play_script.txt";
  const std::string ready = work + "/stage_ready.bmp", play = work + "/stage_play.bmp";
  std::remove(ready.c_str());
  std::remove(play.c_str());
  WriteStageOneScript(script, ready, play);
  std::string errors;
  // Script times are game time; a sanitizer build draws its frames several times slower.
  const int code = RunGame(script, 240, &errors);
  ASSERT_EQ(0, code) << "the game did not end with 0\n" << errors;
  EXPECT_EQ(errors.find("Fail to"), std::string::npos) << errors;

  apptest::Picture shot;
  ASSERT_TRUE(apptest::ReadBmp(ready, &shot)) << errors;
  const double readyCoverage = Coverage(banner, shot);
  EXPECT_GT(readyCoverage, 0.8) << "the READY banner was not on screen";
  ASSERT_TRUE(apptest::ReadBmp(play, &shot)) << errors;
  EXPECT_LT(Coverage(banner, shot), readyCoverage - 0.2) << "the READY banner stayed on screen";
  EXPECT_GT(Coverage(name, shot), 0.9) << "the first player's cockpit panel was not on screen";
  // The lives: "03" beside the 1P panel.
  EXPECT_EQ(0, ReadDigit(shot, 104, 450, 134, 480, digits, 28));
  EXPECT_EQ(3, ReadDigit(shot, 134, 450, 164, 480, digits, 28));
}

// The same run in a copy of the game whose data asks for absurd numbers: wires of 10^9 pixels an
// update and balls of SIZE 1000000. The game bounds both, goes into stage 1, plays and ends on Esc.
TEST(PlayEndToEndTest, WithAbsurdNumbersInItsDataTheGameStillPlaysStageOneAndEndsWithZero) {
  namespace fs = std::filesystem;
  apptest::Picture banner;
  ASSERT_TRUE(apptest::ReadBmp(GameFolder() + "/Stage/StageStart.bmp", &banner)) << "the game content is missing";
  const fs::path game = GameFolder(), copy = fs::path(WorkFolder()) / "absurd_game";
  std::error_code ec;
  fs::remove_all(copy, ec);
  fs::create_directories(copy / "Data");
  // The program runs from its own folder: a copy of it, the game's folders linked, its data copied.
  for (const auto& entry : fs::directory_iterator(game)) {
    const fs::path name = entry.path().filename();
    if (name == "Data") continue;
    if (name == fs::path(VZ_GAME_EXECUTABLE).filename())
      fs::copy_file(entry.path(), copy / name);
    else
      fs::create_symlink(entry.path(), copy / name);
  }
  for (const auto& entry : fs::directory_iterator(game / "Data"))
    fs::copy_file(entry.path(), copy / "Data" / entry.path().filename());
  auto rewrite = [&](const std::string& name, const std::regex& pattern, const std::string& with) {
    std::ifstream in(copy / "Data" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::ofstream(copy / "Data" / name, std::ios::binary | std::ios::trunc)
        << std::regex_replace(text.str(), pattern, with);
  };
  rewrite("param.txt", std::regex("WIRE_SPEED [^\r\n]*"), "WIRE_SPEED 1000000000");
  // SIZE is the third value of a ball record.
  rewrite("ball.txt", std::regex("(DATA [^,]*,[^,]*,) *[0-9]+,"), "$1 1000000,");

  const std::string work = WorkFolder();
  const std::string script = work + "/absurd_script.txt";
  const std::string ready = work + "/absurd_ready.bmp", play = work + "/absurd_play.bmp";
  std::remove(ready.c_str());
  std::remove(play.c_str());
  WriteStageOneScript(script, ready, play);
  std::string errors;
  const int code = RunGame(script, 240, &errors, (copy / fs::path(VZ_GAME_EXECUTABLE).filename()).string());
  ASSERT_EQ(0, code) << "the game did not end with 0\n" << errors;
  apptest::Picture shot;
  ASSERT_TRUE(apptest::ReadBmp(ready, &shot)) << errors;
  EXPECT_GT(Coverage(banner, shot), 0.8) << "the READY banner was not on screen";
  ASSERT_TRUE(apptest::ReadBmp(play, &shot)) << errors;
  fs::remove_all(copy, ec);
}

}  // namespace
