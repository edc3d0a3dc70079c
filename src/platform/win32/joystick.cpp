// winmm joysticks over the window host's joysticks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "joystick.h"
#include "platform_host.h"

namespace {

// The fixed number of joystick slots reported whenever the host has a joystick driver, whether or
// not any are attached. Ids at or above this count are rejected before the host is asked.
const UINT kDriverJoysticks = 16;

// -32768..32767 to 0..65535.
DWORD AxisPosition(const HostJoystick& joystick, int axis) {
  if (axis >= joystick.axisCount || axis >= 6) return 32767;  // a missing axis rests in the centre
  // Clamp first so the shift cannot overflow. For example, -32768 becomes 0, 0 becomes 32768 and
  // 32767 becomes 65535.
  const int32_t value = std::max<int32_t>(-32768, std::min<int32_t>(32767, joystick.axes[axis]));
  return static_cast<DWORD>(value + 32768);
}

}  // namespace

// Reports all 16 slots even when none is attached. Callers learn which slots are live by probing
// each id with joyGetDevCapsA or joyGetPosEx.
UINT joyGetNumDevs() {
  EventHost* host = GetEventHost();
  return (host && host->JoystickDriver()) ? kDriverJoysticks : 0;
}

MMRESULT joyGetDevCapsA(UINT_PTR uJoyID, LPJOYCAPSA pjc, UINT cbjc) {
  if (!pjc || cbjc < sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
  EventHost* host = GetEventHost();
  if (!host || !host->JoystickDriver()) return MMSYSERR_NODRIVER;
  if (uJoyID >= kDriverJoysticks) return MMSYSERR_BADDEVICEID;
  HostJoystick joystick;
  // An unattached slot gives JOYERR_PARMS here, while joyGetPosEx reports the same case as
  // JOYERR_UNPLUGGED.
  if (!host->GetJoystick(static_cast<int>(uJoyID), &joystick) || !joystick.attached) return JOYERR_PARMS;
  // Zeroing first leaves wCaps at 0 before the axis flags are ORed in below, and leaves every
  // minimum and unset field at 0.
  std::memset(pjc, 0, sizeof *pjc);
  pjc->wMid = 1;
  pjc->wPid = static_cast<WORD>(uJoyID + 1);
  // The precision "%.*s" limits the read to the size of the name array, so the host name need not
  // be NUL-terminated. snprintf truncates the result to fit szPname.
  std::snprintf(pjc->szPname, sizeof pjc->szPname, "%.*s", static_cast<int>(sizeof joystick.name), joystick.name);
  pjc->wXmax = pjc->wYmax = pjc->wZmax = pjc->wRmax = pjc->wUmax = pjc->wVmax = 65535;
  pjc->wNumButtons = static_cast<UINT>(std::min(std::max(joystick.buttonCount, 0), 32));
  pjc->wPeriodMin = 10;
  pjc->wPeriodMax = 1000;
  const int axes = std::min(std::max(joystick.axisCount, 0), 6);
  // Indexed by axis number. X and Y have no caps flag, so they contribute 0. For example, an
  // axisCount of 4 sets JOYCAPS_HASZ and JOYCAPS_HASR.
  static const UINT kAxisCaps[6] = {0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
  for (int i = 0; i < axes; ++i) pjc->wCaps |= kAxisCaps[i];
  pjc->wMaxAxes = 6;
  pjc->wNumAxes = static_cast<UINT>(axes);
  pjc->wMaxButtons = 32;
  return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT uJoyID, LPJOYINFOEX pji) {
  // The caller must set dwSize before calling; a smaller size is refused before the host is
  // consulted.
  if (!pji || pji->dwSize < sizeof(JOYINFOEX)) return JOYERR_PARMS;
  EventHost* host = GetEventHost();
  if (!host || !host->JoystickDriver()) return MMSYSERR_NODRIVER;
  if (uJoyID >= kDriverJoysticks) return JOYERR_PARMS;
  HostJoystick joystick;
  if (!host->GetJoystick(static_cast<int>(uJoyID), &joystick) || !joystick.attached) return JOYERR_UNPLUGGED;
  // Only the fields requested in dwFlags are written; all others keep the caller's values.
  const DWORD flags = pji->dwFlags;
  if (flags & JOY_RETURNX) pji->dwXpos = AxisPosition(joystick, 0);
  if (flags & JOY_RETURNY) pji->dwYpos = AxisPosition(joystick, 1);
  if (flags & JOY_RETURNZ) pji->dwZpos = AxisPosition(joystick, 2);
  if (flags & JOY_RETURNR) pji->dwRpos = AxisPosition(joystick, 3);
  if (flags & JOY_RETURNU) pji->dwUpos = AxisPosition(joystick, 4);
  if (flags & JOY_RETURNV) pji->dwVpos = AxisPosition(joystick, 5);
  // The POV is always reported as centred, since no hat state is read from the host joystick.
  if (flags & JOY_RETURNPOV) pji->dwPOV = JOY_POVCENTERED;
  if (flags & JOY_RETURNBUTTONS) {
    const int count = std::min(std::max(joystick.buttonCount, 0), 32);
    // A count of 32 needs its own case because 1u << 32 is undefined. For example, 5 buttons give
    // a mask of 0x1F, which drops any host bits above the reported count.
    const DWORD mask = count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1);
    pji->dwButtons = joystick.buttons & mask;
    DWORD pressed = 0;
    // Each pass clears the lowest set bit, so dwButtonNumber ends up as the number of pressed
    // buttons. For example, 0b1011 gives 3.
    for (DWORD b = pji->dwButtons; b; b &= b - 1) ++pressed;
    pji->dwButtonNumber = pressed;
  }
  return JOYERR_NOERROR;
}
