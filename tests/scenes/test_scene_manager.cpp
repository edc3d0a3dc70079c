#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "app/Input.h"
#include "app/globals.h"
#include "core/CharTemplateSet.h"
#include "scene_support.h"
#include "scenes/SceneManager.h"
#include "stage/Ball.h"
#include "stage/BlockSet.h"
#include "stage/Player.h"

namespace {

using vztest::Rgb;
typedef CSceneManager SM;

// Messages the test window received.
int g_closeMessages = 0;
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    ++g_closeMessages;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class SceneManagerTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (HasFatalFailure()) return;
    scenetest::WriteFixturePictures();
    CopyStageRecords();
    ASSERT_EQ(1, sm_.Init(Device()));
    ASSERT_EQ(1, sm_.Load(Device()));
    // The main window the quit entry closes.
    WNDCLASSA wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "SceneManagerTestWindow";
    RegisterClassA(&wc);
    g_hWnd = CreateWindowExA(0, "SceneManagerTestWindow", "test", WS_POPUP, 0, 0, 640, 480, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, g_hWnd);
    g_closeMessages = 0;
    g_playerRecords[0] = {5, 1, 1200};
    g_playerRecords[1] = {2, 0, 50};
    CInput::SetPlayerMode(CInput::MODE_TWO_PLAYERS);
  }
  void TearDown() override {
    if (g_hWnd) DestroyWindow(g_hWnd);
    g_hWnd = nullptr;
    UnregisterClassA("SceneManagerTestWindow", nullptr);
    sm_.Release();
    CBlockSet::GetInstance()->Clear();
    CCharTemplateSet::DestroyInstance();
    SceneFixture::TearDown();
  }

  // The game's stage records and layouts in the scratch folder, so the stages the flow enters are
  // real ones (their pictures are missing: the stage draws without them).
  static void CopyStageRecords() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories("Data", ec);
    for (const auto& entry : fs::directory_iterator(fs::path(VZ_GAME_DIR) / "Data")) {
      const std::string name = entry.path().filename().string();
      if (name == "param.txt") continue;  // every screen keeps its defaults
      fs::copy_file(entry.path(), fs::path("Data") / name, fs::copy_options::overwrite_existing, ec);
    }
    CCharTemplateSet::GetInstance()->LoadAll();
  }
  // The stage's player of the number (null when the stage has none).
  CPlayer* StagePlayer(int number) {
    for (CPlayer* player : sm_.GetStage().GetPlayers())
      if (player->GetPlayerNumber() == number) return player;
    return nullptr;
  }

  // One tick as the frame function runs it.
  void Tick() {
    UpdatePass();
    DrawPass();
  }
  void UpdatePass() {
    BeginUpdatePass();
    EXPECT_EQ(1, sm_.Frame(Back(), Device()));
  }
  void DrawPass() {
    BeginDrawPass();
    EXPECT_EQ(1, sm_.Frame(Back(), Device()));
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // Ticks until the state differs from the given one; answers how many.
  int TicksWhile(int state) {
    int ticks = 0;
    while (sm_.GetState() == state && ticks < 2000) {
      Tick();
      ++ticks;
    }
    return ticks;
  }
  // A press of a key over one tick (held in the update pass, let go after it).
  void Tap(int key) {
    keys_.keys.insert(key);
    Tick();
    keys_.keys.erase(key);
    Tick();
  }
  // On the title with the keys: fire skips the intro, down moves to the bar, fire decides it.
  // Leaves the title showing the decision, one update pass short of reporting it.
  void DecideOnTitle(int mode) {
    sm_.ChangeState(SM::STATE_TITLE, Device());
    Tap(VK_SPACE);
    Tick();
    ASSERT_EQ(CTitle::STATE_MENU, sm_.GetTitle().GetState());
    for (int i = 0; i < mode; ++i) Tap(VK_DOWN);
    Tap(VK_SPACE);
    ASSERT_EQ(CTitle::STATE_DECIDING, sm_.GetTitle().GetState());
    ASSERT_EQ(mode, sm_.GetTitle().GetSelection());
    // The title reports the decision from its control step, 500 ms on.
    while (sm_.GetState() == SM::STATE_TITLE && sm_.GetTitle().GetState() == CTitle::STATE_DECIDING) {
      UpdatePass();
      if (sm_.GetState() != SM::STATE_TITLE) return;
      DrawPass();
    }
  }
  // From the title, decides the menu bar and runs to the stage.
  void StartGame(int mode) {
    DecideOnTitle(mode);
    TicksWhile(SM::STATE_TITLE);
    TicksWhile(SM::STATE_TITLE_FADE);
    ASSERT_EQ(SM::STATE_STAGE, sm_.GetState());
  }
  // The stage reports a finished clear or game over; runs through the fade.
  int EndStage(int stageState) {
    sm_.GetStage().SetState(stageState);
    Tick();
    EXPECT_EQ(SM::STATE_STAGE_FADE, sm_.GetState());
    EXPECT_EQ(1, sm_.IsFading());
    return sm_.GetNextState();
  }

  SM sm_;
};

TEST_F(SceneManagerTest, StartsWithTheCautionAndFadesNothing) {
  EXPECT_EQ(SM::STATE_CAUTION, sm_.GetState());
  EXPECT_EQ(CCautionScene::STATE_CAUTION_IN, sm_.GetCautionScene().GetState());
  EXPECT_EQ(0, sm_.GetStageNum());
  EXPECT_EQ(SM::MODE_ONE_PLAYER, sm_.GetGameMode());
  EXPECT_EQ(10, sm_.GetLastStage());
  EXPECT_EQ(0, sm_.IsFading());
}

TEST_F(SceneManagerTest, CautionThenLogoThenTitleInTheDrawPassOfTheLastTick) {
  keys_.keys.insert(VK_SPACE);
  // Caution 15 + 301 + 1 + 17, wait 1, logo 30, wait 61, hold 61, fade 17 (see the caution tests).
  const int kTicks = 15 + 301 + 1 + 17 + 1 + 30 + 61 + 61 + 17;
  // Once faded in, the caution picture fills the screen (its frame is dark grey).
  Ticks(20);
  EXPECT_EQ((Rgb{33, 32, 33}), PixelRgb(2, 2));
  Ticks(kTicks - 1 - 20);
  EXPECT_EQ(SM::STATE_CAUTION, sm_.GetState());
  UpdatePass();
  // The caution reports its end in the update pass; the switch of the draw pass acts on it.
  EXPECT_EQ(CCautionScene::STATE_FINISHED, sm_.GetCautionScene().GetState());
  EXPECT_EQ(SM::STATE_CAUTION, sm_.GetState());
  DrawPass();
  EXPECT_EQ(SM::STATE_TITLE, sm_.GetState());
  EXPECT_EQ(CTitle::STATE_INTRO, sm_.GetTitle().GetState());
  EXPECT_EQ(0, sm_.IsFading());
  // The empty title keeps the program there.
  Ticks(300);
  EXPECT_EQ(SM::STATE_TITLE, sm_.GetState());
  EXPECT_EQ(0, g_closeMessages);
}

TEST_F(SceneManagerTest, ADecidedMenuFadesToBlackThenStartsStageOne) {
  struct Case {
    int mode, playerMode;
  } const cases[] = {{SM::MODE_ONE_PLAYER, CInput::MODE_ONE_PLAYER},
                     {SM::MODE_SECOND_PLAYER, CInput::MODE_ONE_PLAYER},
                     {SM::MODE_TWO_PLAYERS, CInput::MODE_TWO_PLAYERS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_playerRecords[0] = {5, 1, 1200};
    g_playerRecords[1] = {2, 0, 50};
    CInput::SetPlayerMode(c.playerMode == 1 ? 2 : 1);
    DecideOnTitle(c.mode);
    EXPECT_EQ(CTitle::STATE_DECIDED, sm_.GetTitle().GetState());
    EXPECT_EQ(SM::STATE_TITLE_FADE, sm_.GetState());
    EXPECT_EQ(c.mode, sm_.GetGameMode());
    EXPECT_EQ(1, sm_.GetStageNum());
    EXPECT_EQ(c.playerMode, CInput::GetPlayerMode());
    EXPECT_EQ(1, sm_.IsFading());
    EXPECT_EQ(CFade::MODE_TO_BLACK, sm_.GetFade().GetMode());
    EXPECT_FLOAT_EQ(0.06f, sm_.GetFade().GetSpeed());
    DrawPass();
    // The title fades to black over 17 ticks: the draw pass shows the black veil.
    Ticks(7);
    const Rgb mid = PixelRgb(320, 240);
    EXPECT_NEAR(255 * (1.0 - 8 * 0.06), mid.g, 6);
    EXPECT_EQ(mid.r, mid.b);
    Ticks(8);
    EXPECT_EQ(SM::STATE_TITLE_FADE, sm_.GetState());
    EXPECT_EQ(5, g_playerRecords[0].nExtendCount);
    UpdatePass();
    EXPECT_EQ(SM::STATE_TITLE_FADE, sm_.GetState());
    DrawPass();
    EXPECT_EQ(SM::STATE_STAGE, sm_.GetState());
    EXPECT_EQ(0, sm_.IsFading());
    // The next screen shows at once: no fade is drawn any more.
    EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 240));
    // Both players start with 0, 3, 0; stage 1 is set up for the game mode.
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(0, g_playerRecords[p].nExtendCount);
      EXPECT_EQ(3, g_playerRecords[p].nLives);
      EXPECT_EQ(0, g_playerRecords[p].nScore);
    }
    EXPECT_EQ(1, sm_.GetStage().GetStageID());
    EXPECT_EQ(c.mode, sm_.GetStage().GetMode());
    EXPECT_EQ(CStage::STATE_READY, sm_.GetStage().GetState());
    EXPECT_EQ(CTitle::STATE_INTRO, sm_.GetTitle().GetState());
    EXPECT_EQ(0, g_closeMessages);
  }
}

TEST_F(SceneManagerTest, QuitFadesThenClosesTheWindowAndStops) {
  DecideOnTitle(SM::MODE_QUIT);
  ASSERT_EQ(SM::STATE_TITLE_FADE, sm_.GetState());
  DrawPass();
  Ticks(15);
  EXPECT_EQ(SM::STATE_TITLE_FADE, sm_.GetState());
  EXPECT_EQ(0, g_closeMessages);
  Tick();
  EXPECT_EQ(SM::STATE_QUIT, sm_.GetState());
  EXPECT_EQ(1, g_closeMessages);
  EXPECT_EQ(0, sm_.IsFading());
  // No stage was set up and the records were left alone.
  EXPECT_EQ(-1, sm_.GetStage().GetStageID());
  EXPECT_EQ(5, g_playerRecords[0].nExtendCount);
  EXPECT_EQ(1, g_playerRecords[0].nLives);
  // Nothing runs any more, not even a draw.
  Clear(0xFF000000);
  g_isUpdatePhase = 0;
  EXPECT_EQ(1, sm_.Frame(Back(), Device()));
  EXPECT_EQ((Rgb{0, 0, 0}), PixelRgb(320, 240));
  Ticks(30);
  EXPECT_EQ(SM::STATE_QUIT, sm_.GetState());
  EXPECT_EQ(1, g_closeMessages);
}

TEST_F(SceneManagerTest, GameOverLeadsToTheTitleAndTheNextGameStartsAfresh) {
  StartGame(SM::MODE_TWO_PLAYERS);
  // A stage or two in, with lives spent.
  EXPECT_EQ(SM::STATE_STAGE, EndStage(CStage::STATE_CLEAR_FINISHED));
  TicksWhile(SM::STATE_STAGE_FADE);
  EXPECT_EQ(2, sm_.GetStageNum());
  g_playerRecords[0] = {1, 0, 300};
  EXPECT_EQ(SM::STATE_TITLE, EndStage(CStage::STATE_GAME_OVER_FINISHED));
  EXPECT_EQ(16, TicksWhile(SM::STATE_STAGE_FADE));
  EXPECT_EQ(SM::STATE_TITLE, sm_.GetState());
  EXPECT_EQ(3, sm_.GetStageNum());  // counted on after a game over as well
  EXPECT_EQ(CTitle::STATE_INTRO, sm_.GetTitle().GetState());
  EXPECT_EQ(0, sm_.IsFading());
  StartGame(SM::MODE_ONE_PLAYER);
  EXPECT_EQ(1, sm_.GetStageNum());
  EXPECT_EQ(1, sm_.GetStage().GetStageID());
  EXPECT_EQ(3, g_playerRecords[0].nLives);
  EXPECT_EQ(0, g_playerRecords[0].nScore);
}

TEST_F(SceneManagerTest, ClearsGoStageByStageAndTheLastOneToTheEnding) {
  StartGame(SM::MODE_ONE_PLAYER);
  // The first player plays stage 1 to 4 burgers, a life lost and 777 points.
  CPlayer* first = StagePlayer(0);
  ASSERT_NE(nullptr, first);
  for (int i = 0; i < 4; ++i) first->CountExtend();
  first->LoseLife();
  first->SetScore(777);
  for (int stage = 1; stage < 10; ++stage) {
    SCOPED_TRACE(stage);
    EXPECT_EQ(SM::STATE_STAGE, EndStage(CStage::STATE_CLEAR_FINISHED));
    TicksWhile(SM::STATE_STAGE_FADE);
    ASSERT_EQ(SM::STATE_STAGE, sm_.GetState());
    EXPECT_EQ(stage + 1, sm_.GetStageNum());
    EXPECT_EQ(stage + 1, sm_.GetStage().GetStageID());
    EXPECT_EQ(CStage::STATE_READY, sm_.GetStage().GetState());
  }
  // Records carry over from stage to stage.
  EXPECT_EQ(777, g_playerRecords[0].nScore);
  EXPECT_EQ(2, g_playerRecords[0].nLives);
  EXPECT_EQ(4, g_playerRecords[0].nExtendCount);
  EXPECT_EQ(777, StagePlayer(0)->GetScore());
  // Stage 10 cleared: the ending is reset and follows the fade.
  EXPECT_EQ(SM::STATE_ENDING, EndStage(CStage::STATE_CLEAR_FINISHED));
  EXPECT_EQ(CEnding::STATE_START, sm_.GetEnding().GetState());
  TicksWhile(SM::STATE_STAGE_FADE);
  EXPECT_EQ(SM::STATE_ENDING, sm_.GetState());
  EXPECT_EQ(11, sm_.GetStageNum());
  // A button before the ending has shown everything does nothing; once it waits, a button ends it.
  keys_.keys.insert(VK_SPACE);
  Ticks(100);
  keys_.keys.erase(VK_SPACE);
  while (sm_.GetEnding().GetState() != CEnding::STATE_BUTTON && sm_.GetState() == SM::STATE_ENDING) Tick();
  EXPECT_EQ(SM::STATE_ENDING, sm_.GetState());
  // The ending's end fades to black, then the splash logo runs again without the caution.
  keys_.keys.insert(VK_SPACE);
  Tick();
  keys_.keys.erase(VK_SPACE);
  EXPECT_EQ(SM::STATE_ENDING_FADE, sm_.GetState());
  EXPECT_EQ(16, TicksWhile(SM::STATE_ENDING_FADE));
  EXPECT_EQ(SM::STATE_LOGO, sm_.GetState());
  EXPECT_EQ(0, sm_.IsFading());
  EXPECT_EQ(CCautionScene::STATE_WAIT, sm_.GetCautionScene().GetState());
  EXPECT_EQ(CCautionScene::STATE_LOGO, sm_.GetCautionScene().GetNextState());
  EXPECT_EQ(61 + 30 + 61 + 61 + 17, TicksWhile(SM::STATE_LOGO));
  EXPECT_EQ(SM::STATE_TITLE, sm_.GetState());
}

// Splits every ball of the stage that is in play (as wires would).
void HitBallsInPlay(CBall* ball) {
  if (ball->IsInPlay()) {
    ball->Hit();
    return;
  }
  for (CBall* child : ball->GetChildren()) HitBallsInPlay(child);
}

TEST_F(SceneManagerTest, AClearedStagePlaysItsBonusThenTheNextStageBegins) {
  // The stage's pictures: a ball without its picture never comes into play.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all("Stage", ec);
  fs::create_directory_symlink(fs::path(VZ_GAME_DIR) / "Stage", "Stage", ec);
  struct Unlink {
    ~Unlink() {
      std::error_code e;
      fs::remove("Stage", e);
    }
  } unlink;
  StartGame(SM::MODE_ONE_PLAYER);
  CStage& stage = sm_.GetStage();
  int ticks = 0;
  while (stage.GetState() == CStage::STATE_READY && ticks++ < 200) Tick();
  ASSERT_EQ(CStage::STATE_PLAY, stage.GetState());
  // Stage 1's ball and its children split, level by level, until none is left.
  for (int level = 0; level < 4 && stage.GetState() == CStage::STATE_PLAY; ++level) {
    for (CBall* ball : stage.GetBalls()) HitBallsInPlay(ball);
    Tick();
  }
  ASSERT_EQ(CStage::STATE_CLEAR, stage.GetState());
  const int seconds = stage.GetClock().GetValue();
  EXPECT_GT(seconds, 70);
  // The bonus runs in the stage scene; the scene manager moves on once it is over.
  EXPECT_LT(TicksWhile(SM::STATE_STAGE), 1000);
  EXPECT_EQ(SM::STATE_STAGE_FADE, sm_.GetState());
  EXPECT_EQ(CStage::STATE_CLEAR_FINISHED, stage.GetState());
  // No wire split the balls, so the score is the time bonus alone: 100 a second left.
  const int score = StagePlayer(0)->GetScore();
  EXPECT_EQ(seconds * 100, score);
  TicksWhile(SM::STATE_STAGE_FADE);
  ASSERT_EQ(SM::STATE_STAGE, sm_.GetState());
  EXPECT_EQ(2, stage.GetStageID());
  EXPECT_EQ(CStage::STATE_READY, stage.GetState());
  EXPECT_EQ(score, g_playerRecords[0].nScore);
  EXPECT_EQ(score, StagePlayer(0)->GetScore());
}

TEST_F(SceneManagerTest, AStageWithoutRecordTakesTheGameBackToTheTitle) {
  StartGame(SM::MODE_ONE_PLAYER);
  ASSERT_EQ(CStage::STATE_READY, sm_.GetStage().GetState());
  // Stage 2 loses its record: its clear leads to a stage that cannot be built.
  FILE* f = std::fopen("Data/stage.txt", "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("STARTRECORD\r\nID id\r\nTITLE title\r\nTIME time\r\nENDRECORD\r\nDATA 1, One, 60\r\n", f);
  std::fclose(f);
  CCharTemplateSet::GetInstance()->LoadAll();
  EXPECT_EQ(SM::STATE_STAGE, EndStage(CStage::STATE_CLEAR_FINISHED));
  TicksWhile(SM::STATE_STAGE_FADE);
  ASSERT_EQ(SM::STATE_STAGE, sm_.GetState());
  EXPECT_EQ(2, sm_.GetStage().GetStageID());
  EXPECT_EQ(CStage::STATE_GAME_OVER_FINISHED, sm_.GetStage().GetState());
  // The next tick starts the fade back to the title instead of a blank field for ever.
  Tick();
  EXPECT_EQ(SM::STATE_STAGE_FADE, sm_.GetState());
  EXPECT_EQ(SM::STATE_TITLE, sm_.GetNextState());
  TicksWhile(SM::STATE_STAGE_FADE);
  EXPECT_EQ(SM::STATE_TITLE, sm_.GetState());
}

TEST_F(SceneManagerTest, TheScreensTheFlowNeverEntersStillLeadOn) {
  sm_.ChangeState(SM::STATE_TITLE, Device());
  // Map move: finished, fade, then the stage of the current number.
  sm_.GetTitle().SetState(CTitle::STATE_DECIDED);
  sm_.ChangeState(SM::STATE_MAP_MOVE, Device());
  EXPECT_EQ(CTitle::STATE_INTRO, sm_.GetTitle().GetState());
  Ticks(5);
  EXPECT_EQ(SM::STATE_MAP_MOVE, sm_.GetState());
  sm_.GetMapMove().SetStateForTesting(CMapMove::STATE_FINISHED);
  Tick();
  EXPECT_EQ(SM::STATE_MAP_MOVE_FADE, sm_.GetState());
  TicksWhile(SM::STATE_MAP_MOVE_FADE);
  EXPECT_EQ(SM::STATE_STAGE, sm_.GetState());
  EXPECT_EQ(CMapMove::STATE_RUNNING, sm_.GetMapMove().GetState());
  // Stage number 0 has no record: the stage ends at once instead of standing blank.
  EXPECT_EQ(0, sm_.GetStage().GetStageID());
  EXPECT_EQ(CStage::STATE_GAME_OVER_FINISHED, sm_.GetStage().GetState());
  // Clear screen: it takes the stage number; its fade leads to the map move.
  sm_.ChangeState(SM::STATE_CLEAR, Device());
  EXPECT_EQ(0, sm_.GetClear().GetStageId());
  EXPECT_EQ(CClear::STATE_SHOWING, sm_.GetClear().GetState());
  // The message shows 3000 ms (a button before then does nothing); then a press ends it.
  Tap(VK_SPACE);
  Ticks(180);
  EXPECT_EQ(CClear::STATE_SHOWN, sm_.GetClear().GetState());
  EXPECT_EQ(SM::STATE_CLEAR, sm_.GetState());
  keys_.keys.insert(VK_SPACE);
  UpdatePass();
  DrawPass();
  keys_.keys.erase(VK_SPACE);
  EXPECT_EQ(SM::STATE_CLEAR_FADE, sm_.GetState());
  EXPECT_EQ(16, TicksWhile(SM::STATE_CLEAR_FADE));
  EXPECT_EQ(SM::STATE_MAP_MOVE, sm_.GetState());
  EXPECT_EQ(0, sm_.IsFading());
}

TEST_F(SceneManagerTest, AnUnknownStateIsRefused) {
  for (int state : {-1, 13, INT_MAX}) {
    vztest::CapturedDebugText().clear();
    sm_.ChangeState(state, Device());
    EXPECT_EQ(SM::STATE_CAUTION, sm_.GetState());
    EXPECT_NE(std::string::npos, vztest::CapturedDebugText().find("unknown state")) << state;
  }
  Tick();
  EXPECT_EQ(SM::STATE_CAUTION, sm_.GetState());
}

// The scene manager over the game's own pictures and over none.
class SceneManagerFilesTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
  }
  void TearDown() override {
    if (chdir(cwd_) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
    SceneFixture::TearDown();
  }
  char cwd_[4096] = {};
};

TEST_F(SceneManagerFilesTest, TheGamesPicturesLoad) {
  ASSERT_EQ(0, chdir(VZ_GAME_DIR));
  CCautionScene scene;
  EXPECT_EQ(1, scene.Load(Device()));
  EXPECT_NE(nullptr, scene.GetLogo().GetSurface());
  EXPECT_GT(scene.GetLogo().GetWidth(), 0);
  EXPECT_LE(scene.GetLogo().GetWidth(), 640 - 120);
  // The caution screen is a picture, not the plain white under it.
  scene.StartWithCaution();
  scene.SetState(CCautionScene::STATE_CAUTION);
  Clear(0xFFFFFFFF);
  scene.Draw(Back());
  int coloured = 0;
  for (int y = 0; y < 480; y += 16)
    for (int x = 0; x < 640; x += 16) coloured += PixelRgb(x, y) == (Rgb{255, 255, 255}) ? 0 : 1;
  EXPECT_GT(coloured, 100);
}

TEST_F(SceneManagerFilesTest, WithoutAnyPictureTheGameStillStarts) {
  mkdir("empty", 0755);
  ASSERT_EQ(0, chdir("empty"));
  SM sm;
  EXPECT_EQ(1, sm.Init(Device()));
  EXPECT_EQ(1, sm.Load(Device()));
  EXPECT_EQ(SM::STATE_CAUTION, sm.GetState());
  keys_.keys.insert(VK_SPACE);
  for (int i = 0; i < 600 && sm.GetState() == SM::STATE_CAUTION; ++i) {
    BeginUpdatePass();
    sm.Frame(Back(), Device());
    BeginDrawPass();
    sm.Frame(Back(), Device());
  }
  EXPECT_EQ(SM::STATE_TITLE, sm.GetState());
}

}  // namespace
