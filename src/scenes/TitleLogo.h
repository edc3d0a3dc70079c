// CTitleLogo: the title logo. It drops in from the top of the screen, squashes on landing, bounces
// up into its place, holds there for half a second and then plays the title call.
#pragma once

#include "scenes/DropLogo.h"

class CTitleLogo : public CDropLogo {
 public:
  enum { STATE_DROP = 0, STATE_BOUNCE = 1, STATE_SQUASH = 2, STATE_HOLD = 3, STATE_FINISHED = 4 };

  // ".\Title\TitleLogo.bmp", dropping from the top of the screen at 20 a frame to rest at
  // (10, 15).
  CTitleLogo();

  // Resting pose, finished, and the title call.
  void Finish();
  // One step of the animation (update pass; nothing while stopped or finished).
  void Update();

  static const char* const kPicture;
  static const char* const kCall;
};
