// The game's data as the game reads it from the built game folder: the four record files and the
// parameter file through the game's own readers (without a single warning), the stage records and
// the files they name, the stage layouts (block IDs, players on solid ground, balls inside the
// field, gates in pairs, item blocks that a wire breaks), record cross-references, the items
// (only kinds the item icon sheet has pictures for), the map, the clear-screen messages (lines
// that fit their text sprites), the CR LF text format of every hand-written file, and the
// ending's archive.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CharTemplateSet.h"
#include "core/ElasticRecord.h"
#include "core/debug.h"
#include "core/param.h"
#include "pack/pelkfile.h"
#include "platform_testing.h"

namespace {

const int kStageCount = 10;
const int kMaxClock = 99;        // the stage clock shows two digits
const int kMaxGridCells = 128;   // block and effect slots are shared with the frame and effects

// The item icon sheet only has pictures for the double wire (0), the speed-up (7) and the
// burger (11); an item of another kind would show another item's picture or nothing.
const std::set<int> kShownItemKinds = {0, 7, 11};
const int kDoubleWireItem = 0;  // the item a layout's DoubleWire code gives its blocks
const int kSpeedUpItem = 7;     // the item a layout's SpeedUp code gives its blocks

// The clear screen writes each message line as a text sprite: 16 pixels per character of the
// line as read without its last character (the LF; the CR stays and counts), plus 1, on a
// 300-pixel surface. The lines start at y 370, 21 pixels apart (centred), on a 480-line screen.
const int kTextSpriteCharWidth = 16;
const int kTextSpriteSurfaceWidth = 300;
const int kMaxClearLines = 5;

std::string g_debug;
void CaptureDebug(const char* text) { g_debug += text != nullptr ? text : "(null)"; }

bool ReadHostFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return true;
}

// The bytes of a file as the game's file layer finds it (on disk or inside an archive).
bool ReadGameFile(const std::string& name, std::string* bytes, bool* fromArchive = nullptr) {
  CPackFile file;
  if (file.Read(name.c_str()) != PACK_READ_OK) return false;
  bytes->assign(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
  if (fromArchive) *fromArchive = file.IsFromArchive();
  return true;
}

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Width and height of a BMP (height as a positive number).
bool BmpSize(const std::string& b, int* w, int* h) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
  *w = static_cast<int32_t>(Le32(b, 18));
  *h = std::abs(static_cast<int32_t>(Le32(b, 22)));
  return true;
}

// Width and height from the first start-of-frame marker of a JPEG.
bool JpegSize(const std::string& b, int* w, int* h) {
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8) {
    return false;
  }
  size_t i = 2;
  while (i + 9 < b.size()) {
    if (static_cast<unsigned char>(b[i]) != 0xFF) return false;
    const unsigned char m = static_cast<unsigned char>(b[i + 1]);
    const size_t len = static_cast<unsigned char>(b[i + 2]) << 8 | static_cast<unsigned char>(b[i + 3]);
    if (m >= 0xC0 && m <= 0xC3) {
      *h = static_cast<unsigned char>(b[i + 5]) << 8 | static_cast<unsigned char>(b[i + 6]);
      *w = static_cast<unsigned char>(b[i + 7]) << 8 | static_cast<unsigned char>(b[i + 8]);
      return true;
    }
    i += 2 + len;
  }
  return false;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsWhiteSpaceByte(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && IsWhiteSpaceByte(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// The lines of a text file without their CR LF, comments cut, blank lines dropped.
std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 2;
    if (IsBlankLine(line.c_str())) continue;
    lines.push_back(StripCommentString(line));
  }
  return lines;
}

class DataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(0, chdir(VZ_GAME_DIR)) << VZ_GAME_DIR;
    const char* files[] = {".\\Data\\block.txt", ".\\Data\\item.txt", ".\\Data\\ball.txt", ".\\Data\\stage.txt"};
    RecordMap* maps[] = {&s_blocks, &s_items, &s_balls, &s_stages};
    g_debug.clear();
    SetDebugSinkForTesting(CaptureDebug);
    for (int i = 0; i < 4; ++i) s_loaded[i] = CCharTemplateSet::Load(files[i], *maps[i]);
    SetDebugSinkForTesting(nullptr);
    s_loadMessages = g_debug;
  }
  static void TearDownTestSuite() {
    DeleteRecords(s_blocks);
    DeleteRecords(s_items);
    DeleteRecords(s_balls);
    DeleteRecords(s_stages);
  }
  void SetUp() override {
    g_debug.clear();
    SetDebugSinkForTesting(CaptureDebug);
  }
  void TearDown() override {
    SetDebugSinkForTesting(nullptr);
    CCharTemplateSet::DestroyInstance();
  }

  static CElasticRecord* Find(RecordMap& map, int id) {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
  }

  static RecordMap s_blocks, s_items, s_balls, s_stages;
  static int s_loaded[4];
  static std::string s_loadMessages;
};
RecordMap DataTest::s_blocks, DataTest::s_items, DataTest::s_balls, DataTest::s_stages;
int DataTest::s_loaded[4];
std::string DataTest::s_loadMessages;

TEST_F(DataTest, RecordFilesLoadWithoutWarnings) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(1, s_loaded[i]) << "record file " << i;
  EXPECT_EQ("", s_loadMessages);
  EXPECT_EQ(140u, s_blocks.size());  // 8 classes x 16 side sets, and the 12 frame blocks
  EXPECT_FALSE(s_items.empty());
  EXPECT_FALSE(s_balls.empty());
  EXPECT_EQ(static_cast<size_t>(kStageCount), s_stages.size());
  // The start-up load as the game does it.
  EXPECT_EQ(1, CCharTemplateSet::GetInstance()->LoadAll());
  EXPECT_NE(nullptr, CCharTemplateSet::GetInstance()->GetStageTemplate(kStageCount));
  EXPECT_EQ("", g_debug);
}

// Every data line gives exactly one value per column: none inherited from the line before,
// none left over.
TEST_F(DataTest, DataLinesFillEveryColumn) {
  for (const char* name : {"Data/block.txt", "Data/item.txt", "Data/ball.txt", "Data/stage.txt"}) {
    std::string bytes;
    ASSERT_TRUE(ReadHostFile(name, &bytes)) << name;
    std::vector<std::string> keys;
    int state = 0;
    int dataLines = 0;
    for (const std::string& line : TextLines(bytes)) {
      const std::string text = Trim(line);
      if (state == 0 && text.compare(0, 11, "STARTRECORD") == 0) {
        state = 1;
      } else if (state == 1 && text.compare(0, 9, "ENDRECORD") == 0) {
        state = 2;
      } else if (state == 1) {
        keys.push_back(text.substr(0, text.find(' ')));
      } else if (state == 2) {
        ASSERT_EQ(0u, text.compare(0, 4, "DATA")) << name << ": " << text;
        const std::vector<std::string> values = Split(text.substr(4), ',');
        size_t v = 0;
        for (size_t k = 0; k < keys.size(); ++k) {
          ASSERT_LT(v, values.size()) << name << ": too few values: " << text;
          EXPECT_NE("", Trim(values[v])) << name << ": " << text;
          if (keys[k].size() > 4 && keys[k].compare(keys[k].size() - 4, 4, "_NUM") == 0) {
            v += 1 + std::atoi(values[v].c_str());
            ++k;  // the element column
          } else {
            ++v;
          }
        }
        EXPECT_EQ(values.size(), v) << name << ": values left over: " << text;
        ++dataLines;
      }
    }
    EXPECT_EQ(2, state) << name;
    EXPECT_GT(dataLines, 0) << name;
  }
}

TEST_F(DataTest, ParameterFileHoldsEveryKey) {
  struct Key {
    const char* name;
    size_t count;
  };
  const Key keys[] = {{"BALL_INIT_SPEED", 1},  {"BALL_GRAVITY", 1},     {"BALL_ROTATE", 1},
                      {"BALL_LIMIT", 4},       {"BALL_BOUND_LIMIT", 1}, {"CLEAR_GIRL_1P", 4},
                      {"CLEAR_GIRL_2P", 4},    {"CLEAR_GIRL_1P2P", 8},  {"ITEM_VALID_TIME", 1},
                      {"ITEM_GLIM_TIME", 1},   {"ITEM_GLIM_BLANK", 1},  {"ITEM_GRAVITY", 1},
                      {"ITEM_ICON_SCALE", 1},  {"PLAYER_SPEED", 2},     {"PLAYER_REV_GLIM", 1},
                      {"PLAYER_GLIM_BLANK", 1}, {"PLAYER_VALID", 1},    {"WIRE_DELAY", 1},
                      {"PLAYER_NEXT_FRAME_DIST", 1}, {"PLAYER_GRAVITY", 1}, {"GATE_INVALID_TIME", 1},
                      {"TITLE_CHAR_FRAME", 1}, {"PLAYER_HIT_DELAY", 1}, {"CLEAR_FREE_WALK_TIME", 1},
                      {"WIRE_SPEED", 1},       {"WIRE_FRAME", 1},       {"WIRE_STICK_TIME", 1}};
  CPackFileHolder holder;
  ASSERT_EQ(1, pack_fopen(&holder, ".\\Data\\param.txt"));
  std::map<std::string, std::vector<float>> got;
  for (const Key& key : keys) {
    std::vector<std::string> values;
    ReadParamValues(&holder, key.name, values);
    ASSERT_GE(values.size(), key.count) << key.name;
    for (size_t i = 0; i < key.count; ++i) {
      const std::string& v = values[i];
      char* end = nullptr;
      std::strtod(v.c_str(), &end);
      EXPECT_TRUE(!v.empty() && end != nullptr && *end == 0) << key.name << " value " << i << ": '" << v << "'";
      got[key.name].push_back(ParamTextToFloat(v));
    }
  }
  pack_fclose(&holder);
  EXPECT_EQ("", g_debug);
  // Values whose meaning constrains them.
  EXPECT_GT(got["PLAYER_SPEED"][1], got["PLAYER_SPEED"][0]);  // the speed-up walks faster
  EXPECT_GT(got["TITLE_CHAR_FRAME"][0], 0);
  EXPECT_GT(got["BALL_GRAVITY"][0], 0);
  EXPECT_GT(got["WIRE_SPEED"][0], 0);
  EXPECT_LE(got["WIRE_SPEED"][0] * 3, 16.0f);  // a shot probes its cell once an update
  EXPECT_EQ(1, got["PLAYER_VALID"][0]);
  for (int i = 0; i < 4; ++i) EXPECT_GT(got["BALL_LIMIT"][i], 0) << i;
  // The 1P line stands before the 1P2P line, so the 1P girl reads her own four values.
  EXPECT_EQ(got["CLEAR_GIRL_1P"][0], got["CLEAR_GIRL_2P"][0]);
}

TEST_F(DataTest, StageRecordsNameFilesThatExist) {
  for (int id = 1; id <= kStageCount; ++id) {
    CElasticRecord* stage = Find(s_stages, id);
    ASSERT_NE(nullptr, stage) << id;
    EXPECT_GT(stage->GetInt("TIME"), 0) << id;
    EXPECT_LE(stage->GetInt("TIME"), kMaxClock) << id;
    EXPECT_NE("noData", stage->GetString("TITLE")) << id;
    for (const char* key : {"BACK_FILE", "LOCATE_FILE", "CLEAR_FILE", "MSG_FILE", "BGM"}) {
      std::string bytes;
      EXPECT_TRUE(ReadGameFile(stage->GetString(key), &bytes)) << id << " " << key << " " << stage->GetString(key);
    }
    std::string back;
    int w = 0, h = 0;
    if (ReadGameFile(stage->GetString("BACK_FILE"), &back)) {
      ASSERT_TRUE(BmpSize(back, &w, &h)) << id;
      EXPECT_GE(w, 640) << id;
      EXPECT_GE(h, 384) << id;
    }
    std::string music;
    if (ReadGameFile(stage->GetString("BGM"), &music)) {
      EXPECT_EQ("RIFF", music.substr(0, 4)) << id;
    }
    std::string message;
    ASSERT_TRUE(ReadGameFile(stage->GetString("MSG_FILE"), &message)) << id;
    EXPECT_FALSE(TextLines(message).empty()) << id;
  }
}

TEST_F(DataTest, BallsSplitIntoSmallerBallsAndCarryRealItems) {
  std::string sheet;
  int sheetW = 0, sheetH = 0;
  const bool haveSheet = ReadGameFile(".\\Stage\\ball.bmp", &sheet) && BmpSize(sheet, &sheetW, &sheetH);
  EXPECT_TRUE(haveSheet);
  const std::set<int> sizes = {80, 40, 20, 10};
  for (auto& [id, ball] : s_balls) {
    const int size = ball->GetInt("SIZE");
    EXPECT_TRUE(sizes.count(size)) << id;
    const int n = ball->GetInt("NUMBER");
    EXPECT_GE(n, 1) << id;
    if (haveSheet) {
      EXPECT_LE(((n - 1) % 3 + 1) * 160, sheetW) << id;
      EXPECT_LE(((n - 1) / 3 + 1) * 160, sheetH) << id;
    }
    // Each child is smaller than its parent, so no ball can split into itself.
    for (int child : ball->GetIntArray("DISRUPT_NUM")) {
      CElasticRecord* c = Find(s_balls, child);
      ASSERT_NE(nullptr, c) << id << " -> " << child;
      EXPECT_LT(c->GetInt("SIZE"), size) << id << " -> " << child;
    }
    const int item = ball->GetInt("ITEM_ID");
    EXPECT_GE(item, -1) << id;
    if (item >= 0) {
      CElasticRecord* record = Find(s_items, item);
      ASSERT_NE(nullptr, record) << id << " item " << item;
      EXPECT_TRUE(kShownItemKinds.count(record->GetInt("NUMBER")))
          << "ball " << id << " carries item " << item << " of kind " << record->GetInt("NUMBER");
    }
  }
  for (auto& [id, item] : s_items) {
    const int kind = item->GetInt("NUMBER");
    EXPECT_TRUE(kShownItemKinds.count(kind)) << "item " << id << " of kind " << kind;
    if (kind == 11) {
      EXPECT_GT(item->GetInt("PARAM"), 0) << "burger " << id << " gives no points";
    }
  }
  // The layouts' item blocks name these two directly.
  ASSERT_NE(nullptr, Find(s_items, kDoubleWireItem));
  ASSERT_NE(nullptr, Find(s_items, kSpeedUpItem));
  EXPECT_EQ(0, Find(s_items, kDoubleWireItem)->GetInt("NUMBER"));
  EXPECT_EQ(7, Find(s_items, kSpeedUpItem)->GetInt("NUMBER"));
}

TEST_F(DataTest, BlocksNameRealWallTiles) {
  for (auto& [id, block] : s_blocks) {
    EXPECT_GE(block->GetInt("KIND"), 0) << id;
    EXPECT_LE(block->GetInt("KIND"), 3) << id;
    EXPECT_GE(block->GetInt("SEGMENT"), 0) << id;
    EXPECT_LE(block->GetInt("SEGMENT"), 9) << id;
    const std::vector<std::string> rows = block->GetStringArray("INDEX_NUM");
    ASSERT_FALSE(rows.empty()) << id;
    for (const std::string& row : rows) {
      EXPECT_EQ(rows[0].size(), row.size()) << id;
      for (char c : row) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << id << " " << row;
    }
  }
  const std::pair<int, size_t> frame[] = {{9000, 40}, {9001, 40}, {9100, 40}, {9101, 40}, {9500, 2}, {9501, 2},
                                          {9510, 2},  {9511, 2},  {9520, 2},  {9521, 2},  {9530, 2}, {9531, 2}};
  for (const auto& [id, width] : frame) {
    CElasticRecord* block = Find(s_blocks, id);
    ASSERT_NE(nullptr, block) << id;
    EXPECT_EQ(0, block->GetInt("KIND")) << id;
    EXPECT_EQ(width, block->GetStringArray("INDEX_NUM")[0].size()) << id;
  }
}

// A stage layout read the way the stage reads it.
struct Layout {
  struct Object {
    std::string keyword;
    std::vector<int> values;
  };
  std::vector<Object> objects;
  std::vector<std::string> doubleWire, speedUp;
  std::map<int, std::vector<std::string>> rows;  // field row -> codes from column 0
  int time = -1;

  std::string Code(int x, int y) const {
    if (x < 2 || x > 37 || y < 2 || y > 21) return "XX";
    auto it = rows.find(y);
    if (it == rows.end() || x >= static_cast<int>(it->second.size())) return "00";
    return it->second[x];
  }
};

Layout ReadLayout(const std::string& bytes) {
  Layout layout;
  for (const std::string& raw : TextLines(bytes)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] != '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      const size_t ws = line.find_first_of(" \t");
      if (ws == std::string::npos) continue;
      Layout::Object object{line.substr(1, ws - 1), {}};
      std::vector<std::string> texts;
      for (const std::string& v : Split(line.substr(ws), ',')) {
        if (!Trim(v).empty()) texts.push_back(Trim(v));
      }
      if (object.keyword.compare(0, 10, "DoubleWire") == 0) {
        layout.doubleWire.push_back(texts.at(0));
      } else if (object.keyword.compare(0, 7, "SpeedUp") == 0) {
        layout.speedUp.push_back(texts.at(0));
      } else {
        for (const std::string& t : texts) object.values.push_back(std::atoi(t.c_str()));
        if (object.keyword.compare(0, 4, "TIME") == 0) layout.time = object.values.at(0);
        layout.objects.push_back(object);
      }
    } else if (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[1])) &&
               std::isdigit(static_cast<unsigned char>(line[2])) && line.find('=') > colon) {
      const int row = 22 - std::atoi(line.substr(1, 2).c_str());
      std::vector<std::string>& codes = layout.rows[row];
      codes = {"00", "00"};
      for (std::string piece : Split(line.substr(colon + 1), ',')) {
        piece = Trim(piece);
        size_t n = 0;
        for (size_t i = 0; i + 1 < piece.size(); i += 2, ++n) codes.push_back(piece.substr(i, 2));
        for (; piece.size() < 18 && n < 9; ++n) codes.push_back("00");
      }
    }
  }
  return layout;
}

// The block record ID of a grid cell: colour class and open sides.
int BlockId(const Layout& layout, int x, int y) {
  const std::string code = layout.Code(x, y);
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
  int colour = c == 'R' ? 1 : c == 'G' ? 2 : c == 'Y' ? 3 : 0;
  if (code[1] != 'x' && code[1] != 'X') colour += 4;
  int sides = 15;
  if (layout.Code(x + 1, y) == code) sides &= ~1;
  if (layout.Code(x - 1, y) == code) sides &= ~2;
  if (layout.Code(x, y + 1) == code) sides &= ~4;
  if (layout.Code(x, y - 1) == code) sides &= ~8;
  std::string text = std::to_string(colour);
  for (int bit = 3; bit >= 0; --bit) text += (sides >> bit & 1) ? '1' : '0';
  return std::atoi(text.c_str());
}

TEST_F(DataTest, StageLayoutsArePlayable) {
  for (int id = 1; id <= kStageCount; ++id) {
    SCOPED_TRACE("stage " + std::to_string(id));
    CElasticRecord* stage = Find(s_stages, id);
    ASSERT_NE(nullptr, stage);
    std::string bytes;
    ASSERT_TRUE(ReadGameFile(stage->GetString("LOCATE_FILE"), &bytes));
    const Layout layout = ReadLayout(bytes);
    if (layout.time > 0) {
      EXPECT_LE(layout.time, kMaxClock);
    }

    // Solid cells: the frame and every grid block that is not a ladder.
    bool solid[40][24] = {};
    for (int x = 0; x < 40; ++x) solid[x][0] = solid[x][1] = solid[x][22] = solid[x][23] = true;
    for (int y = 2; y < 22; ++y) solid[0][y] = solid[1][y] = solid[38][y] = solid[39][y] = true;
    int cells = 0;
    for (const auto& [row, codes] : layout.rows) {
      ASSERT_GE(row, 2);
      ASSERT_LE(row, 21);
      EXPECT_LE(codes.size(), 38u) << "row " << row;
    }
    for (int y = 2; y < 22; ++y) {
      for (int x = 2; x < 38; ++x) {
        const std::string code = layout.Code(x, y);
        ASSERT_NE("XX", code);
        if (code == "00") continue;
        ++cells;
        EXPECT_GE(y, 4) << "rows 19 and 20 stay free for the stage name and clock";
        CElasticRecord* block = Find(s_blocks, BlockId(layout, x, y));
        ASSERT_NE(nullptr, block) << "no block " << BlockId(layout, x, y) << " for " << code << " at " << x << "," << y;
        solid[x][y] = block->GetInt("LADDER") == 0;
      }
    }
    EXPECT_LE(cells, kMaxGridCells);

    int players[2] = {0, 0};
    int balls = 0;
    std::map<int, int> gates;
    for (const Layout::Object& object : layout.objects) {
      const std::string& k = object.keyword;
      if (k.compare(0, 4, "TIME") == 0) continue;
      ASSERT_GE(object.values.size(), 2u) << k;
      const int lx = object.values[0], ly = object.values[1];
      if (k.compare(0, 4, "Ball") == 0) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(k[k.size() - 2])));
        const int kind = letter >= 'B' && letter <= 'F' ? letter - 'A' : 0;
        const int digit = k[k.size() - 1] - '0';
        const int ballId = kind * 1000 + digit * 100 + 10 + (lx < 19 ? 2 : 1);
        CElasticRecord* ball = Find(s_balls, ballId);
        ASSERT_NE(nullptr, ball) << k << " " << ballId;
        const int cx = lx + 2, cy = 22 - ly;
        const float px = (cx - 1) * 16 + 8.0f;
        const float py = digit == 1 ? cy * 16 + 8.0f : digit == 2 ? cy * 16.0f : digit == 4 ? (cy - 1) * 16.0f
                                                                               : (cy - 3) * 16.0f;
        ASSERT_TRUE(digit == 1 || digit == 2 || digit == 4 || digit == 8) << k;
        const float r = ball->GetInt("SIZE") * 0.8f;
        EXPECT_EQ(digit * 10, ball->GetInt("SIZE")) << k;
        // Inside the field, clear of every block, and below the stage name and clock.
        EXPECT_GE(py - r, 64.0f) << k << " " << lx << "," << ly;
        for (int x = 0; x < 40; ++x) {
          for (int y = 0; y < 24; ++y) {
            if (!solid[x][y]) continue;
            const float nx = std::min(std::max(px, x * 16.0f), x * 16.0f + 16);
            const float ny = std::min(std::max(py, y * 16.0f), y * 16.0f + 16);
            EXPECT_GE((nx - px) * (nx - px) + (ny - py) * (ny - py), r * r)
                << k << " at " << lx << "," << ly << " overlaps cell " << x << "," << y;
          }
        }
        ++balls;
      } else if (k.compare(0, 2, "1P") == 0 || k.compare(0, 2, "2P") == 0 || k.compare(0, 4, "Gate") == 0) {
        // A player (and a player leaving a gate) stands with its feet on row 23 - y, its centre
        // over column x + 1, its body over columns x .. x + 2 and rows 19 - y .. 22 - y.
        ASSERT_GE(lx, 2) << k;
        ASSERT_LE(lx, 35) << k;
        ASSERT_GE(ly, 1) << k;
        ASSERT_LE(ly, 19) << k;
        EXPECT_TRUE(solid[lx + 1][23 - ly]) << k << " at " << lx << "," << ly << " stands on nothing";
        for (int x = lx; x <= lx + 2; ++x) {
          for (int y = 19 - ly; y <= 22 - ly; ++y) EXPECT_FALSE(solid[x][y]) << k << " at " << lx << "," << ly;
        }
        if (k[0] == '1') ++players[0];
        if (k[0] == '2') ++players[1];
        if (k[0] == 'G') {
          ASSERT_GE(k.size(), 6u) << k;
          ++gates[std::toupper(static_cast<unsigned char>(k[4])) - 'A'];
        }
      }
    }
    EXPECT_EQ(1, players[0]);
    EXPECT_EQ(1, players[1]);
    EXPECT_GT(balls, 0);
    for (const auto& [slot, count] : gates) {
      EXPECT_GE(slot, 0);
      EXPECT_LE(slot, 3);
      EXPECT_EQ(2, count) << "gate " << static_cast<char>('A' + slot);
    }
    // Item blocks: each code names cells of the grid, and a stick or double wire breaks them
    // (KIND 1 or 3: no item of this game gives the shot wire that alone breaks KIND 2). The
    // items they carry are kinds the icon sheet shows.
    std::vector<std::pair<std::string, int>> itemCodes;
    for (const std::string& code : layout.doubleWire) itemCodes.emplace_back(code, kDoubleWireItem);
    for (const std::string& code : layout.speedUp) itemCodes.emplace_back(code, kSpeedUpItem);
    for (const auto& [code, item] : itemCodes) {
      CElasticRecord* record = Find(s_items, item);
      ASSERT_NE(nullptr, record) << "item code " << code << " item " << item;
      EXPECT_TRUE(kShownItemKinds.count(record->GetInt("NUMBER"))) << "item code " << code << " item " << item;
      int n = 0;
      for (int y = 2; y < 22; ++y) {
        for (int x = 2; x < 38; ++x) {
          if (layout.Code(x, y) != code) continue;
          ++n;
          CElasticRecord* block = Find(s_blocks, BlockId(layout, x, y));
          ASSERT_NE(nullptr, block);
          const int kind = block->GetInt("KIND");
          EXPECT_TRUE(kind == 1 || kind == 3) << "item code " << code << " at " << x << "," << y << " on KIND " << kind;
        }
      }
      EXPECT_GT(n, 0) << "item code " << code;
    }
  }
}

TEST_F(DataTest, MapFileListsEveryStage) {
  std::string bytes;
  ASSERT_TRUE(ReadGameFile(".\\dat\\map.txt", &bytes));
  std::set<int> ids;
  for (const std::string& line : TextLines(bytes)) {
    int a, x, y, id;
    ASSERT_EQ(4, std::sscanf(line.c_str(), "%d %d %d %d", &a, &x, &y, &id)) << line;
    EXPECT_NE(nullptr, Find(s_stages, id)) << line;
    ids.insert(id);
  }
  EXPECT_EQ(static_cast<size_t>(kStageCount), ids.size());
}

// The clear screen's message files: every line the screen reads (blank and comment-only lines
// are skipped, every other line is shown whole) fits its text sprite, and the lines fit on the
// screen below the picture.
TEST_F(DataTest, ClearMessagesFitTheScreen) {
  for (int id = 1; id <= kStageCount; ++id) {
    CElasticRecord* stage = Find(s_stages, id);
    ASSERT_NE(nullptr, stage) << id;
    CPackFile file;
    ASSERT_EQ(PACK_READ_OK, file.Read(stage->GetString("MSG_FILE").c_str())) << id;
    int lines = 0;
    char buffer[3072];
    while (file.ReadLine(buffer, sizeof buffer) == PACK_LINE_OK) {
      if (IsBlankLine(buffer)) continue;
      const std::string line = buffer;
      ++lines;
      // The line as the screen writes it: without its line end.
      std::string shown = line;
      while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
      const int length = static_cast<int>(shown.size());
      EXPECT_LE(kTextSpriteCharWidth * length + 1, kTextSpriteSurfaceWidth)
          << "stage " << id << ": '" << Trim(line) << "' is " << Trim(line).size() << " characters";
      EXPECT_EQ(std::string::npos, line.find("//")) << "stage " << id << ": a comment would be shown: " << line;
      EXPECT_EQ(std::string::npos, line.find("##")) << "stage " << id << ": a comment would be shown: " << line;
      EXPECT_FALSE(IsWhiteSpaceByte(static_cast<unsigned char>(line[0]))) << "stage " << id << ": " << line;
    }
    EXPECT_GE(lines, 1) << id;
    EXPECT_LE(lines, kMaxClearLines) << id;
  }
}

// Every hand-written file: CR LF line ends only, ASCII, no '@', short lines; the game folder
// holds the same bytes. The clear screen's message files are the exception to ASCII: their text
// lines are full-width Shift-JIS (two bytes to a character, as the clear screen's text sprite lays
// them out), still without an '@' byte.
void CheckTextTree(const std::string& root, const std::string& rel, int* files) {
  DIR* dir = opendir((root + "/" + rel).c_str());
  ASSERT_NE(nullptr, dir) << rel;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    ASSERT_EQ(0, stat((root + "/" + path).c_str(), &st));
    if (S_ISDIR(st.st_mode)) {
      CheckTextTree(root, path, files);
      continue;
    }
    std::string bytes, copy;
    ASSERT_TRUE(ReadHostFile(root + "/" + path, &bytes));
    ASSERT_FALSE(bytes.empty()) << path;
    EXPECT_EQ("\r\n", bytes.substr(bytes.size() - 2)) << path;
    size_t lineStart = 0;
    const bool fullWidth = path.rfind("Data/Clear", 0) == 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (fullWidth && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) {
        // A lead byte and its trail byte.
        ASSERT_LT(i + 1, bytes.size()) << path << " byte " << i;
        const unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
        ASSERT_TRUE(t >= 0x41 && t <= 0xFC && t != 0x7F) << path << " byte " << i + 1;
        ++i;
        continue;
      }
      ASSERT_LT(c, 0x80) << path << " byte " << i;
      ASSERT_NE('@', c) << path << " byte " << i;
      if (c == '\r') {
        ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << path << " byte " << i;
      }
      if (c == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << path << " byte " << i;
        EXPECT_LT(i + 1 - lineStart, 3070u) << path;
        lineStart = i + 1;
      }
    }
    EXPECT_TRUE(ReadHostFile(path, &copy)) << path;
    EXPECT_EQ(bytes, copy) << path;
    ++*files;
  }
  closedir(dir);
}

TEST_F(DataTest, TextFilesUseCrLf) {
  const char* source = std::getenv("VZ_TEST_SOURCE_DIR");
  ASSERT_NE(nullptr, source);
  int files = 0;
  CheckTextTree(std::string(source) + "/content", "", &files);
  EXPECT_GE(files, 6 + kStageCount);
}

TEST_F(DataTest, EndingComesFromItsArchive) {
  struct stat st;
  EXPECT_NE(0, stat("Ending", &st)) << "the plain Ending folder should be gone";
  ASSERT_EQ(0, stat("Ending.dat", &st));
  const struct {
    const char* name;
    int w, h;
  } wallpapers[] = {{".\\Ending\\Dozorud1024.jpg", 1024, 768},
                    {".\\Ending\\Vadavaz640.jpg", 640, 480},
                    {".\\Ending\\Zuzezir800.jpg", 800, 600}};
  for (const auto& wp : wallpapers) {
    std::string bytes;
    bool fromArchive = false;
    ASSERT_TRUE(ReadGameFile(wp.name, &bytes, &fromArchive)) << wp.name;
    EXPECT_TRUE(fromArchive) << wp.name;
    int w = 0, h = 0;
    ASSERT_TRUE(JpegSize(bytes, &w, &h)) << wp.name;
    EXPECT_EQ(wp.w, w) << wp.name;
    EXPECT_EQ(wp.h, h) << wp.name;
  }
  for (const char* name : {".\\Ending\\EndingBg.bmp", ".\\Ending\\EndingText1.bmp", ".\\Ending\\EndingText2.bmp"}) {
    std::string bytes;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadGameFile(name, &bytes)) << name;
    EXPECT_TRUE(BmpSize(bytes, &w, &h)) << name;
  }
}

}  // namespace
