// The automatic player of the whole-stage tests. It plays a stage in process, one tick at a time
// on the frame clock, as a person at the keyboard would: it looks at the stage (balls, blocks,
// gates, its own player and wires), decides, and holds or releases the keys of its player's key
// set. It never moves, hits or protects anything itself.
//
// What it does each tick, per player:
//  - predicts every ball in play a second or so ahead (gravity, the floor's bounce, the field's
//    edges and the solid blocks near its path) and keeps its body out of their way, choosing
//    between going to its target, standing, and fleeing left or right;
//  - picks as target the nearest ball its wire can reach from the floor it stands on (through
//    blocks its wire breaks), or, when none is, the nearest gate that leads towards one;
//  - fires when the wire, rising from its feet, would meet a ball on its way up, or would break a
//    block that holds one.
// The recorder keeps the button masks of every tick, so that a play can be replayed exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "app/Input.h"
#include "effect/VPXEffect.h"
#include "stage/Ball.h"
#include "stage/Block.h"
#include "stage/BlockSet.h"
#include "stage/Gate.h"
#include "stage/Player.h"
#include "stage/Stage.h"
#include "stage/Wire.h"
#include "user32.h"

namespace autoplay {

const int kCell = 16;
const int kColumns = 40;
const int kRows = 24;
const float kFieldWidth = 640.0f;

// The keys of each key set: left, right, up, fire.
struct KeySet {
  int left, right, up, fire;
};
inline const KeySet& KeysOf(int player) {
  static const KeySet kSets[2] = {{VK_LEFT, VK_RIGHT, VK_UP, VK_SPACE},
                                  {VK_NUMPAD4, VK_NUMPAD6, VK_NUMPAD8, VK_NUMPAD0}};
  return kSets[player & 1];
}

// The keys a button mask holds for a player.
inline void AddKeys(int player, int buttons, std::set<int>* keys) {
  const KeySet& k = KeysOf(player);
  if (buttons & CInput::BUTTON_LEFT) keys->insert(k.left);
  if (buttons & CInput::BUTTON_RIGHT) keys->insert(k.right);
  if (buttons & CInput::BUTTON_UP) keys->insert(k.up);
  if (buttons & CInput::BUTTON_FIRE) keys->insert(k.fire);
}

inline void CollectInPlay(CBall* ball, std::vector<CBall*>* out) {
  if (ball->IsInPlay()) out->push_back(ball);
  for (CBall* child : ball->GetChildren()) CollectInPlay(child, out);
}
inline std::vector<CBall*> BallsInPlay(CStage& stage) {
  std::vector<CBall*> balls;
  for (CBall* ball : stage.GetBalls()) CollectInPlay(ball, &balls);
  return balls;
}
inline int CountEffects() {
  int n = 0;
  for (int slot = 0; slot < 256; ++slot)
    if (GetRegisteredEffect(slot)) ++n;
  return n;
}

inline CBlock* BlockAt(int column, int row) {
  if (column < 0 || row < 0 || column >= kColumns || row >= kRows) return nullptr;
  return CBlockSet::GetInstance()->GetBlockAt(column, row);
}
inline bool SolidAt(int column, int row) {
  CBlock* b = BlockAt(column, row);
  return b && b->IsSolid();
}
inline bool SolidAtPoint(float x, float sy) {
  if (x < 0.0f || sy < 0.0f) return false;
  return SolidAt(static_cast<int>(x) / kCell, static_cast<int>(sy) / kCell);
}

// A ball as the player sees it, stepped ahead in screen coordinates (sy grows downward).
struct BallGuess {
  float x, sy, r, vx, vUp, g, bounce;
  void Step() {
    float nsy = sy - vUp;
    // Solid blocks under or over the ball's centre column turn it round.
    if (vUp < 0.0f) {
      const float bottom = nsy + r;
      if (SolidAtPoint(x, bottom)) {
        const int row = static_cast<int>(bottom) / kCell;
        nsy = sy;
        vUp = (row >= 22 && bounce > 0.0f) ? bounce : -vUp - g;
      }
    } else if (SolidAtPoint(x, nsy - r)) {
      nsy = sy;
      vUp = -vUp - g;
    }
    float nx = x + vx;
    if (nx - r < 0.0f || nx + r > kFieldWidth || SolidAtPoint(nx + (vx > 0 ? r : -r), nsy)) {
      nx = x;
      vx = -vx;
    }
    x = nx;
    sy = nsy;
    if (sy + r > 480.0f) vUp = std::fabs(vUp);
    vUp -= g;
  }
};

inline BallGuess Guess(CBall* ball) {
  const D3DVECTOR p = ball->GetPosition();
  return BallGuess{p.x, -p.y, ball->GetRadius(), ball->GetVelocityX(), ball->GetVelocityY(), ball->GetGravity(),
                   ball->GetFloorBounceSpeed()};
}

// Distance from a point to a rectangle (0 inside).
inline float RectDistance(float x, float y, float left, float top, float right, float bottom) {
  const float dx = std::max({left - x, 0.0f, x - right});
  const float dy = std::max({top - y, 0.0f, y - bottom});
  return std::sqrt(dx * dx + dy * dy);
}

// One player's decisions.
class Bot {
 public:
  explicit Bot(int number) : number_(number) {}

  // The buttons to hold this tick.
  int Decide(CStage& stage, CPlayer* me) {
    if (!me || me->IsOut() || stage.GetState() != CStage::STATE_PLAY) return 0;
    if (me->GetState() != CPlayer::STATE_NORMAL) return 0;
    const D3DVECTOR p = me->GetPosition();
    px_ = p.x;
    psy_ = -p.y;
    balls_.clear();
    ballOf_.clear();
    for (CBall* ball : BallsInPlay(stage)) {
      BallGuess g = Guess(ball);
      // A player on a raised floor has nothing to fear from balls under that floor.
      if (g.sy - g.r > psy_ + 32.0f && FloorUnder(g.x, psy_ + 33.0f)) continue;
      balls_.push_back(g);
      ballOf_.push_back(ball);
    }
    Predict();

    float target = px_;
    bool gate = false;
    ChooseTarget(stage, &target, &gate);

    int buttons = 0;
    // The best way out without firing, over the field's spots.
    bestStill_ = -1e9f;
    for (float x = 24.0f; x <= kFieldWidth - 24.0f; x += 48.0f)
      bestStill_ = std::max(bestStill_, PlanClearance(x, me->GetWalkSpeed(), me->IsLaunched() ? 8 : 0));
    bestStill_ = std::max(bestStill_, PlanClearance(px_, me->GetWalkSpeed(), me->IsLaunched() ? 8 : 0));
    // Fire first: a launch stands the player still for a moment, so only when that is safe.
    if (ShouldFire(stage, me)) {
      buttons |= (fireHeld_ ? 0 : CInput::BUTTON_FIRE);
    }
    fireHeld_ = (buttons & CInput::BUTTON_FIRE) != 0;


    // Plans: to the target, stand, or walk to one of the field's spots, away from danger.
    const float speed = me->GetWalkSpeed();
    std::vector<float> plans = {target, px_};
    for (float x = 24.0f; x <= kFieldWidth - 24.0f; x += 48.0f) plans.push_back(x);
    size_t best = 1;
    float bestScore = -1e9f;
    for (size_t i = 0; i < plans.size(); ++i) {
      const float c = PlanClearance(plans[i], speed, me->IsLaunched() ? 8 : 0);
      const float end = Walk(plans[i], speed, kLook);
      const float score = c >= kSafe ? 1000.0f - std::fabs(end - target) * 0.2f - (i == 0 ? 0.0f : 2.0f) +
                                           std::min(c, 40.0f) * 0.1f
                                     : c;
      if (score > bestScore) {
        bestScore = score;
        best = i;
      }
    }
    const float goal = plans[best];
    char note[96];
    std::snprintf(note, sizeof note, "target %.0f goal %.0f score %.1f gate %d", target, goal, bestScore, gate ? 1 : 0);
    note_ = note;
    if (goal < px_ - speed * 0.5f) buttons |= CInput::BUTTON_LEFT;
    else if (goal > px_ + speed * 0.5f) buttons |= CInput::BUTTON_RIGHT;
    if (gate && best == 0 && std::fabs(goal - px_) <= 6.0f) buttons |= CInput::BUTTON_UP;
    return buttons;
  }

  // After a lost life the stage starts again: like a person, the player then tries another
  // style (looking less or further ahead, turning sooner or later).
  void SetAttempt(int attempt) {
    static const int kStyles[4][2] = {{60, 15}, {70, 15}, {60, 10}, {50, 15}};
    kLook = kStyles[attempt & 3][0];
    kTurn = kStyles[attempt & 3][1];
  }

  // What the last decision was, for traces.
  std::string note_;

 private:
  // How far ahead it looks, and after how many ticks a way may turn.
  int kLook = 60;
  int kTurn = 15;
  static constexpr float kSafe = 6.0f;
  static constexpr float kTop = 8.0f;

  void Predict() {
    future_.assign(kLook + 1, {});
    std::vector<BallGuess> now = balls_;
    for (int t = 0; t <= kLook; ++t) {
      future_[t] = now;
      for (BallGuess& b : now) b.Step();
    }
  }

  // The player's x after walking t ticks towards `goal`, stopped by walls.
  float Walk(float goal, float speed, int t, int still = 0) const {
    float x = px_;
    for (int i = still; i < t; ++i) {
      const float step = goal > x ? std::min(speed, goal - x) : -std::min(speed, x - goal);
      if (step == 0.0f) break;
      const float nx = x + step;
      const float edge = nx + (step > 0 ? 24.0f : -24.0f);
      if (edge < 0.0f || edge > kFieldWidth || SolidAtPoint(edge, psy_ - 16.0f) || SolidAtPoint(edge, psy_ + 16.0f))
        break;
      x = nx;
    }
    return x;
  }

  // One tick of walking from x towards goal, stopped by walls.
  float StepX(float x, float goal, float speed) const {
    const float step = goal > x ? std::min(speed, goal - x) : -std::min(speed, x - goal);
    if (step == 0.0f) return x;
    const float nx = x + step;
    const float edge = nx + (step > 0 ? 24.0f : -24.0f);
    if (edge < 0.0f || edge > kFieldWidth || SolidAtPoint(edge, psy_ - 16.0f) || SolidAtPoint(edge, psy_ + 16.0f))
      return x;
    return nx;
  }
  // Least distance between the balls of a tick and the player's hit box at x.
  float Gap(const std::vector<BallGuess>& balls, float x, int t) const {
    float least = 1e9f;
    for (const BallGuess& b : balls) {
      const float d = RectDistance(b.x, b.sy, x - 12.0f, psy_ - kTop, x + 12.0f, psy_ + 32.0f) - b.r;
      // Near dangers count fully, far ones less (the guess grows poorer).
      least = std::min(least, d + t * 0.05f);
    }
    return least;
  }

  // How clear the player stays walking to goal for a while (standing `still` ticks first), then
  // taking the best way on from there: the least distance to a ball over the look-ahead.
  float PlanClearance(float goal, float speed, int still) const { return PlanClearanceIn(future_, goal, speed, still); }
  float PlanClearanceIn(const std::vector<std::vector<BallGuess>>& future, float goal, float speed, int still) const {
    const int turn = std::max(kTurn, still + 4);
    float x = px_;
    float first = 1e9f;
    for (int t = 1; t <= turn; ++t) {
      if (t > still) x = StepX(x, goal, speed);
      first = std::min(first, Gap(future[t], x, t));
    }
    if (first < kSafe) return first;
    float best = -1e9f;
    for (float next = 24.0f; next <= kFieldWidth - 24.0f + 1.0f; next += 48.0f) {
      float y = x, least = 1e9f;
      for (int t = turn + 1; t <= kLook && least > best; ++t) {
        y = StepX(y, next, speed);
        least = std::min(least, Gap(future[t], y, t));
      }
      best = std::max(best, least);
      if (best >= first) break;
    }
    return std::min(first, best);
  }

  // After a launch the player stands still for the wire delay; the ball the wire meets splits into
  // its children (whose start a player knows from seeing balls split). True when some way out of
  // that future keeps the player clear.
  bool SafeToFire(size_t hit, int hitT, float speed) const {
    std::vector<std::vector<BallGuess>> future(future_.size());
    std::vector<BallGuess> children;
    const BallGuess at = future_[static_cast<size_t>(hitT)][hit];
    for (CBall* child : ballOf_[hit]->GetChildren()) {
      const float a = child->GetAngle(), v = child->GetInitSpeed();
      children.push_back(BallGuess{at.x, at.sy, child->GetRadius(), std::cos(a) * v, std::sin(a) * v, child->GetGravity(),
                                   child->GetFloorBounceSpeed()});
    }
    for (size_t t = 0; t < future_.size(); ++t) {
      for (size_t i = 0; i < future_[t].size(); ++i)
        if (i != hit || static_cast<int>(t) < hitT) future[t].push_back(future_[t][i]);
      if (static_cast<int>(t) >= hitT) {
        for (BallGuess& c : children) {
          future[t].push_back(c);
          c.Step();
        }
      }
    }
    // Safe, or (when nothing is safe anyway) no worse than not firing.
    float least = -1e9f;
    for (float goal = 24.0f; goal <= kFieldWidth - 24.0f; goal += 48.0f)
      least = std::max(least, PlanClearanceIn(future, goal, speed, 8));
    least = std::max(least, PlanClearanceIn(future, px_, speed, 8));
    return least >= kSafe || least >= bestStill_ - 1.0f;
  }

  // Top of the first solid block above the feet in the column of x (the wire's stop), and the
  // block itself.
  float WireStop(float x, CBlock** block) const {
    const int column = static_cast<int>(x) / kCell;
    for (int row = static_cast<int>(psy_ + 31.0f) / kCell; row >= 0; --row) {
      CBlock* b = BlockAt(column, row);
      if (b && b->IsSolid()) {
        if (block) *block = b;
        return static_cast<float>((row + 1) * kCell);
      }
    }
    if (block) *block = nullptr;
    return 0.0f;
  }

  bool ShouldFire(CStage& stage, CPlayer* me) {
    if (!me->IsOnGround() || me->IsLaunched() || !me->IsFireAllowed()) return false;
    bool idle = false;
    for (int i = 0; i < me->GetWireCount() && i < CPlayer::WIRE_SLOTS; ++i)
      if (me->GetWire(i) && me->GetWire(i)->IsIdle()) idle = true;
    if (!idle) return false;
    CBlock* stopBlock = nullptr;
    const float stop = WireStop(px_, &stopBlock);
    const float feet = psy_ + 32.0f;
    const float speed = me->GetWire(0) ? std::max(1.0f, me->GetWire(0)->GetSpeed()) : 5.0f;
    // The wire: x = px - 1, from the feet up to the tip.
    const float wx = px_ - 1.0f;
    for (int t = 1; t <= kLook; ++t) {
      const float tip = std::max(stop, feet - speed * t);
      for (size_t i = 0; i < future_[t].size(); ++i) {
        const BallGuess& b = future_[t][i];
        if (std::fabs(b.x - wx) < b.r - 2.0f && b.sy + b.r * 0.5f > tip && b.sy < feet)
          return SafeToFire(i, t, me->GetWalkSpeed());
      }
    }
    // A block that breaks and holds a ball above it.
    if (breakBlocks_ && stopBlock && stopBlock->IsBreakableBy(me->GetWireType())) {
      for (CBall* ball : BallsInPlay(stage)) {
        const D3DVECTOR p = ball->GetPosition();
        if (-p.y < stop && std::fabs(p.x - px_) < 80.0f) return true;
      }
    }
    return false;
  }

  bool FloorUnder(float x, float sy) const { return SolidAtPoint(x, sy); }

  // Whether the player standing at (x, sy) can walk to tx on the same floor.
  static bool Walkable(float x, float sy, float tx) {
    const float feet = sy + 40.0f;
    const float lo = std::min(x, tx), hi = std::max(x, tx);
    for (float cx = lo; cx <= hi; cx += 8.0f) {
      if (SolidAtPoint(cx, sy - 16.0f) || SolidAtPoint(cx, sy + 16.0f)) return false;
      // The floor must carry the player all the way (a raised floor's edge drops it).
      if (feet < 350.0f && !SolidAtPoint(cx, feet) && !SolidAtPoint(cx - 20.0f, feet) && !SolidAtPoint(cx + 20.0f, feet))
        return false;
    }
    return true;
  }

  // Whether a wire fired at x from the floor of sy reaches the height of a ball (through blocks
  // that break).
  static bool WireReaches(float x, float sy, float ballSy, int wireType, bool throughBreakable) {
    const int column = static_cast<int>(x) / kCell;
    for (int row = static_cast<int>(sy + 31.0f) / kCell; row >= 0 && (row + 1) * kCell > ballSy; --row) {
      CBlock* b = BlockAt(column, row);
      if (b && b->IsSolid() && (!throughBreakable || !b->IsBreakableBy(wireType))) return false;
    }
    return true;
  }

  // The nearest x on this floor under a ball that a wire reaches, or none.
  bool ReachableBall(float x, float sy, int wireType, float* tx, bool throughBreakable = true) const {
    float best = 1e9f;
    bool found = false;
    for (const BallGuess& b : balls_) {
      if (b.sy > sy + 32.0f) continue;  // under this floor
      for (float dx = 0.0f; dx <= b.r; dx += 8.0f) {
        for (int side = -1; side <= 1; side += 2) {
          const float cx = std::min(std::max(b.x + side * dx, 24.0f), kFieldWidth - 24.0f);
          if (!Walkable(x, sy, cx) || !WireReaches(cx, sy, b.sy, wireType, throughBreakable)) continue;
          const float d = std::fabs(cx - x);
          if (d < best) {
            best = d;
            *tx = cx;
            found = true;
          }
        }
      }
    }
    return found;
  }

  void ChooseTarget(CStage& stage, float* target, bool* gate) {
    CPlayer* me = nullptr;
    for (CPlayer* p : stage.GetPlayers())
      if (p->GetPlayerNumber() == number_) me = p;
    const int wireType = me ? me->GetWireType() : 0;
    float tx = px_;
    // Balls in reach, through blocks that break (breaking them brings their balls down).
    breakBlocks_ = true;
    if (ReachableBall(px_, psy_, wireType, &tx)) {
      // Stand a little off the ball's line, so that the wire meets it as it passes.
      *target = tx;
      return;
    }
    // Gates: breadth first over warps until a floor from which a ball is in reach.
    struct Node {
      float x, sy;
      float firstX;
      int depth;
    };
    std::vector<CGate*> gates;
    for (int s = 0; s < CGate::SLOT_COUNT; ++s)
      for (int m = 0; m < 2; ++m)
        if (stage.GetGate(s, m)) gates.push_back(stage.GetGate(s, m));
    std::deque<Node> queue;
    std::set<CGate*> seen;
    queue.push_back({px_, psy_, -1.0f, 0});
    while (!queue.empty()) {
      const Node n = queue.front();
      queue.pop_front();
      if (n.depth > 0) {
        float ignored = 0.0f;
        if (ReachableBall(n.x, n.sy, wireType, &ignored)) {
          *target = n.firstX;
          *gate = true;
          return;
        }
      }
      if (n.depth >= 4) continue;
      for (CGate* g : gates) {
        if (seen.count(g) || !g->GetPartner()) continue;
        int c = 0, r = 0;
        g->GetCell(&c, &r);
        const float gx = static_cast<float>(c * kCell + 8);
        const float gsy = static_cast<float>((r - 1) * kCell);
        if (std::fabs(gsy - n.sy) > 20.0f || !Walkable(n.x, n.sy, gx)) continue;
        seen.insert(g);
        g->GetPartner()->GetCell(&c, &r);
        queue.push_back({static_cast<float>(c * kCell + 8), static_cast<float>((r - 1) * kCell),
                         n.depth == 0 ? gx : n.firstX, n.depth + 1});
      }
    }
    // Nothing in reach anywhere: wait in the middle of the floor, safe.
    *target = px_;
  }

  int number_;
  float px_ = 0.0f, psy_ = 0.0f;
  bool fireHeld_ = false;
  bool breakBlocks_ = false;
  float bestStill_ = 0.0f;
  std::vector<BallGuess> balls_;
  std::vector<CBall*> ballOf_;
  std::vector<std::vector<BallGuess>> future_;
};

// What a play measured.
struct PlayReport {
  int stage = 0;
  int mode = 0;
  bool cleared = false;
  int endState = 0;
  int ticks = 0;         // ticks from the start of play to the clear
  int secondsUsed = 0;   // the stage clock's seconds used
  int livesLost = 0;
  int timeUps = 0;
  int score[2] = {0, 0};
  int mostBalls = 0;
  int mostEffects = 0;
};

// A 64-bit FNV-1a hash of bytes, continued from h.
inline uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// A 64-bit FNV-1a hash of a surface's pixels.
inline uint64_t HashSurface(IDirectDrawSurface7* surface, DWORD firstRow = 0) {
  uint64_t h = 1469598103934665603ull;
  if (!surface) return h;
  DDSURFACEDESC2 d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  if (surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return h;
  const size_t rowBytes = d.dwWidth * (d.ddpfPixelFormat.dwRGBBitCount / 8);
  for (DWORD y = firstRow; y < d.dwHeight; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch;
    for (size_t i = 0; i < rowBytes; ++i) {
      h ^= row[i];
      h *= 1099511628211ull;
    }
  }
  surface->Unlock(nullptr);
  return h;
}

}  // namespace autoplay
