/*
 * Turns the keyboard's two key sets and up to two joysticks into button masks, reading the devices
 * afresh on every call. InitJoystick fills the static state shared by the other methods: the
 * player mode, the joystick count, the packed device ids and one set of axis thresholds. Until it
 * runs, the count is 0 and only keys are read. GetButtons and GetButtonsInMode both go through
 * GetButtonsFor, which ORs ReadKeyboard and ReadJoystick masks for the mode and player.
 */
#include "app/Input.h"

#include <cstring>

#include "joystick.h"
#include "user32.h"

int CInput::s_joystickCount = 0;
unsigned CInput::s_joystickIds[2] = {0, 1};
int CInput::s_playerMode = CInput::MODE_ONE_PLAYER;
unsigned CInput::s_thresholdLeft = 0;
unsigned CInput::s_thresholdRight = 0;
unsigned CInput::s_thresholdUp = 0;
unsigned CInput::s_thresholdDown = 0;

namespace {

// The high bit of GetAsyncKeyState means the key is down right now.
bool KeyDown(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

struct KeySet {
  int button;
  int keys[2][2];  // [set][alternative]
};

// Set 0 goes with player 0 and set 1 with player 1 in two-player mode; either key of a pair sets
// the button.
const KeySet kKeys[] = {
    {CInput::BUTTON_UP, {{VK_UP, 'W'}, {VK_NUMPAD8, 'I'}}},
    {CInput::BUTTON_DOWN, {{VK_DOWN, 'S'}, {VK_NUMPAD2, 'K'}}},
    {CInput::BUTTON_LEFT, {{VK_LEFT, 'A'}, {VK_NUMPAD4, 'J'}}},
    {CInput::BUTTON_RIGHT, {{VK_RIGHT, 'D'}, {VK_NUMPAD6, 'L'}}},
    {CInput::BUTTON_FIRE, {{VK_SPACE, 'Z'}, {VK_NUMPAD0, VK_SHIFT}}},
};

}  // namespace

int CInput::InitJoystick() {
  // Two-player mode is set even when no driver is found and 0 is returned.
  s_playerMode = MODE_TWO_PLAYERS;
  // Cleared first, so that a second call without a driver does not keep the old count.
  s_joystickCount = 0;
  s_joystickIds[0] = 0;
  s_joystickIds[1] = 1;
  if (joyGetNumDevs() == 0) return 0;
  // Only device ids 0 and 1 are probed; attached ones are packed into s_joystickIds in order of
  // id.
  for (UINT id = 0; id < 2; ++id) {
    JOYCAPSA caps;
    std::memset(&caps, 0, sizeof caps);
    if (joyGetDevCapsA(id, &caps, sizeof caps) != JOYERR_NOERROR) continue;
    // Remember where it sits, so that a lone joystick at id 1 is still read.
    s_joystickIds[s_joystickCount++] = id;
    // Pushed means beyond the outer thirds of the range; the thresholds are shared.
    s_thresholdLeft = (caps.wXmax + 2 * caps.wXmin) / 3;
    // With each attached joystick the thresholds are overwritten, so the last one found sets them.
    // Example: wXmin 0 and wXmax 65535 give left 21845 and right 43690.
    s_thresholdRight = (caps.wXmin + 2 * caps.wXmax) / 3;
    s_thresholdUp = (caps.wYmax + 2 * caps.wYmin) / 3;
    s_thresholdDown = (caps.wYmin + 2 * caps.wYmax) / 3;
  }
  return 1;
}

int CInput::GetButtons(int player) { return GetButtonsFor(s_joystickCount, s_playerMode, player); }

int CInput::GetButtonsInMode(int mode, int player) { return GetButtonsFor(s_joystickCount, mode, player); }

int CInput::GetButtonsFor(int joystickCount, int mode, int player) {
  // Keeps the s_joystickIds index in range.
  if (joystickCount < 0 || joystickCount > 2) return 0;
  if (mode == MODE_ONE_PLAYER) {
    // Every source drives the one player, whichever index is asked for.
    int mask = ReadKeyboard(0) | ReadKeyboard(1);
    for (int j = 0; j < joystickCount; ++j) mask |= ReadJoystick(static_cast<int>(s_joystickIds[j]));
    return mask;
  }
  if (mode == MODE_TWO_PLAYERS) {
    if (player == 0)
      return ReadKeyboard(0) | (joystickCount >= 1 ? ReadJoystick(static_cast<int>(s_joystickIds[0])) : 0);
    if (player == 1)
      return ReadKeyboard(1) | (joystickCount >= 2 ? ReadJoystick(static_cast<int>(s_joystickIds[1])) : 0);
  }
  // An unknown mode, or a player other than 0 or 1 in two-player mode, gives 0.
  return 0;
}

int CInput::ReadKeyboard(int keySet) {
  if (keySet != 0 && keySet != 1) return 0;
  int mask = 0;
  for (const KeySet& k : kKeys) {
    if (KeyDown(k.keys[keySet][0]) || KeyDown(k.keys[keySet][1])) mask |= k.button;
  }
  return mask;
}

int CInput::ReadJoystick(int joystick) {
  JOYINFOEX info;
  std::memset(&info, 0, sizeof info);
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNALL;
  if (joyGetPosEx(static_cast<UINT>(joystick), &info) != JOYERR_NOERROR) return 0;
  // Only the low ten button bits are kept; any of the first four buttons counts as fire.
  const DWORD buttons = info.dwButtons % 1024;
  int mask = 0;
  if (info.dwYpos < s_thresholdUp) mask |= BUTTON_UP;
  if (info.dwYpos > s_thresholdDown) mask |= BUTTON_DOWN;
  if (info.dwXpos < s_thresholdLeft) mask |= BUTTON_LEFT;
  if (info.dwXpos > s_thresholdRight) mask |= BUTTON_RIGHT;
  if (buttons & (JOY_BUTTON1 | JOY_BUTTON2 | JOY_BUTTON3 | JOY_BUTTON4)) mask |= BUTTON_FIRE;
  return mask;
}

int CInput::IsAnyButton() {
  // Each test polls the devices again, up to ten reads; the first set bit returns 1.
  static const int kBits[] = {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP, BUTTON_DOWN, BUTTON_FIRE};
  for (int bit : kBits) {
    if (GetButtons(0) & bit) return 1;
    if (GetButtons(1) & bit) return 1;
  }
  return 0;
}
