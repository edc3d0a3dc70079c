/*
 * Gives the shared drop logo its splash sequence: drop, squash, hold, one step per update while
 * started; Finish then snaps it to rest and requests the jingle.
 */
#include "scenes/Logo.h"

#include "sound/sound.h"

const char* const CLogo::kJingle = ".\\sound\\88lumens.wav";
const char* const CLogo::kPicture = ".\\Start\\88lumens.bmp";

// Base (120, 190), start row -20, start speed 30, hold 100.
CLogo::CLogo() : CDropLogo(kPicture, 120.0f, 190.0f, -20.0f, 30.0f, 100) {}

void CLogo::Finish() {
  SetRestPose();
  m_nState = STATE_FINISHED;
  PlaySE(nullptr, kJingle);
}

void CLogo::Update() {
  if (m_bStopped) return;
  switch (m_nState) {
    case STATE_DROP:
      if (StepDrop()) m_nState = STATE_SQUASH;
      break;
    case STATE_SQUASH:
      if (StepSquash()) BeginHold(STATE_HOLD);
      break;
    case STATE_HOLD:
      if (HoldIsOver()) Finish();
      break;
    default:
      break;
  }
}
