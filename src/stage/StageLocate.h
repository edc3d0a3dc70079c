// CStageLocate: the reader of a stage's layout file. Object lines ("#Keyword v1, v2") place the
// balls, the players and the gates; grid lines ("#NN: codes") draw the block walls as rows of
// two-character cell codes. The reader groups touching cells of one code (they break together),
// works out which sides of each block cell face a different cell, and turns all of it into a list
// of placement entries that the stage turns into objects.
//
// Field cells: 40 x 24 of 16 pixels. The layout grid covers columns 2-37 and rows 2-21; the
// frame around it (columns 0-1 and 38-39, rows 0-1 and 22-23) is made of the 44 frame blocks that
// every layout gets. A layout position (x, y counted up from the floor) is cell (x + 2, 22 - y).
// Object positions stand on the grid: x 0-35 for its columns, y 1-20 as its rows are numbered; a
// position outside is brought to the nearest cell of the grid and reported. A report that every
// line of a kind could make (a bad line, a value outside its range, a line too long) is said at
// the first such line of a file read only, and a line past the bound of its kind is not read at
// all: a layout of a great many lines costs no more than its text.
#pragma once

#include <string>
#include <vector>

// One grid cell as read.
struct CLocateName {
  int m_nX = 0;       // index of the code within its row as read (0 = first code of the row)
  int m_nY = 0;       // field row
  int m_nGroup = -1;  // group number; -1 until the flood fill reaches the cell
  std::string m_strCode;
  int m_nItem = -1;   // item carried by the block: -1 none, 0 double wire, 7 speed-up
};

// One object for the stage to create.
struct CLocateEntry {
  enum { KIND_BLOCK = 0, KIND_BALL = 1, KIND_PLAYER1 = 2, KIND_PLAYER2 = 3, KIND_GATE = 4, KIND_COUNT = 5 };

  int nKind = KIND_BLOCK;
  int nID = -1;      // block or ball record ID, gate slot, -1 for players
  int nX = 0;        // layout units for objects, cells for blocks
  int nY = 0;
  int nGroup = -1;
  int nItem = -1;
};

class CStageLocate {
 public:
  // Field size in cells and the layout grid's part of it.
  enum {
    FIELD_WIDTH = 40,
    FIELD_HEIGHT = 24,
    GRID_LEFT = 2,
    GRID_RIGHT = 37,
    GRID_TOP = 2,
    GRID_BOTTOM = 21,
    FRAME_ENTRY_COUNT = 44,
  };
  // The field inside its frame in pixels (screen rows counted down): what the grid's cells cover.
  // Every ball, player and gate a layout places stands wholly inside it.
  enum {
    PLAY_LEFT = GRID_LEFT * 16,
    PLAY_TOP = GRID_TOP * 16,
    PLAY_RIGHT = (GRID_RIGHT + 1) * 16,
    PLAY_BOTTOM = (GRID_BOTTOM + 1) * 16,
  };
  // Layout row lines are numbered 01 (bottom) to 20 (top).
  enum { FIRST_ROW_NUMBER = 1, LAST_ROW_NUMBER = 20 };
  // What a layout can hold: objects of one kind (balls, first players, second players, gates) as
  // many as a render set holds, and item codes as many as the grid has cells. A grid row holds
  // its two frame cells and the grid's 36 columns. Lines beyond are not read (reported once).
  enum {
    MAX_OBJECTS_OF_A_KIND = 256,
    MAX_ITEM_CODES = (GRID_RIGHT - GRID_LEFT + 1) * (GRID_BOTTOM - GRID_TOP + 1),
    MAX_ROW_CELLS = GRID_RIGHT + 1,
  };
  // Object positions in layout units: the grid's columns and its rows by their numbers.
  enum {
    OBJECT_X_MIN = 0,
    OBJECT_X_MAX = GRID_RIGHT - GRID_LEFT,
    OBJECT_Y_MIN = FIRST_ROW_NUMBER,
    OBJECT_Y_MAX = LAST_ROW_NUMBER,
  };

  CStageLocate();
  virtual ~CStageLocate();

  // Reads the file (object lines, then grid lines, then groups and block entries). 1 on success,
  // 0 when the file cannot be opened (the layout is then empty).
  int Load(const char* fileName);
  // Reads a layout held in memory, as Load does with a file's text (for tests and the fuzzer).
  int LoadFromText(const std::string& text, const char* name = "(memory)");
  // The entries: object lines in file order, the 44 frame blocks, then the grid's blocks row by
  // row.
  const std::vector<CLocateEntry>& GetEntries() const { return m_Entries; }
  // The layout's TIME, or -1 when it gives none. A TIME is at most the longest time the stage
  // clock shows (9:59); 0 or less gives the layout no time of its own.
  int GetTime() const { return m_nTime; }
  // Forgets everything read: TIME -1, rows, entries and both code lists emptied.
  void Clear();
  // The name of the file read last, as its reports give it.
  const std::string& GetName() const { return m_strName; }

  // The cells held for a field row (0 outside the field).
  size_t GetRowSize(int y) const { return y >= 0 && y < FIELD_HEIGHT ? m_Rows[y].size() : 0; }
  // The code of a field cell: "XX" outside the grid, "00" past the end of a row.
  std::string GetCode(int x, int y) const;
  // The grid cell record of a field cell; null outside the grid or past the end of its row.
  const CLocateName* GetName(int x, int y) const;
  const std::vector<std::string>& GetDoubleWireCodes() const { return m_DoubleWireCodes; }
  const std::vector<std::string>& GetSpeedUpCodes() const { return m_SpeedUpCodes; }

  // A layout position brought onto the grid (nearest column, nearest row), without a report.
  static int ClampObjectX(int x);
  static int ClampObjectY(int y);

  // The ball record ID of a "Ball" keyword at layout x (kind letter, size digit, 1, side).
  static int MakeBallID(const std::string& keyword, int x);
  // The block record ID of a grid cell's code and its open sides (bits: 0 right, 1 left,
  // 2 below, 3 above).
  static int MakeBlockID(const std::string& code, int sides);

 private:
  // The kinds of object line, by keyword: first the four that place an object.
  enum { LINE_BALL, LINE_1P, LINE_2P, LINE_GATE, LINE_TIME, LINE_DOUBLE_WIRE, LINE_SPEED_UP, LINE_KIND_COUNT };
  enum { OBJECT_LINE_KINDS = LINE_TIME };
  // What a line can make the reader say, each at most once a file read (bits of m_nSaid): a line
  // too long, a line of too few values (by line kind), a position outside the grid (by line kind
  // and axis), a TIME outside the clock's range, a grid row number outside 01-20.
  enum {
    SAID_LONG_LINE = 0,
    SAID_DEFINITION = 1,
    SAID_X = SAID_DEFINITION + LINE_KIND_COUNT,
    SAID_Y = SAID_X + OBJECT_LINE_KINDS,
    SAID_TIME = SAID_Y + OBJECT_LINE_KINDS,
    SAID_ROW_NUMBER,
  };
  static_assert(SAID_ROW_NUMBER < 32, "one bit a report");

  // Reads a layout's text: the object pass, then the grid pass over the text again.
  int Read(const char* data, size_t size, const char* name);
  // Calls each(line, lineNumber) for every line of the text the passes read (not blank, comment
  // cut off); a line too long is skipped, and said once when reportLong.
  template <typename Each>
  void ForEachLine(const char* data, size_t size, const char* name, bool reportLong, Each each);
  // true the first time the report is made in this file read.
  bool FirstReport(int report);
  // A value of an object line as a decimal integer (a number beyond the int range gives the
  // nearest int, text without a number 0), brought into [low, high]. The first value outside that
  // the report (a SAID_* bit) covers is reported once with the file, line, keyword and value.
  int ReadBoundedValue(const std::string& text, int low, int high, int report, int lineNumber, const char* name,
                       const char* keyword, const char* what);

  CLocateName* FindName(int x, int y);
  // One line of each pass; lineNumber counts every line read, from 1; name is the file's, for
  // reports.
  void ReadObjectLine(const char* line, int lineNumber, const char* name);
  void ReadGridLine(const char* line, const char* name);
  // Adds a code to an item code list unless it is there already or the list is full.
  static void AddItemCode(std::vector<std::string>& list, const std::string& code, const char* keyword,
                          const char* name);
  void AddFrameEntries();
  void MarkItems();
  void FillGroup(int x, int y, int group);
  void BuildGroups();
  void AddBlockEntries();

  std::string m_strName;
  std::vector<CLocateName> m_Rows[FIELD_HEIGHT];
  std::vector<CLocateEntry> m_Entries;
  int m_nTime;
  std::vector<std::string> m_DoubleWireCodes;
  std::vector<std::string> m_SpeedUpCodes;
  // Object entries read, by kind (one more once a line of the kind has been left out).
  int m_nObjects[CLocateEntry::KIND_COUNT];
  // The reports made in this file read (SAID_* bits).
  unsigned m_nSaid;
};
