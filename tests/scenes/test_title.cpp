// The title screen on the headless device: its timers and press detection, the logo's drop,
// squash and bounce, the girls, the intro skipped by fire, the music at the end of the intro, the
// four-bar drum menu and the rolling ball captions; goldens of the menu at rest and mid-roll.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/debug.h"
#include "logo_support.h"
#include "scenes/Title.h"
#include "title_support.h"

namespace {

using scenetest::FakeRealNow;
using vztest::Rgb;

// ---- Timers and press detection ----------------------------------------------------------------

TEST(IntervalTimerTest, CountsWholeIntervalsAndCarriesTheRest) {
  CIntervalTimer t;
  EXPECT_FALSE(t.Step(1000));  // stopped
  t.SetInterval(100);
  t.Start(1000);
  EXPECT_FALSE(t.Step(1100));  // exactly one interval is not more than it
  EXPECT_TRUE(t.Step(1250));   // 250: two intervals, 50 left over
  EXPECT_EQ(2, t.GetTickCount());
  EXPECT_TRUE(t.Step(1301));  // 51 + 50
  EXPECT_EQ(3, t.GetTickCount());
}

TEST(IntervalTimerTest, AnIntervalOfZeroNeverTicks) {
  CIntervalTimer t;
  t.SetInterval(0);
  t.Start(0);
  for (DWORD now : {0u, 1u, 100000u}) EXPECT_FALSE(t.Step(now));
  CBlinkTimer blink;
  blink.SetIntervalFrames(0, 2);
  blink.StartAt(0, 0);
  EXPECT_FALSE(blink.Step(5000));
  EXPECT_EQ(0, blink.GetFrame());
}

TEST(BlinkTimerTest, CyclesItsFramesAndSurvivesAFrameCountOfZero) {
  CBlinkTimer fresh;
  EXPECT_EQ(1, fresh.GetFrameCount());  // set from the start
  struct Case {
    int count;
    int frames[4];
  } const cases[] = {{2, {1, 0, 1, 0}}, {3, {1, 2, 0, 1}}, {1, {0, 0, 0, 0}}, {0, {0, 0, 0, 0}}, {-2, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CBlinkTimer t;
    t.SetIntervalFrames(500, c.count);
    t.StartAt(0, 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(t.Step(static_cast<DWORD>(501 * (i + 1))));
      EXPECT_EQ(c.frames[i], t.GetFrame());
    }
  }
}

TEST(EdgeTriggerTest, OnePressIsOneEdge) {
  CEdgeTrigger t;
  t.Init(0);
  const struct {
    DWORD value;
    bool edge;
  } steps[] = {{0, false}, {1, true}, {1, false}, {1, false}, {0, false}, {1, true}, {2, true}, {0, false}};
  for (const auto& s : steps) EXPECT_EQ(s.edge, t.Update(s.value)) << s.value;
  // Seeded with a held button: no edge until it is let go and pressed again.
  t.Init(1);
  EXPECT_FALSE(t.Update(1));
  EXPECT_FALSE(t.Update(0));
  EXPECT_TRUE(t.Update(1));
}

TEST(TitleMenuParamTest, TheIconFrameTimeKeeps100UnlessItIsAtLeast1) {
  const struct {
    const char* text;
    DWORD interval;
  } cases[] = {{"100", 100}, {"40", 40}, {" 1 ", 1}, {"0", 100}, {"-5", 100}, {"abc", 100},
               {"12x", 100}, {"", 100},   {nullptr, 100}, {"99999999999999", 100}, {"60001", 60001}};
  for (const auto& c : cases) EXPECT_EQ(c.interval, CTitleMenu::IconIntervalFromText(c.text)) << (c.text ? c.text : "null");
}

// Values a person may type: a frame time under 1 ms or of a day or more keeps the default, and the
// file, the key and the value are reported once; a text that is no number is reported as well.
TEST(TitleMenuParamTest, AFrameTimeOutsideOneMsToADayKeepsTheDefaultAndIsReportedOnce) {
  SetDebugSinkForTesting(&vztest::CaptureDebugText);
  const struct {
    const char* text;
    DWORD interval;
    const char* report;
  } cases[] = {
      {"2147483647", 100,
       ".\\Data\\param.txt の TITLE_CHAR_FRAME = 2147483647 は 1 〜 86399999 の外です。100 を使います"},
      {"-2147483648", 100, "TITLE_CHAR_FRAME = -2147483648 は 1 〜 86399999 の外です。100 を使います"},
      {"0", 100, "TITLE_CHAR_FRAME = 0 は 1 〜 86399999 の外です。100 を使います"},
      {"-1", 100, "TITLE_CHAR_FRAME = -1 は"},
      {"86400000", 100, "TITLE_CHAR_FRAME = 86400000 は"},
      {"99999999999", 100, "TITLE_CHAR_FRAME の値が不正です (99999999999)。100 を使います"},
      {"1e30", 100, "TITLE_CHAR_FRAME の値が不正です (1e30)"},
      {"1000", 1000, nullptr},  // a digit too many, still a frame time
      {"86399999", 86399999, nullptr},
      {"1", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ResetDiagnosticState();
    vztest::CapturedDebugText().clear();
    EXPECT_EQ(c.interval, CTitleMenu::IconIntervalFromText(c.text));
    if (c.report != nullptr) {
      EXPECT_NE(std::string::npos, vztest::CapturedDebugText().find(c.report)) << vztest::CapturedDebugText();
    } else {
      EXPECT_EQ("", vztest::CapturedDebugText());
    }
    vztest::CapturedDebugText().clear();
    EXPECT_EQ(c.interval, CTitleMenu::IconIntervalFromText(c.text));
    EXPECT_EQ("", vztest::CapturedDebugText());
  }
  SetDebugSinkForTesting(nullptr);
}

// ---- The logo --------------------------------------------------------------------------------

uint32_t Logo(int x, int y) { return (x + y) % 7 == 0 ? 0xFFFFFF : 0xD02040; }

class TitleLogoTest : public scenetest::DropLogoFixture<CTitleLogo> {
 protected:
  void LoadLogo(int height) {
    mkdir("Title", 0755);
    vztest::WriteBmp("Title/TitleLogo.bmp", 300, height, &Logo);
    ASSERT_EQ(1, logo_.Load(Device()));
  }
};

TEST_F(TitleLogoTest, DropsSquashesBouncesAndComesToRestWhateverItsHeight) {
  // Drop: 20 a frame from 0 to 300 (15 ticks); squash: 12 ticks; then the bounce rises from 300,
  // 20 a frame less 1.5 each frame, until the bottom edge passes the resting row (height + 15) or
  // the rise stops. A logo shorter than 142 never reaches its row: it rests at the top.
  const struct {
    int height, bounceTicks;
  } cases[] = {{180, 7}, {150, 11}, {142, 14}, {141, 14}, {100, 14}, {40, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    LoadLogo(c.height);
    logo_.Start();
    EXPECT_FLOAT_EQ(0.0f, logo_.GetPosition().y);
    EXPECT_EQ(15, TicksInState(CTitleLogo::STATE_DROP));
    EXPECT_FLOAT_EQ(300.0f, logo_.GetPosition().y);
    EXPECT_EQ(12, TicksInState(CTitleLogo::STATE_SQUASH));
    EXPECT_EQ(c.bounceTicks, TicksInState(CTitleLogo::STATE_BOUNCE));
    ASSERT_EQ(CTitleLogo::STATE_HOLD, logo_.GetState());
    EXPECT_FLOAT_EQ(static_cast<float>(c.height + 15), logo_.GetPosition().y);
    EXPECT_FLOAT_EQ(160.0f, logo_.GetPosition().x);
    // Holds 500 ms (31 ticks of 16.67 ms), then calls the title once.
    EXPECT_EQ(31, TicksInState(CTitleLogo::STATE_HOLD));
    EXPECT_EQ(CTitleLogo::STATE_FINISHED, logo_.GetState());
    EXPECT_EQ(1, static_cast<int>(sound_->Requests().size()));
    Tick();
    EXPECT_EQ(1, static_cast<int>(sound_->Requests().size()));
    CPCMManager::DestroyInstance();
    sound_ = scenetest::RecordingSoundManager::Install();
  }
}

TEST_F(TitleLogoTest, AtRestItsTopLeftCornerIsAt10And15) {
  LoadLogo(150);
  logo_.Start();
  logo_.Finish();
  BeginDrawPass();
  logo_.Draw(Back());
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(9, 100));
  EXPECT_FALSE(PixelRgb(11, 16) == (Rgb{255, 255, 255}));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(100, 14));
  EXPECT_FALSE(PixelRgb(308, 164) == (Rgb{255, 255, 255}));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(100, 166));
}

// ---- The title on the game's pictures ----------------------------------------------------------

class TitleTest : public scenetest::GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    if (HasFatalFailure()) return;
    EXPECT_EQ(1, title_.Setup(Device()));
  }
  void TearDown() override {
    title_.Release();
    TearDownMusic();
    GameFolderFixture::TearDown();
  }
  // One tick as the scene manager runs the title: control and frame in the update pass (with the
  // 3D draw that the draw pass clears away), the 2D and 3D draws in the draw pass.
  void Tick() {
    BeginUpdatePass();
    if (realClockRuns_) FakeRealNow() += 17;
    title_.Control();
    title_.Frame();
    Draw3D();
    BeginDrawPass();
    EXPECT_EQ(1, title_.Draw2D(Back()));
    Draw3D();
  }
  void Draw3D() {
    ASSERT_EQ(D3D_OK, Device()->BeginScene());
    EXPECT_EQ(1, title_.Draw3D(Device()));
    Device()->EndScene();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  int TicksWhile(int state) {
    int n = 0;
    while (title_.GetState() == state && n < 2000) {
      Tick();
      ++n;
    }
    return n;
  }
  // From the start to the menu taking input, the intro skipped by fire.
  void ToMenu() {
    title_.Begin();
    Tick();
    Press(VK_SPACE);
    Tick();
    Let(VK_SPACE);
    Ticks(2);
    ASSERT_EQ(CTitle::STATE_MENU, title_.GetState());
    ASSERT_EQ(0, title_.IsFireHeld());
  }
  // One press of a key over two ticks.
  void Tap(int key) {
    Press(key);
    Tick();
    Let(key);
    Tick();
  }
  CTitle title_;
  bool realClockRuns_ = true;
};

TEST_F(TitleTest, SetupLoadsEveryPieceAndStaysStopped) {
  EXPECT_NE(nullptr, title_.GetBackground());
  EXPECT_NE(nullptr, title_.GetBadge().GetSurface());
  EXPECT_EQ(180, title_.GetLogo().GetHeight());
  EXPECT_EQ(400, title_.GetMenu().GetBarWidth());
  EXPECT_EQ(83, title_.GetMenu().GetBarHeight());
  EXPECT_EQ(100u, title_.GetMenu().GetIconInterval());
  EXPECT_EQ(120.0f, title_.GetMenu().GetPosition().x);
  EXPECT_EQ(338.0f, title_.GetMenu().GetPosition().y);
  EXPECT_EQ(415 - 87, title_.GetBallMenu().GetItem(1).nCaptionWidth);
  EXPECT_EQ(1, title_.IsStopped());
  // Nothing is drawn before Begin.
  BeginDrawPass();
  EXPECT_EQ(1, title_.Draw2D(Back()));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 240));
}

TEST_F(TitleTest, TheIntroRunsToItsEndThenTheMusicAndTheMenuStart) {
  SetUpMusic();
  title_.Begin();
  EXPECT_EQ(CTitle::STATE_INTRO, title_.GetState());
  // Girls: girl 2 ends her slide first (28 ticks: 20 slowing, one at rest, 7 back) and snaps both
  // into place.
  int ticks = 0;
  while (title_.GetGirls().GetGirl(1).fTravelLeft >= 0.0f && ticks < 100) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(28, ticks);
  EXPECT_FLOAT_EQ(213.0f, title_.GetGirls().GetGirl(0).vPos.x);
  EXPECT_FLOAT_EQ(-135.0f, title_.GetGirls().GetGirl(1).vPos.x);
  EXPECT_FLOAT_EQ(17.0f, title_.GetGirls().GetGirl(0).vPos.y);
  // The badge does not blink during the intro, and there is no music yet.
  EXPECT_EQ(1, title_.GetBlinkTimer().IsStopped());
  EXPECT_STREQ("", CBgmWave::GetInstance()->GetFileName());
  // Logo: 15 + 12 + 7 ticks to rest, 31 held; the intro ends with it (28 ticks are gone).
  EXPECT_EQ(15 + 12 + 7 + 31 - 28, TicksWhile(CTitle::STATE_INTRO));
  EXPECT_EQ(CTitle::STATE_MENU_START, title_.GetState());
  EXPECT_TRUE(Requested(CTitleLogo::kCall));
  EXPECT_STREQ(CTitle::kMusic, CBgmWave::GetInstance()->GetFileName());
  EXPECT_EQ(0, title_.GetBlinkTimer().IsStopped());
  EXPECT_EQ(0, title_.GetBallMenu().IsStopped());
  Tick();
  EXPECT_EQ(CTitle::STATE_MENU, title_.GetState());
  EXPECT_EQ(CTitleMenu::STATE_CHOOSING, title_.GetMenu().GetState());
}

TEST_F(TitleTest, FireSkipsTheIntroButHeldFireNeverPicksABar) {
  title_.Begin();
  Ticks(3);
  Press(VK_SPACE);
  Tick();
  // Logo and girls at rest at once, the title call at once.
  EXPECT_EQ(CTitleLogo::STATE_FINISHED, title_.GetLogo().GetState());
  EXPECT_FLOAT_EQ(195.0f, title_.GetLogo().GetPosition().y);
  EXPECT_FLOAT_EQ(213.0f, title_.GetGirls().GetGirl(0).vPos.x);
  EXPECT_TRUE(Requested(CTitleLogo::kCall));
  EXPECT_EQ(CTitle::STATE_MENU_START, title_.GetState());
  EXPECT_EQ(1, title_.IsFireHeld());
  // Fire still held: the menu takes no input.
  Ticks(30);
  EXPECT_EQ(CTitle::STATE_MENU, title_.GetState());
  EXPECT_EQ(CTitleMenu::STATE_CHOOSING, title_.GetMenu().GetState());
  EXPECT_FALSE(Requested(".\\sound\\Pirori.wav"));
  // Let go, then a new press decides.
  Let(VK_SPACE);
  Tick();
  EXPECT_EQ(0, title_.IsFireHeld());
  Tap(VK_SPACE);
  EXPECT_EQ(CTitleMenu::STATE_DECIDED, title_.GetMenu().GetState());
  EXPECT_EQ(CTitle::STATE_DECIDING, title_.GetState());
  // Half a second (timer 0) on screen, then the title reports its end.
  EXPECT_EQ(30, TicksWhile(CTitle::STATE_DECIDING));
  EXPECT_EQ(CTitle::STATE_DECIDED, title_.GetState());
}

TEST_F(TitleTest, UpAndDownMoveOnThePressAndWrapRoundTheDrum) {
  ToMenu();
  // Down held over many ticks moves once.
  Press(VK_DOWN);
  Ticks(10);
  EXPECT_EQ(CTitleMenu::SELECT_2P, title_.GetSelection());
  Let(VK_DOWN);
  Tick();
  EXPECT_EQ(1, CountRequests(".\\sound\\Pi.wav"));
  // Up twice from 2P: 1P, then round the top to quit.
  Tap(VK_UP);
  EXPECT_EQ(CTitleMenu::SELECT_1P, title_.GetSelection());
  Tap(VK_UP);
  EXPECT_EQ(CTitleMenu::SELECT_QUIT, title_.GetSelection());
  Ticks(10);
  EXPECT_FLOAT_EQ(3.0f * 83.0f, title_.GetMenu().GetScroll());
  // Down from quit comes round to 1P; the W/S keys of the other set work the same.
  Tap('S');
  EXPECT_EQ(CTitleMenu::SELECT_1P, title_.GetSelection());
  Ticks(10);
  EXPECT_FLOAT_EQ(0.0f, title_.GetMenu().GetScroll());
  EXPECT_EQ(4, CountRequests(".\\sound\\Pi.wav"));
}

TEST_F(TitleTest, TheDrumRollsTheShortWayMeasuredFromWhereItStands) {
  ToMenu();
  CTitleMenu& menu = title_.GetMenu();
  const float h = 83.0f, turn = 4 * h;
  const struct {
    const char* name;
    int selection;
    float scroll;
    bool down;
    int target;
    float distance;
  } cases[] = {
      {"at rest, down", 0, 0.0f, true, 1, h},
      {"at rest, up through the top", 0, 0.0f, false, 3, h},
      {"down from quit through the bottom", 3, 3 * h, true, 0, h},
      {"rolling down, down again", 1, 40.0f, true, 2, 2 * h - 40.0f},
      {"rolling down, back up", 1, 40.0f, false, 0, 40.0f},
      {"rolling up past the top, up again", 3, turn - 30.0f, false, 2, 2 * h - 30.0f},
      {"rolling up past the top, back down", 3, turn - 30.0f, true, 0, 30.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    menu.SetDrumForTesting(c.selection, c.scroll);
    if (c.down)
      menu.CursorDown();
    else
      menu.CursorUp();
    EXPECT_EQ(c.target, menu.GetSelection());
    EXPECT_NEAR(c.distance, menu.GetDistanceLeft(), 1e-3f);
    // The roll: 20 a frame in the direction of travel, round the drum, never a jump, and it ends on
    // the target without a further turn.
    float last = menu.GetScroll();
    int frames = 0;
    while (menu.GetDistanceLeft() > 0.0f && frames < 100) {
      menu.UpdateDrum();
      ++frames;
      float step = menu.GetScroll() - last;
      if (c.down && step < 0.0f) step += turn;
      if (!c.down && step > 0.0f) step -= turn;
      EXPECT_LE(std::fabs(step), 20.0f + 1e-3f);
      EXPECT_GE(c.down ? step : -step, 0.0f);
      last = menu.GetScroll();
    }
    menu.UpdateDrum();
    EXPECT_EQ(static_cast<int>(std::ceil(c.distance / 20.0f)), frames);
    EXPECT_FLOAT_EQ(c.target * h, menu.GetScroll());
    // Idle, it stays there.
    menu.UpdateDrum();
    EXPECT_FLOAT_EQ(c.target * h, menu.GetScroll());
  }
}

TEST_F(TitleTest, NearTheWrapTheDrumStillFillsItsWindow) {
  ToMenu();
  Ticks(4);
  CTitleMenu& menu = title_.GetMenu();
  const float turn = 4 * 83.0f;
  // Scrolls whose window starts past the end of the stack (only the piece from its start is left)
  // or straddles it: the 1P label (red) still fills the middle of the window, quit's (grey) not.
  for (float scroll : {turn - 3.0f, turn - 5.0f, turn - 2.0f}) {
    SCOPED_TRACE(scroll);
    menu.SetDrumForTesting(0, scroll);
    BeginDrawPass();
    EXPECT_EQ(1, menu.Draw(Back()));
    const Rgb middle = PixelRgb(120 + 150, 338 + 40);
    EXPECT_GT(middle.r, middle.g + 40);
  }
}

TEST_F(TitleTest, DecidingWhileTheDrumRollsShowsTheChosenBarAtOnce) {
  ToMenu();
  Tap(VK_DOWN);
  Tap(VK_DOWN);
  ASSERT_EQ(CTitleMenu::SELECT_BOTH, title_.GetSelection());
  ASSERT_GT(title_.GetMenu().GetDistanceLeft(), 0.0f);
  Press(VK_SPACE);
  Tick();
  EXPECT_FLOAT_EQ(2 * 83.0f, title_.GetMenu().GetScroll());
  EXPECT_FLOAT_EQ(0.0f, title_.GetMenu().GetDistanceLeft());
  Ticks(5);
  EXPECT_FLOAT_EQ(2 * 83.0f, title_.GetMenu().GetScroll());
  // Both players: the two voices, one after the other.
  EXPECT_TRUE(Requested(".\\sound\\Pirori.wav"));
  EXPECT_EQ(1, CountRequests(".\\sound\\1pGameStart.wav"));
  EXPECT_EQ(1, CountRequests(".\\sound\\2pGameStart.wav"));
  // Once decided, up and down do nothing.
  Let(VK_SPACE);
  Tap(VK_UP);
  EXPECT_EQ(CTitleMenu::SELECT_BOTH, title_.GetSelection());
}

TEST_F(TitleTest, TheIconsAnimateForThePlayersOfTheChoice) {
  ToMenu();
  CTitleMenu& menu = title_.GetMenu();
  // 1P: player 1's girl steps through her frames, player 2's stands on frame 1.
  int seen = 0;
  for (int i = 0; i < 30; ++i) {
    Tick();
    seen |= 1 << menu.GetIcon(0).nFrame;
    EXPECT_EQ(1, menu.GetIcon(1).nFrame);
  }
  EXPECT_EQ(0xF, seen);
  Tap(VK_DOWN);
  Tap(VK_DOWN);
  Tap(VK_DOWN);
  ASSERT_EQ(CTitleMenu::SELECT_QUIT, menu.GetSelection());
  Tick();
  EXPECT_EQ(1, menu.GetIcon(0).nFrame);
  EXPECT_EQ(1, menu.GetIcon(1).nFrame);
  Tap(VK_UP);
  Tap(VK_SPACE);
  EXPECT_EQ(-1, menu.GetIcon(0).nFrame);
  EXPECT_EQ(-1, menu.GetIcon(1).nFrame);
}

TEST_F(TitleTest, TheBallCaptionsRollInHoldAndRollOutOneAfterAnother) {
  ToMenu();
  CTitleBallMenu& balls = title_.GetBallMenu();
  EXPECT_EQ(0, balls.GetCurrent());
  // The first enters from 720 (launched at 640 and moved), stops exactly at 320 - w / 2 - 25.
  int ticks = 0;
  while (balls.GetItem(0).nState == CTitleBallMenu::ITEM_ROLL_IN && ticks < 500) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(CTitleBallMenu::ITEM_HOLD, balls.GetItem(0).nState);
  EXPECT_FLOAT_EQ(320.0f - 415 / 2 - 25, balls.GetItem(0).vPos.x);
  // A second on hold, then out to the left and the next one in from 640.
  EXPECT_EQ(0.0f, balls.GetItem(0).fVelocity);
  ticks = 0;
  while (balls.GetCurrent() == 0 && ticks < 1000) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(1, balls.GetCurrent());
  EXPECT_EQ(CTitleBallMenu::ITEM_ROLL_IN, balls.GetItem(1).nState);
  EXPECT_FLOAT_EQ(640.0f, balls.GetItem(1).vPos.x);
  // Round all eight and back to the first.
  ticks = 0;
  while (balls.GetCurrent() != 0 && ticks < 5000) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(0, balls.GetCurrent());
  EXPECT_FLOAT_EQ(640.0f, balls.GetItem(0).vPos.x);
}

TEST_F(TitleTest, TheBadgeBlinksOnTheRealClockFromTheEndOfTheIntro) {
  ToMenu();
  // The badge's corner of the screen, read every 4 pixels.
  auto corner = [&] {
    std::vector<Rgb> pixels;
    for (int y = 0; y < 96; y += 4)
      for (int x = CTitle::kBadgeX; x < 640; x += 4) pixels.push_back(PixelRgb(x, y));
    return pixels;
  };
  Tick();
  ASSERT_EQ(0, title_.GetBlinkTimer().GetFrame());
  const std::vector<Rgb> shown = corner();
  // Timer 0 alone does not blink it: the badge keeps the real clock.
  realClockRuns_ = false;
  Ticks(40);
  EXPECT_EQ(0, title_.GetBlinkTimer().GetFrame());
  FakeRealNow() += 520;
  Tick();
  EXPECT_EQ(1, title_.GetBlinkTimer().GetFrame());
  const std::vector<Rgb> hidden = corner();
  int differ = 0;
  for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] == hidden[i] ? 0 : 1;
  EXPECT_GT(differ, static_cast<int>(shown.size()) / 4);
  FakeRealNow() += 520;
  Tick();
  EXPECT_EQ(0, title_.GetBlinkTimer().GetFrame());
  EXPECT_TRUE(corner() == shown);
}

TEST_F(TitleTest, GoldenLogoAtRestWithTheMenu) {
  ToMenu();
  Ticks(4);
  EXPECT_FLOAT_EQ(0.0f, title_.GetMenu().GetScroll());
  EXPECT_TRUE(MatchesGolden("scenes_title_menu"));
}

TEST_F(TitleTest, GoldenDrumMidRoll) {
  ToMenu();
  Ticks(4);
  Press(VK_UP);
  Tick();
  Tick();
  // Two frames into the roll from 1P up through the top toward quit.
  EXPECT_FLOAT_EQ(4 * 83.0f - 40.0f, title_.GetMenu().GetScroll());
  const RECT menu = {100, 320, 540, 440};
  EXPECT_TRUE(MatchesGolden("scenes_title_drum_roll", &menu));
}

TEST_F(TitleTest, ReleaseIsSafeTwiceAndAfterwardsNothingIsDrawn) {
  title_.Begin();
  Ticks(3);
  title_.Release();
  title_.Release();
  EXPECT_EQ(1, title_.IsStopped());
  Tick();
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 240));
}

// ---- Missing pictures -------------------------------------------------------------------------

class TitleFilesTest : public scenetest::SceneFixture {};

TEST_F(TitleFilesTest, WithoutAnyPictureTheTitleStillRunsAndDrawsNothingBroken) {
  mkdir("nothing", 0755);
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  ASSERT_EQ(0, chdir("nothing"));
  CTitle title;
  EXPECT_EQ(0, title.Setup(Device()));
  title.Begin();
  keys_.keys.insert(VK_SPACE);
  for (int i = 0; i < 120; ++i) {
    BeginUpdatePass();
    title.Control();
    title.Frame();
    BeginDrawPass();
    EXPECT_EQ(1, title.Draw2D(Back()));
    ASSERT_EQ(D3D_OK, Device()->BeginScene());
    title.Draw3D(Device());
    Device()->EndScene();
    if (i == 10) keys_.keys.clear();
    if (i == 20) keys_.keys.insert(VK_SPACE);
  }
  EXPECT_EQ(CTitle::STATE_DECIDED, title.GetState());
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 240));
  // The caption strips were made but had nothing to copy: keyed out, not black boxes.
  EXPECT_EQ(0, title.GetBallMenu().IsStopped());
  int dark = 0;
  for (int y = 420; y < 480; ++y)
    for (int x = 0; x < 640; ++x) dark += PixelRgb(x, y) == (Rgb{255, 255, 255}) ? 0 : 1;
  EXPECT_EQ(0, dark);
  title.Release();
  ASSERT_EQ(0, chdir(cwd));
}

TEST_F(TitleFilesTest, AMissingBarOrArrowLeavesTheRestOfTheMenu) {
  // Only the frame: the menu still shows it, no crash on the missing drum labels, icons, arrows.
  mkdir("Title", 0755);
  vztest::WriteBmp("Title/TitleBar.bmp", 400, 83, [](int x, int y) -> uint32_t {
    return (x < 4 || y < 4 || x >= 396 || y >= 79) ? 0x203080 : 0x00FF00;
  });
  CTitleMenu menu;
  EXPECT_EQ(1, menu.Load(Device()));
  EXPECT_NE(nullptr, menu.GetStack());
  menu.SetPosition(D3DVECTOR{120.0f, 338.0f, 0.0f});
  menu.Start();
  for (int i = 0; i < 5; ++i) {
    BeginUpdatePass();
    menu.Update();
    BeginDrawPass();
    EXPECT_EQ(1, menu.Draw(Back()));
  }
  EXPECT_EQ((Rgb{33, 48, 132}), PixelRgb(121, 339));
  EXPECT_EQ((Rgb{255, 255, 255}), PixelRgb(320, 380));
}

}  // namespace
