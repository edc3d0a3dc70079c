// The layout reader: object lines, grid lines, groups, open sides and block IDs, the frame blocks,
// and what it does with bad lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "platform_testing.h"
#include "stage/StageLocate.h"

namespace {

std::string& Captured() {
  static std::string text;
  return text;
}
void Capture(const char* text) { Captured() += text; }

// Lines joined with CR LF, as the game's text files end their lines.
std::string Layout(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A grid row line of one piece of codes (the rest of the row reads "00").
std::string Row(int number, const std::string& codes) {
  char head[8];
  std::snprintf(head, sizeof head, "#%02d: ", number);
  return head + codes;
}

std::vector<CLocateEntry> EntriesOfKind(const CStageLocate& locate, int kind) {
  std::vector<CLocateEntry> out;
  for (const CLocateEntry& e : locate.GetEntries())
    if (e.nKind == kind) out.push_back(e);
  return out;
}

// The grid's block entries (after the 44 frame blocks, which have no group).
std::vector<CLocateEntry> GridBlocks(const CStageLocate& locate) {
  std::vector<CLocateEntry> out;
  for (const CLocateEntry& e : locate.GetEntries())
    if (e.nKind == CLocateEntry::KIND_BLOCK && e.nGroup >= 0) out.push_back(e);
  return out;
}

const CLocateEntry* BlockAt(const CStageLocate& locate, int x, int y) {
  for (const CLocateEntry& e : locate.GetEntries())
    if (e.nKind == CLocateEntry::KIND_BLOCK && e.nGroup >= 0 && e.nX == x && e.nY == y) return &e;
  return nullptr;
}

class StageLocateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reports of bad values are made once a process: each test starts with none made.
    ResetDiagnosticState();
    Captured().clear();
    SetDebugSinkForTesting(&Capture);
  }
  void TearDown() override { SetDebugSinkForTesting(nullptr); }
  CStageLocate locate_;
};

TEST_F(StageLocateTest, ObjectLinesPlaceBallsPlayersAndGates) {
  ASSERT_EQ(1, locate_.LoadFromText(Layout({
                   "// a comment line",
                   "#BallB1 3, 4",
                   "  #BallC2\t25 , 7   // trailing comment",
                   "#Ball 5, 6",
                   "#1P 8, 1",
                   "#2P 28, 1",
                   "#GateB1 10, 2",
                   "#Gated2 12, 3",
                   "#TIME 45",
                   "#Unknown 1, 2",
               })));
  const std::vector<CLocateEntry> balls = EntriesOfKind(locate_, CLocateEntry::KIND_BALL);
  ASSERT_EQ(3u, balls.size());
  // Kind letter, size digit, 1, then 2 left of x 19 and 1 from there on.
  EXPECT_EQ(1112, balls[0].nID);
  EXPECT_EQ(3, balls[0].nX);
  EXPECT_EQ(4, balls[0].nY);
  EXPECT_EQ(2211, balls[1].nID);
  EXPECT_EQ(25, balls[1].nX);
  EXPECT_EQ(7, balls[1].nY);
  // A bare "Ball" reads "ll": kind 0, size 'l' - '0' = 60.
  EXPECT_EQ(6012, balls[2].nID);

  const std::vector<CLocateEntry> p1 = EntriesOfKind(locate_, CLocateEntry::KIND_PLAYER1);
  const std::vector<CLocateEntry> p2 = EntriesOfKind(locate_, CLocateEntry::KIND_PLAYER2);
  ASSERT_EQ(1u, p1.size());
  ASSERT_EQ(1u, p2.size());
  EXPECT_EQ(-1, p1[0].nID);
  EXPECT_EQ(8, p1[0].nX);
  EXPECT_EQ(1, p1[0].nY);
  EXPECT_EQ(28, p2[0].nX);

  const std::vector<CLocateEntry> gates = EntriesOfKind(locate_, CLocateEntry::KIND_GATE);
  ASSERT_EQ(2u, gates.size());
  EXPECT_EQ(1, gates[0].nID);  // B
  EXPECT_EQ(10, gates[0].nX);
  EXPECT_EQ(3, gates[1].nID);  // d, upper-cased
  EXPECT_EQ(45, locate_.GetTime());

  // Objects first, in file order, then the 44 frame blocks.
  const std::vector<CLocateEntry>& all = locate_.GetEntries();
  ASSERT_EQ(7u + 44u, all.size());
  EXPECT_EQ(CLocateEntry::KIND_BALL, all[0].nKind);
  EXPECT_EQ(CLocateEntry::KIND_PLAYER1, all[3].nKind);
  EXPECT_EQ(CLocateEntry::KIND_GATE, all[6].nKind);
  EXPECT_EQ(9000, all[7].nID);
  EXPECT_TRUE(Captured().empty()) << Captured();
}

TEST_F(StageLocateTest, TheFortyFourFrameBlocks) {
  ASSERT_EQ(1, locate_.LoadFromText(""));
  const std::vector<CLocateEntry>& e = locate_.GetEntries();
  ASSERT_EQ(44u, e.size());
  const int top[4][2] = {{9000, 0}, {9001, 1}, {9100, 22}, {9101, 23}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(top[i][0], e[i].nID);
    EXPECT_EQ(0, e[i].nX);
    EXPECT_EQ(top[i][1], e[i].nY);
  }
  const int left[8] = {9530, 9531, 9520, 9521, 9510, 9511, 9500, 9501};
  const int right[8] = {9500, 9501, 9510, 9511, 9520, 9521, 9530, 9531};
  for (int y = 2; y <= 21; ++y) {
    const CLocateEntry& l = e[4 + (y - 2)];
    const CLocateEntry& r = e[24 + (y - 2)];
    EXPECT_EQ(left[(y - 2) % 8], l.nID) << y;
    EXPECT_EQ(0, l.nX);
    EXPECT_EQ(y, l.nY);
    EXPECT_EQ(right[(y - 2) % 8], r.nID) << y;
    EXPECT_EQ(38, r.nX);
    EXPECT_EQ(y, r.nY);
  }
  EXPECT_EQ(9520, e[4 + 18].nID);
  EXPECT_EQ(9521, e[4 + 19].nID);
  EXPECT_EQ(9510, e[24 + 18].nID);
  EXPECT_EQ(9511, e[24 + 19].nID);
  for (const CLocateEntry& f : e) {
    EXPECT_EQ(-1, f.nGroup);
    EXPECT_EQ(-1, f.nItem);
  }
}

TEST_F(StageLocateTest, GridRowsFillColumnsFromTwoAndReadEmptyPastTheirEnd) {
  ASSERT_EQ(1, locate_.LoadFromText(Layout({
                   "#01: R10000000000000000, 000000000000000000, 000000000000000000, 0000000000000000G1",
                   "#20: Y1",
               })));
  // Row 01 is field row 21 (the lowest grid row), row 20 is field row 2.
  EXPECT_EQ("R1", locate_.GetCode(2, 21));
  EXPECT_EQ("G1", locate_.GetCode(37, 21));
  EXPECT_EQ("00", locate_.GetCode(3, 21));
  EXPECT_EQ("Y1", locate_.GetCode(2, 2));
  // A short piece is filled up to 9 codes; past the row's end the grid reads "00".
  EXPECT_EQ("00", locate_.GetCode(10, 2));
  EXPECT_EQ("00", locate_.GetCode(30, 2));
  EXPECT_EQ(nullptr, locate_.GetName(30, 2));
  // Outside the grid: "XX".
  for (auto cell : {std::pair<int, int>{1, 10}, {38, 10}, {10, 1}, {10, 22}, {-5, 3}, {3, 400}})
    EXPECT_EQ("XX", locate_.GetCode(cell.first, cell.second));
  const CLocateName* name = locate_.GetName(2, 21);
  ASSERT_NE(nullptr, name);
  // The cell keeps its index within the line as read.
  EXPECT_EQ(0, name->m_nX);
  EXPECT_EQ(21, name->m_nY);
  EXPECT_EQ(35, locate_.GetName(37, 21)->m_nX);
  // Grid blocks come after the frame, row by row from the top.
  const std::vector<CLocateEntry> blocks = GridBlocks(locate_);
  ASSERT_EQ(3u, blocks.size());
  EXPECT_EQ(2, blocks[0].nY);
  EXPECT_EQ(21, blocks[1].nY);
  EXPECT_EQ(2, blocks[1].nX);
  EXPECT_EQ(37, blocks[2].nX);
  EXPECT_EQ(44u + 3u, locate_.GetEntries().size());
}

TEST_F(StageLocateTest, GroupsAreFourConnectedCellsOfOneCode) {
  ASSERT_EQ(1, locate_.LoadFromText(Layout({
                   // Field rows 19, 20, 21 (layout rows 03, 02, 01); columns 2.. as written.
                   Row(3, "R1R1G1Rx"),
                   Row(2, "00R1G1Rx"),
                   Row(1, "R1R100R1"),
               })));
  // The R1 cells at (2,19), (3,19), (3,20), (3,21), (2,21) touch: one group.
  const int g = BlockAt(locate_, 2, 19)->nGroup;
  for (auto cell : {std::pair<int, int>{3, 19}, {3, 20}, {3, 21}, {2, 21}}) {
    ASSERT_NE(nullptr, BlockAt(locate_, cell.first, cell.second));
    EXPECT_EQ(g, BlockAt(locate_, cell.first, cell.second)->nGroup);
  }
  // The G1 column is its own group; "Rx" differs from "R1" in its second character only and is a
  // group of its own; the lone R1 at (5,21) touches only diagonally.
  const int gG = BlockAt(locate_, 4, 19)->nGroup;
  const int gX = BlockAt(locate_, 5, 19)->nGroup;
  const int gLone = BlockAt(locate_, 5, 21)->nGroup;
  EXPECT_EQ(gG, BlockAt(locate_, 4, 20)->nGroup);
  EXPECT_EQ(gX, BlockAt(locate_, 5, 20)->nGroup);
  EXPECT_NE(g, gG);
  EXPECT_NE(g, gX);
  EXPECT_NE(gX, gLone);
  EXPECT_NE(g, gLone);
  // Rx against R1: each shows an open side to the other. Rx is colour class 1 (no +4).
  EXPECT_EQ(11011, BlockAt(locate_, 5, 19)->nID);  // below is Rx: bit 2 cleared
  EXPECT_EQ(10111, BlockAt(locate_, 5, 20)->nID);  // above is Rx: bit 3 cleared
  EXPECT_EQ(51111, BlockAt(locate_, 5, 21)->nID);
}

TEST_F(StageLocateTest, OpenSidesMakeTheBlockID) {
  struct Case {
    std::vector<std::string> rows;
    int x, y, id;
  } const cases[] = {
      {{Row(1, "R1")}, 2, 21, 51111},          // alone: colour 1 + 4, all sides open
      {{Row(1, "Rx")}, 2, 21, 11111},          // "x": no + 4
      {{Row(1, "RX")}, 2, 21, 11111},          // "X" as well
      {{Row(1, "G1G1")}, 2, 21, 61110},        // right neighbour closes bit 0
      {{Row(1, "G1G1")}, 3, 21, 61101},        // left neighbour closes bit 1
      {{Row(2, "Y1"), Row(1, "Y1")}, 2, 20, 71011},  // the one below closes bit 2
      {{Row(2, "Y1"), Row(1, "Y1")}, 2, 21, 70111},  // the one above closes bit 3
      {{Row(2, "B1B1B1"), Row(1, "B1B1B1"), Row(3, "00B100")}, 3, 20, 40000},  // "0000"
      {{Row(1, "Q1")}, 2, 21, 41111},          // an unknown letter is class 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows[0]);
    ASSERT_EQ(1, locate_.LoadFromText(Layout(c.rows)));
    const CLocateEntry* block = BlockAt(locate_, c.x, c.y);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(c.id, block->nID);
  }
}

TEST_F(StageLocateTest, TheLastColumnIsOpenToTheOutsideEvenForAStrayXX) {
  ASSERT_EQ(1, locate_.LoadFromText(Layout({
                   "#01: 000000000000000000, 000000000000000000, 000000000000000000, 0000000000000000XX",
                   "#02: 000000000000000000, 000000000000000000, 000000000000000000, 0000000000000000R1",
               })));
  // The outside reads "XX" but never counts as the same code as a grid cell.
  // "XX" is colour class 0 without the + 4; no side of it is closed.
  EXPECT_EQ(1111, BlockAt(locate_, 37, 21)->nID);
  EXPECT_EQ(51111, BlockAt(locate_, 37, 20)->nID);
}

TEST_F(StageLocateTest, ItemCodesMarkTheirCells) {
  ASSERT_EQ(1, locate_.LoadFromText(Layout({
                   "#DoubleWire R7",
                   "#SpeedUp R8",
                   "#SpeedUp R7",
                   Row(1, "R7R7R8R1"),
               })));
  EXPECT_EQ(0, BlockAt(locate_, 2, 21)->nItem);
  EXPECT_EQ(0, BlockAt(locate_, 3, 21)->nItem);  // the double wire wins over the speed-up
  EXPECT_EQ(7, BlockAt(locate_, 4, 21)->nItem);
  EXPECT_EQ(-1, BlockAt(locate_, 5, 21)->nItem);
  ASSERT_EQ(1u, locate_.GetDoubleWireCodes().size());
  EXPECT_EQ(2u, locate_.GetSpeedUpCodes().size());
}

TEST_F(StageLocateTest, RowNumbersOutsideOneToTwentyAreReportedAndSkipped) {
  struct Case {
    const char* line;
    bool reported;
  } const cases[] = {
      {"#00: R1R1", true},  {"#21: R1R1", true},  {"#22: R1R1", true},
      {"#99: R1R1", true},  {"#-1: R1R1", false}, {"#5: R1R1", false},
      {"#05= R1: R1", false}, {"#05 R1R1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Captured().clear();
    ASSERT_EQ(1, locate_.LoadFromText(Layout({c.line, Row(1, "G1")})));
    // Only the good row placed a block; the frame's rows are untouched.
    const std::vector<CLocateEntry> blocks = GridBlocks(locate_);
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(21, blocks[0].nY);
    EXPECT_EQ(44u + 1u, locate_.GetEntries().size());
    EXPECT_EQ(c.reported, Captured().find("ERROR 14") != std::string::npos) << Captured();
  }
}

TEST_F(StageLocateTest, ABadObjectLineIsReportedWithItsLineNumberAndPlacesNothing) {
  struct Case {
    const char* line;
    bool reported;
  } const cases[] = {
      {"#BallB4 3", true},  {"#1P 5", true},    {"#2P", true},  // the line end is white space
      {"#GateA1 ,", true},  {"#TIME ", true},   {"#SpeedUp  ", true},
      {"#DoubleWire , ,", true}, {"Ball 3, 4", false}, {"#Other 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Captured().clear();
    ASSERT_EQ(1, locate_.LoadFromText(Layout({"// header", "", c.line})));
    EXPECT_EQ(44u, locate_.GetEntries().size());
    EXPECT_EQ(-1, locate_.GetTime());
    EXPECT_TRUE(locate_.GetSpeedUpCodes().empty());
    EXPECT_TRUE(locate_.GetDoubleWireCodes().empty());
    if (c.reported) {
      EXPECT_NE(std::string::npos, Captured().find("ERROR 13")) << Captured();
      EXPECT_NE(std::string::npos, Captured().find("[(3) ")) << Captured();
    } else {
      EXPECT_TRUE(Captured().empty()) << Captured();
    }
  }
}

// Balls, players and gates stand on a cell of the grid whatever number a line gives: x 0-35,
// y 1-20. A number outside (or beyond the int range) becomes the nearest cell, and the file, the
// line, the keyword and the value are reported once.
TEST_F(StageLocateTest, ObjectPositionsOutsideTheGridComeOntoItAndAreReportedOnce) {
  struct Case {
    const char* x;
    const char* y;
    int nX, nY;
    const char* report;  // a report of the first value outside, or null when none
  } const cases[] = {
      {"2147483647", "2147483647", 35, 20, "x = 2147483647 は 0 〜 35 の外です。35 を使います"},
      {"-2147483648", "-2147483648", 0, 1, "x = -2147483648 は 0 〜 35 の外です。0 を使います"},
      {"0", "0", 0, 1, "y = 0 は 1 〜 20 の外です。1 を使います"},
      {"-1", "-1", 0, 1, "x = -1 は 0 〜 35 の外です。0 を使います"},
      {"99999999999", "4", 35, 4, "x = 2147483647 は 0 〜 35 の外です。35 を使います"},
      {"195", "130", 35, 20, "y = 130 は 1 〜 20 の外です。20 を使います"},  // a digit too many
      {"36", "21", 35, 20, "x = 36 は 0 〜 35 の外です。35 を使います"},
      {"35", "20", 35, 20, nullptr},
      {"0", "1", 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    const std::string at = std::string(c.x) + ", " + c.y;
    SCOPED_TRACE(at);
    ResetDiagnosticState();
    Captured().clear();
    const std::string text = Layout({"#BallB2 " + at, "#1P " + at, "#2P " + at, "#GateC1 " + at});
    ASSERT_EQ(1, locate_.LoadFromText(text, ".\\Data\\Odd.txt"));
    ASSERT_EQ(4u + 44u, locate_.GetEntries().size());
    for (int i = 0; i < 4; ++i) {
      const CLocateEntry& e = locate_.GetEntries()[static_cast<size_t>(i)];
      EXPECT_EQ(c.nX, e.nX) << i;
      EXPECT_EQ(c.nY, e.nY) << i;
    }
    // The ball's side digit follows the position used.
    EXPECT_EQ(c.nX < 19 ? 1212 : 1211, locate_.GetEntries()[0].nID);
    EXPECT_EQ(2, locate_.GetEntries()[3].nID);
    if (c.report == nullptr) {
      EXPECT_TRUE(Captured().empty()) << Captured();
      continue;
    }
    EXPECT_NE(std::string::npos, Captured().find(std::string(".\\Data\\Odd.txt の 1 行目 #BallB2 の ") + c.report))
        << Captured();
    EXPECT_NE(std::string::npos, Captured().find("4 行目 #GateC1 の ")) << Captured();
    // Read again: the same positions, and nothing said twice.
    Captured().clear();
    ASSERT_EQ(1, locate_.LoadFromText(text, ".\\Data\\Odd.txt"));
    EXPECT_EQ(c.nX, locate_.GetEntries()[1].nX);
    EXPECT_TRUE(Captured().empty()) << Captured();
  }
}

// The layout's TIME is seconds the stage clock shows (at most 9:59); 0 gives the layout no time of
// its own, and below 0 reads as 0. A value outside is reported once.
TEST_F(StageLocateTest, TheTimeIsAtMostWhatTheClockShows) {
  struct Case {
    const char* value;
    int time;
    const char* report;
  } const cases[] = {
      {"2147483647", 599, "2 行目 #TIME = 2147483647 は 0 〜 599 の外です。599 を使います"},
      {"-2147483648", 0, "2 行目 #TIME = -2147483648 は 0 〜 599 の外です。0 を使います"},
      {"99999999999", 599, "2 行目 #TIME = 2147483647 は 0 〜 599 の外です。599 を使います"},
      {"990", 599, "2 行目 #TIME = 990 は 0 〜 599 の外です。599 を使います"},  // a digit too many
      {"-1", 0, "2 行目 #TIME = -1 は 0 〜 599 の外です。0 を使います"},
      {"0", 0, nullptr},
      {"599", 599, nullptr},
      {"99", 99, nullptr},
      {"1e30", 1, nullptr},  // an integer: the leading number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ResetDiagnosticState();
    Captured().clear();
    ASSERT_EQ(1, locate_.LoadFromText(Layout({"#BallB8 16, 9", std::string("#TIME ") + c.value}), "Time.txt"));
    EXPECT_EQ(c.time, locate_.GetTime());
    EXPECT_EQ(1u + 44u, locate_.GetEntries().size());
    if (c.report != nullptr) {
      EXPECT_NE(std::string::npos, Captured().find(std::string("Time.txt の ") + c.report)) << Captured();
    } else {
      EXPECT_TRUE(Captured().empty()) << Captured();
    }
  }
}

// A layout of a great many lines holds only what the field can take: objects of a kind as many as
// a render set holds, a row's codes as far as the grid's last column, item codes as many as the
// grid has cells (each once). What is left out is said once.
TEST_F(StageLocateTest, AGreatManyLinesFillOnlyWhatTheFieldHolds) {
  std::vector<std::string> lines;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    lines.push_back("#BallB2 3, 4");
    lines.push_back("#2P 5, 1");
    lines.push_back("#GateA1 7, 1");
    lines.push_back("#DoubleWire C" + std::to_string(i));
    lines.push_back("#SpeedUp R1");
    // Five pieces: a row of 45 codes, and the same row again.
    lines.push_back(Row(1,
                        "R1R1R1R1R1R1R1R1R1, G1G1G1G1G1G1G1G1G1, R1R1R1R1R1R1R1R1R1, "
                        "G1G1G1G1G1G1G1G1G1, R1R1R1R1R1R1R1R1R1"));
  }
  const std::string text = Layout(lines);
  ASSERT_EQ(1, locate_.LoadFromText(text, "Many.txt"));
  EXPECT_EQ(256u, EntriesOfKind(locate_, CLocateEntry::KIND_BALL).size());
  EXPECT_EQ(256u, EntriesOfKind(locate_, CLocateEntry::KIND_PLAYER2).size());
  EXPECT_EQ(256u, EntriesOfKind(locate_, CLocateEntry::KIND_GATE).size());
  EXPECT_EQ(static_cast<size_t>(CStageLocate::MAX_ITEM_CODES), locate_.GetDoubleWireCodes().size());
  EXPECT_EQ(1u, locate_.GetSpeedUpCodes().size());
  // Row 01 holds its two frame cells and the grid's 36 columns, from the first line; the other
  // rows only their frame cells.
  EXPECT_EQ(38u, locate_.GetRowSize(21));
  EXPECT_EQ(2u, locate_.GetRowSize(20));
  EXPECT_EQ("G1", locate_.GetCode(37, 21));
  EXPECT_EQ(36u, GridBlocks(locate_).size());
  EXPECT_EQ(7, BlockAt(locate_, 2, 21)->nItem);
  const char* const reports[] = {
      "Many.txt : #Ball は 256 個までです。1537 行目から後の #Ball は読みません",
      "Many.txt : #2P は 256 個までです。",
      "Many.txt : #Gate は 256 個までです。",
      "Many.txt : #DoubleWire のコードは 720 個までです。残りは読みません",
      "Many.txt : #01 行のコードは 36 個までです。残りは読みません",
  };
  for (const char* report : reports) {
    EXPECT_NE(std::string::npos, Captured().find(report)) << report << "\n" << Captured().substr(0, 2000);
  }
  // Each once, however many lines were left out; read again, nothing is said.
  EXPECT_LT(Captured().size(), 1000u) << Captured().substr(0, 2000);
  Captured().clear();
  ASSERT_EQ(1, locate_.LoadFromText(text, "Many.txt"));
  EXPECT_EQ(256u, EntriesOfKind(locate_, CLocateEntry::KIND_BALL).size());
  EXPECT_TRUE(Captured().empty()) << Captured().substr(0, 2000);
}

// Lines past the bound of their kind are not read at all, and a report that every line of a
// kind would make is said once a file read: however many such lines a layout has, the reports and
// what the once-only reports keep stay as few as for one line.
TEST_F(StageLocateTest, LinesPastTheBoundAreNotReadAndEachReportIsSaidOnceAFile) {
  const int n = 200000;
  std::vector<std::string> lines;
  lines.reserve(6 * 1000 + n);
  for (int i = 0; i < 1000; ++i) {
    lines.push_back("#1P " + std::to_string(40 + i) + ", -" + std::to_string(i));  // positions outside
    lines.push_back("#GateB1 " + std::to_string(i));                               // one value only
    lines.push_back("#TIME " + std::to_string(1000 + i));                          // more than 9:59
    lines.push_back(std::string(3100 + i, '/'));                                   // too long
    lines.push_back("#2P 5 " + std::string(3100, ' '));                            // too long too
    lines.push_back("#" + std::to_string(21 + i % 79) + ": R1");                   // no such row
  }
  for (int i = 0; i < n; ++i) lines.push_back("#BallB2 " + std::to_string(i % 100) + ", 99");
  const std::string text = Layout(lines);
  ResetDiagnosticState();
  Captured().clear();
  ASSERT_EQ(1, locate_.LoadFromText(text, "Lots.txt"));
  EXPECT_EQ(256u, EntriesOfKind(locate_, CLocateEntry::KIND_BALL).size());
  EXPECT_EQ(256u, EntriesOfKind(locate_, CLocateEntry::KIND_PLAYER1).size());
  EXPECT_TRUE(EntriesOfKind(locate_, CLocateEntry::KIND_GATE).empty());
  EXPECT_TRUE(EntriesOfKind(locate_, CLocateEntry::KIND_PLAYER2).empty());
  EXPECT_EQ(599, locate_.GetTime());
  const char* const once[] = {
      "Lots.txt の 1 行目 #1P の x = 40 は 0 〜 35 の外です。35 を使います",
      "Lots.txt の 1 行目 #1P の y = 0 は 1 〜 20 の外です。1 を使います",
      "ERROR 13 : オブジェクトの定義でエラーが発生しました [(2) #GateB1 0]",
      "Lots.txt の 3 行目 #TIME = 1000 は 0 〜 599 の外です。599 を使います",
      "行が長すぎるため読み飛ばしました : Lots.txt (4)",
      "ERROR 14 : 行番号 21 は範囲外です (01 - 20) [#21: R1]",
      "Lots.txt : #1P は 256 個までです。1537 行目から後の #1P は読みません",
      "Lots.txt の 6001 行目 #BallB2 の y = 99 は 1 〜 20 の外です。20 を使います",
      "Lots.txt の 6037 行目 #BallB2 の x = 36 は 0 〜 35 の外です。35 を使います",
      "Lots.txt : #Ball は 256 個までです。6257 行目から後の #Ball は読みません",
  };
  std::string rest = Captured();
  for (const char* report : once) {
    const size_t at = rest.find(report);
    ASSERT_NE(std::string::npos, at) << report << "\n" << Captured();
    EXPECT_EQ(std::string::npos, rest.find(report, at + 1)) << report;
    rest.erase(at, std::strlen(report) + 1);
  }
  EXPECT_EQ("", rest);
  // The once-only reports keep a text each, not one a line.
  EXPECT_LE(CountDebugPrintOnceTexts(), 7u);
  // Read again: nothing is said that the once-only reports said before.
  Captured().clear();
  ASSERT_EQ(1, locate_.LoadFromText(text, "Lots.txt"));
  EXPECT_EQ(std::string::npos, Captured().find("の外です")) << Captured();
  EXPECT_LE(CountDebugPrintOnceTexts(), 7u);
}

TEST_F(StageLocateTest, OnlyCrLfEndsALine) {
  // With bare LF the whole file is one line: its first object line only.
  ASSERT_EQ(1, locate_.LoadFromText("#BallB8 16, 9\n#1P 8, 1\n"));
  // The LF ends the first value; the rest of the line gives more values that are not read.
  ASSERT_EQ(1u, EntriesOfKind(locate_, CLocateEntry::KIND_BALL).size());
  EXPECT_TRUE(EntriesOfKind(locate_, CLocateEntry::KIND_PLAYER1).empty());
  // A ":" anywhere makes the line a grid line, and its row number is the first one's.
  ASSERT_EQ(1, locate_.LoadFromText("#01: R1\n#BallB8 16, 9\n"));
  EXPECT_TRUE(EntriesOfKind(locate_, CLocateEntry::KIND_BALL).empty());
  // The LF only splits pieces: "R1", then "#B" "al" "lB" "8 " "16" of the would-be ball line.
  EXPECT_EQ(6u, GridBlocks(locate_).size());
  EXPECT_EQ("#B", locate_.GetCode(11, 21));
}

TEST_F(StageLocateTest, AnOverlongGridLineIsSkippedWhole) {
  std::string longRow = "#01: " + std::string(4000, '1');
  ASSERT_EQ(1, locate_.LoadFromText(Layout({longRow, Row(2, "R1")})));
  const std::vector<CLocateEntry> blocks = GridBlocks(locate_);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(20, blocks[0].nY);
  EXPECT_NE(std::string::npos, Captured().find("読み飛ばしました"));
}

// Lines are counted as the file has them: one that is too long is skipped but still counted, so
// the line numbers of later reports are the file's, read from a file or from memory alike.
TEST_F(StageLocateTest, LinesAfterAnOverlongOneKeepTheirNumbers) {
  mkdir("Data", 0755);
  struct Case {
    std::vector<std::string> lines;
    const char* skipped;
    const char* error;
  } const cases[] = {
      {{"// header", "#01: " + std::string(4000, '1'), "#BallB4 3"}, "(2)", "[(3) #BallB4 3]"},
      {{std::string(3069, 'x'), std::string(5000, 'y'), "", "#1P 5"}, "(2)", "[(4) #1P 5]"},  // the first fits
      {{"#TIME 5", std::string(3070, '/'), "#2P"}, "(2)", "[(3) #2P]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string text = Layout(c.lines);
    FILE* f = std::fopen("Data/Long.txt", "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
      Captured().clear();
      ASSERT_EQ(1, fromFile ? locate_.Load(".\\Data\\Long.txt") : locate_.LoadFromText(text, ".\\Data\\Long.txt"));
      EXPECT_NE(std::string::npos,
                Captured().find("行が長すぎるため読み飛ばしました : .\\Data\\Long.txt " + std::string(c.skipped)))
          << Captured();
      EXPECT_EQ(std::string::npos, Captured().find("(1)")) << Captured();
      EXPECT_NE(std::string::npos,
                Captured().find(std::string("ERROR 13 : オブジェクトの定義でエラーが発生しました ") + c.error))
          << fromFile << "\n"
          << Captured();
    }
  }
}

TEST_F(StageLocateTest, FilesReadThroughTheFileLayerAndClearForgetsAll) {
  mkdir("Data", 0755);
  FILE* f = std::fopen("Data/Layout.txt", "wb");
  ASSERT_NE(nullptr, f);
  const std::string text = Layout({"#BallB8 16, 9", "#TIME 30", Row(1, "R1R1")});
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  ASSERT_EQ(1, locate_.Load(".\\Data\\Layout.txt"));
  EXPECT_EQ(30, locate_.GetTime());
  EXPECT_EQ(1u + 44u + 2u, locate_.GetEntries().size());
  locate_.Clear();
  EXPECT_EQ(-1, locate_.GetTime());
  EXPECT_TRUE(locate_.GetEntries().empty());
  EXPECT_EQ("00", locate_.GetCode(2, 21));

  Captured().clear();
  EXPECT_EQ(0, locate_.Load(".\\Data\\Missing.txt"));
  EXPECT_TRUE(locate_.GetEntries().empty());
  EXPECT_NE(std::string::npos, Captured().find("Missing.txt"));
}

}  // namespace
