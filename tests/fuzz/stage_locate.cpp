// Fuzz target of the stage layout reader and of what the stage makes from it. The input is read as
// a layout file through the file layer; every entry it gives must lie in the field and name a
// group and an item the stage can use. Then the stage makes the layout's objects as its set-up
// does, on the headless drawing device with the game's records and pictures (blocks on the grid,
// balls set up and started, gates with their pictures, players); every object must stand wholly
// inside the field's frame. A few update passes follow, the balls moving and the players walking,
// going into gates and firing as keys from the input's bytes say, and one draw pass; balls and
// players must stay inside the field all along.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/App.h"
#include "app/Input.h"
#include "app/globals.h"
#include "core/CharTemplateSet.h"
#include "core/timer.h"
#include "effect/VPXEffect.h"
#include "fuzz_input.h"
#include "graphics/GraphicsDevice.h"
#include "platform_host.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/FrameEffect.h"
#include "stage/Gate.h"
#include "stage/Item.h"
#include "stage/Player.h"
#include "stage/Stage.h"
#include "stage/StageAssets.h"
#include "stage/StageLocate.h"
#include "stage/Wire.h"
#include "user32.h"

namespace {

const char kLayout[] = ".\\Data\\Layout.txt";
// Update passes played after the set-up, then one draw pass.
const int kUpdates = 8;

void Check(const CStageLocate& locate) {
  size_t frame = 0;
  int objects[CLocateEntry::KIND_COUNT] = {};
  for (const CLocateEntry& e : locate.GetEntries()) {
    switch (e.nKind) {
      case CLocateEntry::KIND_BLOCK:
        if (e.nX < 0 || e.nX >= CStageLocate::FIELD_WIDTH || e.nY < 0 || e.nY >= CStageLocate::FIELD_HEIGHT)
          __builtin_trap();
        if (e.nGroup < 0) {
          ++frame;
        } else {
          // Grid blocks stand inside the grid, belong to a group and carry a known item.
          if (e.nX < CStageLocate::GRID_LEFT || e.nX > CStageLocate::GRID_RIGHT) __builtin_trap();
          if (e.nY < CStageLocate::GRID_TOP || e.nY > CStageLocate::GRID_BOTTOM) __builtin_trap();
          if (e.nGroup < 0) __builtin_trap();
          if (e.nItem != -1 && e.nItem != 0 && e.nItem != 7) __builtin_trap();
          if (locate.GetCode(e.nX, e.nY) == "00") __builtin_trap();
        }
        break;
      case CLocateEntry::KIND_BALL:
      case CLocateEntry::KIND_PLAYER1:
      case CLocateEntry::KIND_PLAYER2:
      case CLocateEntry::KIND_GATE:
        // Objects stand on the grid, no more of a kind than a render set holds.
        if (e.nX < CStageLocate::OBJECT_X_MIN || e.nX > CStageLocate::OBJECT_X_MAX) __builtin_trap();
        if (e.nY < CStageLocate::OBJECT_Y_MIN || e.nY > CStageLocate::OBJECT_Y_MAX) __builtin_trap();
        if (++objects[e.nKind] > CStageLocate::MAX_OBJECTS_OF_A_KIND) __builtin_trap();
        break;
      default:
        __builtin_trap();
    }
  }
  if (frame != CStageLocate::FRAME_ENTRY_COUNT) __builtin_trap();
  if (locate.GetTime() < -1 || locate.GetTime() > CPlacedPopNumber::MAX_SECONDS) __builtin_trap();
  if (locate.GetDoubleWireCodes().size() > CStageLocate::MAX_ITEM_CODES) __builtin_trap();
  if (locate.GetSpeedUpCodes().size() > CStageLocate::MAX_ITEM_CODES) __builtin_trap();
  for (int y = -2; y < CStageLocate::FIELD_HEIGHT + 2; ++y) {
    if (locate.GetRowSize(y) > CStageLocate::MAX_ROW_CELLS) __builtin_trap();
    for (int x = -2; x < CStageLocate::FIELD_WIDTH + 2; ++x) {
      if (locate.GetCode(x, y).empty()) __builtin_trap();
    }
  }
}

// A 24-bit picture of one 16 x 16 tile of grey.
bool WriteOneTile(const char* path) {
  uint8_t file[54 + 16 * 16 * 3] = {'B', 'M'};
  auto put32 = [&file](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, sizeof file);
  put32(10, 54);
  put32(14, 40);
  put32(18, 16);
  put32(22, 16);
  file[26] = 1;
  file[28] = 24;
  put32(34, 16 * 16 * 3);
  for (size_t i = 54; i < sizeof file; ++i) file[i] = 0x80;
  return WriteFuzzInput(path, file, sizeof file);
}

// The game's folder as the stage reads it: its records and tuning (Data) and its pictures (Stage),
// linked into the working folder; no sounds, so nothing is decoded. The wall picture is one tile:
// every block cuts its picture from the wall on set-up, and the game's whole table of tiles would
// make each set-up a conversion of 256 x 160 pixels (a block whose tile is missing is still set up
// and put on the grid, with a blank picture). The explosion's twelve frames are left out too:
// every ball of a tree puts them on the device at its set-up (its explosion then draws without
// them). The ball records are the game's with their splits cut off: every ball of a tree cuts its
// picture from the whole ball sheet at its set-up, so each ball is one set-up, not up to fifteen
// (the balls' placing and moving are what the layout decides). The layout is written beside the
// records.
bool WriteBallsWithoutSplits(const std::filesystem::path& from, const char* to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("DATA ", 0) == 0) {
      // ID, NUMBER, SIZE, INIT_ANGLE, ITEM_ID, POINT, WAVE, then DISRUPT_NUM 0.
      size_t end = 0;
      for (int field = 0; field < 7 && end != std::string::npos; ++field) end = line.find(',', end + 1);
      if (end != std::string::npos) line = line.substr(0, end) + ", 0\r";
    }
    out << line << "\n";
  }
  return in.eof() && static_cast<bool>(out);
}

bool LinkGameFolder() {
  namespace fs = std::filesystem;
  const fs::path game = VZ_GAME_DIR;
  std::error_code error;
  for (const char* folder : {"Data", "Stage"}) {
    fs::remove_all(folder, error);
    fs::create_directory(folder, error);
  }
  for (const char* file : {"block.txt", "item.txt", "stage.txt", "param.txt"}) {
    fs::create_symlink(game / "Data" / file, fs::path("Data") / file, error);
    if (error) return false;
  }
  if (!WriteBallsWithoutSplits(game / "Data" / "ball.txt", "Data/ball.txt")) return false;
  for (const fs::directory_entry& entry : fs::directory_iterator(game / "Stage", error)) {
    const std::string name = entry.path().filename().string();
    if (name == "BgWall.bmp" || name.rfind("EnemyBomb", 0) == 0) continue;
    fs::create_symlink(entry.path(), fs::path("Stage") / entry.path().filename(), error);
    if (error) return false;
  }
  return WriteOneTile("Stage/BgWall.bmp");
}

// Once a process: the drawing device, the records, the shared pictures and the stage's tuning.
struct Game {
  Game() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PrepareFuzzRun(nullptr);
    if (!LinkGameFolder()) std::abort();
    // The game's own set-up of the device: its view, projection, light and render states, so that
    // everything is drawn where and as the game draws it.
    CGraphicsDevice* graphics = CGraphicsDevice::GetInstance();
    if (!graphics->Screen(nullptr, 640, 480, 16, FALSE) || !InitDirect3D(nullptr)) std::abort();
    device = graphics->GetDevice();
    back = graphics->GetBackSurface();
    if (device == nullptr || back == nullptr) std::abort();
    ResetFrameClock();
    ResetAllTimers();
    CInput::SetPlayerMode(CInput::MODE_TWO_PLAYERS);
    CCharTemplateSet::GetInstance()->LoadAll();
    CBlockSet::GetInstance()->ClearGrid();
    if (!CBlockSet::GetInstance()->Init(device) || !LoadStageImages(device) || !stage.Init(device)) std::abort();
  }
  LPDIRECT3DDEVICE7 device = nullptr;
  LPDIRECTDRAWSURFACE7 back = nullptr;
  CStage stage;
};

Game& TheGame() {
  static Game* game = new Game();
  return *game;
}

// The field inside its frame, in screen pixels.
const RECT kPlay = CStage::GetPlayRect();

bool Finite(const D3DVECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A ball in play stands inside the frame by its radius (its bounce test rounds to whole pixels:
// within one more on the right and at the bottom).
void CheckBall(CBall* ball) {
  if (!ball->IsInPlay()) {
    for (CBall* child : ball->GetChildren()) CheckBall(child);
    return;
  }
  const D3DVECTOR p = ball->GetPosition();
  const float r = ball->GetRadius();
  if (!Finite(p)) __builtin_trap();
  if (p.x - r < kPlay.left || p.x + r > kPlay.right + 1 || -p.y - r < kPlay.top || -p.y + r > kPlay.bottom + 1) {
    std::fprintf(stderr, "ball %d (radius %g) out of the field at %g, %g, started at %d, %d\n", ball->GetID(),
                 static_cast<double>(r), static_cast<double>(p.x), static_cast<double>(-p.y), ball->GetStartX(),
                 ball->GetStartY());
    __builtin_trap();
  }
}

// A player in play stands inside the frame: the rectangle that walls stop between the side walls,
// the whole body between the ceiling and the floor. A knocked player flies out of the field.
void CheckPlayer(const CPlayer* player) {
  if (!Finite(player->GetPosition())) __builtin_trap();
  if (player->IsOut() || player->GetState() == CPlayer::STATE_KNOCKED ||
      player->GetState() == CPlayer::STATE_KNOCKED_DOWN)
    return;
  const RECT narrow = player->GetNarrowRect(), body = player->GetRect();
  if (narrow.left < kPlay.left || narrow.right > kPlay.right || body.top < kPlay.top || body.bottom > kPlay.bottom)
    __builtin_trap();
}

bool InsideFrame(const RECT& r) {
  return r.left >= kPlay.left && r.right <= kPlay.right && r.top >= kPlay.top && r.bottom <= kPlay.bottom;
}

// The stage's objects of the layout, made as its set-up makes them.
void Build(Game& game) {
  CStage& stage = game.stage;
  g_playerRecords[0] = PlayerRecord{0, 3, 0};
  g_playerRecords[1] = PlayerRecord{0, 3, 0};
  if (!stage.LoadLocate(kLayout)) return;
  CBlockSet* blocks = CBlockSet::GetInstance();
  blocks->SetupAll(game.device);
  blocks->BuildGroups();
  stage.SetupBalls(game.device);
  stage.SetupGates(game.device);
  stage.SetupPlayers(game.device);

  // Every object stands wholly inside the frame: balls by their radius, players by their whole
  // body at the start, gates by their pictures.
  for (CBall* ball : stage.GetBalls()) CheckBall(ball);
  for (CPlayer* player : stage.GetPlayers()) {
    const D3DVECTOR& start = player->GetStartPosition();
    if (!Finite(start)) __builtin_trap();
    const RECT body = {
        static_cast<LONG>(start.x) - CPlayer::BODY_WIDTH / 2, static_cast<LONG>(-start.y) - CPlayer::BODY_HEIGHT / 2,
        static_cast<LONG>(start.x) + CPlayer::BODY_WIDTH / 2, static_cast<LONG>(-start.y) + CPlayer::BODY_HEIGHT / 2};
    if (!InsideFrame(body)) __builtin_trap();
    CheckPlayer(player);
  }
  for (int slot = 0; slot < CGate::SLOT_COUNT; ++slot) {
    for (int member = 0; member < 2; ++member) {
      const CGate* gate = stage.GetGate(slot, member);
      if (gate == nullptr) continue;
      RECT picture;
      gate->GetPictureRect(&picture);
      if (!InsideFrame(picture)) __builtin_trap();
    }
  }
}

// Keys held by the players, from the input's bytes: each update presses its own mix of walking,
// up (into a gate) and fire for both players.
class InputKeys : public EventHost {
 public:
  bool IsKeyDown(int virtualKey) override {
    for (int i = 0; i < kKeyCount; ++i) {
      if (kKeys[i] == virtualKey) return ((pattern >> ((i + kKeyCount * step) % 64)) & 1) != 0;
    }
    return false;
  }
  static constexpr int kKeyCount = 8;
  static constexpr int kKeys[kKeyCount] = {VK_LEFT, VK_RIGHT, VK_UP, VK_SPACE, 'J', 'L', 'I', VK_SHIFT};
  uint64_t pattern = 0;
  int step = 0;
};

uint64_t Hash(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// The objects' part of the stage's frame (its state switch left out, so that no clear show
// starts): a few update passes with the players' controls and the collisions, then one draw pass.
void Play(Game& game, uint64_t pattern) {
  CStage& stage = game.stage;
  InputKeys keys;
  keys.pattern = pattern;
  SetEventHost(&keys);
  stage.GetClock().Set(99);
  stage.SetState(CStage::STATE_PLAY);
  auto pass = [&game]() {
    if (FAILED(game.device->BeginScene())) return;
    CRenderSet<CWire>::GetInstance()->ExecuteAll(game.back, game.device);
    CRenderSet<CBlock>::GetInstance()->ExecuteAll(game.back, game.device);
    CRenderSet<CItem>::GetInstance()->ExecuteAll(game.back, game.device);
    CRenderSet<CBall>::GetInstance()->ExecuteAll(game.back, game.device);
    if (g_isUpdatePhase) game.stage.KeepBallsInField();
    CRenderSet<CPlayer>::GetInstance()->ExecuteAll(game.back, game.device);
    CRenderSet<CFrameEffect>::GetInstance()->ExecuteAll(game.back, game.device);
    DrawAllEffects(game.device);
    game.device->EndScene();
  };
  for (keys.step = 0; keys.step < kUpdates; ++keys.step) {
    AdvanceFrameClock();
    g_isUpdatePhase = 1;
    stage.Control();
    stage.CheckCollisions();
    UpdateAllEffects();
    stage.UpdateGates();
    pass();
    for (CBall* ball : stage.GetBalls()) CheckBall(ball);
    for (CPlayer* player : stage.GetPlayers()) CheckPlayer(player);
  }
  g_isUpdatePhase = 0;
  stage.DrawGates(game.back);
  pass();
  SetEventHost(nullptr);
}

void Leave(Game& game) {
  game.stage.ClearObjects();
  CBlockSet::GetInstance()->Clear();
  ClearEffects();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Game& game = TheGame();
  if (!WriteFuzzInput("Data/Layout.txt", data, size)) return 0;
  CStageLocate locate;
  if (locate.Load(kLayout)) Check(locate);
  // The same text straight from memory reads the same.
  CStageLocate memory;
  memory.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
  Check(memory);
  if (memory.GetEntries().size() != locate.GetEntries().size() || memory.GetTime() != locate.GetTime())
    __builtin_trap();
  locate.Clear();
  if (!locate.GetEntries().empty() || locate.GetTime() != -1) __builtin_trap();

  Build(game);
  Play(game, Hash(data, size));
  Leave(game);
  return 0;
}
