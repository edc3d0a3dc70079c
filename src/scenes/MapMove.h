// CMapMove: the stage-map screen. It will read the map file ".\dat\map.txt", show the map zooming
// onto the current stage with the stage's title, and report state 1 when it is done. The game flow
// never enters it.
//
// Until it is built this class holds only what the scene manager calls, and does nothing; it never
// reports itself finished.
#pragma once

#include "direct3d.h"
#include "directdraw.h"

class CMapMove {
 public:
  CMapMove() = default;
  virtual ~CMapMove() = default;

  // The scene manager's load step of this screen; it loads nothing. 1.
  int Setup(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will release the map surface, the title, the stage entries and the flags.
  void Release() {}
  // State 0 (called when a stage starts).
  void Reset() { m_nState = 0; }
  // Will look up the current stage's title (the control step of the map-move state).
  void LoadStageTitle() {}
  // Will blit the map and write the stage title onto the back surface.
  int Draw(LPDIRECTDRAWSURFACE7 /*back*/) { return 1; }
  // Will zoom the map and draw its sprite inside the 3D scene.
  int Execute(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

  int GetState() const { return m_nState; }
  void SetState(int state) { m_nState = state; }

 private:
  int m_nState = 0;
};
