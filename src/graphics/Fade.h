// CFade: one flat quad over the whole 640 x 480 view whose opacity runs from transparent to opaque
// (or back) for the fades to and from white or black between scenes. It steps once per update
// pass inside Draw.
#pragma once

#include "direct3d.h"

class CFade {
 public:
  enum { MODE_TO_WHITE = 0, MODE_FROM_WHITE = 1, MODE_TO_BLACK = 2, MODE_FROM_BLACK = 3 };

  CFade() = default;
  virtual ~CFade() {}

  // Builds the quad. Returns 1.
  int Init();
  void SetMode(int mode) { m_mode = mode; }
  void SetSpeed(float speed) { m_speed = speed; }
  // Starts the stored mode: sets alpha, step and colour and clears the finished flag. An unknown
  // mode changes nothing but leaves the fade finished.
  void Start();
  // One step of the alpha; nothing once finished.
  void Update();
  // Steps in the update pass and draws the quad in the draw pass. 1, or 0 when drawing failed.
  int Draw(IDirect3DDevice7* device);
  int IsFinished() const { return m_finished; }
  void Finish() { m_finished = 1; }
  void Release() {}

  int GetMode() const { return m_mode; }
  float GetAlpha() const { return m_alpha; }
  float GetStep() const { return m_step; }
  float GetSpeed() const { return m_speed; }
  float GetRed() const { return m_r; }
  float GetGreen() const { return m_g; }
  float GetBlue() const { return m_b; }
  const D3DVERTEX* GetVertices() const { return m_vertices; }

 private:
  int m_mode = MODE_TO_BLACK;
  int m_finished = 1;
  float m_alpha = 1.0f;
  float m_step = 0.0f;
  float m_r = 1.0f, m_g = 1.0f, m_b = 1.0f;
  D3DVERTEX m_vertices[4] = {};
  float m_speed = 0.01f;
};
