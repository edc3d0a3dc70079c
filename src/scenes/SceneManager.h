// CSceneManager: the game flow. One object for the whole process owns every screen (caution and
// splash logo, title, stage, map move, clear, ending) and the screen fade, and runs a state
// machine of 13 states that decides which screen runs, fades to black between screens, starts a
// game from the title menu's choice, moves from stage to stage, runs the ending after the last
// stage and closes the program when the quit entry is chosen. The frame function calls Frame
// twice per tick, once in the update pass and once in the draw pass.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Fade.h"
#include "scenes/CautionScene.h"
#include "scenes/Clear.h"
#include "scenes/Ending.h"
#include "scenes/MapMove.h"
#include "scenes/Title.h"
#include "stage/Stage.h"

class CSceneManager {
 public:
  // Scene states.
  enum {
    STATE_CAUTION = 0,        // caution picture, then splash logo
    STATE_LOGO = 1,           // splash logo without the caution picture
    STATE_TITLE = 2,          // title
    STATE_TITLE_FADE = 3,     // title fading out
    STATE_MAP_MOVE = 4,       // map-move screen
    STATE_MAP_MOVE_FADE = 5,  // map-move screen fading out
    STATE_STAGE = 6,          // stage play
    STATE_STAGE_FADE = 7,     // stage fading out
    STATE_CLEAR = 8,          // clear screen
    STATE_CLEAR_FADE = 9,     // clear screen fading out
    STATE_ENDING = 10,        // ending
    STATE_ENDING_FADE = 11,   // ending fading out
    STATE_QUIT = 12,          // quit: the frame function runs nothing more
  };
  // The title menu's choices, kept as the game mode.
  enum { MODE_ONE_PLAYER = 0, MODE_SECOND_PLAYER = 1, MODE_TWO_PLAYERS = 2, MODE_QUIT = 3 };
  // Stage number after whose clear the ending runs.
  static const int kLastStage = 10;

  CSceneManager();
  virtual ~CSceneManager();
  CSceneManager(const CSceneManager&) = delete;
  CSceneManager& operator=(const CSceneManager&) = delete;

  // Sets up the fade and the stage. Returns 1.
  int Init(LPDIRECT3DDEVICE7 device);
  // Loads the caution scene and the title and enters state 0. Returns 1 even when a picture is
  // missing (that screen then draws without it).
  int Load(LPDIRECT3DDEVICE7 device);
  // Releases the stage, title, map move, clear screen, fade and ending.
  void Release();
  int GetState() const { return m_nState; }
  // One pass of one tick: the update pass (g_isUpdatePhase set) or the draw pass. Returns 1.
  int Frame(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device);
  // Enters a state: sets up its screen and handlers, then stores the state.
  void ChangeState(int state, LPDIRECT3DDEVICE7 device);
  // Starts a fade of the given mode at the scene-change speed.
  void StartFade(int mode);

  // Control handlers: update pass only.
  void ControlCaution();
  void ControlTitle();
  void ControlMapMove();
  void ControlStage();
  void ControlClear();
  // Frame handlers: both passes. Their results are not used by Frame.
  int FrameCaution(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device);
  int FrameTitle(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device);
  int FrameMapMove(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device);
  int FrameStage(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device);
  int FrameClear(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device);

  int GetNextState() const { return m_nNextState; }
  int IsFading() const { return m_bFading; }
  int GetGameMode() const { return m_nGameMode; }
  int GetStageNum() const { return m_nStageNum; }
  int GetLastStage() const { return m_nLastStage; }

  // The screens, for the frame's start-up and release and for inspection.
  CCautionScene& GetCautionScene() { return m_cautionScene; }
  CStage& GetStage() { return m_stage; }
  CTitle& GetTitle() { return m_title; }
  CMapMove& GetMapMove() { return m_mapMove; }
  CClear& GetClear() { return m_clear; }
  CEnding& GetEnding() { return m_ending; }
  CFade& GetFade() { return m_fade; }

 private:
  typedef void (CSceneManager::*ControlHandler)();
  typedef int (CSceneManager::*FrameHandler)(LPDIRECTDRAWSURFACE7, LPDIRECT3DDEVICE7);

  // True when the scene-change fade has ended and has not been consumed yet.
  bool IsFadeDone() const;
  void SetHandlers(ControlHandler control, FrameHandler frame);

  int m_nState = STATE_CAUTION;
  int m_nNextState = STATE_TITLE;
  int m_bFading = 0;
  ControlHandler m_pControl = nullptr;
  FrameHandler m_pFrame = nullptr;
  int m_nGameMode = MODE_ONE_PLAYER;
  int m_nStageNum = 0;
  int m_nLastStage;
  CCautionScene m_cautionScene;
  CStage m_stage;
  CTitle m_title;
  CMapMove m_mapMove;
  CClear m_clear;
  CEnding m_ending;
  CFade m_fade;
};
