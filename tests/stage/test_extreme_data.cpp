// Numbers in the data files may be anything a person types. For every numeric value of the
// parameter file, of the ball, block, item and stage records and of a layout's object lines, a few
// extreme values are written in turn, and a stage with gates, item blocks and items in its balls
// is played with both players walking and firing, its balls are split to the last and the clear
// is counted. Nothing may stall (every play runs on a budget of updates), and the sanitizer build
// must stay silent. The int limits are reported with the key or field wherever the game bounds
// the value.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Input.h"
#include "core/debug.h"
#include "platform_testing.h"
#include "stage_support.h"

namespace {

namespace fs = stagetest::fs;

// The stage played: stage 6 has gates, double-wire and speed-up blocks and balls that carry items.
const int kStage = 6;
const char kLayout[] = "Data/Stage06.txt";

const char* const kValues[] = {"2147483647", "-2147483648", "0", "-1", "1e30"};

// Updates of each part of a play: the READY banner, play with both players walking and firing,
// and after every ball is split, the clear and its bonus.
const int kReadyBudget = 400;
const int kPlayUpdates = 200;
const int kClearBudget = 900;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t comma = text.find(',', begin);
    parts.push_back(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
    if (comma == std::string::npos) return parts;
    begin = comma + 1;
  }
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Every value of the parameter key's line set to the value.
std::string SetParamValues(const std::string& text, const std::string& key, const std::string& value) {
  std::vector<std::string> lines = Lines(text);
  for (std::string& line : lines) {
    if (!StartsWith(line, key + " ")) continue;
    const size_t count = SplitCommas(line.substr(key.size() + 1)).size();
    line = key + " " + value;
    for (size_t i = 1; i < count; ++i) line += ", " + value;
  }
  return Join(lines);
}

// The field's column (by its place in the record header) of every DATA line set to the value.
std::string SetRecordField(const std::string& text, const std::string& field, const std::string& value) {
  std::vector<std::string> lines = Lines(text);
  int column = -1, place = 0;
  bool header = false;
  for (std::string& line : lines) {
    if (line == "STARTRECORD") {
      header = true;
    } else if (line == "ENDRECORD") {
      header = false;
    } else if (header) {
      if (line.substr(0, line.find(' ')) == field) column = place;
      ++place;
    } else if (StartsWith(line, "DATA ") && column >= 0) {
      std::vector<std::string> parts = SplitCommas(line.substr(5));
      if (static_cast<size_t>(column) < parts.size()) parts[static_cast<size_t>(column)] = " " + value;
      line = "DATA";
      for (size_t i = 0; i < parts.size(); ++i) line += (i ? "," : "") + parts[i];
    }
  }
  return Join(lines);
}

// One value (0 for x, 1 for y) of every object line of the keyword set to the value; a layout
// without the line gets one.
std::string SetLayoutValue(const std::string& text, const std::string& keyword, int index, const std::string& value) {
  std::vector<std::string> lines = Lines(text);
  if (Join(lines).find("\n#" + keyword) == std::string::npos) lines.insert(lines.begin(), "#" + keyword + " 0, 0");
  for (std::string& line : lines) {
    if (!StartsWith(line, "#" + keyword) || line.find(':') != std::string::npos) continue;
    const size_t space = line.find(' ');
    std::vector<std::string> parts = SplitCommas(line.substr(space + 1));
    if (static_cast<size_t>(index) < parts.size()) parts[static_cast<size_t>(index)] = (index ? " " : "") + value;
    line = line.substr(0, space + 1);
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? "," : "") + parts[i];
  }
  return Join(lines);
}

// What a case changes: a key of the parameter file, a field of a record file or a value of the
// layout's object lines.
struct Field {
  enum Kind { PARAM, RECORD, LAYOUT } kind;
  const char* file;  // the record file, for RECORD
  const char* name;
  int index;             // the value of a layout line
  bool reportsExtremes;  // the int limits, outside every range, are reported with the name
  // What a value of the field may take away from the play, so that the proofs of play leave it
  // out: the stage itself (no record of its ID), or its balls (no record or picture for them).
  enum Loses { NOTHING, STAGE, BALLS } loses = NOTHING;
};

// What a play showed.
struct Played {
  bool built = false;        // the stage was set up
  int ballsAtStart = 0;      // balls in play when it was set up
  bool readyPassed = false;  // READY gave way to play within its budget
  bool split = false;        // a ball in play was split
};

void PrintTo(const Field& field, std::ostream* out) {
  *out << (field.file ? std::string(field.file) + " " : std::string()) << field.name;
}

std::string FieldName(const ::testing::TestParamInfo<Field>& info) {
  std::string name = info.param.name;
  if (info.param.kind == Field::RECORD) name = fs::path(info.param.file).stem().string() + "_" + name;
  if (info.param.kind == Field::LAYOUT) name = "layout_" + name + (info.param.index ? "_y" : "_x");
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::string g_debug;
void CaptureDebug(const char* text) { g_debug += text; }

class ExtremeDataTest : public stagetest::StageFixture, public ::testing::WithParamInterface<Field> {
 protected:
  // Each case works in a folder of its own, so that the cases run side by side.
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    home_ = fs::current_path();
    fs::create_directories(home_ / name);
    fs::current_path(home_ / name);
    StageFixture::SetUp();
    if (HasFatalFailure()) return;
    std::error_code ec;
    fs::copy_file(fs::path(VZ_GAME_DIR) / "Data" / "param.txt", "Data/param.txt", fs::copy_options::overwrite_existing,
                  ec);
    ASSERT_FALSE(ec) << ec.message();
    for (const char* name : {"param.txt", "ball.txt", "block.txt", "item.txt", "stage.txt", "Stage06.txt"})
      shipped_[name] = ReadText(std::string("Data/") + name);
  }
  void TearDown() override {
    SetDebugSinkForTesting(nullptr);
    StageFixture::TearDown();
    fs::current_path(home_);
  }

  void Write(const Field& field, const std::string& value) {
    for (const auto& [name, text] : shipped_) stagetest::WriteGameText(std::string("Data/") + name, text);
    switch (field.kind) {
      case Field::PARAM:
        stagetest::WriteGameText("Data/param.txt", SetParamValues(shipped_["param.txt"], field.name, value));
        break;
      case Field::RECORD: {
        const std::string name = fs::path(field.file).filename().string();
        stagetest::WriteGameText(std::string("Data/") + name, SetRecordField(shipped_[name], field.name, value));
        break;
      }
      case Field::LAYOUT:
        stagetest::WriteGameText(kLayout, SetLayoutValue(shipped_["Stage06.txt"], field.name, field.index, value));
        break;
    }
  }

  // Both players walk one way and the other and fire as often as the fire key can be pressed.
  void PressKeys(int update) {
    keys_.keys.clear();
    const bool left = (update / 40) % 2 == 0;
    keys_.keys.insert(left ? VK_LEFT : VK_RIGHT);
    keys_.keys.insert(left ? VK_NUMPAD6 : VK_NUMPAD4);
    if (update % 2 == 0) {
      keys_.keys.insert(VK_SPACE);
      keys_.keys.insert(VK_NUMPAD0);
    }
  }

  // One update of the stage as the scene manager runs it; the draw pass, which changes nothing,
  // follows every fourth update only, to keep the many plays short.
  void Update() {
    BeginUpdatePass();
    stage_.Control();
    stage_.CheckCollisions();
    stage_.Frame(Back(), Device());
    if (++updates_ % 4 != 0) return;
    BeginDrawPass();
    stage_.CheckCollisions();
    stage_.Frame(Back(), Device());
  }
  int UpdatesWhile(int state, int budget) {
    int n = 0;
    for (; n < budget && stage_.GetState() == state; ++n) Update();
    return n;
  }

  // Plays the stage on a budget of updates and tells what it showed; every stage that was built
  // is left again.
  Played Play() {
    Played played;
    g_playerRecords[0] = PlayerRecord{0, 3, 0};
    g_playerRecords[1] = PlayerRecord{0, 3, 0};
    CCharTemplateSet::GetInstance()->LoadAll();
    // The stage reads its own tuning once, when the game starts.
    stage_.Release();
    stage_.Init(Device());
    CInput::SetPlayerMode(CInput::MODE_TWO_PLAYERS);
    if (Build(kStage, CStage::MODE_BOTH) == 1) {
      played.built = true;
      played.ballsAtStart = stage_.CountBalls();
      const int ready = UpdatesWhile(CStage::STATE_READY, kReadyBudget);
      played.readyPassed = stage_.GetState() != CStage::STATE_READY;
      if (std::getenv("VZ_EXTREME_TRACE")) std::printf("ready %d\n", ready);
      for (int update = 0; update < kPlayUpdates; ++update) {
        PressKeys(update);
        Update();
      }
      keys_.keys.clear();
      // Split by wires in play, or now.
      for (CBall* ball : stage_.GetBalls()) played.split = played.split || (ball->IsSetup() && !ball->IsInPlay());
      for (int level = 0; level < CBall::MAX_TREE_DEPTH + 1; ++level) {
        std::vector<CBall*> inPlay;
        for (CBall* ball : stage_.GetBalls()) CollectInPlay(ball, inPlay);
        HitBalls();
        for (CBall* ball : inPlay) played.split = played.split || !ball->IsInPlay();
        Update();
      }
      int update = 0;
      for (; update < kClearBudget; ++update) {
        const int state = stage_.GetState();
        if (state == CStage::STATE_AFTER_CLEAR || state == CStage::STATE_ENDED) break;
        Update();
      }
      if (std::getenv("VZ_EXTREME_TRACE")) std::printf("clear %d state %d\n", update, stage_.GetState());
    }
    Leave();
    CInput::SetPlayerMode(CInput::MODE_ONE_PLAYER);
    return played;
  }

  fs::path home_;
  std::map<std::string, std::string> shipped_;
  int updates_ = 0;
};

TEST_P(ExtremeDataTest, TheStagePlaysOnAndOutOfRangeValuesAreReported) {
  const Field field = GetParam();
  for (const char* value : kValues) {
    SCOPED_TRACE(std::string(field.name) + " = " + value);
    ResetDiagnosticState();
    g_debug.clear();
    SetDebugSinkForTesting(CaptureDebug);
    Write(field, value);
    const Played played = Play();
    SetDebugSinkForTesting(nullptr);
    // The stage was built and played: its balls were in play, READY passed, a ball was split. A
    // stage whose record is gone ends at once, and says why.
    if (field.loses == Field::STAGE && !played.built) {
      EXPECT_NE(std::string::npos, g_debug.find("ステージＩＤが見つかりません")) << g_debug;
    } else {
      EXPECT_TRUE(played.built) << g_debug;
      EXPECT_TRUE(played.readyPassed);
      if (field.loses != Field::BALLS) {
        EXPECT_GT(played.ballsAtStart, 0) << g_debug;
        EXPECT_TRUE(played.split);
      }
    }
    const std::string v = value;
    if (field.reportsExtremes && (v == "2147483647" || v == "-2147483648")) {
      // "name = value", or "name の i 番目の値 = value" for one of a key's several values.
      EXPECT_TRUE(std::regex_search(g_debug, std::regex(std::string(field.name) + "( の [0-9]+ 番目の値)? = ")))
          << g_debug;
    }
  }
}

const Field kParams[] = {
    {Field::PARAM, nullptr, "BALL_INIT_SPEED", 0, true},
    {Field::PARAM, nullptr, "BALL_GRAVITY", 0, true},
    {Field::PARAM, nullptr, "BALL_ROTATE", 0, true},
    {Field::PARAM, nullptr, "BALL_LIMIT", 0, true},
    {Field::PARAM, nullptr, "BALL_BOUND_LIMIT", 0, true},
    {Field::PARAM, nullptr, "CLEAR_GIRL_1P", 0, false},
    {Field::PARAM, nullptr, "CLEAR_GIRL_2P", 0, false},
    {Field::PARAM, nullptr, "CLEAR_GIRL_1P2P", 0, true},
    {Field::PARAM, nullptr, "ITEM_VALID_TIME", 0, true},
    {Field::PARAM, nullptr, "ITEM_GLIM_TIME", 0, true},
    {Field::PARAM, nullptr, "ITEM_GLIM_BLANK", 0, true},
    {Field::PARAM, nullptr, "ITEM_GRAVITY", 0, true},
    {Field::PARAM, nullptr, "ITEM_ICON_SCALE", 0, true},
    {Field::PARAM, nullptr, "PLAYER_SPEED", 0, true},
    {Field::PARAM, nullptr, "PLAYER_REV_GLIM", 0, true},
    {Field::PARAM, nullptr, "PLAYER_GLIM_BLANK", 0, true},
    {Field::PARAM, nullptr, "PLAYER_VALID", 0, false},
    {Field::PARAM, nullptr, "WIRE_DELAY", 0, true},
    {Field::PARAM, nullptr, "PLAYER_NEXT_FRAME_DIST", 0, true},
    {Field::PARAM, nullptr, "PLAYER_GRAVITY", 0, true},
    {Field::PARAM, nullptr, "GATE_INVALID_TIME", 0, true},
    {Field::PARAM, nullptr, "TITLE_CHAR_FRAME", 0, false},
    {Field::PARAM, nullptr, "PLAYER_HIT_DELAY", 0, true},
    {Field::PARAM, nullptr, "CLEAR_FREE_WALK_TIME", 0, true},
    {Field::PARAM, nullptr, "WIRE_SPEED", 0, true},
    {Field::PARAM, nullptr, "WIRE_FRAME", 0, true},
    {Field::PARAM, nullptr, "WIRE_STICK_TIME", 0, true},
};
INSTANTIATE_TEST_SUITE_P(Param, ExtremeDataTest, ::testing::ValuesIn(kParams), FieldName);

const Field kRecords[] = {
    {Field::RECORD, "ball.txt", "ID", 0, false, Field::BALLS},
    {Field::RECORD, "ball.txt", "NUMBER", 0, false, Field::BALLS},
    {Field::RECORD, "ball.txt", "SIZE", 0, true},
    {Field::RECORD, "ball.txt", "INIT_ANGLE", 0, true},
    {Field::RECORD, "ball.txt", "ITEM_ID", 0, false},
    {Field::RECORD, "ball.txt", "POINT", 0, true},
    {Field::RECORD, "ball.txt", "DISRUPT_NUM", 0, false},
    {Field::RECORD, "ball.txt", "DISRUPT", 0, false},
    {Field::RECORD, "block.txt", "ID", 0, false},
    {Field::RECORD, "block.txt", "KIND", 0, false},
    {Field::RECORD, "block.txt", "SLIP", 0, false},
    {Field::RECORD, "block.txt", "LADDER", 0, false},
    {Field::RECORD, "block.txt", "SEGMENT", 0, false},
    {Field::RECORD, "block.txt", "INDEX_NUM", 0, false},
    {Field::RECORD, "item.txt", "ID", 0, false},
    {Field::RECORD, "item.txt", "NUMBER", 0, false},
    {Field::RECORD, "item.txt", "PARAM", 0, true},
    {Field::RECORD, "stage.txt", "ID", 0, false, Field::STAGE},
    {Field::RECORD, "stage.txt", "TIME", 0, true},
};
INSTANTIATE_TEST_SUITE_P(Record, ExtremeDataTest, ::testing::ValuesIn(kRecords), FieldName);

const Field kLayoutValues[] = {
    {Field::LAYOUT, nullptr, "Ball", 0, false}, {Field::LAYOUT, nullptr, "Ball", 1, false},
    {Field::LAYOUT, nullptr, "1P", 0, false},   {Field::LAYOUT, nullptr, "1P", 1, false},
    {Field::LAYOUT, nullptr, "2P", 0, false},   {Field::LAYOUT, nullptr, "2P", 1, false},
    {Field::LAYOUT, nullptr, "Gate", 0, false}, {Field::LAYOUT, nullptr, "Gate", 1, false},
    {Field::LAYOUT, nullptr, "TIME", 0, true},
};
INSTANTIATE_TEST_SUITE_P(Layout, ExtremeDataTest, ::testing::ValuesIn(kLayoutValues), FieldName);

}  // namespace
