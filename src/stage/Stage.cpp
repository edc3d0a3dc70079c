/*
 * Runs one stage of play: SetupStage reads the stage template, loads the surfaces and the layout,
 * turns its entries into blocks, balls, players and gates, adds the template's enemies and enters
 * the ready state. Frame is called once in the update pass and once in the draw pass, as
 * g_isUpdatePhase tells; both passes run the render sets and end in SwitchState, the state machine
 * that moves from ready to play and on to clear, player down, time up, game over and ended.
 * CheckCollisions and Control act only in play, clear and after-clear. m_HitPlayers collects
 * players hit in collisions or by time and is emptied when the down pause ends. ClearObjects
 * copies each player's extends, lives and score into g_playerRecords before deleting the stage's
 * objects.
 */
#include "stage/Stage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "core/CharTemplateSet.h"
#include "core/debug.h"
#include "core/debugprim.h"
#include "core/param.h"
#include "core/renderset.h"
#include "core/timer.h"
#include "effect/VPXEffect.h"
#include "graphics/util_surface.h"
#include "pack/pelkfile.h"
#include "sound/BgmWave.h"
#include "sound/sound.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Enemy.h"
#include "stage/FrameEffect.h"
#include "stage/Gate.h"
#include "stage/Item.h"
#include "stage/ItemSet.h"
#include "stage/Player.h"
#include "stage/Wire.h"

namespace {

// SetState compares this with the playing file's name and reloads the music only when they differ;
// SwitchClear clears the name, so the next play loads it afresh.
const char kStageMusic[] = ".\\sound\\VobStageBGM.wav";
// Read once in Init; a missing file leaves the constructor's defaults.
const char kParamFile[] = ".\\Data\\param.txt";
// The longest pause after a hit, and the longest walk after a clear, in ms.
const int kMaxPause = 10000;
// The clock's and the stage number's places.
const D3DVECTOR kClockMinutes = {511.0f, -48.0f, 0.0f};
const D3DVECTOR kClockSeparator = {536.0f, -48.0f, 0.0f};
const D3DVECTOR kClockSeconds = {574.0f, -48.0f, 0.0f};
const D3DVECTOR kStageNumberPos = {140.0f, -48.0f, 0.0f};
// Blink of the last ten seconds: shown for the first half of each period.
const DWORD kClockBlinkPeriod = 500;

// Nulling the pointer makes a second call do nothing, as when SetupStage and then ClearObjects
// both release the surfaces.
void ReleaseSurface(LPDIRECTDRAWSURFACE7& surface) {
  if (surface != nullptr) {
    surface->Release();
    surface = nullptr;
  }
}

// A failed load returns null; each draw routine skips a null surface. A keyed surface gets the
// green colour key that DrawLogos blits with DDBLT_KEYSRC.
LPDIRECTDRAWSURFACE7 LoadSurface(LPDIRECT3DDEVICE7 device, const std::string& fileName, bool keyed) {
  LPDIRECTDRAWSURFACE7 surface = LoadBitmapSurface(device, fileName.c_str(), FALSE);
  if (surface == nullptr) {
    DebugPrint("%s の読み込みに失敗しました\n", fileName.c_str());
    return nullptr;
  }
  if (keyed) SetGreenColorKey(surface);
  return surface;
}

// An object line's keyword and layout position, as a report names it: "#1P 0, 1".
std::string LayoutPlace(const std::string& keyword, int x, int y) {
  // LayoutPlace("1P", 3, 5) gives "#1P 3, 5".
  return "#" + keyword + " " + std::to_string(x) + ", " + std::to_string(y);
}

// True for both knocked states; SwitchClear and PlayDownVoices use it to leave knocked players
// out.
bool IsKnocked(const CPlayer* player) {
  const int state = player->GetState();
  return state == CPlayer::STATE_KNOCKED || state == CPlayer::STATE_KNOCKED_DOWN;
}

}  // namespace

// Hit delay 500 ms and free walk 2000 ms are Init's defaults; m_dwPhaseWait holds the waits of
// clear phases 1 to 5 in slots 0 to 4, so phases 2 and 5 wait 1000 ms and the rest none. Empty
// gate slots let DeleteGates and CreateObject delete them harmlessly.
CStage::CStage()
    : m_nState(STATE_READY),
      m_nNextState(STATE_PLAY),
      m_nStageID(-1),
      m_nMode(MODE_PLAYER1),
      m_nTime(0),
      m_lpBack(nullptr),
      m_lpCockpit(nullptr),
      m_lpLogo(nullptr),
      m_lpName(nullptr),
      m_dwClockTime(0),
      m_dwDownTime(0),
      m_dwHitDelay(500),
      m_dwClearTime(0),
      m_dwFreeWalkTime(2000),
      m_dwPhaseTime{0, 0, 0, 0, 0},
      m_dwPhaseWait{0, 1000, 0, 0, 1000},
      m_nClearPhase(1),
      m_bClockBlink(false) {
  for (auto& slot : m_pGates) slot[0] = slot[1] = nullptr;
}

CStage::~CStage() { Release(); }

// Strictly longer: a length of 1000 needs at least 1001 ms since start.
bool CStage::Elapsed(DWORD start, DWORD length) { return ::GetTime(0) - start > length; }

// The four texts are set up first; the parameter file is optional, and the call reports success
// either way.
int CStage::Init(LPDIRECT3DDEVICE7 device) {
  m_StageText[TEXT_GAME_START].Setup(device, "GAME START", 30, 1000, 1);
  m_StageText[TEXT_CLEAR].Setup(device, "CLEAR!!", 30, 5000, 0);
  m_StageText[TEXT_GAME_OVER].Setup(device, "GAME OVER", 30, 5000, 0);
  m_StageText[TEXT_TIME_UP].Setup(device, "TIME UP", 30, 3000, 0);
  CPackFileHolder file;
  if (pack_fopen(&file, kParamFile)) {
    // A key the file lacks keeps its default. The pause after a hit and the walk after a clear are
    // moments of play: from 0 to kMaxPause ms (a longer pause would stand the stage still).
    int value = static_cast<int>(m_dwHitDelay);
    if (ReadParamIntIn(&file, "PLAYER_HIT_DELAY", 0, kMaxPause, value)) m_dwHitDelay = static_cast<DWORD>(value);
    value = static_cast<int>(m_dwFreeWalkTime);
    if (ReadParamIntIn(&file, "CLEAR_FREE_WALK_TIME", 0, kMaxPause, value))
      m_dwFreeWalkTime = static_cast<DWORD>(value);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Set-up

int CStage::SetupStage(LPDIRECT3DDEVICE7 device, int id, int mode) {
  // A stage ID without a template returns 0 before anything is loaded or created.
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetStageTemplate(id);
  if (record == nullptr) {
    DebugPrint("CStage::SetupStage(%d) : ステージＩＤが見つかりません\n", id);
    // No stage to play: the stage ends at once, and the scene manager takes the game back to
    // the title instead of waiting on a blank field.
    m_nStageID = id;
    m_nMode = mode;
    m_nState = STATE_ENDED;
    return 0;
  }
  m_nStageID = id;
  // Two digits for the stage number, drawn at kStageNumberPos.
  m_StageNumber.SetDigits(2);
  m_StageNumber.Set(id);
  m_StageNumber.SetOffset(kStageNumberPos);

  m_nMode = mode;
  m_strTitle = record->GetString("TITLE");

  // The stage's seconds: at least 1 (a stage of no time would end before it began) and at most
  // what the clock shows.
  m_nTime =
      CCharTemplateSet::GetBoundedInt(CCharTemplateSet::KIND_STAGE, record, "TIME", 1, CPlacedPopNumber::MAX_SECONDS);
  // The clock first shows the template's TIME; a layout with its own positive time replaces it
  // below.
  m_Clock.SetDigits(2);
  m_Clock.Set(m_nTime);
  m_Clock.SetOffset({0.0f, 0.0f, 0.0f});
  m_Clock.SetNumberScale(1.0f);
  m_bClockBlink = false;
  m_Clock.SetPositions(kClockMinutes, kClockSeparator, kClockSeconds);

  // A previous stage's surfaces are released before the pointers are overwritten.
  ReleaseSurfaces();
  // Any of these four may come back null; the stage still runs and that picture is simply not
  // drawn.
  m_lpBack = LoadSurface(device, record->GetString("BACK_FILE"), false);
  m_lpCockpit = LoadSurface(device, ".\\Stage\\CockpitBg.bmp", false);
  m_lpLogo = LoadSurface(device, ".\\Stage\\StageLogo.bmp", true);
  m_lpName = LoadSurface(device, ".\\Stage\\StageName.bmp", true);

  const std::string locate = record->GetString("LOCATE_FILE");
  // The layout must be read before the set-up calls below: they set up the blocks, balls, gates
  // and players it creates. Its return value is not checked.
  LoadLocate(locate.c_str());
  if (m_Locate.GetTime() > 0) {
    m_nTime = m_Locate.GetTime();
    m_Clock.Set(m_nTime);
  }

  CBlockSet* blocks = CBlockSet::GetInstance();
  blocks->SetupAll(device);
  blocks->BuildGroups();
  SetupBalls(device);

  SetupGates(device);
  SetupPlayers(device);

  // The enemy template's NUMBER picks the class: 0 loop, 1 hermit, 2 walk. Unknown template IDs
  // and unknown numbers are skipped. The hermit gets the player list, which SetupPlayers has
  // filled by now.
  for (int enemyID : record->GetIntArray("ENEMY_NUM")) {
    CElasticRecord* enemyTemplate = CCharTemplateSet::GetInstance()->GetEnemyTemplate(enemyID);
    if (enemyTemplate == nullptr) continue;
    const int number = enemyTemplate->GetInt("NUMBER");
    CEnemy* enemy = nullptr;
    switch (number) {
      case 0:
        enemy = new CLoopEnemy();
        break;
      case 1:
        enemy = new CHermit(&m_Players);
        break;
      case 2:
        enemy = new CWalkEnemy();
        break;
      default:
        DebugPrint("敵番号 %d が見つかりません。\n", number);
        break;
    }
    if (enemy == nullptr) continue;
    enemy->Init(enemyID);
    enemy->Setup(device);
    enemy->Reset();
    m_Enemies.push_back(enemy);
  }

  // No hit from an earlier stage or try may reach the next down pause.
  m_HitPlayers.clear();
  m_nClearPhase = 1;
  // The banners are loaded before the ready state starts the first of them, so it drops from
  // its own place.
  LoadBanners(device);
  // Ready freezes every object and starts the stage-start banner; SwitchState moves to play once
  // that banner is done.
  SetState(STATE_READY);
  return 1;
}

void CStage::LoadBanners(LPDIRECT3DDEVICE7 device) {
  // The DirectDraw reference taken from the device is released once the three banners have loaded.
  LPDIRECTDRAW7 dd = GetDirectDrawFromDevice(device);
  m_GameOver.Load(dd);
  m_TimeUp.Load(dd);
  m_StageStart.Load(dd);
  if (dd != nullptr) dd->Release();
}

RECT CStage::GetPlayRect() {
  return RECT{CStageLocate::PLAY_LEFT, CStageLocate::PLAY_TOP, CStageLocate::PLAY_RIGHT, CStageLocate::PLAY_BOTTOM};
}

// Each kind owns one bit of m_nMovedReported, which LoadLocate zeroes; kind & 31 keeps the shift
// inside 32 bits, so kinds 1 and 33 would share a bit.
void CStage::ReportMovedObject(int kind, const std::string& what, const std::string& place) {
  // One report for each kind of object a layout gives, however many of its objects were moved.
  const unsigned bit = 1u << (kind & 31);
  if (m_nMovedReported & bit) return;
  m_nMovedReported |= bit;
  DebugPrintOnce("%s : %s はフィールドに収まりません。%s に置きます\n", m_Locate.GetName().c_str(), what.c_str(),
                 place.c_str());
}

int CStage::LoadLocate(const char* fileName) {
  m_nMovedReported = 0;
  // A layout that fails to load creates nothing and returns 0.
  if (!m_Locate.Load(fileName)) return 0;
  for (const CLocateEntry& entry : m_Locate.GetEntries()) CreateObject(entry);
  return 1;
}

int CStage::CreateObject(const CLocateEntry& entry) {
  switch (entry.nKind) {
    case CLocateEntry::KIND_BLOCK: {
      CBlock* block = new CBlock();
      block->Init(entry.nID, entry.nX, entry.nY, entry.nGroup, entry.nItem);
      // The block set owns each block it accepts; a refused block is deleted here.
      if (!CBlockSet::GetInstance()->AddBlock(block)) delete block;
      break;
    }
    case CLocateEntry::KIND_BALL: {
      // The layout reader keeps objects on the grid (and reports what it moved); an entry made
      // elsewhere is kept there too, so no position leaves the field.
      const int cellX = CStageLocate::ClampObjectX(entry.nX) + 2;
      const int cellY = 22 - CStageLocate::ClampObjectY(entry.nY);
      const float px = static_cast<float>((cellX - 1) * 16 + 8);
      float py = static_cast<float>(cellY);
      switch ((entry.nID / 100) % 10) {
        case 1:
          py = static_cast<float>(cellY * 16 + 8);
          break;
        case 2:
          py = static_cast<float>(cellY * 16);
          break;
        case 4:
          py = static_cast<float>((cellY - 1) * 16);
          break;
        case 8:
          py = static_cast<float>((cellY - 3) * 16);
          break;
        default:
          break;
      }
      CBall* ball = new CBall();
      ball->Init(entry.nID, px, py);
      m_Balls.push_back(ball);
      break;
    }
    case CLocateEntry::KIND_PLAYER1:
    case CLocateEntry::KIND_PLAYER2: {
      const int number = entry.nKind == CLocateEntry::KIND_PLAYER1 ? 0 : 1;
      const int x = CStageLocate::ClampObjectX(entry.nX);
      const int y = CStageLocate::ClampObjectY(entry.nY);
      // The start x works out to x * 16 + 24 and the start y to -(21 - y) * 16: x 3, y 2 starts at
      // 72, -304.
      const int cellX = (x - 1) + 2;
      const int cellY = 22 - y;
      CPlayer* player = new CPlayer();
      player->Init(number);
      player->SetStartPosition(static_cast<float>((cellX - 1) * 16 + 24), static_cast<float>(-(cellY - 1) * 16));
      // The whole body starts inside the field, on the nearest cell where it fits.
      const float startX = player->GetStartPosition().x, startY = player->GetStartPosition().y;
      if (player->KeepStartInside(GetPlayRect())) {
        // The cells moved come from the pixel shift divided by 16 and truncated toward zero.
        const int movedX = x + static_cast<int>((player->GetStartPosition().x - startX) / 16.0f);
        const int movedY = y + static_cast<int>((player->GetStartPosition().y - startY) / 16.0f);
        ReportMovedObject(entry.nKind, LayoutPlace(number == 0 ? "1P" : "2P", x, y),
                          std::to_string(movedX) + ", " + std::to_string(movedY));
      }
      m_Players.push_back(player);
      break;
    }
    case CLocateEntry::KIND_GATE: {
      // Checked before anything is made: a gate of no slot would have nowhere to live.
      if (!CGate::IsValidSlot(entry.nID)) {
        DebugPrint("CStage::CreateObject : ゲート番号 %d は範囲外です (0 - 3)\n", entry.nID);
        break;
      }
      CGate* gate = new CGate();
      const int x = CStageLocate::ClampObjectX(entry.nX);
      const int y = CStageLocate::ClampObjectY(entry.nY);
      // The gate is given x - 1; the report adds 1 back so it names the layout's column.
      gate->Init(entry.nID, x - 1, y);
      // The whole picture stands inside the field, on the nearest cell where it fits.
      if (gate->KeepInside(GetPlayRect())) {
        // Slots 0 to 3 name GateA to GateD.
        const std::string keyword = std::string("Gate") + static_cast<char>('A' + entry.nID);
        ReportMovedObject(entry.nKind, LayoutPlace(keyword, x, y),
                          std::to_string(gate->GetX() + 1) + ", " + std::to_string(gate->GetY()));
      }
      // Each slot holds two gates: a new gate takes slot[0] and pushes the old one to slot[1], so
      // a third gate for one slot deletes the first.
      CGate** slot = m_pGates[entry.nID];
      delete slot[1];
      slot[1] = slot[0];
      slot[0] = gate;
      break;
    }
    default:
      break;
  }
  return 1;
}

int CStage::SetupBalls(LPDIRECT3DDEVICE7 device) {
  for (CBall* ball : m_Balls) {
    // A ball that did not set up is never started: it would stand invisible in the field.
    if (!ball->Setup(device)) continue;
    // Its size is known now: the whole ball starts inside the field, free to fall.
    const int x = ball->GetStartX(), y = ball->GetStartY();
    if (ball->KeepStartInside(GetPlayRect())) {
      char what[96], place[32];
      std::snprintf(what, sizeof what, "ID %d のボール (半径 %g) の位置 %d, %d", ball->GetID(),
                    static_cast<double>(ball->GetRadius()), x, y);
      std::snprintf(place, sizeof place, "%d, %d", ball->GetStartX(), ball->GetStartY());
      ReportMovedObject(CLocateEntry::KIND_BALL, what, place);
    }
    ball->Start();
  }
  return 1;
}

namespace {
// A ball in play is kept inside itself; a ball out of play hands the check down to its children,
// recursively.
void KeepTreeInside(CBall* ball, const RECT& field) {
  if (ball->IsInPlay()) {
    ball->KeepInside(field);
    return;
  }
  for (CBall* child : ball->GetChildren()) KeepTreeInside(child, field);
}
}  // namespace

// Frame calls this in the update pass, right after the balls' render set has moved them.
void CStage::KeepBallsInField() {
  const RECT field = GetPlayRect();
  for (CBall* ball : m_Balls) KeepTreeInside(ball, field);
}

int CStage::SetupGates(LPDIRECT3DDEVICE7 device) {
  for (auto& slot : m_pGates) {
    for (CGate* gate : slot) {
      if (gate == nullptr) continue;
      gate->Load(device);
      gate->StartAnim();
    }
    // Only a full slot is paired; a lone gate gets no partner here.
    if (slot[0] != nullptr && slot[1] != nullptr) {
      slot[0]->SetPartner(slot[1]);
      slot[1]->SetPartner(slot[0]);
    }
  }
  return 1;
}

// An unknown mode matches no player, so none is started or counted.
bool CStage::IsPlayerOfMode(int number) const {
  switch (m_nMode) {
    case MODE_PLAYER1:
      return number == 0;
    case MODE_PLAYER2:
      return number == 1;
    case MODE_BOTH:
      return true;
    default:
      return false;
  }
}

int CStage::SetupPlayers(LPDIRECT3DDEVICE7 device) {
  // A failed set-up ends the set-up of players; those not set up are never started.
  size_t ready = 0;
  for (CPlayer* player : m_Players) {
    if (!player->Setup(device)) {
      DebugPrint("CStage::SetupPlayers : プレイヤ %d の初期化に失敗しました\n", player->GetPlayerNumber());
      break;
    }
    ++ready;
  }
  // A new player stands out of play until started; only players of the mode with a life to
  // play are.
  for (size_t i = 0; i < ready; ++i) {
    CPlayer* player = m_Players[i];
    if (IsPlayerOfMode(player->GetPlayerNumber()) && player->GetLives() >= 1) player->Start();
  }
  return 1;
}

void CStage::RestartPlayers() {
  for (CPlayer* player : m_Players) {
    if (!IsPlayerOfMode(player->GetPlayerNumber()) || player->GetLives() < 1) continue;
    player->ResetForRetry();
    player->Start();
  }
}

// Retry rebuilds the try from the objects already made, without reading the layout again: clock,
// blocks, balls, enemies, players and bonus return to their start; only balls that set up are
// started again, as in SetupBalls.
int CStage::Retry() {
  m_Clock.Set(m_nTime);
  m_bClockBlink = false;
  CBlockSet::GetInstance()->RestoreAll();
  for (CBall* ball : m_Balls) {
    ball->Reset();
    if (ball->IsSetup()) ball->Start();
  }
  for (CEnemy* enemy : m_Enemies) enemy->Reset();
  RestartPlayers();
  m_ClearBonus.Reset();
  m_HitPlayers.clear();
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Leaving

void CStage::ReleaseSurfaces() {
  ReleaseSurface(m_lpBack);
  ReleaseSurface(m_lpCockpit);
  ReleaseSurface(m_lpLogo);
  ReleaseSurface(m_lpName);
}

void CStage::DeleteGates() {
  for (auto& slot : m_pGates) {
    for (CGate*& gate : slot) {
      delete gate;
      gate = nullptr;
    }
  }
}

// m_HitPlayers is emptied before the players are deleted, so it never holds a deleted player.
void CStage::ClearObjects() {
  ReleaseSurfaces();
  m_HitPlayers.clear();
  for (CBall* ball : m_Balls) delete ball;
  m_Balls.clear();
  for (CPlayer* player : m_Players) {
    // Each player's extends, lives and score are kept by player number before the player is
    // deleted.
    PlayerRecord& record = g_playerRecords[player->GetPlayerNumber()];
    record.nExtendCount = player->GetExtendCount();
    record.nLives = player->GetLives();
    record.nScore = player->GetScore();
    delete player;
  }
  m_Players.clear();
  for (CEnemy* enemy : m_Enemies) delete enemy;
  m_Enemies.clear();
  m_Locate.Clear();
  DeleteGates();
  // Items left lying or falling belong to the objects just deleted: none may stay in the set.
  // (After shut-down has deleted the set there is nothing to empty, and none is made again.)
  if (CItemSet* items = CItemSet::GetExisting()) items->Clear();
  m_ClearBonus.Release();
}

// Also runs from the destructor; every release sets its pointers back to null, so calling it again
// does no harm.
void CStage::Release() {
  for (CStageText& text : m_StageText) text.Release();
  ClearObjects();
  m_GameOver.Release();
  m_TimeUp.Release();
  m_StageStart.Release();
}

// ---------------------------------------------------------------------------------------------
// Services

void CStage::AddTime(int seconds) {
  // The clock stays between 0 and the longest time it shows, however many seconds come.
  const long long wanted = static_cast<long long>(m_Clock.GetValue()) + seconds;
  // long long keeps a huge seconds value from overflowing: a clock at 3 given -10 wants -7, is
  // held at 0 and so gets Add(-3).
  const int value = static_cast<int>(std::clamp<long long>(wanted, 0, CPlacedPopNumber::MAX_SECONDS));
  m_Clock.Add(value - m_Clock.GetValue());
}

// Enemies get a plain on/off freeze; players are frozen or released only when withPlayers is
// nonzero.
void CStage::PauseObjects(int pause, int withPlayers) {
  for (CEnemy* enemy : m_Enemies) enemy->SetFreeze(pause != 0);
  for (CBall* ball : m_Balls) ball->SetFreeze(pause);
  CItemSet::GetInstance()->Pause(pause);
  if (withPlayers) {
    for (CPlayer* player : m_Players) player->SetFreeze(pause);
  }
}

void CStage::BurstBalls() {
  for (CBall* ball : m_Balls) ball->Burst(0);
}

void CStage::ResetEnemies() {
  for (CEnemy* enemy : m_Enemies) enemy->Reset();
}

CGate* CStage::GetGate(int slot, int member) const {
  if (slot < 0 || slot >= 4 || member < 0 || member >= 2) return nullptr;
  return m_pGates[slot][member];
}

// Counts players of the mode with a life left; CountActivePlayers counts those of the mode not
// out. Play goes to game over only when both are zero.
int CStage::CountLivePlayers() {
  int count = 0;
  for (CPlayer* player : m_Players) {
    if (IsPlayerOfMode(player->GetPlayerNumber()) && player->GetLives() > 0) ++count;
  }
  return count;
}

int CStage::CountActivePlayers() {
  int count = 0;
  for (CPlayer* player : m_Players) {
    if (IsPlayerOfMode(player->GetPlayerNumber()) && !player->IsOut()) ++count;
  }
  return count;
}

// Zero here is what moves play to the clear state.
int CStage::CountBalls() {
  int count = 0;
  for (CBall* ball : m_Balls) count += ball->CountActive();
  return count;
}

// ---------------------------------------------------------------------------------------------
// States

void CStage::SetState(int state) {
  // An unknown state is logged and leaves m_nState unchanged; every other case runs its side
  // effects and then becomes the current state.
  switch (state) {
    case STATE_PLAY: {
      PauseObjects(0, 1);
      CBgmWave* music = CBgmWave::GetInstance();
      if (std::strcmp(music->GetFileName(), kStageMusic) != 0) {
        if (music->Load(kStageMusic, 0)) music->Play(1);
      }
      // Returning to play from a player down plays no "let's go".
      if (m_nState != STATE_PLAYER_DOWN) PlaySE(g_hWnd, ".\\sound\\LetsGo.wav");
      // The clock's second starts on entering play, so ready time does not count.
      m_dwClockTime = ::GetTime(0);
      break;
    }
    case STATE_READY:
      PauseObjects(1, 1);
      PlaySE(g_hWnd, ".\\sound\\AreYouReady.wav");
      m_StageStart.Start();
      break;
    case STATE_CLEAR:
      m_dwClearTime = ::GetTime(0);
      m_dwPhaseTime[0] = ::GetTime(0);
      m_nClearPhase = 1;
      m_ClearBonus.Reset();
      m_Clock.Unregister();
      break;
    case STATE_GAME_OVER:
      CBgmWave::GetInstance()->FadeOut();
      PlaySE(g_hWnd, ".\\sound\\VobGameover.wav");
      PlaySE(g_hWnd, ".\\sound\\GameOver.wav");
      m_GameOver.Start();
      break;
    case STATE_TIME_UP:
      PauseObjects(0, 1);
      m_TimeUp.Start();
      break;
    case STATE_PLAYER_DOWN:
      // Everything freezes, players included, and m_dwDownTime starts the hit-delay pause that
      // SwitchState waits out.
      PauseObjects(1, 1);
      m_dwDownTime = ::GetTime(0);
      break;
    case STATE_AFTER_CLEAR:
    case STATE_ENDED:
      break;
    default:
      DebugPrint("CStage::SetState : unknown state %d\n", state);
      return;
  }
  m_nState = state;
}

void CStage::StepClock() {
  if (!Elapsed(m_dwClockTime, 1000)) return;
  // The clock only counts down while someone of the mode still has a life, and never below 0.
  if (m_Clock.GetValue() > 0 && CountLivePlayers() > 0) m_Clock.Add(-1);
  // Blinking starts once the clock shows 10 or less (11 stepping to 10 turns it on) and stays on
  // until SetupStage or Retry turns it off.
  if (m_Clock.GetValue() < 11) m_bClockBlink = true;
  m_dwClockTime = ::GetTime(0);
}

// With a 500 ms period the clock is shown while the time modulo 500 is below 250.
bool CStage::IsClockShown() const { return !m_bClockBlink || (::GetTime(0) % kClockBlinkPeriod) < kClockBlinkPeriod / 2; }

void CStage::KnockDownByTime() {
  for (CPlayer* player : m_Players) {
    if (player->IsOut()) continue;
    // A player a ball knocked already paid for it: only a knock of this call costs a life.
    if (!player->KnockDown()) continue;
    player->LoseLife();
    m_HitPlayers.push_back(player);
  }
}

void CStage::PlayDownVoices() {
  // A player touching several balls in one frame was added once per ball; each voice plays only
  // once.
  std::vector<CPlayer*> distinct;
  for (CPlayer* player : m_HitPlayers) {
    if (std::find(distinct.begin(), distinct.end(), player) == distinct.end()) distinct.push_back(player);
  }
  for (CPlayer* player : distinct) {
    // Players now out, or no longer knocked, get no voice.
    if (player->IsOut() || !IsKnocked(player)) continue;
    PlaySE(g_hWnd, player->GetPlayerNumber() == 0 ? ".\\sound\\1pPlayerDown.wav" : ".\\sound\\2pPlayerDown.wav");
  }
  m_HitPlayers.clear();
}

void CStage::FreeWalk() {
  // Nothing happens until m_dwFreeWalkTime has passed since the clear; then every player not out
  // and not knocked is put in the clear state once.
  if (!Elapsed(m_dwClearTime, m_dwFreeWalkTime)) return;
  for (CPlayer* player : m_Players) {
    if (player->IsOut()) continue;
    const int state = player->GetState();
    if (state == CPlayer::STATE_KNOCKED || state == CPlayer::STATE_KNOCKED_DOWN || state == CPlayer::STATE_CLEAR) {
      continue;
    }
    player->SetState(CPlayer::STATE_CLEAR);
  }
}

void CStage::SwitchClear(LPDIRECT3DDEVICE7 device) {
  const int phase = m_nClearPhase;
  // Phase 1 sets up and starts the bonus; 2 waits for it to finish and pays the points; on the
  // last stage 3 and 4 count lives, otherwise 5 waits; all routes end in after-clear.
  switch (phase) {
    case 1: {
      if (!Elapsed(m_dwPhaseTime[0], m_dwPhaseWait[0])) break;
      m_ClearBonus.SetSeconds(m_Clock.GetValue());
      int mode = m_nMode;
      // In a two-player game the bonus shows those still standing; with neither standing it keeps
      // the bonus's current mode.
      if (m_nMode == MODE_BOTH) {
        bool first = false, second = false;
        for (CPlayer* player : m_Players) {
          if (player->IsOut() || IsKnocked(player)) continue;
          if (player->GetPlayerNumber() == 0) first = true;
          if (player->GetPlayerNumber() == 1) second = true;
        }
        if (first && second) {
          mode = MODE_BOTH;
        } else if (first) {
          mode = MODE_PLAYER1;
        } else if (second) {
          mode = MODE_PLAYER2;
        } else {
          mode = m_ClearBonus.GetMode();
        }
      }
      m_ClearBonus.SetMode(mode);
      LPDIRECTDRAW7 dd = GetDirectDrawFromDevice(device);
      m_ClearBonus.Setup(dd);
      if (dd != nullptr) dd->Release();
      m_ClearBonus.Reset();
      m_ClearBonus.Start();
      CBgmWave* music = CBgmWave::GetInstance();
      // Clearing the file name makes the next play load the stage music again.
      music->ClearFileName();
      music->FadeOut();
      PlaySE(g_hWnd, ".\\sound\\VobClear.wav");
      m_nClearPhase = 2;
      m_dwPhaseTime[1] = ::GetTime(0);
      break;
    }
    case 2: {
      if (!Elapsed(m_dwPhaseTime[1], m_dwPhaseWait[1])) break;
      // Both the phase's wait and the bonus's own display must be done.
      if (m_ClearBonus.GetState() != CStageClearTimeBonus::STATE_DONE) break;
      m_ClearBonus.SetPlayer1(nullptr);
      m_ClearBonus.SetPlayer2(nullptr);
      for (CPlayer* player : m_Players) {
        if (player->GetPlayerNumber() == 0) m_ClearBonus.SetPlayer1(player);
        if (player->GetPlayerNumber() == 1) m_ClearBonus.SetPlayer2(player);
      }
      // The points come from the seconds left on the clock, paid to every player still standing.
      const int points = CStageClearTimeBonus::PointsFor(m_Clock.GetValue());
      for (CPlayer* player : m_Players) {
        if (player->IsOut() || IsKnocked(player)) continue;
        player->AddScore(points);
      }
      if (m_nStageID == kLastStageID) {
        m_nClearPhase = 3;
        m_dwPhaseTime[2] = ::GetTime(0);
      } else {
        m_nClearPhase = 5;
        m_dwPhaseTime[4] = ::GetTime(0);
      }
      break;
    }
    case 3:
      if (!Elapsed(m_dwPhaseTime[2], m_dwPhaseWait[2])) break;
      m_ClearBonus.StartLifeCount();
      m_nClearPhase = 4;
      break;
    case 4:
      m_ClearBonus.LifeCountStep();
      if (m_ClearBonus.IsLifeCountDone()) SetState(STATE_AFTER_CLEAR);
      break;
    case 5:
      if (Elapsed(m_dwPhaseTime[4], m_dwPhaseWait[4])) SetState(STATE_AFTER_CLEAR);
      break;
    default:
      break;
  }
}

void CStage::SwitchState(LPDIRECT3DDEVICE7 device) {
  switch (m_nState) {
    // Order decides ties: no balls left means a clear even when every player is out or the clock
    // ran out that frame; all players out beats the time running out.
    case STATE_PLAY:
      StepClock();
      if (CountBalls() == 0) {
        SetState(STATE_CLEAR);
      } else if (CountActivePlayers() == 0) {
        if (CountLivePlayers() == 0) {
          SetState(STATE_GAME_OVER);
        } else {
          Retry();
          SetState(STATE_READY);
        }
      } else if (m_Clock.GetValue() < 1) {
        SetState(STATE_PLAYER_DOWN);
        // Set after SetState, which does not read it; the down pause hands over to time up when it
        // ends.
        m_nNextState = STATE_TIME_UP;
        // Players are knocked after the state change, so the pause starts before their lives are
        // taken.
        KnockDownByTime();
      }
      break;
    case STATE_READY:
      if (m_StageStart.GetState() == CStageBanner::STATE_DONE) SetState(STATE_PLAY);
      break;
    case STATE_CLEAR:
      FreeWalk();
      SwitchClear(device);
      break;
    case STATE_AFTER_CLEAR:
      FreeWalk();
      break;
    case STATE_GAME_OVER:
      if (m_GameOver.GetState() == CStageBanner::STATE_DONE) SetState(STATE_ENDED);
      break;
    case STATE_TIME_UP:
      if (m_TimeUp.GetState() == CStageBanner::STATE_DONE) {
        if (CountLivePlayers() == 0) {
          SetState(STATE_GAME_OVER);
        } else {
          Retry();
          SetState(STATE_READY);
        }
      }
      break;
    case STATE_PLAYER_DOWN:
      if (Elapsed(m_dwDownTime, m_dwHitDelay)) {
        // The voices follow the state change; Retry or game over may come only after that.
        SetState(m_nNextState);
        PlayDownVoices();
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Frame and collisions

void CStage::Control() {
  // In the other states the players take no input.
  if (m_nState != STATE_PLAY && m_nState != STATE_CLEAR && m_nState != STATE_AFTER_CLEAR) return;
  for (CPlayer* player : m_Players) player->Control();
}

void CStage::UpdateGates() {
  for (auto& slot : m_pGates) {
    for (CGate* gate : slot) {
      if (gate != nullptr) gate->Update();
    }
  }
}

int CStage::DrawGates(LPDIRECTDRAWSURFACE7 back) {
  int result = 1;
  for (auto& slot : m_pGates) {
    for (CGate* gate : slot) {
      // A failed gate does not stop the rest from drawing.
      if (gate != nullptr && !gate->Draw(back)) result = 0;
    }
  }
  return result;
}

int CStage::DrawBack(LPDIRECTDRAWSURFACE7 back) {
  if (back == nullptr) return 0;
  // The background and the cockpit strip are independent: one failing leaves the other drawn.
  int result = 1;
  if (m_lpBack != nullptr) {
    // The background fills the top 640x384; the cockpit's 96 rows go underneath, from row 384 to
    // 480.
    RECT rect = {0, 0, 640, 384};
    if (FAILED(back->Blt(&rect, m_lpBack, &rect, DDBLT_WAIT, nullptr))) result = 0;
  }
  if (m_lpCockpit != nullptr) {
    RECT source = {0, 0, 640, 96};
    RECT dest = {0, 384, 640, 480};
    if (FAILED(back->Blt(&dest, m_lpCockpit, &source, DDBLT_WAIT, nullptr))) result = 0;
  }
  return result;
}

int CStage::DrawLogos(LPDIRECTDRAWSURFACE7 back) {
  if (back == nullptr) return 0;
  int result = 1;
  if (m_lpLogo != nullptr) {
    RECT source = {0, 0, 235, 32};
    RECT dest = {202, 0, 437, 32};
    // The green colour key set by LoadSurface leaves the key colour transparent.
    if (FAILED(back->Blt(&dest, m_lpLogo, &source, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) result = 0;
  }
  if (m_lpName != nullptr) {
    RECT source = {0, 0, 68, 32};
    RECT dest = {40, 32, 108, 64};
    if (FAILED(back->Blt(&dest, m_lpName, &source, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) result = 0;
  }
  // The banners and the bonus picture do not depend on the logos.
  const bool bonusShown = (m_nState == STATE_CLEAR || m_nState == STATE_AFTER_CLEAR) && m_nClearPhase >= 2;
  // The bonus picture shows only from clear phase 2 on, once it is set up.
  if (bonusShown && !m_ClearBonus.Draw2D(back)) result = 0;
  if (m_nState == STATE_GAME_OVER && !m_GameOver.Draw(back)) result = 0;
  if (m_nState == STATE_TIME_UP && !m_TimeUp.Draw(back)) result = 0;
  if (m_nState == STATE_READY && !m_StageStart.Draw(back)) result = 0;
  return result;
}

int CStage::Frame(LPDIRECTDRAWSURFACE7 back, LPDIRECT3DDEVICE7 device) {
  // Worked out once, before SwitchState can change the state at the end of this call.
  const bool bonusShown = (m_nState == STATE_CLEAR || m_nState == STATE_AFTER_CLEAR) && m_nClearPhase >= 2;
  if (g_isUpdatePhase) {
    UpdateAllEffects();
    m_Clock.UpdatePop();
    if (bonusShown) m_ClearBonus.Update();
    m_GameOver.Update();
    m_TimeUp.Update();
    m_StageStart.Update();
    UpdateGates();
  } else {
    DrawBack(back);
    DrawGates(back);
    for (CPlayer* player : m_Players) player->DrawCockpit(back);
  }

  // Without a device or a scene, the call returns 0 before SwitchState, so the state does not
  // move.
  if (device == nullptr || FAILED(device->BeginScene())) return 0;
  // The render sets run in both passes, in this order; later sets draw over earlier ones.
  CRenderSet<CWire>::GetInstance()->ExecuteAll(back, device);
  CRenderSet<CBlock>::GetInstance()->ExecuteAll(back, device);
  CRenderSet<CItem>::GetInstance()->ExecuteAll(back, device);
  CRenderSet<CNumber>::GetInstance()->ExecuteAll(back, device);
  CRenderSet<CEnemy>::GetInstance()->ExecuteAll(back, device);
  CRenderSet<CBall>::GetInstance()->ExecuteAll(back, device);
  // Balls are kept inside the field after they move and before the players act on them.
  if (g_isUpdatePhase) KeepBallsInField();
  CRenderSet<CPlayer>::GetInstance()->ExecuteAll(back, device);
  CRenderSet<CFrameEffect>::GetInstance()->ExecuteAll(back, device);
  DrawAllEffects(device);
  // The numbers and the debug shapes draw nothing that the update pass could use: only the draw
  // pass draws them.
  if (!g_isUpdatePhase) {
    // The clock is hidden once the bonus takes over, in clear phase 2 and after the clear.
    const bool clockHidden =
        m_nState == STATE_AFTER_CLEAR || (m_nState == STATE_CLEAR && m_nClearPhase >= 2);
    if (!clockHidden && IsClockShown()) m_Clock.Draw(device);
    m_StageNumber.Draw(device);
    CDebugPrim::GetInstance()->Draw(device);
  }
  for (CStageText& text : m_StageText) text.Execute(device);
  if (!g_isUpdatePhase && bonusShown) m_ClearBonus.DrawNumbers(device);
  device->EndScene();

  // The logos and banners are 2D blits, so they go between the two scenes.
  if (!g_isUpdatePhase) DrawLogos(back);

  // The second scene puts the bonus numbers over the 2D blits.
  if (FAILED(device->BeginScene())) return 0;
  if (!g_isUpdatePhase && bonusShown) m_ClearBonus.DrawNumbers(device);
  device->EndScene();

  // SwitchState runs in both passes, after everything has been drawn.
  SwitchState(device);
  return 1;
}

void CStage::CheckCollisions() {
  // Collisions count only in the same states in which Control takes input.
  if (m_nState != STATE_PLAY && m_nState != STATE_CLEAR && m_nState != STATE_AFTER_CLEAR) return;
  bool hit = false;
  for (CPlayer* player : m_Players) {
    if (!player->IsHittable()) continue;
    for (CBall* ball : m_Balls) {
      // A player is added once for each ball that hits them; PlayDownVoices removes the repeats.
      if (player->TestBall(ball)) {
        hit = true;
        m_HitPlayers.push_back(player);
      }
    }
    for (CEnemy* enemy : m_Enemies) {
      if (!enemy->IsActive()) continue;
      RECT rect;
      enemy->GetRect(&rect);
      // Touching an enemy with the body or the wire hits the enemy and stops the player's fire.
      if (player->Overlaps(&rect) || player->WireHitsRect(&rect)) {
        player->StopFire();
        enemy->Hit();
      }
    }
    CItemSet::GetInstance()->Update(this, player);
    for (auto& slot : m_pGates) {
      for (CGate* gate : slot) {
        if (gate != nullptr && player->TestGate(gate)) {
          gate->Warp(player);
          // The break leaves only this slot's pair: one gate per slot can warp a player, and later
          // slots are still tested.
          break;
        }
      }
    }
  }
  for (CEnemy* enemy : m_Enemies) {
    if (!enemy->IsActive()) continue;
    RECT rect;
    enemy->GetRect(&rect);
    for (CBall* ball : m_Balls) {
      // HitRect returns the ball in its tree that touched, if any; only the first touching ball
      // affects each enemy.
      CBall* touched = ball->HitRect(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                     static_cast<float>(rect.right), static_cast<float>(rect.bottom));
      if (touched != nullptr) {
        enemy->OnHitBall(touched);
        break;
      }
    }
  }
  if (hit) {
    // A hit in any of the three states leads through the down pause back to play.
    SetState(STATE_PLAYER_DOWN);
    m_nNextState = STATE_PLAY;
  }
}
