// The screens around the stages on the game's own content: the ending (its timed lines, the
// button, the music and the wallpapers copied after it), the map move with its map and flags
// files, the clear screen with its picture and message lines, and the staff roll; each also with
// missing and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/CharTemplateSet.h"
#include "core/ElasticRecord.h"
#include "core/debug.h"
#include "core/renderset.h"
#include "graphics/util_surface.h"
#include "pack/pelkfile.h"
#include "scenes/Clear.h"
#include "scenes/Ending.h"
#include "scenes/MapMove.h"
#include "scenes/SceneManager.h"
#include "scenes/StaffRoll.h"
#include "scenes/TitleMenu.h"
#include "stage/Ball.h"
#include "title_support.h"

namespace {

using vztest::Rgb;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}
bool DebugSaid(const std::string& text) { return vztest::CapturedDebugText().find(text) != std::string::npos; }

class ScreensTest : public scenetest::GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    if (HasFatalFailure()) return;
    CCharTemplateSet::GetInstance()->LoadAll();
  }
  void TearDown() override {
    CCharTemplateSet::DestroyInstance();
    TearDownMusic();
    GameFolderFixture::TearDown();
  }
  // A scratch folder beside the test's own folder.
  std::string Scratch(const std::string& name) {
    const std::string dir = std::string(cwd_) + "/" + name;
    mkdir(dir.c_str(), 0755);
    return dir;
  }
};

// ---- Ending ------------------------------------------------------------------------------------

class EndingTest : public ScreensTest {
 protected:
  void Tick() {
    BeginUpdatePass();
    ending_.Frame(Back());
    BeginDrawPass();
    ending_.Frame(Back());
  }
  // Ticks until the shown lines (or caption) change; answers how many ticks that took.
  int TicksUntilChange() {
    const int line = ending_.GetLastLine(), caption = ending_.IsCaptionShown(), state = ending_.GetState();
    int n = 0;
    while (ending_.GetLastLine() == line && ending_.IsCaptionShown() == caption &&
           !(state != CEnding::STATE_BUTTON && ending_.GetState() == CEnding::STATE_BUTTON) && n < 1000) {
      Tick();
      ++n;
    }
    return n;
  }
  CEnding ending_;
};

TEST_F(EndingTest, LinesFollowEvery3000MsThenTheCaptionThenAnyButtonEndsIt) {
  SetUpMusic();
  ASSERT_EQ(1, ending_.Load(Device()));
  EXPECT_NE(nullptr, ending_.GetBackground());
  for (int i = 0; i < CEnding::LINE_COUNT; ++i) EXPECT_NE(nullptr, ending_.GetLine(i)) << i;
  EXPECT_NE(nullptr, ending_.GetCaption());
  ending_.Reset();
  EXPECT_EQ(CEnding::STATE_START, ending_.GetState());
  // A button held all along does nothing until everything has been shown.
  Press(VK_SPACE);
  Tick();
  EXPECT_EQ(1, ending_.IsBackgroundShown());
  EXPECT_STREQ(CEnding::kMusic, CBgmWave::GetInstance()->GetFileName());
  EXPECT_EQ(-1, ending_.GetLastLine());
  const Rgb background = PixelRgb(320, 280);
  // Each line 3000 ms (181 ticks of 16.67 ms) after the one before, and drawn.
  for (int line = 0; line < CEnding::LINE_COUNT; ++line) {
    SCOPED_TRACE(line);
    const int ticks = TicksUntilChange();
    EXPECT_GE(ticks, 180);
    EXPECT_LE(ticks, 182);
    EXPECT_EQ(line, ending_.GetLastLine());
  }
  EXPECT_FALSE(background == PixelRgb(320, 280));
  // 3000 ms after the fourth line the counter reaches 4 (no fifth line is drawn) and the caption
  // comes at once.
  EXPECT_NEAR(181, TicksUntilChange(), 2);
  EXPECT_EQ(4, ending_.GetLastLine());
  EXPECT_LE(TicksUntilChange(), 2);
  EXPECT_EQ(1, ending_.IsCaptionShown());
  // Every line and the caption are on screen: each of their rows differs from the background.
  {
    const std::vector<Rgb> shown = [&] {
      std::vector<Rgb> pixels;
      for (int y = 256; y < 468; y += 2)
        for (int x = 57; x < 582; x += 2) pixels.push_back(PixelRgb(x, y));
      return pixels;
    }();
    BeginDrawPass();
    Back()->Blt(nullptr, ending_.GetBackground(), nullptr, DDBLT_WAIT, nullptr);
    std::vector<int> changedRows(106, 0);
    size_t i = 0;
    for (int y = 256; y < 468; y += 2)
      for (int x = 57; x < 582; x += 2, ++i) changedRows[(y - 256) / 2] += shown[i] == PixelRgb(x, y) ? 0 : 1;
    for (int line = 0; line < CEnding::LINE_COUNT; ++line) {
      int changed = 0;
      for (int r = line * 24; r < line * 24 + 24; ++r) changed += changedRows[r];
      EXPECT_GT(changed, 100) << "line " << line;
    }
    int caption = 0;
    for (int r = 94; r < 106; ++r) caption += changedRows[r];
    EXPECT_GT(caption, 20);
  }
  // 3000 ms later it waits for a button; the held one ends it at once.
  EXPECT_NEAR(181, TicksUntilChange(), 2);
  Tick();
  EXPECT_EQ(CEnding::STATE_FINISHED, ending_.GetState());
  ending_.Release();
  ending_.Release();
}

TEST_F(EndingTest, WithoutItsPicturesItStillRunsAndDrawsNothing) {
  const std::string dir = Scratch("ending_empty");
  ASSERT_EQ(0, chdir(dir.c_str()));
  EXPECT_EQ(1, ending_.Load(Device()));
  EXPECT_EQ(nullptr, ending_.GetBackground());
  EXPECT_EQ(nullptr, ending_.GetLine(0));
  ending_.Reset();
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 280));
}

// The scene manager's ending in a scratch program folder holding only the ending's archive and
// the sounds: after it the music fades and the three wallpapers lie in the folder, byte for byte
// the archive's.
TEST_F(EndingTest, AfterTheEndingTheWallpapersAreCopiedOutOfTheArchive) {
  const std::string game = VZ_GAME_DIR;
  const std::string dir = Scratch("ending_folder");
  const char* const names[] = {"Dozorud1024.jpg", "Vadavaz640.jpg", "Zuzezir800.jpg"};
  for (const char* name : names) std::remove((dir + "/" + name).c_str());
  WriteFile(dir + "/Ending.dat", ReadFile(game + "/Ending.dat"));
  std::remove((dir + "/sound").c_str());
  ASSERT_EQ(0, symlink((game + "/sound").c_str(), (dir + "/sound").c_str()));
  ASSERT_EQ(0, chdir(dir.c_str()));
  SetUpMusic();

  CSceneManager sm;
  sm.Init(Device());
  sm.Load(Device());
  sm.GetEnding().Load(Device());
  sm.GetEnding().Reset();
  sm.ChangeState(CSceneManager::STATE_ENDING, Device());
  auto tick = [&] {
    BeginUpdatePass();
    sm.Frame(Back(), Device());
    BeginDrawPass();
    sm.Frame(Back(), Device());
  };
  int n = 0;
  while (sm.GetEnding().GetState() != CEnding::STATE_BUTTON && n++ < 2000) tick();
  EXPECT_STREQ(CEnding::kMusic, CBgmWave::GetInstance()->GetFileName());
  EXPECT_FALSE(CBgmWave::GetInstance()->IsFading());
  Press(VK_SPACE);
  tick();
  Let(VK_SPACE);
  EXPECT_EQ(CSceneManager::STATE_ENDING_FADE, sm.GetState());
  n = 0;
  while (sm.GetState() == CSceneManager::STATE_ENDING_FADE && n++ < 100) tick();
  EXPECT_EQ(CSceneManager::STATE_LOGO, sm.GetState());
  EXPECT_TRUE(CBgmWave::GetInstance()->IsFading());
  EXPECT_EQ(nullptr, sm.GetEnding().GetBackground());
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string copied = ReadFile(dir + "/" + name);
    CPackFileHolder member;
    std::vector<BYTE> bytes;
    ASSERT_EQ(PACK_READ_OK, member.ReadToVector((std::string(".\\Ending\\") + name).c_str(), bytes));
    ASSERT_GT(copied.size(), 1000u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), copied);
    // A real JPEG picture: start and end markers.
    EXPECT_EQ('\xFF', copied[0]);
    EXPECT_EQ('\xD8', copied[1]);
    EXPECT_EQ('\xD9', copied[copied.size() - 1]);
  }
  sm.Release();
}

// ---- Map move ----------------------------------------------------------------------------------

class MapMoveTest : public ScreensTest {
 protected:
  void TearDown() override {
    map_.Release();
    ScreensTest::TearDown();
  }
  CMapMove map_;
};

TEST_F(MapMoveTest, LoadsTheMapAndShowsTheFirstStagesTitle) {
  ASSERT_EQ(1, map_.Load(Device()));
  ASSERT_EQ(10, map_.GetMaxStageNum());
  EXPECT_EQ(96, map_.GetStage(0)->nX);
  EXPECT_EQ(300, map_.GetStage(0)->nY);
  EXPECT_EQ(10, map_.GetStage(9)->nId);
  EXPECT_EQ(0, map_.GetStageNum());
  EXPECT_EQ(-1, map_.GetSelected());
  EXPECT_NE(nullptr, map_.GetMapSurface());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0, map_.GetFlag(i));
  map_.LoadStageTitle();
  EXPECT_EQ("Morning Meadow", map_.GetTitle());
  map_.SetStageNum(9);
  map_.LoadStageTitle();
  EXPECT_EQ("Veroraz", map_.GetTitle());
  // The map fills the top 640 x 384; the marker zooms in at the stage's place.
  BeginDrawPass();
  EXPECT_EQ(1, map_.Draw(Back()));
  EXPECT_FALSE(PixelRgb(10, 10) == (Rgb{255, 255, 255}));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(10, 400));
  // Zoom: the marker shrinks ever faster to 0.55 and bounces there.
  const float scales[] = {0.995f, 0.985f, 0.97f, 0.95f, 0.925f};
  for (float s : scales) {
    map_.Zoom();
    EXPECT_NEAR(s, map_.GetScale(), 1e-5f);
  }
  for (int i = 0; i < 200; ++i) {
    map_.Zoom();
    EXPECT_GE(map_.GetScale(), 0.55f);
  }
}

TEST_F(MapMoveTest, FlagsAreSavedAndLoadedAndAFailedLoadKeepsThem) {
  ASSERT_EQ(1, map_.Load(Device()));
  const std::string dir = Scratch("flags");
  const std::string path = dir + "/flags.txt";
  map_.SetFlag(2);
  map_.SetFlag(9);
  // Outside the list: refused, nothing written anywhere.
  for (int i : {-1, 10, 1 << 30}) map_.SetFlag(i);
  ASSERT_EQ(1, map_.SaveFlags(path.c_str()));
  EXPECT_EQ("0 0 1 0 0 0 0 0 0 1 ", ReadFile(path));
  map_.Release();
  ASSERT_EQ(1, map_.Load(Device()));
  EXPECT_EQ(0, map_.GetFlag(2));
  ASSERT_EQ(1, map_.LoadFlags(path.c_str()));
  EXPECT_EQ(1, map_.GetFlag(2));
  EXPECT_EQ(1, map_.GetFlag(9));
  // A file that cannot be opened loses nothing.
  EXPECT_EQ(0, map_.LoadFlags((dir + "/none.txt").c_str()));
  EXPECT_TRUE(DebugSaid("ロードに失敗しました"));
  EXPECT_EQ(1, map_.GetFlag(2));
  // The game's own backslash paths open the same file.
  ASSERT_EQ(0, chdir(dir.c_str()));
  EXPECT_EQ(1, map_.SaveFlags(".\\flags2.txt"));
  EXPECT_EQ("0 0 1 0 0 0 0 0 0 1 ", ReadFile(dir + "/flags2.txt"));
  EXPECT_EQ(1, map_.LoadFlags(".\\flags2.txt"));
  EXPECT_EQ(0, map_.SaveFlags((dir + "/no/such/folder/f.txt").c_str()));
}

TEST_F(MapMoveTest, DamagedFlagsFilesLeaveTheRestZero) {
  ASSERT_EQ(1, map_.Load(Device()));
  const std::string path = Scratch("flags") + "/damaged.txt";
  const struct {
    const char* text;
    int flags[10];
  } cases[] = {
      {"1 1 1", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"1 2 x 4", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1 99999999999999999999 1", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1 1 1 1 1 1 1 1 1 1 1 1 1 1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"-3\r\n4\n", {-3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(path, c.text);
    EXPECT_EQ(1, map_.LoadFlags(path.c_str()));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.flags[i], map_.GetFlag(i)) << i;
  }
}

// The flags file is the plain file at its own path and nothing else: a folder (which read as an
// empty file), a FIFO (which held the game up) or a device is refused with a word, a file of that
// name in the ending's folder does not stand in for a missing one, and a save whose folder is
// missing fails instead of landing there. A failed load keeps the flags; a save replaces a link at
// its name instead of writing through it.
TEST_F(MapMoveTest, FlagsFilesAreThePlainFilesAtTheirOwnPaths) {
  ASSERT_EQ(1, map_.Load(Device()));
  std::filesystem::remove_all(std::string(cwd_) + "/plain_flags");  // left by an earlier run
  const std::string dir = Scratch("plain_flags");
  ASSERT_EQ(0, chdir(dir.c_str()));
  ASSERT_EQ(0, mkdir("Ending", 0755));
  ASSERT_EQ(0, mkdir("Ending/saves", 0755));
  WriteFile("Ending/only.txt", "1 1 1 1 1 1 1 1 1 1 ");
  ASSERT_EQ(0, mkdir("folder.txt", 0755));
  ASSERT_EQ(0, mkfifo("fifo.txt", 0600));
  ASSERT_EQ(0, symlink("/dev/zero", "zero.txt"));
  map_.SetFlag(3);
  const struct {
    const char* path;
    bool exists;  // there, but no plain file
  } refused[] = {
      {".\\folder.txt", true}, {".\\fifo.txt", true},  {".\\zero.txt", true},
      {"/dev/null", true},     {".\\only.txt", false},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    vztest::CapturedDebugText().clear();
    EXPECT_EQ(0, map_.LoadFlags(c.path));
    EXPECT_TRUE(DebugSaid(std::string(c.path) + " : ロードに失敗しました。"));
    EXPECT_EQ(c.exists, DebugSaid(std::string(c.path) + " : 通常のファイルとして開けません。"));
    EXPECT_EQ(1, map_.GetFlag(3));
    EXPECT_EQ(0, map_.GetFlag(0));
  }
  vztest::CapturedDebugText().clear();
  EXPECT_EQ(0, map_.SaveFlags(".\\saves\\flags.txt"));
  EXPECT_TRUE(DebugSaid("セーブに失敗しました"));
  EXPECT_FALSE(std::ifstream("Ending/saves/flags.txt").good());
  EXPECT_EQ(0, map_.SaveFlags(".\\folder.txt"));
  WriteFile("victim.txt", "keep");
  ASSERT_EQ(0, symlink("victim.txt", "linked.txt"));
  EXPECT_EQ(1, map_.SaveFlags(".\\linked.txt"));
  EXPECT_EQ("keep", ReadFile("victim.txt"));
  EXPECT_EQ("0 0 0 1 0 0 0 0 0 0 ", ReadFile("linked.txt"));
  struct stat st;
  ASSERT_EQ(0, lstat("linked.txt", &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(MapMoveTest, MalformedMapLinesAreReportedAndSkipped) {
  const std::string dir = Scratch("map");
  WriteFile(dir + "/map.txt",
            "// comment\r\n1 10 20 3\r\n\r\n2 10 x 3\r\n3 1 2\r\n4 99999999999 2 3\r\n5 6 7 8 // note\r\n"
            "6,7,8,9\r\n  7 -1 -2 -3\r\n");
  ASSERT_EQ(1, map_.ReadMapFile((dir + "/map.txt").c_str()));
  ASSERT_EQ(3, static_cast<int>(map_.GetStage(2) ? 3 : 0));
  EXPECT_EQ(3, map_.GetStage(0)->nId);
  EXPECT_EQ(8, map_.GetStage(1)->nId);
  EXPECT_EQ(-3, map_.GetStage(2)->nId);
  EXPECT_EQ(nullptr, map_.GetStage(3));
  EXPECT_TRUE(DebugSaid("ファイル形式が不正です。: 2 10 x 3"));
  EXPECT_EQ(0, map_.ReadMapFile((dir + "/missing.txt").c_str()));
  EXPECT_TRUE(DebugSaid("missing.txt の読み込みに失敗しました"));
}

// A stage's place is a point of the 640 x 384 map: a number outside (or beyond the int range) is
// brought to the nearest point and reported once with the file, the line and the value; a stage ID
// without a record is said once however often its title is asked for.
TEST_F(MapMoveTest, PlacesOutsideTheMapComeToItsEdgeAndUnknownStagesAreSaidOnce) {
  const std::string dir = Scratch("map_edges");
  WriteFile(dir + "/map.txt",
            "1 2147483647 -2147483648 1\r\n2 -1 384 2\r\n3 0 0 3\r\n4 639 383 4\r\n5 6400 3840 77\r\n"
            "6 99999999999 5 6\r\n");
  ResetDiagnosticState();
  vztest::CapturedDebugText().clear();
  ASSERT_EQ(1, map_.ReadMapFile((dir + "/map.txt").c_str()));
  const struct { int x, y; } places[] = {{639, 0}, {0, 383}, {0, 0}, {639, 383}, {639, 383}};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(nullptr, map_.GetStage(i)) << i;
    EXPECT_EQ(places[i].x, map_.GetStage(i)->nX) << i;
    EXPECT_EQ(places[i].y, map_.GetStage(i)->nY) << i;
  }
  // Beyond the int range the line is not a map line.
  EXPECT_EQ(nullptr, map_.GetStage(5));
  const std::string path = dir + "/map.txt の ";
  EXPECT_TRUE(DebugSaid(path + "1 行目の x = 2147483647 は 0 〜 639 の外です。639 を使います"))
      << vztest::CapturedDebugText();
  EXPECT_TRUE(DebugSaid(path + "1 行目の y = -2147483648 は 0 〜 383 の外です。0 を使います"));
  EXPECT_TRUE(DebugSaid(path + "2 行目の x = -1 は"));
  EXPECT_TRUE(DebugSaid(path + "2 行目の y = 384 は"));
  EXPECT_FALSE(DebugSaid("3 行目")) << vztest::CapturedDebugText();
  EXPECT_FALSE(DebugSaid("4 行目")) << vztest::CapturedDebugText();
  // The unknown stage 77: its title stays empty, said once.
  map_.SetStageNum(4);
  vztest::CapturedDebugText().clear();
  for (int i = 0; i < 3; ++i) map_.LoadStageTitle();
  EXPECT_EQ("", map_.GetTitle());
  const std::string& text = vztest::CapturedDebugText();
  EXPECT_EQ(text.find("ＩＤ 0077 が見つかりません。"), text.rfind("ＩＤ 0077 が見つかりません。")) << text;
  EXPECT_NE(std::string::npos, text.find("ＩＤ 0077 が見つかりません。")) << text;
}

TEST_F(MapMoveTest, WithoutAMapNothingLooksOutsideTheList) {
  const std::string dir = Scratch("nomap");
  ASSERT_EQ(0, chdir(dir.c_str()));
  EXPECT_EQ(0, map_.Load(Device()));
  EXPECT_EQ(0, map_.GetMaxStageNum());
  EXPECT_EQ(-1, map_.GetStageNum());
  map_.SetFlag(0);
  EXPECT_EQ(0, map_.GetFlag(0));
  map_.LoadStageTitle();
  EXPECT_EQ("", map_.GetTitle());
  g_isUpdatePhase = 1;
  EXPECT_EQ(1, map_.Execute(Device()));
  EXPECT_FLOAT_EQ(1.0f, map_.GetScale());
  BeginDrawPass();
  EXPECT_EQ(1, map_.Draw(Back()));
  map_.Release();
  map_.Release();
}

// ---- Clear -------------------------------------------------------------------------------------

class ClearTest : public ScreensTest {
 protected:
  void TearDown() override {
    clear_.Release();
    ScreensTest::TearDown();
  }
  void Tick() {
    BeginUpdatePass();
    clear_.Control();
    Draw();
    BeginDrawPass();
    Draw();
  }
  void Draw() {
    ASSERT_EQ(D3D_OK, Device()->BeginScene());
    EXPECT_EQ(1, clear_.Draw(Device()));
    Device()->EndScene();
  }
  CClear clear_;
};

TEST_F(ClearTest, ShowsThePictureAndTheMessageThenAPressEndsIt) {
  ASSERT_EQ(1, clear_.SetStage(1));
  ASSERT_EQ(1, clear_.Setup(Device()));
  EXPECT_GT(clear_.GetPictureWidth(), 0);
  std::vector<std::string> lines;
  ASSERT_EQ(1, CClear::ReadLines(".\\Data\\Clear01.txt", lines));
  EXPECT_EQ(lines.size(), clear_.GetLineCount());
  for (size_t i = 0; i < clear_.GetLineCount(); ++i) EXPECT_NE(nullptr, clear_.GetLine(i)) << i;
  // Idle: nothing drawn.
  BeginDrawPass();
  Draw();
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 240));
  Press(VK_SPACE);
  clear_.Start();
  EXPECT_EQ(CClear::STATE_SHOWING, clear_.GetState());
  for (int i = 0; i < 170; ++i) Tick();
  EXPECT_FALSE(PixelRgb(320, 240) == (Rgb{255, 255, 255}));
  EXPECT_TRUE(MatchesGolden("scenes_clear_stage1"));
  // The held button and a new press before 3000 ms do nothing.
  Let(VK_SPACE);
  Tick();
  Press(VK_SPACE);
  Tick();
  Let(VK_SPACE);
  EXPECT_EQ(CClear::STATE_SHOWING, clear_.GetState());
  for (int i = 0; i < 12; ++i) Tick();
  EXPECT_EQ(CClear::STATE_SHOWN, clear_.GetState());
  Tick();
  EXPECT_EQ(CClear::STATE_SHOWN, clear_.GetState());
  Press(VK_SPACE);
  Tick();
  EXPECT_EQ(CClear::STATE_FINISHED, clear_.GetState());
}

// Every stage's message: full-width lines the text sprite lays out two bytes to a 32-pixel cell,
// each cell holding its glyph whole, and the picture ending above the first line.
TEST_F(ClearTest, EveryStagesMessageFitsTheTextSpriteAndTheScreen) {
  for (int stage = 1; stage <= 10; ++stage) {
    SCOPED_TRACE(stage);
    CElasticRecord* record = CCharTemplateSet::GetInstance()->GetStageTemplate(stage);
    ASSERT_NE(nullptr, record);
    std::vector<std::string> lines;
    ASSERT_EQ(1, CClear::ReadLines(record->GetString("MSG_FILE").c_str(), lines));
    ASSERT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 5u);  // rows 370 to 475
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      ASSERT_EQ(0u, line.size() % 2);
      ASSERT_LE(line.size(), 18u);
      for (size_t i = 0; i < line.size(); i += 2) {
        const unsigned char lead = static_cast<unsigned char>(line[i]);
        EXPECT_TRUE((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) << i;
      }
      CBigSprite* sprite = CreateTextSprite(Device(), line.c_str(), static_cast<int>(line.size()), 16, 20, 18,
                                            RGB(255, 255, 255), 2);
      ASSERT_NE(nullptr, sprite);
      DWORD w = 0, h = 0;
      sprite->GetSize(&w, &h);
      Clear(0xFF000040u);
      D3DMATRIX at;
      D3DXMatrixIdentity(&at);
      at._41 = 320.0f;
      at._42 = -240.0f;
      ASSERT_EQ(D3D_OK, Device()->BeginScene());
      sprite->Draw(Device(), &at, 1.0f, 1);
      Device()->EndScene();
      const int left = 320 - static_cast<int>(w) / 2, top = 240 - static_cast<int>(h) / 2;
      auto white = [&](int x, int y) {
        const Rgb p = PixelRgb(x, y);
        return p.r > 200 && p.g > 200 && p.b > 200;
      };
      // Each character's cell has its glyph, and no glyph touches the cell's right edge or the
      // sprite's bottom row (a cut glyph would).
      for (size_t c = 0; c < line.size() / 2; ++c) {
        int ink = 0;
        const int cellLeft = left + 32 * static_cast<int>(c);
        for (int y = top; y < top + static_cast<int>(h); ++y)
          for (int x = cellLeft; x < cellLeft + 32; ++x) ink += white(x, y) ? 1 : 0;
        EXPECT_GT(ink, 8) << "cell " << c;
        for (int y = top; y < top + static_cast<int>(h); ++y) EXPECT_FALSE(white(cellLeft + 31, y)) << c;
      }
      for (int x = left; x < left + static_cast<int>(w); ++x) EXPECT_FALSE(white(x, top + static_cast<int>(h) - 1)) << x;
      delete sprite;
    }
    // The picture, at its own size in the middle, ends above the first line's sprite.
    clear_.SetStage(stage);
    ASSERT_EQ(1, clear_.Setup(Device()));
    EXPECT_LE(240 + clear_.GetPictureHeight() / 2, 370 - 11);
    EXPECT_LE(clear_.GetPictureWidth(), 256);
  }
}

TEST_F(ClearTest, LinesLoseOnlyTheirLineEnds) {
  const std::string path = Scratch("clear") + "/lines.txt";
  WriteFile(path, "first\r\n\r\n  // a comment\r\nsecond line \r\nno end");
  std::vector<std::string> lines;
  ASSERT_EQ(1, CClear::ReadLines(path.c_str(), lines));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("first", lines[0]);
  EXPECT_EQ("second line ", lines[1]);
  EXPECT_EQ("no end", lines[2]);
  EXPECT_EQ(0, CClear::ReadLines((path + ".none").c_str(), lines));
  EXPECT_TRUE(DebugSaid("ファイルのオープンに失敗しました"));
}

// A message file of a great many lines: only the lines the screen shows are read (the sixth is the
// last whose sprite starts above the bottom), and the rest is said once to be left out.
TEST_F(ClearTest, AMessageOfAGreatManyLinesIsReadAsFarAsTheScreenShows) {
  const std::string dir = Scratch("clear_long");
  mkdir((dir + "/Data").c_str(), 0755);
  mkdir((dir + "/Stage").c_str(), 0755);
  std::string text = "\r\n// a comment first\r\n";
  for (int i = 1; i <= 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteFile(dir + "/Data/Clear01.txt", text);
  WriteFile(dir + "/Stage/Clear01.bmp", ReadFile(std::string(VZ_GAME_DIR) + "/Stage/Clear01.bmp"));
  ASSERT_EQ(0, chdir(dir.c_str()));
  ResetDiagnosticState();
  vztest::CapturedDebugText().clear();
  std::vector<std::string> lines;
  ASSERT_EQ(1, CClear::ReadLines(".\\Data\\Clear01.txt", lines));
  ASSERT_EQ(static_cast<size_t>(CClear::MAX_LINES), lines.size());
  EXPECT_EQ("line 1", lines.front());
  EXPECT_EQ("line 6", lines.back());
  EXPECT_TRUE(DebugSaid(".\\Data\\Clear01.txt : 画面に入るのは 6 行までです。9 行目から後は読みません"))
      << vztest::CapturedDebugText();
  // The screen of the stage: six line sprites; set up again, nothing is said twice.
  clear_.SetStage(1);
  ASSERT_EQ(1, clear_.Setup(Device()));
  EXPECT_EQ(6u, clear_.GetLineCount());
  vztest::CapturedDebugText().clear();
  ASSERT_EQ(1, clear_.Setup(Device()));
  EXPECT_EQ(6u, clear_.GetLineCount());
  EXPECT_FALSE(DebugSaid("画面に入るのは")) << vztest::CapturedDebugText();
  // The last line shows at the screen's bottom.
  clear_.Start();
  Tick();
  EXPECT_FALSE(PixelRgb(320, 470) == (Rgb{255, 255, 255}));
}

TEST_F(ClearTest, MissingStageOrFilesFailTheSetupAndLeaveNothingBehind) {
  // No template.
  clear_.SetStage(77);
  EXPECT_EQ(0, clear_.Setup(Device()));
  EXPECT_TRUE(DebugSaid("ＩＤがセットされていません"));
  // The picture and then the message file missing: a scratch folder with the records only.
  const std::string dir = Scratch("clear_files");
  std::remove((dir + "/Stage/Clear01.bmp").c_str());
  mkdir((dir + "/Data").c_str(), 0755);
  const std::string game = VZ_GAME_DIR;
  ASSERT_EQ(0, chdir(dir.c_str()));
  clear_.SetStage(1);
  EXPECT_EQ(0, clear_.Setup(Device()));
  EXPECT_TRUE(DebugSaid("サーフェスの作成に失敗しました : .\\Stage\\Clear01.bmp"));
  mkdir("Stage", 0755);
  WriteFile("Stage/Clear01.bmp", ReadFile(game + "/Stage/Clear01.bmp"));
  EXPECT_EQ(0, clear_.Setup(Device()));
  EXPECT_TRUE(DebugSaid("メッセージファイルの読み込みに失敗しました"));
  EXPECT_EQ(0, clear_.GetPictureWidth());
  EXPECT_EQ(0u, clear_.GetLineCount());
  // Drawn anyway: nothing, and no division by a missing width.
  clear_.Start();
  Tick();
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 240));
}

// ---- The game's own files ---------------------------------------------------------------------

// The files the game ships hold only values it can use: the map, every stage's message and the
// title menu's frame time read without a report of a value outside its range or of lines left out.
TEST_F(ScreensTest, TheGamesOwnFilesAreReadWithoutAReport) {
  ResetDiagnosticState();
  vztest::CapturedDebugText().clear();
  CMapMove map;
  ASSERT_EQ(1, map.ReadMapFile(CMapMove::kMapFile));
  for (int i = 0; map.GetStage(i) != nullptr; ++i) {
    map.SetStageNum(i);
    map.LoadStageTitle();
  }
  for (int stage = 1; stage <= 10; ++stage) {
    std::vector<std::string> lines;
    ASSERT_EQ(1, CClear::ReadLines(
                     CCharTemplateSet::GetInstance()->GetStageTemplate(stage)->GetString("MSG_FILE").c_str(), lines));
  }
  CTitleMenu menu;
  ASSERT_EQ(1, menu.Load(Device()));
  EXPECT_EQ(100u, menu.GetIconInterval());
  EXPECT_EQ("", vztest::CapturedDebugText());
  map.Release();
  menu.Release();
}

// ---- Staff roll --------------------------------------------------------------------------------

class StaffRollTest : public ScreensTest {
 protected:
  void TearDown() override {
    roll_.Release();
    ScreensTest::TearDown();
  }
  void Tick() {
    BeginUpdatePass();
    Execute();
    BeginDrawPass();
    roll_.Draw2D(Back());
    Execute();
  }
  void Execute() {
    ASSERT_EQ(D3D_OK, Device()->BeginScene());
    EXPECT_EQ(1, roll_.Execute(Back(), Device()));
    Device()->EndScene();
  }
  CStaffRoll roll_;
};

TEST_F(StaffRollTest, WaitsThenPutsTheCursorOnTheFirstLineAndStartsTheBalls) {
  // Before loading: no balls, nothing is touched.
  EXPECT_EQ(nullptr, roll_.GetBall(0));
  Tick();
  ASSERT_EQ(1, roll_.Load(Device()));
  ASSERT_NE(nullptr, roll_.GetBall(0));
  ASSERT_NE(nullptr, roll_.GetBall(1));
  // The four choices written out, each within one tile.
  for (int i = 0; i < CStaffRoll::LINE_COUNT; ++i) {
    ASSERT_NE(nullptr, roll_.GetLine(i).GetSprite()) << i;
    EXPECT_EQ(1u, roll_.GetLine(i).GetSprite()->GetTileCount()) << i;
  }
  EXPECT_EQ(CStaffRoll::STATE_WAIT, roll_.GetState());
  EXPECT_EQ(-1, roll_.GetBall(0)->GetIndex());
  int ticks = 0;
  while (roll_.GetState() == CStaffRoll::STATE_WAIT && ticks < 400) {
    Tick();
    ++ticks;
  }
  EXPECT_NEAR(181, ticks, 2);
  EXPECT_EQ(0, roll_.GetSelection());
  EXPECT_NE(-1, roll_.GetBall(0)->GetIndex());
  EXPECT_NE(-1, roll_.GetBall(1)->GetIndex());
  Tick();
  EXPECT_EQ(CTextLine::STATE_HIGHLIGHT, roll_.GetLine(0).GetState());
  EXPECT_EQ(CTextLine::STATE_NORMAL, roll_.GetLine(1).GetState());
  // The chosen line blinks every 100 ms.
  roll_.SetState(CStaffRoll::STATE_DECIDED);
  EXPECT_EQ(CTextLine::STATE_BLINK, roll_.GetLine(0).GetState());
  int flips = 0, last = roll_.GetLine(0).IsBlinkOff();
  for (int i = 0; i < 60; ++i) {
    Tick();
    flips += roll_.GetLine(0).IsBlinkOff() != last ? 1 : 0;
    last = roll_.GetLine(0).IsBlinkOff();
  }
  EXPECT_NEAR(9, flips, 1);
  // Reset takes the balls out of play.
  roll_.Reset();
  EXPECT_EQ(-1, roll_.GetBall(0)->GetIndex());
  EXPECT_EQ(-1, roll_.GetSelection());
}

TEST_F(StaffRollTest, TheTickerScrollsAPixelAFrameAndWraps) {
  ASSERT_EQ(1, roll_.Load(Device()));
  const int width = roll_.GetTickerWidth();
  ASSERT_EQ(640, width);
  auto row = [&] {
    std::vector<Rgb> pixels;
    for (int x = 0; x < 640; ++x) pixels.push_back(PixelRgb(x, 464));
    return pixels;
  };
  BeginDrawPass();
  roll_.Draw2D(Back());
  const std::vector<Rgb> atStart = row();
  int drawn = 0;
  for (const Rgb& p : atStart) drawn += p == (Rgb{255, 255, 255}) ? 0 : 1;
  EXPECT_GT(drawn, 100);
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(10, roll_.GetTickerOffset());
  // The picture moved 10 pixels to the left; its start follows on at the right.
  const std::vector<Rgb> moved = row();
  for (int x = 0; x < 640; ++x) EXPECT_TRUE(moved[x] == atStart[(x + 10) % 640]) << x;
  for (int i = 0; i < width - 10; ++i) {
    BeginUpdatePass();
    roll_.Execute(Back(), nullptr);
  }
  EXPECT_EQ(0, roll_.GetTickerOffset());
  roll_.Release();
  roll_.Release();
}

TEST_F(StaffRollTest, WithoutItsPicturesTheLoadFailsSafely) {
  const std::string dir = Scratch("staff_empty");
  ASSERT_EQ(0, chdir(dir.c_str()));
  EXPECT_EQ(0, roll_.Load(Device()));
  Tick();
  EXPECT_EQ(nullptr, roll_.GetBall(0));
}

}  // namespace
