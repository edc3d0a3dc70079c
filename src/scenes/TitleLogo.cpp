#include "scenes/TitleLogo.h"

#include "sound/sound.h"

const char* const CTitleLogo::kPicture = ".\\Title\\TitleLogo.bmp";
const char* const CTitleLogo::kCall = ".\\sound\\Title.wav";

namespace {

// Upward speed lost per frame of the bounce.
const float kBounceBrake = 1.5f;

}  // namespace

CTitleLogo::CTitleLogo() : CDropLogo(kPicture, 10.0f, 15.0f, 0.0f, 20.0f, 500) {}

void CTitleLogo::Finish() {
  SetRestPose();
  m_nState = STATE_FINISHED;
  PlaySE(nullptr, kCall);
}

void CTitleLogo::Update() {
  if (m_bStopped || m_nState == STATE_FINISHED) return;
  switch (m_nState) {
    case STATE_DROP:
      if (StepDrop()) m_nState = STATE_SQUASH;
      break;
    case STATE_SQUASH:
      if (StepSquash()) m_nState = STATE_BOUNCE;
      break;
    case STATE_BOUNCE:
      m_vPos.y -= m_fSpeed;
      m_fSpeed -= kBounceBrake;
      // At the top of the bounce at the latest: a short logo never rises to its resting row and
      // would otherwise fall back for ever.
      if (m_vPos.y < GetRestY() || m_fSpeed <= 0.0f) BeginHold(STATE_HOLD);
      break;
    case STATE_HOLD:
      if (HoldIsOver()) Finish();
      break;
    default:
      break;
  }
}
