/*
 * Tests drive CInput through a FakeHost that SetUp installs as the event host and TearDown
 * removes, so every key and joystick read comes from the host_ fields a test sets. Joystick reads
 * need Init first: it resets both sticks, attaches the first count of them, and has
 * CInput::InitJoystick count them. The cases cover the two keyboard sets, the axis thresholds and
 * fire buttons, and how GetButtonsFor merges keyboards and joysticks by joystick count, player
 * mode and player index. The mode stored by SetPlayerMode carries over into later GetButtons
 * calls.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/Input.h"
#include "platform_host.h"
#include "user32.h"

namespace {

// Keys and joysticks set by the test.
class FakeHost : public EventHost {
 public:
  // A key counts as down only while its code is in keys.
  bool IsKeyDown(int virtualKey) override { return keys.count(virtualKey) != 0; }
  bool JoystickDriver() override { return driver; }
  // Two slots are always reported; whether a slot holds a joystick depends on its attached flag.
  int JoystickCount() override { return 2; }
  // Indices other than 0 and 1 answer false and leave state untouched.
  bool GetJoystick(int index, HostJoystick* state) override {
    if (index < 0 || index > 1) return false;
    *state = sticks[index];
    return true;
  }

  std::set<int> keys;
  bool driver = true;
  HostJoystick sticks[2];
};

constexpr int U = CInput::BUTTON_UP, D = CInput::BUTTON_DOWN, L = CInput::BUTTON_LEFT, R = CInput::BUTTON_RIGHT,
              F = CInput::BUTTON_FIRE;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEventHost(&host_); }
  void TearDown() override { SetEventHost(nullptr); }

  // Attaches joysticks 0..count-1 at rest and counts them.
  void Init(int count) {
    for (int i = 0; i < 2; ++i) {
      host_.sticks[i] = HostJoystick();
      // Init(1), for example, attaches stick 0 only, so the count asserted below is 1.
      host_.sticks[i].attached = i < count;
      host_.sticks[i].axisCount = 2;
      host_.sticks[i].buttonCount = 10;
    }
    // InitJoystick answers 1 whenever the driver is present, even with no stick attached, as
    // Init(0) shows.
    ASSERT_EQ(1, CInput::InitJoystick());
    ASSERT_EQ(count, CInput::GetJoystickCount());
  }

  FakeHost host_;
};

TEST_F(InputTest, KeySetsMapEveryKey) {
  struct Case {
    int key, set, mask;
  };
  const Case cases[] = {
      {VK_UP, 0, U},      {'W', 0, U},     {VK_DOWN, 0, D},    {'S', 0, D},     {VK_LEFT, 0, L},
      {'A', 0, L},        {VK_RIGHT, 0, R}, {'D', 0, R},       {VK_SPACE, 0, F}, {'Z', 0, F},
      {VK_NUMPAD8, 1, U}, {'I', 1, U},     {VK_NUMPAD2, 1, D}, {'K', 1, D},     {VK_NUMPAD4, 1, L},
      {'J', 1, L},        {VK_NUMPAD6, 1, R}, {'L', 1, R},     {VK_NUMPAD0, 1, F}, {VK_SHIFT, 1, F},
  };
  for (const Case& c : cases) {
    host_.keys = {c.key};
    EXPECT_EQ(c.mask, CInput::ReadKeyboard(c.set)) << "key " << c.key;
    // Each key belongs to one set only, and set numbers other than 0 and 1 read nothing.
    EXPECT_EQ(0, CInput::ReadKeyboard(1 - c.set)) << "key " << c.key;
    EXPECT_EQ(0, CInput::ReadKeyboard(2)) << "key " << c.key;
    EXPECT_EQ(0, CInput::ReadKeyboard(-1)) << "key " << c.key;
  }
  host_.keys = {};
  EXPECT_EQ(0, CInput::ReadKeyboard(0));
  // Left and right together set both bits.
  host_.keys = {VK_LEFT, 'D', 'W', VK_SPACE};
  EXPECT_EQ(L | R | U | F, CInput::ReadKeyboard(0));
}

TEST_F(InputTest, InitWithoutDriverKeepsKeyboard) {
  host_.driver = false;
  CInput::SetPlayerMode(1);
  // Without a driver, InitJoystick answers 0 and the mode reads 2, although SetPlayerMode(1) ran
  // just before.
  EXPECT_EQ(0, CInput::InitJoystick());
  EXPECT_EQ(0, CInput::GetJoystickCount());
  EXPECT_EQ(2, CInput::GetPlayerMode());
  host_.keys = {'W', VK_NUMPAD2};
  EXPECT_EQ(U, CInput::GetButtons(0));
  EXPECT_EQ(D, CInput::GetButtons(1));
  CInput::SetPlayerMode(1);
  EXPECT_EQ(U | D, CInput::GetButtons(0));
  EXPECT_EQ(U | D, CInput::GetButtons(1));
  EXPECT_EQ(0, CInput::ReadJoystick(0));
}

TEST_F(InputTest, CountsOnlyAttachedJoysticks) {
  Init(0);
  Init(1);
  Init(2);
  EXPECT_EQ(2, CInput::GetPlayerMode());
}

TEST_F(InputTest, JoystickAxesAndButtons) {
  Init(2);
  // Range 0..65535: thresholds 21845 and 43690; the host's axes are positions minus 32768.
  struct Case {
    int x, y;
    uint32_t buttons;
    int mask;
  };
  // The host axis plus 32768 gives the position: -10924 becomes 21844, below 21845, so it reads
  // left, while -10923 becomes 21845 and does not; 10923 becomes 43691, above 43690, so it reads
  // right.
  const Case cases[] = {
      {0, 0, 0, 0},
      {-10923, 0, 0, 0},          // exactly at the left threshold
      {-10924, 0, 0, L},
      {10922, 0, 0, 0},           // exactly at the right threshold
      {10923, 0, 0, R},
      {0, -10923, 0, 0},
      {0, -10924, 0, U},
      {0, 10922, 0, 0},
      {0, 10923, 0, D},
      {-32768, -32768, 0, L | U},
      {32767, 32767, 0, R | D},
      {0, 0, 0x1, F},
      {0, 0, 0x2, F},
      {0, 0, 0x4, F},
      {0, 0, 0x8, F},
      {0, 0, 0x10, 0},            // button 5 does not fire
      {0, 0, 0x200, 0},           // button 10
      {0, 0, 0x3F0, 0},
  };
  // Both sticks get the same cases; afterwards each is reset to an attached stick at rest, so
  // later reads start clean.
  for (int j = 0; j < 2; ++j) {
    for (const Case& c : cases) {
      host_.sticks[j].axes[0] = c.x;
      host_.sticks[j].axes[1] = c.y;
      host_.sticks[j].buttons = c.buttons;
      EXPECT_EQ(c.mask, CInput::ReadJoystick(j)) << "joystick " << j << " x " << c.x << " y " << c.y;
    }
    host_.sticks[j] = HostJoystick();
    host_.sticks[j].attached = true;
  }
  // Unplugged or out of range: nothing.
  host_.sticks[0].attached = false;
  host_.sticks[0].buttons = 1;
  EXPECT_EQ(0, CInput::ReadJoystick(0));
  EXPECT_EQ(0, CInput::ReadJoystick(2));
  EXPECT_EQ(0, CInput::ReadJoystick(-1));
}

TEST_F(InputTest, MergeTable) {
  // Each source presses its own button: K0 up, K1 down, J0 left, J1 right.
  Init(2);
  host_.keys = {'W', 'K'};
  host_.sticks[0].axes[0] = -32768;
  host_.sticks[1].axes[0] = 32767;
  struct Case {
    int count, mode, player, mask;
  };
  // With count 1 and mode 2, player 0 gets K0 up plus J0 left (U|L) and player 1 gets only K1
  // down, because the lone joystick is player 0's; mode 1 ORs every present source. A mode, player
  // or count outside the valid range gives 0.
  const Case cases[] = {
      {0, 1, 0, U | D},         {0, 1, 1, U | D},         {0, 2, 0, U},     {0, 2, 1, D},
      {1, 1, 0, U | D | L},     {1, 1, 1, U | D | L},     {1, 2, 0, U | L}, {1, 2, 1, D},
      {2, 1, 0, U | D | L | R}, {2, 1, 1, U | D | L | R}, {2, 2, 0, U | L}, {2, 2, 1, D | R},
      {2, 1, 5, U | D | L | R}, // one player: the index is not looked at
      {2, 2, 2, 0},             {2, 0, 0, 0},             {2, 3, 1, 0},     {3, 1, 0, 0},
      {-1, 1, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.mask, CInput::GetButtonsFor(c.count, c.mode, c.player))
        << "count " << c.count << " mode " << c.mode << " player " << c.player;

  // The stored count and mode, and a mode given per call.
  CInput::SetPlayerMode(2);
  EXPECT_EQ(U | L, CInput::GetButtons(0));
  EXPECT_EQ(D | R, CInput::GetButtons(1));
  // GetButtonsInMode takes the mode per call but keeps the stored joystick count of 2.
  EXPECT_EQ(U | D | L | R, CInput::GetButtonsInMode(1, 1));
  EXPECT_EQ(0, CInput::GetButtonsInMode(7, 0));
  CInput::SetPlayerMode(1);
  EXPECT_EQ(U | D | L | R, CInput::GetButtons(0));
  EXPECT_EQ(D | R, CInput::GetButtonsInMode(2, 1));
}

TEST_F(InputTest, OneJoystickBelongsToPlayerZero) {
  Init(1);
  host_.sticks[0].buttons = 1;
  host_.keys = {'L'};
  EXPECT_EQ(F, CInput::GetButtons(0));
  // 'L' is right in set 1, the keyboard of player 1.
  EXPECT_EQ(R, CInput::GetButtons(1));
}

TEST_F(InputTest, LoneJoystickAtSecondIdIsStillRead) {
  host_.sticks[0] = HostJoystick();
  host_.sticks[1] = HostJoystick();
  host_.sticks[1].attached = true;
  host_.sticks[1].buttonCount = 4;
  host_.sticks[1].buttons = 0x2;
  ASSERT_EQ(1, CInput::InitJoystick());
  EXPECT_EQ(1, CInput::GetJoystickCount());
  EXPECT_EQ(0, CInput::ReadJoystick(0));
  EXPECT_EQ(F, CInput::ReadJoystick(1));
  EXPECT_EQ(F, CInput::GetButtons(0));  // two players: the only joystick is player 0's
  EXPECT_EQ(0, CInput::GetButtons(1));
  CInput::SetPlayerMode(1);
  EXPECT_EQ(F, CInput::GetButtons(1));
}

TEST_F(InputTest, OnePlayerUpFromEveryUpKey) {
  Init(0);
  CInput::SetPlayerMode(1);
  for (int key : {int(VK_UP), int('W'), int(VK_NUMPAD8), int('I')}) {
    host_.keys = {key};
    EXPECT_EQ(U, CInput::GetButtons(0)) << key;
    EXPECT_EQ(U, CInput::GetButtons(1)) << key;
  }
}

TEST_F(InputTest, AnyButton) {
  Init(2);
  CInput::SetPlayerMode(2);
  // IsAnyButton is tested with keys from both sets and then with the buttons of stick 1; the fifth
  // button (0x10) does not count as fire.
  EXPECT_EQ(0, CInput::IsAnyButton());
  for (int key : {int(VK_LEFT), int('D'), int('W'), int(VK_DOWN), int('Z'), int('J'), int('L'), int('I'), int('K'),
                  int(VK_SHIFT)}) {
    host_.keys = {key};
    EXPECT_EQ(1, CInput::IsAnyButton()) << key;
  }
  host_.keys = {};
  host_.sticks[1].buttons = 0x8;
  EXPECT_EQ(1, CInput::IsAnyButton());
  host_.sticks[1].buttons = 0x10;
  EXPECT_EQ(0, CInput::IsAnyButton());
  // A key outside both sets is no button.
  host_.keys = {VK_RETURN, 'Q'};
  EXPECT_EQ(0, CInput::IsAnyButton());
}

}  // namespace
