// CLogo: the splash logo of the opening screens. The picture drops in from above the screen,
// squashes on landing and springs back, holds for a moment, then requests its jingle.
#pragma once

#include "scenes/DropLogo.h"

class CLogo : public CDropLogo {
 public:
  enum { STATE_DROP = 0, STATE_SQUASH = 1, STATE_HOLD = 2, STATE_FINISHED = 3 };

  // ".\Start\88lumens.bmp", dropping from above the screen at 30 a frame to rest at (120, 190).
  CLogo();

  // One step of the animation (update pass; nothing while stopped).
  void Update();
  // Resting pose, finished, and the jingle.
  void Finish();

  void SetState(int state) { m_nState = state; }

  // The jingle requested when the logo comes to rest.
  static const char* const kJingle;
  // The picture.
  static const char* const kPicture;
};
