// A gamepad plays the stage: SDL's virtual joysticks on its dummy drivers stand in for real pads,
// read through the SDL host as the game reads any joystick. The stick walks the player, a button
// fires its wire; in two-player play each pad drives its own player only.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/Input.h"
#include "sdl_host.h"
#include "stage_support.h"
#include "user32.h"

namespace {

using stagetest::StageFixture;

class GamepadTest : public StageFixture {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    StageFixture::SetUp();
    if (HasFatalFailure()) return;
    // The host answers for the keyboard and the joysticks from here on.
    ASSERT_TRUE(vz::sdl::InstallHost());
    installed_ = true;
  }
  void TearDown() override {
    for (int device : devices_) SDL_JoystickDetachVirtual(device);
    Pump();
    if (installed_) vz::sdl::UninstallHost();
    CInput::SetPlayerMode(CInput::MODE_ONE_PLAYER);
    StageFixture::TearDown();
  }

  // Plugs in `count` pads (two axes, four buttons each), lets the host open them and has the game
  // count them as start-up does.
  void PlugPads(int count) {
    for (int i = 0; i < count; ++i) {
      const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
      ASSERT_GE(device, 0) << SDL_GetError();
      devices_.push_back(device);
      Pump();
      SDL_Joystick* pad = nullptr;
      for (int d = 0; d < SDL_NumJoysticks(); ++d)
        if (SDL_JoystickIsVirtual(d)) {
          SDL_Joystick* open = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(d));
          bool known = false;
          for (SDL_Joystick* p : pads_) known = known || p == open;
          if (open && !known) pad = open;
        }
      ASSERT_NE(nullptr, pad);
      pads_.push_back(pad);
    }
    ASSERT_EQ(1, CInput::InitJoystick());
    ASSERT_EQ(count, CInput::GetJoystickCount());
  }
  // Sets the pad's stick (-1 left, 0 rest, 1 right) and its first button.
  void SetPad(int pad, int stick, bool fire) {
    SDL_Joystick* p = pads_[static_cast<size_t>(pad)];
    SDL_JoystickSetVirtualAxis(p, 0, stick < 0 ? -32768 : stick > 0 ? 32767 : 0);
    SDL_JoystickSetVirtualAxis(p, 1, 0);
    SDL_JoystickSetVirtualButton(p, 0, fire ? SDL_PRESSED : SDL_RELEASED);
    Pump();
  }
  void Pump() {
    SDL_JoystickUpdate();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Wires of the player in flight.
  int WiresOut(CPlayer* player) {
    int n = 0;
    for (int slot = 0; slot < CPlayer::WIRE_SLOTS; ++slot) {
      CWire* wire = player->GetWire(slot);
      if (wire != nullptr && !wire->IsIdle()) ++n;
    }
    return n;
  }

  bool installed_ = false;
  std::vector<int> devices_;
  std::vector<SDL_Joystick*> pads_;
};

TEST_F(GamepadTest, TheStickWalksThePlayerAndAButtonFiresItsWire) {
  ASSERT_NO_FATAL_FAILURE(PlugPads(1));
  CInput::SetPlayerMode(CInput::MODE_ONE_PLAYER);
  ASSERT_EQ(1, Build(kBoxedStage, CStage::MODE_PLAYER1));
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  CPlayer* player = PlayerOf(0);
  ASSERT_NE(nullptr, player);
  const float start = player->GetPosition().x;

  SetPad(0, 1, false);
  Ticks(20);
  const float right = player->GetPosition().x;
  EXPECT_GT(right, start + 20.0f) << "the stick pushed right did not walk the player right";
  EXPECT_EQ(0, WiresOut(player));

  SetPad(0, -1, false);
  Ticks(10);
  EXPECT_LT(player->GetPosition().x, right - 10.0f) << "the stick pushed left did not walk the player left";

  // At rest the player stands; the button fires.
  SetPad(0, 0, false);
  Ticks(2);
  const float still = player->GetPosition().x;
  Ticks(5);
  EXPECT_FLOAT_EQ(still, player->GetPosition().x);
  SetPad(0, 0, true);
  Ticks(3);
  SetPad(0, 0, false);
  EXPECT_EQ(1, WiresOut(player)) << "the button did not fire a wire";
}

TEST_F(GamepadTest, InTwoPlayerPlayEachPadDrivesItsOwnPlayer) {
  ASSERT_NO_FATAL_FAILURE(PlugPads(2));
  CInput::SetPlayerMode(CInput::MODE_TWO_PLAYERS);
  ASSERT_EQ(1, Build(kBoxedStage, CStage::MODE_BOTH));
  TicksWhile(CStage::STATE_READY);
  ASSERT_EQ(CStage::STATE_PLAY, stage_.GetState());
  struct Case {
    int pad, moved, still;
  } cases[] = {{0, 0, 1}, {1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    CPlayer* moved = PlayerOf(c.moved);
    CPlayer* still = PlayerOf(c.still);
    ASSERT_NE(nullptr, moved);
    ASSERT_NE(nullptr, still);
    const float movedX = moved->GetPosition().x, stillX = still->GetPosition().x;
    SetPad(c.pad, c.pad == 0 ? 1 : -1, false);
    Ticks(10);
    SetPad(c.pad, 0, true);
    Ticks(3);
    SetPad(c.pad, 0, false);
    EXPECT_GT(std::abs(moved->GetPosition().x - movedX), 10.0f);
    EXPECT_FLOAT_EQ(stillX, still->GetPosition().x);
    EXPECT_EQ(1, WiresOut(moved));
    EXPECT_EQ(0, WiresOut(still));
    Ticks(120);  // the wire runs out
  }
}

}  // namespace
