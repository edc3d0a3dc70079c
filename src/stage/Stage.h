// CStage: the play field of one stage. It will build the stage from its stage record and layout
// file, own the balls, enemies, players and gates placed in it, run the stage clock and walk the
// stage states from "ready" through play to clear, time-up or game over; the scene manager waits
// for its states 3 (clear finished) and 5 (game over finished).
//
// Until stage play is built this class holds only what the scene manager calls, and does nothing:
// it stays in its ready state 0 and never reports a finished clear or game over.
#pragma once

#include "direct3d.h"
#include "directdraw.h"

class CStage {
 public:
  // The states the scene manager acts on.
  enum { STATE_CLEAR_FINISHED = 3, STATE_GAME_OVER_FINISHED = 5 };

  CStage() = default;
  virtual ~CStage() = default;

  // Will set up the four stage texts and read the hit delay and free-walk time from the parameter
  // file (once per run). 1.
  int Init(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will release the stage texts and the stage's objects.
  void Release() {}
  // Will build the stage of the given stage template ID for the game mode (0 one player, 1 second
  // player alone, 2 both players): record, layout, balls, players, gates, music. 1.
  int SetupStage(LPDIRECT3DDEVICE7 /*device*/, int stageNum, int gameMode) {
    m_nStageNum = stageNum;
    m_nGameMode = gameMode;
    m_nState = 0;
    return 1;
  }
  // Will pass each player's buttons to the player (update pass).
  void Control() {}
  // Will update and draw the stage: clock, banners, gates, render sets, effects and its state
  // switch. 1.
  int Frame(LPDIRECTDRAWSURFACE7 /*back*/, LPDIRECT3DDEVICE7 /*device*/) { return 1; }
  // Will test players against balls, enemies, items and gates, and enemies against balls.
  void CheckCollisions() {}
  // Will leave the stage: store the players' records and delete every object.
  void ClearObjects() {}

  int GetState() const { return m_nState; }
  // Will do each state's entry work; for now it only stores the state.
  void SetState(int state) { m_nState = state; }
  int GetStageNum() const { return m_nStageNum; }
  int GetGameMode() const { return m_nGameMode; }

 private:
  int m_nState = 0;
  int m_nStageNum = 0;
  int m_nGameMode = 0;
};
