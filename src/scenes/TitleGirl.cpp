/*
 * Slides the two title pictures in from either side. Each moves by a per-step speed that changes
 * by a fixed acceleration until her travel allowance is used up, and then both jump to their rest
 * x. Load fetches the pictures and the slide table, Start rewinds the slides and unstops, Update
 * takes one step, and Draw blits while running. Load and Release both leave the object stopped, so
 * nothing moves or draws until Start.
 */
#include "scenes/TitleGirl.h"

#include <cmath>

#include "graphics/util_surface.h"

const float CTitleGirl::kRestX[CTitleGirl::GIRL_COUNT] = {213.0f, -135.0f};
const char* const CTitleGirl::kPicture[CTitleGirl::GIRL_COUNT] = {".\\Title\\TitleGirl1.bmp",
                                                                    ".\\Title\\TitleGirl2.bmp"};

namespace {

// One girl's slide: her start corner, her speed per step, the change of speed per step, and the
// total distance she covers before the snap, counted in both directions. Girl 0 covers
// 90+85.5+…+4.5 = 945 in 20 steps (x -536 to 409), then turns back on the rest of her 1149.
struct Slide {
  D3DVECTOR start;
  float startSpeed;
  float accel;
  float travel;
};
const Slide kSlides[CTitleGirl::GIRL_COUNT] = {
    {{-536.0f, 17.0f, 0.0f}, 90.0f, -4.5f, 1149.0f},
    {{640.0f, 17.0f, 0.0f}, -90.0f, 4.5f, 1040.0f},
};

}  // namespace

CTitleGirl::CTitleGirl() {
  for (Girl& g : m_girls) {
    g = Girl{};
    g.lpSurface = nullptr;
  }
  for (int i = 0; i < GIRL_COUNT; ++i) {
    m_girls[i].vStart = kSlides[i].start;
    m_girls[i].fStartSpeed = kSlides[i].startSpeed;
    m_girls[i].fAccel = kSlides[i].accel;
    m_girls[i].fTravel = kSlides[i].travel;
  }
  Reset();
}

CTitleGirl::~CTitleGirl() { Release(); }

int CTitleGirl::Load(LPDIRECT3DDEVICE7 device) {
  Release();
  for (int i = 0; i < GIRL_COUNT; ++i) {
    Girl& g = m_girls[i];
    g.lpSurface = LoadBitmapSurface(device, kPicture[i], 1);
    g.nWidth = g.nHeight = 0;
    if (g.lpSurface) {
      SetGreenColorKey(g.lpSurface);
      DWORD w = 0, h = 0;
      GetSurfaceSize(g.lpSurface, &w, &h);
      g.nWidth = static_cast<int>(w);
      g.nHeight = static_cast<int>(h);
    }
    g.vStart = kSlides[i].start;
    g.fStartSpeed = kSlides[i].startSpeed;
    g.fAccel = kSlides[i].accel;
    g.fTravel = kSlides[i].travel;
  }
  return 1;
}

void CTitleGirl::Release() {
  for (Girl& g : m_girls) {
    if (g.lpSurface) g.lpSurface->Release();
    g.lpSurface = nullptr;
  }
  m_bStopped = 1;
}

void CTitleGirl::Reset() {
  for (Girl& g : m_girls) {
    g.vPos = g.vStart;
    g.fSpeed = g.fStartSpeed;
    g.fTravelLeft = g.fTravel;
  }
}

void CTitleGirl::Start() {
  Reset();
  m_bStopped = 0;
}

void CTitleGirl::Snap() {
  for (int i = 0; i < GIRL_COUNT; ++i) {
    m_girls[i].fTravelLeft = -1.0f;
    m_girls[i].vPos.x = kRestX[i];
  }
}

void CTitleGirl::Update() {
  if (m_bStopped) return;
  for (Girl& g : m_girls) {
    if (g.fTravelLeft < 0.0f) continue;
    g.vPos.x += g.fSpeed;
    g.fTravelLeft -= std::fabs(g.fSpeed);
    if (g.fTravelLeft < 0.0f) {
      // The first girl to end her slide puts both in their places.
      Snap();
      continue;
    }
    g.fSpeed += g.fAccel;
  }
}

int CTitleGirl::Draw(LPDIRECTDRAWSURFACE7 back) {
  if (m_bStopped || !back) return 1;
  // The loop runs from the last girl down, so girl 0 is blitted last and ends up on top where the
  // two overlap.
  for (int i = GIRL_COUNT - 1; i >= 0; --i) {
    const Girl& g = m_girls[i];
    if (!g.lpSurface) continue;
    RECT src, dst;
    if (!GetClippedBltRects(static_cast<int>(g.vPos.x), static_cast<int>(g.vPos.y), g.nWidth, g.nHeight, &src,
                            &dst))
      continue;
    if (FAILED(back->Blt(&dst, g.lpSurface, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return 0;
  }
  return 1;
}
