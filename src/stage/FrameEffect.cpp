// The frame effect (see FrameEffect.h).
#include "stage/FrameEffect.h"

#include "core/timer.h"
#include "effect/VPXEffect.h"
#include "graphics/Sprite.h"

namespace {
// Shared by every effect: LoadImages leaves them as constructed, and ReleaseImages releases each
// one.
CSprite s_Frames[CFrameEffect::FRAME_COUNT];
}  // namespace

CFrameEffect::CFrameEffect() : m_vPos{0.0f, 0.0f, 0.0f}, m_nFrame(0), m_dwFrameTime(FRAME_TIME), m_dwLastStep(0) {}

int CFrameEffect::LoadImages(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

void CFrameEffect::ReleaseImages() {
  for (CSprite& sprite : s_Frames) sprite.Release();
}

CSprite* CFrameEffect::GetImage(int frame) {
  if (frame < 0 || frame >= FRAME_COUNT) return nullptr;
  return &s_Frames[frame];
}

void CFrameEffect::Start(float x, float y) {
  m_vPos = D3DVECTOR{x, y, 0.0f};
  m_nFrame = 0;
  m_dwFrameTime = FRAME_TIME;
  m_dwLastStep = GetTime(0);
  Register();
}

int CFrameEffect::Execute(IDirectDrawSurface7* /*target*/, IDirect3DDevice7* device) {
  const DWORD now = GetTime(0);
  // Unsigned subtraction stays right when the clock value wraps. The frame moves on only after
  // more than 50 ms, and by at most one per call: last step 1000, now 1051 gives frame + 1.
  if (now - m_dwLastStep > m_dwFrameTime) {
    m_nFrame += 1;
    m_dwLastStep = now;
  }
  // Leaving as soon as the frame passes 2 means GetImage is never asked for frame 3.
  if (m_nFrame >= FRAME_COUNT) {
    Unregister();
    return 1;
  }
  if (!g_isUpdatePhase && device) {
    CSprite* sprite = GetImage(m_nFrame);
    // A frame that was never loaded is skipped.
    if (sprite && sprite->GetTexture()) {
      D3DMATRIX world;
      VPXSetTranslateMatrix(world, m_vPos);
      sprite->Draw(device, &world, 0.8f, TRUE);
    }
  }
  return 1;
}
