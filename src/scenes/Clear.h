// CClear: the stage-clear message screen. It will load the stage's clear picture and message
// lines, show them for 3000 ms and report its state. The game flow never enters it.
//
// Until it is built this class holds only what the scene manager calls, and does nothing; it never
// reports itself finished.
#pragma once

#include "direct3d.h"

class CClear {
 public:
  CClear() = default;
  virtual ~CClear() = default;

  // Takes the stage whose message will be shown; state 0. 1.
  int SetStage(int id) {
    m_nStage = id;
    m_nState = 0;
    return 1;
  }
  // Will load the stage's clear picture and message lines. 1.
  int Setup(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will start the 3000 ms display.
  void Start() {}
  // The control step: the clear screen reads no input.
  void Control() {}
  // Will draw the picture and the message lines inside the 3D scene.
  int Draw(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will release the picture and the line sprites.
  void Release() {}

  int GetState() const { return m_nState; }
  int GetStage() const { return m_nStage; }

 private:
  int m_nState = 0;
  int m_nStage = 0;
};
