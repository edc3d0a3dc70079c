/*
 * Owns every screen and switches between them. ChangeState does a state's entry work and installs
 * two member-function handlers: a control handler, which Frame calls only in the update pass, and
 * a frame handler, which it calls in both passes. Frame also watches each screen for its finished
 * state; usually it then starts a fade to black and enters a fade state, in which the old screen
 * keeps running until the fade is done. The stage number and game mode carry over from the title
 * through stages and the ending. m_bFading marks a fade that must be drawn on top and whose end is
 * awaited.
 */
#include "scenes/SceneManager.h"

#include "app/Input.h"
#include "app/globals.h"
#include "core/debug.h"
#include "core/timer.h"
#include "graphics/util_surface.h"
#include "graphics/Sprite.h"
#include "sound/BgmWave.h"
#include "stage/BlockSet.h"
#include "user32.h"

namespace {

// Speed of every scene-change fade.
const float kFadeSpeed = 0.06f;
// What both players start a game with: extend count, lives, score.
const PlayerRecord kNewGameRecord = {0, 3, 0};

}  // namespace

// The stage whose clear leads to the ending instead of another stage.
CSceneManager::CSceneManager() : m_nLastStage(kLastStage) {}

CSceneManager::~CSceneManager() { Release(); }

int CSceneManager::Init(LPDIRECT3DDEVICE7 device) {
  m_fade.Init();
  m_stage.Init(device);
  return 1;
}

int CSceneManager::Load(LPDIRECT3DDEVICE7 device) {
  // A missing picture only leaves its screen without it: the loads' results do not stop the game.
  m_cautionScene.Load(device);
  m_title.Setup(device);
  m_mapMove.Setup(device);
  // The stage number and mode set below only hold until the title decides them again.
  ChangeState(STATE_CAUTION, device);
  m_nStageNum = 0;
  m_nGameMode = MODE_ONE_PLAYER;
  return 1;
}

void CSceneManager::Release() {
  m_stage.Release();
  m_title.Release();
  m_mapMove.Release();
  m_clear.Release();
  m_fade.Release();
  m_ending.Release();
}

// Every fade uses one speed; m_bFading makes Frame draw the fade over the scene and lets
// IsFadeDone report its end.
void CSceneManager::StartFade(int mode) {
  m_fade.SetMode(mode);
  m_fade.SetSpeed(kFadeSpeed);
  m_fade.Start();
  m_bFading = 1;
}

// Requiring m_bFading keeps a fade that finished earlier, and is still reported finished, from
// being taken for the current one; every branch that acts on it clears m_bFading.
bool CSceneManager::IsFadeDone() const { return m_bFading && m_fade.IsFinished(); }

void CSceneManager::SetHandlers(ControlHandler control, FrameHandler frame) {
  m_pControl = control;
  m_pFrame = frame;
}

void CSceneManager::ChangeState(int state, LPDIRECT3DDEVICE7 device) {
  switch (state) {
    case STATE_CAUTION:
      m_cautionScene.StartWithCaution();
      SetHandlers(&CSceneManager::ControlCaution, &CSceneManager::FrameCaution);
      break;
    case STATE_LOGO:
      // The same caution screen, started with Start rather than StartWithCaution.
      m_cautionScene.Start();
      SetHandlers(&CSceneManager::ControlCaution, &CSceneManager::FrameCaution);
      break;
    case STATE_TITLE:
      m_title.Begin();
      SetHandlers(&CSceneManager::ControlTitle, &CSceneManager::FrameTitle);
      break;
    case STATE_MAP_MOVE:
      m_title.Reset();
      SetHandlers(&CSceneManager::ControlMapMove, &CSceneManager::FrameMapMove);
      break;
    case STATE_STAGE:
      m_title.Reset();
      m_mapMove.Reset();
      // Building a stage takes real time that no game timer should see.
      PauseTimer(0);
      m_stage.SetupStage(device, m_nStageNum, m_nGameMode);
      ResumeTimer(0);
      SetHandlers(&CSceneManager::ControlStage, &CSceneManager::FrameStage);
      break;
    case STATE_CLEAR:
      m_clear.SetStage(m_nStageNum);
      m_clear.Setup(device);
      m_clear.Start();
      SetHandlers(&CSceneManager::ControlClear, &CSceneManager::FrameClear);
      break;
    case STATE_ENDING:
      // The ending runs from the switch; it was loaded and reset when the last clear was seen.
      SetHandlers(nullptr, nullptr);
      break;
    case STATE_TITLE_FADE:
    case STATE_MAP_MOVE_FADE:
    case STATE_STAGE_FADE:
    case STATE_CLEAR_FADE:
    case STATE_ENDING_FADE:
    case STATE_QUIT:
      // The screen of the state before keeps running under the fade.
      break;
    default:
      DebugPrint("CSceneManager::ChangeState: unknown state %d, staying in state %d\n", state,
                 m_nState);
      // An unknown state changes neither m_nState nor the handlers.
      return;
  }
  m_nState = state;
}

int CSceneManager::Frame(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device) {
  // The steps below test the state as it was when the pass began, also after a change below.
  const int state = m_nState;
  // After the quit request the window and the devices are gone: nothing may run.
  if (state == STATE_QUIT) return 1;

  // Control handlers only ever run in the update pass.
  if (g_isUpdatePhase && m_pControl) (this->*m_pControl)();
  if (state == STATE_STAGE) m_stage.CheckCollisions();
  if (!g_isUpdatePhase) {
    // 2D blits onto the back surface before any 3D scene.
    if (state == STATE_MAP_MOVE || state == STATE_MAP_MOVE_FADE) m_mapMove.Draw(back);
    if (state == STATE_TITLE || state == STATE_TITLE_FADE) m_title.Draw2D(back);
  }

  switch (state) {
    case STATE_CAUTION:
    case STATE_LOGO:
      if (m_cautionScene.GetState() == CCautionScene::STATE_FINISHED) {
        ChangeState(STATE_TITLE, device);
      }
      break;
    case STATE_TITLE:
      if (m_title.GetState() == CTitle::STATE_DECIDED) {
        // The title's selection becomes the game mode; a quit selection is acted on only once the
        // fade is done.
        m_nGameMode = m_title.GetSelection();
        m_nStageNum = 1;
        // Both players: each reads his own keys; otherwise all keys drive the one player.
        CInput::SetPlayerMode(m_nGameMode == MODE_TWO_PLAYERS ? CInput::MODE_TWO_PLAYERS
                                                              : CInput::MODE_ONE_PLAYER);
        StartFade(CFade::MODE_TO_BLACK);
        ChangeState(STATE_TITLE_FADE, device);
      }
      // Falling through lets the fade check run in the same pass as the decision.
      [[fallthrough]];
    case STATE_TITLE_FADE:
      if (IsFadeDone()) {
        CBgmWave::GetInstance()->FadeOut();
        if (m_nGameMode == MODE_QUIT) {
          // The window's handlers release everything before SendMessageA returns.
          SendMessageA(g_hWnd, WM_CLOSE, 0, 0);
          // Entering STATE_QUIT makes every later Frame return at once.
          ChangeState(STATE_QUIT, device);
          m_bFading = 0;
          return 1;
        }
        // Both records start fresh, in one-player games as well.
        g_playerRecords[0] = kNewGameRecord;
        g_playerRecords[1] = kNewGameRecord;
        // A new game goes straight to its first stage.
        ChangeState(STATE_STAGE, device);
        m_bFading = 0;
      }
      break;
    case STATE_MAP_MOVE:
      if (m_mapMove.GetState() == CMapMove::STATE_FINISHED) {
        StartFade(CFade::MODE_TO_BLACK);
        ChangeState(STATE_MAP_MOVE_FADE, device);
      }
      [[fallthrough]];
    case STATE_MAP_MOVE_FADE:
      if (IsFadeDone()) {
        ChangeState(STATE_STAGE, device);
        m_bFading = 0;
      }
      break;
    case STATE_STAGE:
      // Game over is tested first.
      if (m_stage.GetState() == CStage::STATE_GAME_OVER_FINISHED) {
        StartFade(CFade::MODE_TO_BLACK);
        m_nNextState = STATE_TITLE;
        ChangeState(STATE_STAGE_FADE, device);
      }
      if (m_stage.GetState() == CStage::STATE_CLEAR_FINISHED) {
        StartFade(CFade::MODE_TO_BLACK);
        // When the last stage is cleared, the ending is loaded and reset now, so it is ready when
        // the fade ends.
        if (m_nStageNum == m_nLastStage) {
          m_nNextState = STATE_ENDING;
          m_ending.Load(device);
          m_ending.Reset();
        } else {
          m_nNextState = STATE_STAGE;
        }
        ChangeState(STATE_STAGE_FADE, device);
      }
      [[fallthrough]];
    case STATE_STAGE_FADE:
      if (IsFadeDone()) {
        // Objects and blocks are cleared before the next state builds its stage.
        m_stage.ClearObjects();
        CBlockSet::GetInstance()->Clear();
        // After a game over too: a new game sets it back to 1.
        ++m_nStageNum;
        // m_nNextState was chosen when this fade started: the title, the next stage or the ending.
        ChangeState(m_nNextState, device);
        m_bFading = 0;
      }
      break;
    case STATE_CLEAR:
      if (m_clear.GetState() == CClear::STATE_FINISHED) {
        StartFade(CFade::MODE_TO_BLACK);
        ChangeState(STATE_CLEAR_FADE, device);
      }
      [[fallthrough]];
    case STATE_CLEAR_FADE:
      if (IsFadeDone()) {
        // The clear screen's surfaces are freed; ChangeState calls Setup again on the next entry.
        m_clear.Release();
        ChangeState(STATE_MAP_MOVE, device);
        m_bFading = 0;
      }
      break;
    case STATE_ENDING:
      // The ending picks its update or draw pass from g_isUpdatePhase itself.
      m_ending.Frame(back);
      if (m_ending.GetState() == CEnding::STATE_FINISHED) {
        StartFade(CFade::MODE_TO_BLACK);
        ChangeState(STATE_ENDING_FADE, device);
      }
      break;
    case STATE_ENDING_FADE:
      // The ending keeps drawing under its fade.
      m_ending.Frame(back);
      if (IsFadeDone()) {
        m_ending.Release();
        // After the ending, play goes back to the logo screen, without the caution.
        ChangeState(STATE_LOGO, device);
        m_bFading = 0;
        CBgmWave::GetInstance()->FadeOut();
        ExtractEndingWallpapers();
      }
      break;
    default:
      break;
  }

  // The handlers are read after the switch, so a state entered in this pass already gets its own
  // frame handler now.
  if (m_pFrame) (this->*m_pFrame)(back, device);
  // The fade is drawn last, in its own scene, so it covers every screen.
  if (m_bFading && device) {
    if (SUCCEEDED(device->BeginScene())) m_fade.Draw(device);
    device->EndScene();
  }
  return 1;
}

void CSceneManager::ControlCaution() { m_cautionScene.Control(); }
void CSceneManager::ControlTitle() { m_title.Control(); }
// The map screen's only control step is looking up the stage title.
void CSceneManager::ControlMapMove() { m_mapMove.LoadStageTitle(); }
void CSceneManager::ControlStage() { m_stage.Control(); }
void CSceneManager::ControlClear() { m_clear.Control(); }

// Update pass: Execute and return. Draw pass: the 2D picture, then the fade inside a 3D scene.
// Returns 0 when there is no device or the scene cannot begin.
int CSceneManager::FrameCaution(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device) {
  if (g_isUpdatePhase) {
    m_cautionScene.Execute();
    return 1;
  }
  m_cautionScene.Draw(back);
  if (!device || FAILED(device->BeginScene())) return 0;
  const int result = m_cautionScene.DrawFade(device);
  device->EndScene();
  return result;
}

int CSceneManager::FrameTitle(LPDIRECTDRAWSURFACE7 /*back*/, LPDIRECT3DDEVICE7 device) {
  // The title's logic runs only in the update pass, but its 3D part is drawn inside a
  // BeginScene/EndScene pair whatever the pass.
  if (g_isUpdatePhase) m_title.Frame();
  if (!device || FAILED(device->BeginScene())) return 0;
  const int result = m_title.Draw3D(device);
  device->EndScene();
  return result;
}

int CSceneManager::FrameMapMove(LPDIRECTDRAWSURFACE7 /*back*/, LPDIRECT3DDEVICE7 device) {
  if (!device || FAILED(device->BeginScene())) return 0;
  // Execute zooms in the update pass and draws the marker in the draw pass.
  const int result = m_mapMove.Execute(device);
  device->EndScene();
  return result;
}

int CSceneManager::FrameStage(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device) {
  // The stage splits its own update and draw passes.
  return m_stage.Frame(back, device);
}

int CSceneManager::FrameClear(LPDIRECTDRAWSURFACE7 /*back*/, LPDIRECT3DDEVICE7 device) {
  if (!device || FAILED(device->BeginScene())) return 0;
  const int result = m_clear.Draw(device);
  device->EndScene();
  return result;
}
