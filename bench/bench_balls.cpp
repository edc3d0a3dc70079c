// Balls and wires of a busy stage: four big balls split down to 32 of the smallest, and ten wires
// out, in the field's frame. One update pass and one draw pass per iteration, as the stage runs
// them 60 times a second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "core/CharTemplateSet.h"
#include "core/renderset.h"
#include "core/timer.h"
#include "effect/VPXEffect.h"
#include "game_device.h"
#include "graphics/GraphicsDevice.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Wire.h"

namespace {

// Field owns the device and back surface that vzbench::OpenGameDevice returns, plus the balls and
// wires Open creates with new; Close deletes them and then releases the shared wire, block,
// effect, template and graphics resources.
struct Field {
  LPDIRECT3DDEVICE7 device = nullptr;
  LPDIRECTDRAWSURFACE7 back = nullptr;
  std::vector<CBall*> balls;
  std::vector<CWire*> wires;

  bool Open() {
    if (!vzbench::OpenGameDevice(&device, &back)) return false;

    CCharTemplateSet::GetInstance()->LoadAll();
    CBlockSet* grid = CBlockSet::GetInstance();
    grid->ClearGrid();
    grid->Init(device);
    // Each pair is a block id and a row, all placed in column 0, so rows 0, 1, 22 and 23 get their
    // own ids; the loop below fills rows 2 to 21 with block 9500 in columns 0 and 38.
    const int frame[4][2] = {{9000, 0}, {9001, 1}, {9100, 22}, {9101, 23}};
    for (const auto& f : frame) AddBlock(f[0], 0, f[1]);
    for (int row = 2; row <= 21; row++) {
      AddBlock(9500, 0, row);
      AddBlock(9500, 38, row);
    }
    // Runs once, after every AddBlock, so set-up covers the whole grid.
    grid->SetupAll(device);
    CWire::LoadAll(device);

    for (int i = 0; i < 4; i++) {
      CBall* ball = new CBall();
      ball->Init(1812, 100.0f + 140.0f * static_cast<float>(i), 120.0f);
      if (!ball->Setup(device)) return false;
      ball->Start();
      balls.push_back(ball);
    }
    // Split every tree down to the smallest balls.
    for (int level = 0; level < 3; level++) {
      for (CBall* ball : balls) Hit(ball);
    }
    for (int i = 0; i < 10; i++) {
      CWire* wire = new CWire();
      // The second argument alternates 0, 1, 0, ... across the ten wires.
      wire->Init(2, i % 2);
      wire->Setup(device);
      // The x positions run from 60 + 55·0 = 60 up to 60 + 55·9 = 555, all launched at y -352.
      wire->Launch(60.0f + 55.0f * static_cast<float>(i), -352.0f);
      wires.push_back(wire);
    }
    return true;
  }
  static void AddBlock(int id, int x, int y) {
    CBlock* block = new CBlock();
    block->Init(id, x, y, -1, -1);
    CBlockSet::GetInstance()->AddBlock(block);
  }
  // A ball in play is hit only if it has children, and the walk stops there. A ball not in play
  // hands the call to each of its children, so repeated calls reach the next level down.
  static void Hit(CBall* ball) {
    if (ball->IsInPlay()) {
      if (ball->HasChildren()) ball->Hit();
      return;
    }
    for (CBall* child : ball->GetChildren()) Hit(child);
  }
  // Wires and balls are deleted before the sets they draw from are released, and the singletons
  // are destroyed last.
  void Close() {
    for (CWire* wire : wires) delete wire;
    for (CBall* ball : balls) delete ball;
    CWire::ReleaseAll();
    CBlockSet::GetInstance()->Clear();
    CBlockSet::ReleaseTiles();
    CBlockSet::DestroyInstance();
    ClearEffects();
    CCharTemplateSet::DestroyInstance();
    CGraphicsDevice::DestroyInstance();
  }
  void Relaunch() {
    // Any wire that has gone idle is relaunched at the x of its current base and the same y as in
    // Open.
    for (CWire* wire : wires)
      if (wire->IsIdle()) wire->Launch(wire->GetCurrent()->GetBase().x, -352.0f);
  }
};

void BM_BallsAndWiresFrame(benchmark::State& state) {
  Field field;
  if (!field.Open()) {
    state.SkipWithError("cannot set the field up");
    return;
  }
  // The same ExecuteAll calls run twice: with g_isUpdatePhase at 1 for the update pass, then at 0
  // inside the scene for the draw pass. Wires come before balls in both passes.
  for (auto _ : state) {
    AdvanceFrameClock();
    g_isUpdatePhase = 1;
    CRenderSet<CWire>::GetInstance()->ExecuteAll(field.back, field.device);
    CRenderSet<CBall>::GetInstance()->ExecuteAll(field.back, field.device);
    g_isUpdatePhase = 0;
    // Clears colour to white and depth to 1.0 before the draw pass.
    field.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    field.device->BeginScene();
    CRenderSet<CWire>::GetInstance()->ExecuteAll(field.back, field.device);
    CRenderSet<CBall>::GetInstance()->ExecuteAll(field.back, field.device);
    field.device->EndScene();
    field.Relaunch();
  }
  field.Close();
}
BENCHMARK(BM_BallsAndWiresFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
