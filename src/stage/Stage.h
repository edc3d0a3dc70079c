// CStage: the play field of one stage. It builds the stage from its stage record and its layout
// file, owns the balls, enemies, players and gates placed in it, runs the stage clock, and walks
// the stage states from "ready" through play to clear, time up or game over. The scene manager
// owns one CStage for the whole run: Init once, SetupStage on entering a stage, Control, Frame
// and CheckCollisions every frame, GetState to learn when to move on (3: clear finished, 5: game
// over finished) and ClearObjects when it leaves the stage.
#pragma once

#include <string>
#include <vector>

#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Number.h"
#include "stage/StageClearTimeBonus.h"
#include "stage/StageLocate.h"
#include "stage/StageText.h"

class CBall;
class CEnemy;
class CGate;
class CPlayer;

class CStage {
 public:
  enum {
    STATE_PLAY = 0,
    STATE_READY = 1,
    STATE_CLEAR = 2,
    STATE_AFTER_CLEAR = 3,
    STATE_GAME_OVER = 4,
    STATE_ENDED = 5,
    STATE_TIME_UP = 6,
    STATE_PLAYER_DOWN = 7,
  };
  // The states the scene manager acts on.
  enum { STATE_CLEAR_FINISHED = STATE_AFTER_CLEAR, STATE_GAME_OVER_FINISHED = STATE_ENDED };
  // Player modes: only player 1, only player 2, both.
  enum { MODE_PLAYER1 = 0, MODE_PLAYER2 = 1, MODE_BOTH = 2 };
  // The stage whose clear turns lives into points.
  static const int kLastStageID = 10;
  // The four stage texts.
  enum { TEXT_GAME_START = 0, TEXT_CLEAR = 1, TEXT_GAME_OVER = 2, TEXT_TIME_UP = 3, TEXT_COUNT = 4 };
  // Clear phases 1, 2, 3 and 5 have a start time and a length (index = phase - 1).
  enum { CLEAR_PHASES = 5 };

  CStage();
  virtual ~CStage();
  CStage(const CStage&) = delete;
  CStage& operator=(const CStage&) = delete;

  // Once per run: the four stage texts, and the hit delay and free-walk time from the parameter
  // file (each 0 to 10000 ms; a value outside is brought into that range and reported once). 1.
  int Init(LPDIRECT3DDEVICE7 device);
  // Builds the stage of a stage record for a player mode: record, clock, pictures, layout, blocks,
  // balls, gates, players, enemies, banners; enters state 1. 1, or 0 when the ID has no record
  // (the stage then stands in state 5, so the scene manager goes back to the title).
  int SetupStage(LPDIRECT3DDEVICE7 device, int id, int mode);
  int GetState() const { return m_nState; }
  // Enters a state: its entry work, then the state is stored.
  void SetState(int state);
  // In states 0, 2 and 3: every player reads its buttons (update pass).
  void Control();
  // The stage's per-frame work in either pass (see Stage.cpp). 1, or 0 when a scene cannot begin.
  int Frame(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device);
  // Players against balls, enemies, items and gates; enemies against balls (states 0, 2, 3; both
  // passes).
  void CheckCollisions();
  // Restarts the stage after a miss. 1.
  int Retry();
  // Leaves the stage: stores the players' records and deletes every object of the stage.
  void ClearObjects();
  // Releases the stage texts, then ClearObjects.
  void Release();

  // Services for items.
  void AddTime(int seconds);
  void PauseObjects(int pause, int withPlayers);
  void BurstBalls();
  // Resets every enemy (nothing calls it).
  void ResetEnemies();

  // Steps of Frame.
  int DrawBack(LPDIRECTDRAWSURFACE7 back);
  int DrawGates(LPDIRECTDRAWSURFACE7 back);
  int DrawLogos(LPDIRECTDRAWSURFACE7 back);
  void UpdateGates();

  // Counts over the players of the mode and the balls.
  int CountLivePlayers();
  int CountActivePlayers();
  int CountBalls();

  // Set-up steps.
  int LoadLocate(const char* fileName);
  // Makes the object of an entry. A player or a gate that would stand partly outside the field
  // (in its frame) is moved to the nearest cell where it fits, said once for each kind.
  int CreateObject(const CLocateEntry& entry);
  // Sets up the balls and starts those that set up, each moved first to the nearest place where it
  // lies wholly inside the field (said once). 1.
  int SetupBalls(LPDIRECT3DDEVICE7 device);
  // After the balls moved (update pass): a ball in play beyond the field's edge comes back to it,
  // heading inwards. Blocks bounce every ball that starts clear of them before that; a ball that a
  // layout put inside a wall of blocks could otherwise be thrown out of the field.
  void KeepBallsInField();
  int SetupGates(LPDIRECT3DDEVICE7 device);
  int SetupPlayers(LPDIRECT3DDEVICE7 device);
  void RestartPlayers();
  // True when a player of the given number takes part in the mode.
  bool IsPlayerOfMode(int number) const;
  // The field inside its frame, in screen pixels: where every object of a layout stands.
  static RECT GetPlayRect();

  // Reading the stage.
  int GetStageID() const { return m_nStageID; }
  int GetMode() const { return m_nMode; }
  int GetTime() const { return m_nTime; }
  int GetNextState() const { return m_nNextState; }
  int GetClearPhase() const { return m_nClearPhase; }
  const std::string& GetTitle() const { return m_strTitle; }
  CPlacedPopNumber& GetClock() { return m_Clock; }
  bool IsClockBlinking() const { return m_bClockBlink; }
  CPopNumber& GetStageNumber() { return m_StageNumber; }
  CStageLocate& GetLocate() { return m_Locate; }
  std::vector<CBall*>& GetBalls() { return m_Balls; }
  std::vector<CEnemy*>& GetEnemies() { return m_Enemies; }
  std::vector<CPlayer*>& GetPlayers() { return m_Players; }
  std::vector<CPlayer*>& GetHitPlayers() { return m_HitPlayers; }
  CGate* GetGate(int slot, int member) const;
  CStageStart& GetStageStart() { return m_StageStart; }
  CStageClearTimeBonus& GetClearBonus() { return m_ClearBonus; }
  CGameOver& GetGameOver() { return m_GameOver; }
  CTimeUp& GetTimeUp() { return m_TimeUp; }
  CStageText& GetStageText(int i) { return m_StageText[i]; }
  DWORD GetHitDelay() const { return m_dwHitDelay; }
  DWORD GetFreeWalkTime() const { return m_dwFreeWalkTime; }
  LPDIRECTDRAWSURFACE7 GetBackSurface() const { return m_lpBack; }

 private:
  // The stage clock step of state 0.
  void StepClock();
  // The state switch at the end of every Frame.
  void SwitchState(LPDIRECT3DDEVICE7 device);
  void SwitchClear(LPDIRECT3DDEVICE7 device);
  // The free walk after a clear: players in play take the clear pose.
  void FreeWalk();
  // Knocks every player in play down when the clock runs out.
  void KnockDownByTime();
  // The down voices of the players hit in the last miss.
  void PlayDownVoices();
  // Reports once for the kind of object, in the layout read last, that `what` was moved to `place`.
  void ReportMovedObject(int kind, const std::string& what, const std::string& place);
  // Loads the three stage banners.
  void LoadBanners(LPDIRECT3DDEVICE7 device);
  void ReleaseSurfaces();
  void DeleteGates();
  // True when more than `length` ms of timer 0 have passed since `start`.
  static bool Elapsed(DWORD start, DWORD length);
  // While the clock blinks it shows in the first half of every second of timer 0 only.
  bool IsClockShown() const;

  CStageText m_StageText[TEXT_COUNT];
  int m_nState;
  int m_nNextState;
  int m_nStageID;
  CPopNumber m_StageNumber;
  int m_nMode;
  int m_nTime;
  CPlacedPopNumber m_Clock;
  LPDIRECTDRAWSURFACE7 m_lpBack;
  LPDIRECTDRAWSURFACE7 m_lpCockpit;
  LPDIRECTDRAWSURFACE7 m_lpLogo;
  LPDIRECTDRAWSURFACE7 m_lpName;
  std::string m_strTitle;
  CStageLocate m_Locate;
  std::vector<CBall*> m_Balls;
  std::vector<CEnemy*> m_Enemies;
  std::vector<CPlayer*> m_Players;
  std::vector<CPlayer*> m_HitPlayers;
  CGate* m_pGates[4][2];
  CStageStart m_StageStart;
  CStageClearTimeBonus m_ClearBonus;
  CGameOver m_GameOver;
  CTimeUp m_TimeUp;
  DWORD m_dwClockTime;
  DWORD m_dwDownTime;
  DWORD m_dwHitDelay;
  DWORD m_dwClearTime;
  DWORD m_dwFreeWalkTime;
  DWORD m_dwPhaseTime[CLEAR_PHASES];
  DWORD m_dwPhaseWait[CLEAR_PHASES];
  int m_nClearPhase;
  // The clock blinks from 10 seconds down.
  bool m_bClockBlink;
  // Kinds of object (bits by CLocateEntry kind) whose move into the field the layout read last
  // has reported.
  unsigned m_nMovedReported = 0;
};
