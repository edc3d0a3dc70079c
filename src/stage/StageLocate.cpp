#include "stage/StageLocate.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The entry of an object line's value in a report: "12 行目 #BallB2 の x".
std::string ValueEntry(int lineNumber, const std::string& keyword, const char* what) {
  return std::to_string(lineNumber) + " 行目 #" + keyword + " の " + what;
}

// A value of an object line as a decimal integer (a number beyond the int range gives the nearest
// int, text without a number 0), brought into [low, high]; a value outside is reported once.
int ReadBoundedValue(const std::string& text, int low, int high, const char* name, int lineNumber,
                     const std::string& keyword, const char* what) {
  return BoundDataInt(ParamTextToInt(text), low, high, name, ValueEntry(lineNumber, keyword, what));
}

const char* NameOf(const char* name) { return name != nullptr ? name : ""; }

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool Contains(const std::vector<std::string>& list, const std::string& code) {
  for (const std::string& c : list)
    if (c == code) return true;
  return false;
}

}  // namespace

static_assert(static_cast<int>(CStageLocate::MAX_OBJECTS_OF_A_KIND) == static_cast<int>(CVPXArray<int>::CAPACITY),
              "objects of a kind fill a render set");

CStageLocate::CStageLocate() : m_nTime(-1), m_nObjects{} {}

CStageLocate::~CStageLocate() {}

void CStageLocate::Clear() {
  m_strName.clear();
  m_nTime = -1;
  for (auto& row : m_Rows) row.clear();
  m_Entries.clear();
  m_DoubleWireCodes.clear();
  m_SpeedUpCodes.clear();
  for (int& count : m_nObjects) count = 0;
}

int CStageLocate::Load(const char* fileName) {
  Clear();
  m_strName = NameOf(fileName);
  CPackFileHolder file;
  if (fileName == nullptr || !pack_fopen(&file, fileName)) {
    DebugPrint("%s の読み込みに失敗しました\n", fileName != nullptr ? fileName : "(null)");
    return 0;
  }
  // The whole text goes to the one reader of lines, which counts every line of the file (a line
  // too long for the buffer as well), so that the numbers of its reports are the file's.
  const BYTE* data = file.GetData();
  const std::string text = data != nullptr ? std::string(reinterpret_cast<const char*>(data), file.GetSize()) : "";
  return LoadFromText(text, fileName);
}

int CStageLocate::LoadFromText(const std::string& text, const char* name) {
  Clear();
  m_strName = NameOf(name);
  // Only CR LF ends a line, as in the file layer; a line too long for the reader's buffer is
  // reported and skipped. Each kept line remembers its number (every line read counts).
  std::vector<std::pair<int, std::string>> lines;
  char buffer[TEXT_LINE_BUFFER_SIZE];
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    const size_t next = end == std::string::npos ? text.size() : end + 2;
    const size_t length = next - pos;
    ++lineNumber;
    if (length >= sizeof(buffer)) {
      DebugPrint("行が長すぎるため読み飛ばしました : %s (%d)\n", NameOf(name), lineNumber);
    } else {
      // A NUL byte inside a line ends it, as it would for the C string reader.
      std::memcpy(buffer, text.data() + pos, length);
      buffer[length] = 0;
      if (!IsBlankLine(buffer)) {
        StripComment(buffer);
        lines.emplace_back(lineNumber, buffer);
      }
    }
    pos = next;
  }

  // Object pass.
  for (const auto& line : lines) ReadObjectLine(line.second.c_str(), line.first, name);

  // Grid pass: every row of the grid and the floor row start with the two frame columns.
  for (int y = GRID_TOP; y <= GRID_BOTTOM + 1; ++y) {
    for (int x = 0; x < GRID_LEFT; ++x) {
      CLocateName cell;
      cell.m_nX = x;
      cell.m_nY = y;
      cell.m_strCode = kEmptyCode;
      m_Rows[y].push_back(cell);
    }
  }
  for (const auto& line : lines) ReadGridLine(line.second.c_str(), name);
  AddFrameEntries();

  MarkItems();
  BuildGroups();
  AddBlockEntries();
  return 1;
}

void CStageLocate::ReadObjectLine(const char* line, int lineNumber, const char* name) {
  const char* p = line + CountLeadingWhiteSpace(line);
  if (*p != '#') return;
  if (std::strchr(line, ':') != nullptr) return;
  ++p;
  const char* keyEnd = p;
  while (*keyEnd && !IsSpace(*keyEnd)) ++keyEnd;
  if (!*keyEnd) return;
  const std::string keyword(p, keyEnd);
  const std::vector<std::string> values = SplitValues(keyEnd);

  size_t needed = 0;
  if (StartsWith(keyword, "Ball") || StartsWith(keyword, "1P") || StartsWith(keyword, "2P") ||
      StartsWith(keyword, "Gate")) {
    needed = 2;
  } else if (StartsWith(keyword, "TIME") || StartsWith(keyword, "DoubleWire") ||
             StartsWith(keyword, "SpeedUp")) {
    needed = 1;
  } else {
    return;
  }
  if (values.size() < needed) {
    DebugPrint("ERROR 13 : オブジェクトの定義でエラーが発生しました [(%d) %s]\n", lineNumber,
               TrimRight(line).c_str());
    return;
  }

  // Balls, players and gates stand on a cell of the grid, whatever number the line gives.
  auto readPosition = [&](CLocateEntry& entry) {
    entry.nX = ReadBoundedValue(values[0], OBJECT_X_MIN, OBJECT_X_MAX, name, lineNumber, keyword, "x");
    entry.nY = ReadBoundedValue(values[1], OBJECT_Y_MIN, OBJECT_Y_MAX, name, lineNumber, keyword, "y");
  };
  CLocateEntry entry;
  if (StartsWith(keyword, "Ball")) {
    entry.nKind = CLocateEntry::KIND_BALL;
    readPosition(entry);
    entry.nID = MakeBallID(keyword, entry.nX);
  } else if (StartsWith(keyword, "TIME")) {
    // Seconds the stage clock can show; below 0 is as 0, no time of the layout's own.
    m_nTime = BoundDataInt(ParamTextToInt(values[0]), 0, CPlacedPopNumber::MAX_SECONDS, name,
                           std::to_string(lineNumber) + " 行目 #" + keyword);
    return;
  } else if (StartsWith(keyword, "1P") || StartsWith(keyword, "2P")) {
    entry.nKind = keyword[0] == '1' ? CLocateEntry::KIND_PLAYER1 : CLocateEntry::KIND_PLAYER2;
    entry.nID = -1;
    readPosition(entry);
  } else if (StartsWith(keyword, "DoubleWire")) {
    AddItemCode(m_DoubleWireCodes, values[0], "DoubleWire", name);
    return;
  } else if (StartsWith(keyword, "SpeedUp")) {
    AddItemCode(m_SpeedUpCodes, values[0], "SpeedUp", name);
    return;
  } else {
    // "Gate": the letter stands second to last; the last character is not read.
    entry.nKind = CLocateEntry::KIND_GATE;
    const unsigned char letter = static_cast<unsigned char>(keyword[keyword.size() - 2]);
    entry.nID = std::toupper(letter) - 'A';
    readPosition(entry);
  }
  // No more objects of a kind than its render set holds (a layout of a great many lines would
  // otherwise make as many objects).
  int& count = m_nObjects[entry.nKind];
  if (count >= MAX_OBJECTS_OF_A_KIND) {
    // Said at the first line left out (the count then stands one past the bound).
    if (count == MAX_OBJECTS_OF_A_KIND) {
      static const char* const kKinds[CLocateEntry::KIND_COUNT] = {"", "Ball", "1P", "2P", "Gate"};
      DebugPrintOnce("%s : #%s は %d 個までです。%d 行目から後の #%s は読みません\n", NameOf(name), kKinds[entry.nKind],
                     MAX_OBJECTS_OF_A_KIND, lineNumber, kKinds[entry.nKind]);
      ++count;
    }
    return;
  }
  ++count;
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
    DebugPrint("ERROR 14 : 行番号 %02d は範囲外です (01 - 20) [%s]\n", number, TrimRight(line).c_str());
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
