// The busiest frame of the game: stage 10 (the most balls), at its peak: both players in play and
// firing, every ball split as far as it goes and in play, a block group breaking, the splits'
// explosions running. One update pass and one draw pass per iteration through the real platform
// layer (the SDL device on the dummy video driver), as the main loop runs them 60 times a second.
// The explosions animate on the real clock; as in the game, where a frame is 1/60 s, it follows
// the frame clock here, so an explosion runs its twelve frames whatever a tick costs. The peak is
// rebuilt (outside the timing) every 8 frames, so that every timed frame has the splits'
// explosions running; a second case times the same field once the explosions are over.
//
// Linked with bench_raster.cpp, so that one run also gives its busy frame and the plain copy of a
// 640 x 480 frame to compare with:
//   bench_stage --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "app/Input.h"
#include "app/globals.h"
#include "core/CharTemplateSet.h"
#include "core/renderset.h"
#include "core/timer.h"
#include "effect/VPXEffect.h"
#include "game_device.h"
#include "platform_testing.h"
#include "graphics/GraphicsDevice.h"
#include "graphics/Number.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Enemy.h"
#include "stage/FrameEffect.h"
#include "stage/Item.h"
#include "stage/ItemSet.h"
#include "stage/Player.h"
#include "stage/Stage.h"
#include "stage/StageAssets.h"
#include "stage/Wire.h"

namespace {

class BusyStage {
 public:
  bool Open() {
    if (!vzbench::OpenGameDevice(&device_, &back_)) return false;
    SetClockForTesting(&GetFrameClock);

    // What start-up loads for the stage.
    CCharTemplateSet::GetInstance()->LoadAll();
    CBlockSet::GetInstance()->ClearGrid();
    if (CBlockSet::GetInstance()->Init(device_) != 1) return false;
    LoadStageImages(device_);
    return stage_.Init(device_) == 1;
  }

  // Stage 10 with both players, played to its peak.
  bool BuildPeak() {
    stage_.ClearObjects();
    CBlockSet::GetInstance()->Clear();
    ClearEffects();
    ResetFrameClock();
    ResetAllTimers();
    g_playerRecords[0] = PlayerRecord{0, 3, 0};
    g_playerRecords[1] = PlayerRecord{0, 3, 0};
    CInput::SetPlayerMode(CInput::MODE_TWO_PLAYERS);
    if (stage_.SetupStage(device_, 10, CStage::MODE_BOTH) != 1) return false;
    for (int i = 0; i < 600 && stage_.GetState() != CStage::STATE_PLAY; ++i) Tick();
    if (stage_.GetState() != CStage::STATE_PLAY) return false;
    // Split down to the smallest balls, a level a tick.
    for (int level = 0; level < CBall::MAX_TREE_DEPTH; ++level) {
      std::vector<CBall*> inPlay;
      for (CBall* ball : stage_.GetBalls()) Collect(ball, &inPlay);
      for (CBall* ball : inPlay)
        if (ball->HasChildren()) ball->Hit();
      Tick();
    }
    // A block group breaking: the red ledge of the double wire.
    CBlockSet::GetInstance()->HitGroup(0, 8, 10, 1);
    // Both players fire.
    for (CPlayer* player : stage_.GetPlayers()) {
      player->SetWireType(CWire::TYPE_DOUBLE);
      player->ControlButtons(0);
      player->LaunchWire();
    }
    return true;
  }

  static void Collect(CBall* ball, std::vector<CBall*>* out) {
    if (ball->IsInPlay()) out->push_back(ball);
    for (CBall* child : ball->GetChildren()) Collect(child, out);
  }
  int BallsInPlay() {
    std::vector<CBall*> inPlay;
    for (CBall* ball : stage_.GetBalls()) Collect(ball, &inPlay);
    return static_cast<int>(inPlay.size());
  }

  // One tick as the main loop runs the stage: the update pass, then the draw pass on a cleared
  // target.
  void Tick() {
    AdvanceFrameClock();
    g_isUpdatePhase = 1;
    stage_.Control();
    stage_.CheckCollisions();
    stage_.Frame(back_, device_);
    g_isUpdatePhase = 0;
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    stage_.CheckCollisions();
    stage_.Frame(back_, device_);
  }

  void Close() {
    stage_.Release();
    CBlockSet::GetInstance()->Clear();
    ReleaseStageImages();
    ClearEffects();
    DestroyStageSingletons();
    CGraphicsDevice::DestroyInstance();
    SetClockForTesting(nullptr);
  }

 private:
  CStage stage_;
  LPDIRECT3DDEVICE7 device_ = nullptr;
  LPDIRECTDRAWSURFACE7 back_ = nullptr;
};

void BM_StageBusiestFrame(benchmark::State& state) {
  // One device for the whole run (the repetitions reuse it).
  static BusyStage stage;
  static const bool opened = stage.Open();
  // 0: the frames just after the splits, every explosion running; 1: the same field a second
  // later, the explosions over.
  const int settle = state.range(0) ? 60 : 2;
  if (!opened || !stage.BuildPeak()) {
    state.SkipWithError("cannot set the stage up");
    return;
  }
  for (int i = 0; i < settle; ++i) stage.Tick();
  // VZ_BENCH_REBUILD sets another period (a long one lets a profiler see the frames alone).
  const char* period = std::getenv("VZ_BENCH_REBUILD");
  const int rebuild = period && std::atoi(period) > 0 ? std::atoi(period) : (state.range(0) ? 20 : 8);
  int frames = 0, balls = 0, effects = 0, running = 0;
  for (auto _ : state) {
    if (++frames % rebuild == 0) {
      stage.BuildPeak();
      // The first draws after a rebuild load the explosions' textures into the cache: once per
      // run in the game, so not part of a frame's cost. With settle, the explosions end first.
      for (int i = 0; i < settle; ++i) stage.Tick();
    }
    // Only the tick is timed (manual time): the rebuilds are far costlier than a frame.
    const auto start = std::chrono::steady_clock::now();
    stage.Tick();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    balls += stage.BallsInPlay();
    for (int slot = 0; slot < 256; ++slot) {
      CVPXEffect* effect = GetRegisteredEffect(slot);
      if (effect) ++effects;
      if (effect && !effect->IsFinished()) ++running;
    }
  }
  state.counters["balls"] = benchmark::Counter(balls, benchmark::Counter::kAvgIterations);
  state.counters["effects"] = benchmark::Counter(effects, benchmark::Counter::kAvgIterations);
  state.counters["running"] = benchmark::Counter(running, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StageBusiestFrame)->Arg(0)->Arg(1)->ArgName("settled")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
