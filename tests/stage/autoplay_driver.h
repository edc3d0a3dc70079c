// Plays whole stages with the automatic player on the stage fixture, records the buttons of every
// tick, and replays recordings. Shared by the play-through and the replay tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "autoplay_support.h"
#include "stage_support.h"

namespace autoplay {

// The buttons of every tick of a play, and checkpoints of what the play looked like.
struct Checkpoint {
  int tick = 0;
  int state = 0;
  int score[2] = {0, 0};
  int lives[2] = {0, 0};
  int balls = 0;
  uint64_t frameHash = 0;
  uint64_t fieldHash = 0;
  bool operator==(const Checkpoint& o) const {
    return tick == o.tick && state == o.state && score[0] == o.score[0] && score[1] == o.score[1] &&
           lives[0] == o.lives[0] && lives[1] == o.lives[1] && balls == o.balls && frameHash == o.frameHash &&
           fieldHash == o.fieldHash;
  }
  std::string Text() const {
    char line[240];
    std::snprintf(line, sizeof line, "tick %d state %d score %d %d lives %d %d balls %d frame %016llx field %016llx",
                  tick, state, score[0], score[1], lives[0], lives[1], balls, static_cast<unsigned long long>(frameHash),
                  static_cast<unsigned long long>(fieldHash));
    return line;
  }
};

struct Recording {
  int stage = 0;
  int mode = 0;
  std::vector<int> buttons[2];  // per tick, per player
  std::vector<Checkpoint> checkpoints;

  // Text form: a head line, then runs of equal button pairs, then checkpoints.
  std::string Text() const {
    std::ostringstream out;
    out << "# Buttons of every tick of a recorded play (runs: count, player 1 mask, player 2 mask)\n";
    out << "stage " << stage << " mode " << mode << " ticks " << buttons[0].size() << "\n";
    size_t i = 0;
    while (i < buttons[0].size()) {
      size_t j = i;
      while (j < buttons[0].size() && buttons[0][j] == buttons[0][i] && buttons[1][j] == buttons[1][i]) ++j;
      out << "run " << (j - i) << " " << std::hex << buttons[0][i] << " " << buttons[1][i] << std::dec << "\n";
      i = j;
    }
    for (const Checkpoint& c : checkpoints) out << "check " << c.Text() << "\n";
    return out.str();
  }
  static bool Parse(const std::string& text, Recording* r) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string key;
      words >> key;
      if (key == "stage") {
        std::string w;
        size_t ticks = 0;
        words >> r->stage >> w >> r->mode >> w >> ticks;
      } else if (key == "run") {
        size_t count = 0;
        int a = 0, b = 0;
        words >> count >> std::hex >> a >> b >> std::dec;
        if (!words || count > 1000000) return false;
        r->buttons[0].insert(r->buttons[0].end(), count, a);
        r->buttons[1].insert(r->buttons[1].end(), count, b);
      } else if (key == "check") {
        Checkpoint c;
        std::string w, hash, field;
        words >> w >> c.tick >> w >> c.state >> w >> c.score[0] >> c.score[1] >> w >> c.lives[0] >> c.lives[1] >> w >>
            c.balls >> w >> hash >> w >> field;
        if (!words) return false;
        c.frameHash = std::stoull(hash, nullptr, 16);
        c.fieldHash = std::stoull(field, nullptr, 16);
        r->checkpoints.push_back(c);
      } else {
        return false;
      }
    }
    return r->buttons[0].size() == r->buttons[1].size();
  }
};

// Ticks between checkpoints of a recording.
const int kCheckEvery = 240;

class PlayFixture : public stagetest::StageFixture {
 protected:
  // The automatic player plays the game's own tuning, not the fixed one of the other stage tests.
  void SetUp() override {
    StageFixture::SetUp();
    if (HasFatalFailure()) return;
    std::error_code ec;
    stagetest::fs::copy_file(stagetest::fs::path(VZ_GAME_DIR) / "Data" / "param.txt", "Data/param.txt",
                             stagetest::fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << "cannot copy the game's param.txt: " << ec.message();
  }
  void TearDown() override {
    CInput::SetPlayerMode(CInput::MODE_ONE_PLAYER);
    StageFixture::TearDown();
    SetClockForTesting(nullptr);
  }

  Checkpoint Look(int tick) {
    Checkpoint c;
    c.tick = tick;
    c.state = stage_.GetState();
    for (int n = 0; n < 2; ++n) {
      CPlayer* p = PlayerOf(n);
      c.score[n] = p ? p->GetScore() : 0;
      c.lives[n] = p ? p->GetLives() : 0;
    }
    c.balls = static_cast<int>(BallsInPlay(stage_).size());
    // The explosions' particles and rings draw on random numbers seeded from the date and cover
    // the field, so the frame compared is the cockpit strip under it (lives, scores, items); the
    // field is compared through the exact places and speeds of every ball and player.
    c.frameHash = HashSurface(Back(), 384);
    uint64_t h = 1469598103934665603ull;
    for (CBall* b : BallsInPlay(stage_)) {
      const float v[4] = {b->GetPosition().x, b->GetPosition().y, b->GetVelocityX(), b->GetVelocityY()};
      h = HashBytes(h, v, sizeof v);
    }
    for (CPlayer* p : stage_.GetPlayers()) {
      const float v[2] = {p->GetPosition().x, p->GetPosition().y};
      h = HashBytes(h, v, sizeof v);
    }
    c.fieldHash = h;
    return c;
  }

  // Plays a stage: with the bots when `replay` is null (recording into `record` if given), else
  // pressing the recorded buttons. Plays until the clear is counted, the game is over, or the
  // tick limit.
  PlayReport Play(int id, int mode, Recording* record, const Recording* replay = nullptr,
                  std::string* mismatch = nullptr) {
    PlayReport report;
    report.stage = id;
    report.mode = mode;
    CInput::SetPlayerMode(mode == CStage::MODE_BOTH ? CInput::MODE_TWO_PLAYERS : CInput::MODE_ONE_PLAYER);
    g_playerRecords[0] = PlayerRecord{0, 3, 0};
    g_playerRecords[1] = PlayerRecord{0, 3, 0};
    // Every play starts from the same clocks and the same random numbers (the effects draw on
    // them), so that the same buttons give the same game.
    // The explosions animate on the real clock: here it follows the frame clock.
    SetClockForTesting(&GetFrameClock);
    ResetFrameClock();
    ResetAllTimers();
    std::srand(1);
    if (Build(id, mode) != 1) return report;
    if (record) {
      *record = Recording();
      record->stage = id;
      record->mode = mode;
    }
    Bot bots[2] = {Bot(0), Bot(1)};
    int lastLives[2] = {-1, -1};
    bool clockRead = false;
    const int limit = replay ? static_cast<int>(replay->buttons[0].size()) : 12000;
    size_t nextCheck = 0;
    int tick = 0;
    for (; tick < limit; ++tick) {
      const int state = stage_.GetState();
      if (state == CStage::STATE_AFTER_CLEAR || state == CStage::STATE_ENDED) break;
      int masks[2] = {0, 0};
      for (int n = 0; n < 2; ++n) {
        if (replay) {
          masks[n] = replay->buttons[n][static_cast<size_t>(tick)];
        } else if (stage_.IsPlayerOfMode(n)) {
          masks[n] = bots[n].Decide(stage_, PlayerOf(n));
        }
      }
      keys_.keys.clear();
      // In one-player mode both key sets drive the one player; the bot uses the first.
      for (int n = 0; n < 2; ++n) AddKeys(mode == CStage::MODE_BOTH ? n : 0, masks[n], &keys_.keys);
      if (record) {
        record->buttons[0].push_back(masks[0]);
        record->buttons[1].push_back(masks[1]);
      }
      if (std::getenv("VZ_AUTOPLAY_TRACE"))
        for (int n = 0; n < 2; ++n)
          if (stage_.IsPlayerOfMode(n)) Remember(tick, n, masks[n], replay ? std::string() : bots[n].note_);
      Tick();
      if (state == CStage::STATE_PLAY) ++report.ticks;
      report.mostBalls = std::max(report.mostBalls, static_cast<int>(BallsInPlay(stage_).size()));
      report.mostEffects = std::max(report.mostEffects, CountEffects());
      if (stage_.GetState() == CStage::STATE_TIME_UP && state != CStage::STATE_TIME_UP) ++report.timeUps;
      for (int n = 0; n < 2; ++n) {
        CPlayer* p = PlayerOf(n);
        if (!p || !stage_.IsPlayerOfMode(n)) continue;
        if (lastLives[n] >= 0 && p->GetLives() < lastLives[n]) {
          report.livesLost += lastLives[n] - p->GetLives();
          bots[n].SetAttempt(report.livesLost);
          if (std::getenv("VZ_AUTOPLAY_TRACE")) Trace(tick, n);
        }
        lastLives[n] = p->GetLives();
      }
      if (!clockRead && stage_.GetState() == CStage::STATE_CLEAR) {
        clockRead = true;
        report.cleared = true;
        report.secondsUsed = stage_.GetTime() - stage_.GetClock().GetValue();
      }
      if ((tick + 1) % kCheckEvery == 0) {
        const Checkpoint c = Look(tick + 1);
        if (record) record->checkpoints.push_back(c);
        if (replay && nextCheck < replay->checkpoints.size() && replay->checkpoints[nextCheck].tick == tick + 1) {
          if (mismatch && mismatch->empty() && !(replay->checkpoints[nextCheck] == c))
            *mismatch = "recorded: " + replay->checkpoints[nextCheck].Text() + "\n  replayed: " + c.Text();
          ++nextCheck;
        }
      }
    }
    report.endState = stage_.GetState();
    for (int n = 0; n < 2; ++n) report.score[n] = PlayerOf(n) ? PlayerOf(n)->GetScore() : 0;
    // The last look: where the play ended.
    const Checkpoint last = Look(tick);
    if (record) record->checkpoints.push_back(last);
    if (replay && mismatch && mismatch->empty()) {
      if (replay->checkpoints.empty() || !(replay->checkpoints.back() == last))
        *mismatch = "recorded end: " + (replay->checkpoints.empty() ? std::string("none") : replay->checkpoints.back().Text()) +
                    "\n  replayed end: " + last.Text();
    }
    Leave();
    return report;
  }

  // What the stage looked like when a player lost a life (VZ_AUTOPLAY_TRACE=1).
  void Trace(int tick, int n) {
    std::string hist;
    for (const std::string& h : history_) hist += h;
    std::printf("life lost by player %d at tick %d (stage state %d); the last ticks:\n%s", n + 1, tick,
                stage_.GetState(), hist.c_str());
  }
  void Remember(int tick, int n, int mask, const std::string& note) {
    CPlayer* p = PlayerOf(n);
    if (!p) return;
    char line[1024];
    int at = std::snprintf(line, sizeof line, "  %5d p%d (%.0f,%.0f) st %d keys %x %s:", tick, n + 1, p->GetPosition().x,
                           -p->GetPosition().y, p->GetState(), mask, note.c_str());
    for (CBall* b : BallsInPlay(stage_)) {
      if (at > 900) break;
      at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), " [%.0f,%.0f r%.0f v%.1f,%.1f]",
                          b->GetPosition().x, -b->GetPosition().y, b->GetRadius(), b->GetVelocityX(), b->GetVelocityY());
    }
    history_.push_back(std::string(line) + "\n");
    if (history_.size() > 12) history_.pop_front();
  }
  std::deque<std::string> history_;

  static std::string ReportLine(const PlayReport& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "stage %2d %s: %s in %2d s (%5d ticks), lives lost %d, time-ups %d, score %6d %6d, most balls %2d, "
                  "most effects %3d",
                  r.stage, r.mode == CStage::MODE_BOTH ? "2P" : "1P", r.cleared ? "cleared" : "NOT cleared",
                  r.secondsUsed, r.ticks, r.livesLost, r.timeUps, r.score[0], r.score[1], r.mostBalls, r.mostEffects);
    return line;
  }
};

}  // namespace autoplay
