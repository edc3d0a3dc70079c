// CInput: the keyboard (two key sets) and up to two joysticks turned into one button mask per
// player. Polled: every call reads the devices afresh. All operations are static.
#pragma once

class CInput {
 public:
  // Button bits of a mask.
  enum {
    BUTTON_UP = 0x1,
    BUTTON_DOWN = 0x10,
    BUTTON_LEFT = 0x100,
    BUTTON_RIGHT = 0x1000,
    BUTTON_FIRE = 0x10000,
  };
  // Player modes.
  enum { MODE_ONE_PLAYER = 1, MODE_TWO_PLAYERS = 2 };

  virtual ~CInput() = default;

  // Sets two-player mode and counts the joysticks (0 to 2), taking the axis thresholds from
  // their ranges. 0 when there is no joystick driver, else 1.
  static int InitJoystick();
  // Mask of player 0 or 1 in the current mode.
  static int GetButtons(int player);
  // Mask of a player as if the mode were the given one.
  static int GetButtonsInMode(int mode, int player);
  // Merges key sets and joysticks for the given joystick count, mode and player. The first and
  // second joystick are the first and second attached ones found by InitJoystick.
  static int GetButtonsFor(int joystickCount, int mode, int player);
  // Mask of key set 0 or 1 (any other set gives 0).
  static int ReadKeyboard(int keySet);
  // Mask of joystick 0 or 1 (0 when it cannot be read).
  static int ReadJoystick(int joystick);
  // 1 when any button of either player is down.
  static int IsAnyButton();

  static void SetPlayerMode(int mode) { s_playerMode = mode; }
  static int GetPlayerMode() { return s_playerMode; }
  static int GetJoystickCount() { return s_joystickCount; }

 private:
  static int s_joystickCount;
  // Device ids of the first and second attached joystick (a lone joystick may sit at id 1).
  static unsigned s_joystickIds[2];
  static int s_playerMode;
  static unsigned s_thresholdLeft;
  static unsigned s_thresholdRight;
  static unsigned s_thresholdUp;
  static unsigned s_thresholdDown;
};
