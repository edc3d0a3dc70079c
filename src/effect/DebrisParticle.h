// A small flying fragment drawn with one shared sprite: it shoots out at an angle, slows down
// horizontally and disappears after a fixed distance. Start-up and release handle the shared
// sprite through LoadDebrisSprite and ReleaseDebrisSprite.
#pragma once

#include "direct3d.h"
#include "graphics/Sprite.h"

class CDebrisParticle {
 public:
  CDebrisParticle();
  virtual ~CDebrisParticle();

  void Setup(float x, float y, float angle);
  void Update();
  void Finish();
  // The per-frame operation: moves in the update pass, draws in the draw pass. Returns 1.
  int Execute(LPDIRECT3DDEVICE7 lpDevice);

  int IsFinished() const { return m_bFinished; }
  const D3DVECTOR& GetPosition() const { return m_position; }
  const D3DVECTOR& GetVelocity() const { return m_velocity; }
  float GetDistance() const { return m_fDistance; }

  // The picture every particle draws with.
  static CSprite& SharedSprite();

 private:
  D3DVECTOR m_position;
  D3DVECTOR m_velocity;
  float m_fAngle;
  float m_fDistance;
  float m_fSpeed;
  int m_bFinished;
};

// Loads nothing (the particles have no picture of their own yet); returns 1.
int LoadDebrisSprite();
// Releases the shared sprite; returns its release result.
int ReleaseDebrisSprite();
