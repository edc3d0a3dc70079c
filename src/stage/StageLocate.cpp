#include "stage/StageLocate.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/debug.h"
#include "core/param.h"
#include "core/vpxarray.h"
#include "graphics/Number.h"
#include "pack/pelkfile.h"

namespace {

const char kEmptyCode[] = "00";
const char kOutsideCode[] = "XX";
// Codes of one grid piece: a piece fills 9 cells.
const size_t kPieceCodes = 9;

bool IsSpace(char c) { return IsWhiteSpaceByte(static_cast<unsigned char>(c)); }

// Trailing white space off.
std::string TrimRight(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && IsSpace(text[end - 1])) --end;
  return text.substr(0, end);
}

// The values after a keyword: pieces between "," and LF, white space trimmed, empty ones dropped.
std::vector<std::string> SplitValues(const char* p) {
  std::vector<std::string> values;
  while (*p) {
    while (*p && IsSpace(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ',' && *p != '\n') ++p;
    const std::string value = TrimRight(std::string(start, p));
    if (!value.empty()) values.push_back(value);
    if (*p) ++p;
  }
  return values;
}

// The entry of an object line's value in a report: "12 行目 #BallB2 の x", or "12 行目 #TIME" for a
// line of one value.
std::string ValueEntry(int lineNumber, const std::string& keyword, const char* what) {
  std::string entry = std::to_string(lineNumber) + " 行目 #" + keyword;
  if (what != nullptr) entry += std::string(" の ") + what;
  return entry;
}

// The object line keywords (matched by their first letters, in the order of the line kinds) and
// the kind of entry each makes.
const int kNoObject = -1;
const struct {
  const char* keyword;
  int objectKind;
} kLineKinds[] = {
    {"Ball", CLocateEntry::KIND_BALL},
    {"1P", CLocateEntry::KIND_PLAYER1},
    {"2P", CLocateEntry::KIND_PLAYER2},
    {"Gate", CLocateEntry::KIND_GATE},
    {"TIME", kNoObject},
    {"DoubleWire", kNoObject},
    {"SpeedUp", kNoObject},
};

const char* NameOf(const char* name) { return name != nullptr ? name : ""; }

bool Contains(const std::vector<std::string>& list, const std::string& code) {
  for (const std::string& c : list)
    if (c == code) return true;
  return false;
}

}  // namespace

static_assert(static_cast<int>(CStageLocate::MAX_OBJECTS_OF_A_KIND) == static_cast<int>(CVPXArray<int>::CAPACITY),
              "objects of a kind fill a render set");

CStageLocate::CStageLocate() : m_nTime(-1), m_nObjects{}, m_nSaid(0) {}

CStageLocate::~CStageLocate() {}

void CStageLocate::Clear() {
  m_strName.clear();
  m_nTime = -1;
  for (auto& row : m_Rows) row.clear();
  m_Entries.clear();
  m_DoubleWireCodes.clear();
  m_SpeedUpCodes.clear();
  for (int& count : m_nObjects) count = 0;
  m_nSaid = 0;
}

int CStageLocate::Load(const char* fileName) {
  CPackFileHolder file;
  if (fileName == nullptr || !pack_fopen(&file, fileName)) {
    DebugPrint("%s の読み込みに失敗しました\n", fileName != nullptr ? fileName : "(null)");
    Clear();
    m_strName = NameOf(fileName);
    return 0;
  }
  // The file's data goes to the one reader of lines as it is, which counts every line of the file
  // (a line too long for the buffer as well), so that the numbers of its reports are the file's.
  const BYTE* data = file.GetData();
  return Read(data != nullptr ? reinterpret_cast<const char*>(data) : "", data != nullptr ? file.GetSize() : 0,
              fileName);
}

int CStageLocate::LoadFromText(const std::string& text, const char* name) {
  return Read(text.data(), text.size(), name);
}

template <typename Each>
void CStageLocate::ForEachLine(const char* data, size_t size, const char* name, bool reportLong, Each each) {
  // Only CR LF ends a line, as in the file layer; a line too long for the reader's buffer is
  // skipped (and said at the first one). Every line read counts for the line numbers.
  const std::string_view text(data, size);
  char buffer[TEXT_LINE_BUFFER_SIZE];
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < size) {
    const char* start = data + pos;
    const size_t end = text.find("\r\n", pos);
    const size_t next = end == std::string_view::npos ? size : end + 2;
    const size_t length = next - pos;
    ++lineNumber;
    if (length >= sizeof(buffer)) {
      if (reportLong && FirstReport(SAID_LONG_LINE)) {
        DebugPrint("行が長すぎるため読み飛ばしました : %s (%d)\n", NameOf(name), lineNumber);
      }
    } else {
      // A NUL byte inside a line ends it, as it would for the C string reader.
      std::memcpy(buffer, start, length);
      buffer[length] = 0;
      if (!IsBlankLine(buffer)) {
        StripComment(buffer);
        each(buffer, lineNumber);
      }
    }
    pos = next;
  }
}

int CStageLocate::Read(const char* data, size_t size, const char* name) {
  Clear();
  m_strName = NameOf(name);

  // Object pass.
  ForEachLine(data, size, name, true,
              [this, name](const char* line, int lineNumber) { ReadObjectLine(line, lineNumber, name); });

  // Grid pass, over the text again: every row of the grid and the floor row start with the two
  // frame columns.
  for (int y = GRID_TOP; y <= GRID_BOTTOM + 1; ++y) {
    for (int x = 0; x < GRID_LEFT; ++x) {
      CLocateName cell;
      cell.m_nX = x;
      cell.m_nY = y;
      cell.m_strCode = kEmptyCode;
      m_Rows[y].push_back(cell);
    }
  }
  ForEachLine(data, size, name, false, [this, name](const char* line, int) { ReadGridLine(line, name); });
  AddFrameEntries();

  MarkItems();
  BuildGroups();
  AddBlockEntries();
  return 1;
}

bool CStageLocate::FirstReport(int report) {
  const unsigned bit = 1u << report;
  if (m_nSaid & bit) return false;
  m_nSaid |= bit;
  return true;
}

int CStageLocate::ReadBoundedValue(const std::string& text, int low, int high, int report, int lineNumber,
                                   const char* name, const char* keyword, const char* what) {
  const int value = ParamTextToInt(text);
  if (value >= low && value <= high) return value;
  // Said at the first value outside of the report's kind; the others are brought in silently.
  if (!FirstReport(report)) return value < low ? low : high;
  return BoundDataInt(value, low, high, name, ValueEntry(lineNumber, keyword, what));
}

void CStageLocate::ReadObjectLine(const char* line, int lineNumber, const char* name) {
  const char* p = line + CountLeadingWhiteSpace(line);
  if (*p != '#') return;
  if (std::strchr(line, ':') != nullptr) return;
  ++p;
  const char* keyEnd = p;
  while (*keyEnd && !IsSpace(*keyEnd)) ++keyEnd;
  if (!*keyEnd) return;
  // The keyword's kind, by its first letters.
  const size_t keyLength = static_cast<size_t>(keyEnd - p);
  int kind = -1;
  for (int k = 0; k < LINE_KIND_COUNT; ++k) {
    const size_t n = std::strlen(kLineKinds[k].keyword);
    if (keyLength >= n && std::strncmp(p, kLineKinds[k].keyword, n) == 0) {
      kind = k;
      break;
    }
  }
  if (kind < 0) return;
  const int objectKind = kLineKinds[kind].objectKind;

  // No more objects of a kind than its render set holds (a layout of a great many lines would
  // otherwise make as many objects). Checked first: a line past the bound is not read at all.
  if (objectKind != kNoObject) {
    int& count = m_nObjects[objectKind];
    if (count >= MAX_OBJECTS_OF_A_KIND) {
      // Said at the first line left out (the count then stands one past the bound).
      if (count == MAX_OBJECTS_OF_A_KIND) {
        DebugPrintOnce("%s : #%s は %d 個までです。%d 行目から後の #%s は読みません\n", NameOf(name),
                       kLineKinds[kind].keyword, MAX_OBJECTS_OF_A_KIND, lineNumber, kLineKinds[kind].keyword);
        ++count;
      }
      return;
    }
  }

  const std::string keyword(p, keyEnd);
  const std::vector<std::string> values = SplitValues(keyEnd);
  const size_t needed = objectKind != kNoObject ? 2 : 1;
  if (values.size() < needed) {
    if (FirstReport(SAID_DEFINITION + kind)) {
      DebugPrint("ERROR 13 : オブジェクトの定義でエラーが発生しました [(%d) %s]\n", lineNumber,
                 TrimRight(line).c_str());
    }
    return;
  }

  switch (kind) {
    case LINE_TIME:
      // Seconds the stage clock can show; below 0 is as 0, no time of the layout's own.
      m_nTime = ReadBoundedValue(values[0], 0, CPlacedPopNumber::MAX_SECONDS, SAID_TIME, lineNumber, name,
                                 keyword.c_str(), nullptr);
      return;
    case LINE_DOUBLE_WIRE: AddItemCode(m_DoubleWireCodes, values[0], "DoubleWire", name); return;
    case LINE_SPEED_UP: AddItemCode(m_SpeedUpCodes, values[0], "SpeedUp", name); return;
    default: break;
  }

  // Balls, players and gates stand on a cell of the grid, whatever number the line gives.
  CLocateEntry entry;
  entry.nKind = objectKind;
  entry.nX = ReadBoundedValue(values[0], OBJECT_X_MIN, OBJECT_X_MAX, SAID_X + kind, lineNumber, name, keyword.c_str(),
                              "x");
  entry.nY = ReadBoundedValue(values[1], OBJECT_Y_MIN, OBJECT_Y_MAX, SAID_Y + kind, lineNumber, name, keyword.c_str(),
                              "y");
  if (kind == LINE_BALL) {
    entry.nID = MakeBallID(keyword, entry.nX);
  } else if (kind == LINE_GATE) {
    // The letter stands second to last; the last character is not read.
    const unsigned char letter = static_cast<unsigned char>(keyword[keyword.size() - 2]);
    entry.nID = std::toupper(letter) - 'A';
  } else {
    entry.nID = -1;
  }
  ++m_nObjects[objectKind];
  m_Entries.push_back(entry);
}

void CStageLocate::AddItemCode(std::vector<std::string>& list, const std::string& code, const char* keyword,
                               const char* name) {
  // A code named twice marks the same cells: it is kept once.
  if (Contains(list, code)) return;
  if (list.size() >= MAX_ITEM_CODES) {
    DebugPrintOnce("%s : #%s のコードは %d 個までです。残りは読みません\n", NameOf(name), keyword, MAX_ITEM_CODES);
    return;
  }
  list.push_back(code);
}

int CStageLocate::ClampObjectX(int x) {
  return x < OBJECT_X_MIN ? OBJECT_X_MIN : (x > OBJECT_X_MAX ? OBJECT_X_MAX : x);
}

int CStageLocate::ClampObjectY(int y) {
  return y < OBJECT_Y_MIN ? OBJECT_Y_MIN : (y > OBJECT_Y_MAX ? OBJECT_Y_MAX : y);
}

int CStageLocate::MakeBallID(const std::string& keyword, int x) {
  if (keyword.size() < 2) return 0;
  int kind = 0;
  switch (keyword[keyword.size() - 2]) {
    case 'B': case 'b': kind = 1; break;
    case 'C': case 'c': kind = 2; break;
    case 'D': case 'd': kind = 3; break;
    case 'E': case 'e': kind = 4; break;
    case 'F': case 'f': kind = 5; break;
    default: kind = 0; break;
  }
  const int size = static_cast<unsigned char>(keyword[keyword.size() - 1]) - '0';
  char digits[64];
  std::snprintf(digits, sizeof digits, "%d%d%d%d", kind, size, 1, x < 19 ? 2 : 1);
  return static_cast<int>(std::strtol(digits, nullptr, 10));
}

void CStageLocate::ReadGridLine(const char* line, const char* name) {
  const char* p = line + CountLeadingWhiteSpace(line);
  if (*p != '#') return;
  const char* colon = std::strchr(p, ':');
  if (colon == nullptr) return;
  const char* equals = std::strchr(p, '=');
  if (equals != nullptr && equals < colon) return;
  if (!std::isdigit(static_cast<unsigned char>(p[1])) ||
      !std::isdigit(static_cast<unsigned char>(p[2]))) {
    return;
  }
  const int number = (p[1] - '0') * 10 + (p[2] - '0');
  // Rows 01 (bottom) to 20 (top) are the grid's rows 21 up to 2; any other number would write
  // outside the row lists, or into the frame's rows.
  if (number < FIRST_ROW_NUMBER || number > LAST_ROW_NUMBER) {
    if (FirstReport(SAID_ROW_NUMBER)) {
      DebugPrint("ERROR 14 : 行番号 %02d は範囲外です (01 - 20) [%s]\n", number, TrimRight(line).c_str());
    }
    return;
  }
  const int row = 22 - number;

  std::vector<std::string> codes;
  for (const std::string& piece : SplitValues(colon + 1)) {
    size_t count = 0;
    for (size_t i = 0; i + 1 < piece.size(); i += 2, ++count) codes.push_back(piece.substr(i, 2));
    for (; count < kPieceCodes; ++count) codes.push_back(kEmptyCode);
  }
  std::vector<CLocateName>& target = m_Rows[row];
  // A row holds the grid's columns: codes past them (a long line, or a second line of the same
  // number) could never be read, and are left out.
  const size_t room = target.size() < MAX_ROW_CELLS ? MAX_ROW_CELLS - target.size() : 0;
  if (codes.size() > room) {
    DebugPrintOnce("%s : #%02d 行のコードは %d 個までです。残りは読みません\n", NameOf(name), number,
                   GRID_RIGHT - GRID_LEFT + 1);
    codes.resize(room);
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    CLocateName name;
    name.m_nX = static_cast<int>(i);
    name.m_nY = row;
    name.m_nGroup = -1;
    name.m_strCode = codes[i];
    name.m_nItem = -1;
    target.push_back(name);
  }
}

void CStageLocate::AddFrameEntries() {
  auto add = [this](int id, int x, int y) {
    CLocateEntry entry;
    entry.nKind = CLocateEntry::KIND_BLOCK;
    entry.nID = id;
    entry.nX = x;
    entry.nY = y;
    m_Entries.push_back(entry);
  };
  add(9000, 0, 0);
  add(9001, 0, 1);
  add(9100, 0, 22);
  add(9101, 0, 23);
  static const int kLeft[8] = {9530, 9531, 9520, 9521, 9510, 9511, 9500, 9501};
  static const int kRight[8] = {9500, 9501, 9510, 9511, 9520, 9521, 9530, 9531};
  for (int y = GRID_TOP; y <= GRID_BOTTOM; ++y) add(kLeft[(y - GRID_TOP) % 8], 0, y);
  for (int y = GRID_TOP; y <= GRID_BOTTOM; ++y) add(kRight[(y - GRID_TOP) % 8], 38, y);
}

CLocateName* CStageLocate::FindName(int x, int y) {
  if (x < GRID_LEFT || x > GRID_RIGHT || y < GRID_TOP || y > GRID_BOTTOM) return nullptr;
  std::vector<CLocateName>& row = m_Rows[y];
  if (static_cast<size_t>(x) >= row.size()) return nullptr;
  return &row[static_cast<size_t>(x)];
}

const CLocateName* CStageLocate::GetName(int x, int y) const {
  return const_cast<CStageLocate*>(this)->FindName(x, y);
}

std::string CStageLocate::GetCode(int x, int y) const {
  if (x < GRID_LEFT || x > GRID_RIGHT || y < GRID_TOP || y > GRID_BOTTOM) return kOutsideCode;
  const CLocateName* name = GetName(x, y);
  return name != nullptr ? name->m_strCode : kEmptyCode;
}

void CStageLocate::MarkItems() {
  for (int y = GRID_TOP; y <= GRID_BOTTOM; ++y) {
    for (int x = GRID_LEFT; x <= GRID_RIGHT; ++x) {
      CLocateName* name = FindName(x, y);
      if (name == nullptr || name->m_strCode == kEmptyCode) continue;
      if (Contains(m_DoubleWireCodes, name->m_strCode)) {
        name->m_nItem = 0;
      } else if (Contains(m_SpeedUpCodes, name->m_strCode)) {
        name->m_nItem = 7;
      }
    }
  }
}

void CStageLocate::FillGroup(int x, int y, int group) {
  // An explicit stack instead of recursion: a grid of one code would otherwise nest 720 calls deep.
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(x, y);
  while (!stack.empty()) {
    const std::pair<int, int> cell = stack.back();
    stack.pop_back();
    CLocateName* name = FindName(cell.first, cell.second);
    if (name == nullptr || name->m_nGroup != -1) continue;
    name->m_nGroup = group;
    static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Pushed in reverse so the right neighbour is visited first.
    for (int i = 3; i >= 0; --i) {
      const int nx = cell.first + kSteps[i][0];
      const int ny = cell.second + kSteps[i][1];
      const CLocateName* next = FindName(nx, ny);
      if (next != nullptr && next->m_strCode == name->m_strCode && next->m_nGroup != group) {
        stack.emplace_back(nx, ny);
      }
    }
  }
}

void CStageLocate::BuildGroups() {
  int group = 0;
  for (int y = GRID_TOP; y <= GRID_BOTTOM; ++y) {
    for (int x = GRID_LEFT; x <= GRID_RIGHT; ++x) {
      const CLocateName* name = FindName(x, y);
      if (name == nullptr || name->m_strCode == kEmptyCode) continue;
      FillGroup(x, y, group);
      ++group;
    }
  }
}

int CStageLocate::MakeBlockID(const std::string& code, int sides) {
  int colour = 0;
  switch (code.empty() ? 0 : code[0]) {
    case 'R': case 'r': colour = 1; break;
    case 'G': case 'g': colour = 2; break;
    case 'Y': case 'y': colour = 3; break;
    default: colour = 0; break;
  }
  if (code.size() < 2 || (code[1] != 'x' && code[1] != 'X')) colour += 4;
  char text[32];
  std::snprintf(text, sizeof text, "%d%d%d%d%d", colour, (sides >> 3) & 1, (sides >> 2) & 1,
                (sides >> 1) & 1, sides & 1);
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

void CStageLocate::AddBlockEntries() {
  for (int y = GRID_TOP; y <= GRID_BOTTOM; ++y) {
    for (int x = GRID_LEFT; x <= GRID_RIGHT; ++x) {
      const CLocateName* name = FindName(x, y);
      if (name == nullptr || name->m_strCode == kEmptyCode) continue;
      const std::string& code = name->m_strCode;
      int sides = 15;
      // The outside of the grid never equals a grid code (not even a stray "XX").
      auto same = [this, &code](int nx, int ny) {
        const CLocateName* next = GetName(nx, ny);
        return next != nullptr && next->m_strCode == code;
      };
      if (same(x + 1, y)) sides &= ~1;
      if (same(x - 1, y)) sides &= ~2;
      if (same(x, y - 1)) sides &= ~8;
      if (same(x, y + 1)) sides &= ~4;
      CLocateEntry entry;
      entry.nKind = CLocateEntry::KIND_BLOCK;
      entry.nID = MakeBlockID(code, sides);
      entry.nX = x;
      entry.nY = y;
      entry.nGroup = name->m_nGroup;
      entry.nItem = name->m_nItem;
      m_Entries.push_back(entry);
    }
  }
}
