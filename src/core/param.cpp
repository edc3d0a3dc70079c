// The parameter file reader, the line helpers of the text readers, and the small key/value and
// table readers beside them.
#include "core/param.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/fields/elasticrecordhelper.h"
#include "core/scrambler.h"
#include "pack/pelkfile.h"

namespace {

// Module buffer of ReadDataString: the value it hands back.
char s_szDataString[1024];

// The first length bytes of text equal prefix, ASCII letters compared without regard to case.
bool StartsWithNoCase(const char* text, const char* prefix, size_t length) {
  // Only length bytes are compared, so "SpeedMax" matches the key "Speed"; if both texts end
  // together before length, they match. Example: "SPEED", "speed", 5 gives true.
  for (size_t i = 0; i < length; ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(prefix[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
    if (a == 0) return true;
  }
  return true;
}

// Splits text[begin, end) at commas and LFs into trimmed values (at most PARAM_VALUE_MAX bytes
// each). With terminatedOnly, a value is taken only when a comma or LF follows it, except a
// non-empty value that ends the text (the last line of a file has no line end).
void SplitValues(const char* text, size_t begin, size_t end, std::vector<std::string>& out,
                 bool terminatedOnly) {
  // Example: "a,,b" gives "a", "", "b"; "a, " gives "a" and then "" unless terminatedOnly, because
  // the blank after the comma reaches the end; "a," gives only "a", since the loop ends at the end
  // of the text. Longer values are cut to PARAM_VALUE_MAX, not refused.
  size_t cursor = begin;
  while (cursor < end) {
    while (cursor < end && IsWhiteSpaceByte(static_cast<unsigned char>(text[cursor]))) ++cursor;
    size_t sep = cursor;
    while (sep < end && text[sep] != ',' && text[sep] != '\n') ++sep;
    const bool terminated = sep < end;
    if (sep == cursor) {
      if (!terminatedOnly || terminated) out.push_back(std::string());
    } else {
      size_t last = sep;
      while (last > cursor && IsWhiteSpaceByte(static_cast<unsigned char>(text[last - 1]))) --last;
      size_t length = last - cursor;
      if (length > PARAM_VALUE_MAX) length = PARAM_VALUE_MAX;
      out.push_back(std::string(text + cursor, length));
    }
    // Passing sep + 1 skips the separator; when sep is end, the cursor passes end and the loop
    // stops.
    cursor = sep + 1;
  }
}

// The values of one parameter line when it holds the key; nothing otherwise.
void CollectKeyValues(char* line, const char* key, std::vector<std::string>& out) {
  // Blank and comment-only lines are dropped before StripComment cuts the line in place.
  if (IsBlankLine(line)) return;
  StripComment(line);
  const size_t skip = CountLeadingWhiteSpace(line);
  const size_t keyLength = std::strlen(key);
  if (!StartsWithNoCase(line + skip, key, keyLength)) return;
  // The one character after the key is passed over, whatever it is.
  const size_t end = std::strlen(line);
  const size_t cursor = skip + keyLength + 1;
  if (cursor >= end) return;
  SplitValues(line, cursor, end, out, false);
}

// Reads one line of a stdio stream; the rest of a line that does not fit is dropped with a
// message. Returns false at the end of the stream.
bool ReadStreamLine(char* buffer, int size, FILE* stream) {
  // fgets keeps the LF, so a line that ends in LF, or that leaves room in the buffer, is complete.
  // Example: size 8 and "abcdefghij\n" give "abcdefg" without LF; the rest up to the LF is read
  // and dropped, and the loop reads the next line.
  for (;;) {
    if (std::fgets(buffer, size, stream) == nullptr) return false;
    const size_t length = std::strlen(buffer);
    if (length + 1 < static_cast<size_t>(size) || buffer[length - 1] == '\n') return true;
    int c;
    do {
      c = std::fgetc(stream);
    } while (c != EOF && c != '\n');
    DebugPrint("行が長すぎるため読み飛ばしました\n");
    if (c == EOF) return false;
  }
}

// Warning of a parameter reader for a key or one of its values that the file does not give.
void WarnMissingParam(const std::vector<std::string>& values, const char* key, int index) {
  // An empty list means the key was not found at all; otherwise only the index is past the values
  // given.
  if (values.empty()) {
    DebugPrint("warning : param.txt に %s が見つかりません\n", key);
  } else {
    DebugPrint("warning : param.txt の %s に %d 番目の値がありません\n", key, index);
  }
}

}  // namespace

// More bytes count as white space here than in the CutDataToken trim.
bool IsWhiteSpaceByte(unsigned char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == 0x81 || c == 0x40;
}

size_t CountLeadingWhiteSpace(const char* text) {
  size_t n = 0;
  while (text[n] != 0 && IsWhiteSpaceByte(static_cast<unsigned char>(text[n]))) ++n;
  return n;
}

// Any "//" cuts the line, also one inside a value such as a path; then the first "##" in what is
// left cuts again. Always 1, null included.
int StripComment(char* line) {
  if (line == nullptr) return 1;
  char* comment = std::strstr(line, "//");
  if (comment != nullptr) *comment = 0;
  comment = std::strstr(line, "##");
  if (comment != nullptr) *comment = 0;
  return 1;
}

std::string StripCommentString(std::string text) {
  size_t pos = text.find("//");
  if (pos != std::string::npos) text.erase(pos);
  pos = text.find("##");
  if (pos != std::string::npos) text.erase(pos);
  return text;
}

// Works on a copy, so the caller's line keeps its comment; a line with only a comment counts as
// blank.
bool IsBlankLine(const char* line) {
  if (line == nullptr) return true;
  const std::string copy = StripCommentString(line);
  for (char c : copy) {
    if (!IsWhiteSpaceByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A line that does not fit makes ReadLine answer PACK_LINE_TOO_LONG; its remaining pieces are read
// and dropped, and the next whole line is returned instead. Any other failure code or the end of
// the file gives 0 with an empty buffer.
int ReadTextLine(CPackFile* file, char* buffer, int size, const char* fileName) {
  if (file == nullptr || buffer == nullptr || size < 4) return 0;
  for (;;) {
    int code = file->ReadLine(buffer, size);
    if (code == PACK_LINE_OK) return 1;
    if (code != PACK_LINE_TOO_LONG) break;
    // The line does not fit: drop the rest of it and go on with the next line.
    do {
      code = file->ReadLine(buffer, size);
    } while (code == PACK_LINE_TOO_LONG);
    DebugPrint("行が長すぎるため読み飛ばしました : %s\n", fileName != nullptr ? fileName : "");
    if (code != PACK_LINE_OK) break;
  }
  buffer[0] = 0;
  return 0;
}

// Rereads the whole file from the start on every call. With a null file or key, out is left as it
// was; otherwise it is cleared even when no line matches.
void ReadKeyValues(CPackFile* file, const char* key, std::vector<std::string>& out) {
  if (file == nullptr || key == nullptr) return;
  file->Rewind();
  out.clear();
  const std::string name = file->GetName();
  char line[TEXT_LINE_BUFFER_SIZE];
  while (ReadTextLine(file, line, sizeof(line), name.c_str())) {
    CollectKeyValues(line, key, out);
  }
}

void ReadParamValues(CPackFile* file, const char* key, std::vector<std::string>& out) {
  ReadKeyValues(file, key, out);
}

// The stdio counterpart of ReadKeyValues; the stream is left at its end.
void ReadKeyValuesFromStream(FILE* stream, const char* key, std::vector<std::string>& out) {
  if (stream == nullptr || key == nullptr) return;
  std::rewind(stream);
  out.clear();
  char line[TEXT_LINE_BUFFER_SIZE];
  while (ReadStreamLine(line, sizeof(line), stream)) {
    CollectKeyValues(line, key, out);
  }
}

// Example: " -1.5e3x" gives -1500; "inf", "abc" and "" give 0; "1e99" gives FLT_MAX and "-1e99"
// gives -FLT_MAX. The sign is kept because number starts at p.
float ParamTextToFloat(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  // Only the decimal syntax: an optional sign, then a digit or a point followed by a digit
  // (no "inf", "nan" or hexadecimal forms).
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  const bool digits = (*q >= '0' && *q <= '9') || (*q == '.' && q[1] >= '0' && q[1] <= '9');
  if (!digits) return 0.0f;
  std::string number;
  const char* r = q;
  while ((*r >= '0' && *r <= '9') || *r == '.' || *r == 'e' || *r == 'E' ||
         ((*r == '+' || *r == '-') && (r[-1] == 'e' || r[-1] == 'E'))) {
    ++r;
  }
  number.assign(p, r);
  const double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value) || value > FLT_MAX) return value > 0 ? FLT_MAX : -FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

int ParamTextToInt(const std::string& text) { return RecordTextToInt(text.c_str()); }

bool GetParamFloat(const std::vector<std::string>& values, const char* key, int index, float& value) {
  // On a missing value, value is not touched, so the caller's earlier value serves as the default.
  if (index < 0 || static_cast<size_t>(index) >= values.size()) {
    WarnMissingParam(values, key, index);
    return false;
  }
  value = ParamTextToFloat(values[static_cast<size_t>(index)]);
  return true;
}

bool GetParamInt(const std::vector<std::string>& values, const char* key, int index, int& value) {
  if (index < 0 || static_cast<size_t>(index) >= values.size()) {
    WarnMissingParam(values, key, index);
    return false;
  }
  value = ParamTextToInt(values[static_cast<size_t>(index)]);
  return true;
}

// Each call rereads the whole file; for several values of one key, ReadParamValues once and then
// GetParamFloat per index reads it only once.
bool ReadParamFloat(CPackFile* file, const char* key, int index, float& value) {
  std::vector<std::string> values;
  ReadParamValues(file, key, values);
  return GetParamFloat(values, key, index, value);
}

bool ReadParamInt(CPackFile* file, const char* key, int index, int& value) {
  std::vector<std::string> values;
  ReadParamValues(file, key, values);
  return GetParamInt(values, key, index, value);
}

namespace {

void ReportDataValue(const char* file, const std::string& entry, const std::string& value, const std::string& low,
                     const std::string& high, const std::string& used) {
  DebugPrintOnce("%s の %s = %s は %s 〜 %s の外です。%s を使います\n", file != nullptr ? file : "", entry.c_str(),
                 value.c_str(), low.c_str(), high.c_str(), used.c_str());
}

std::string FloatText(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

// Bounds are inclusive. Example: 120 in 0..100 with fallback 50 is reported once and gives 50.
int CheckDataInt(int value, int low, int high, int fallback, const char* file, const std::string& entry) {
  if (value >= low && value <= high) return value;
  ReportDataValue(file, entry, std::to_string(value), std::to_string(low), std::to_string(high),
                  std::to_string(fallback));
  return fallback;
}

// Clamps: 120 in 0..100 gives 100 and -5 gives 0, and the report names the end that is used.
int BoundDataInt(int value, int low, int high, const char* file, const std::string& entry) {
  return CheckDataInt(value, low, high, value < low ? low : high, file, entry);
}

float CheckDataFloat(float value, float low, float high, float fallback, const char* file, const std::string& entry) {
  if (value >= low && value <= high) return value;
  ReportDataValue(file, entry, FloatText(value), FloatText(low), FloatText(high), FloatText(fallback));
  return fallback;
}

float BoundDataFloat(float value, float low, float high, const char* file, const std::string& entry) {
  // Not a number is refused for the low end.
  return CheckDataFloat(value, low, high, value > high ? high : low, file, entry);
}

namespace {
// The parameter file, named in the reports of values that come without their file.
const char kParamFileName[] = ".\\Data\\param.txt";
// The pack file's own name, or the fixed parameter path when no file is given.
std::string ParamFileName(CPackFile* file) { return file != nullptr ? file->GetName() : kParamFileName; }
}  // namespace

// Example: key "Color" with three values and index 1 is reported as its 2nd value; a key with a
// single value is named bare.
bool GetParamFloatIn(const std::vector<std::string>& values, const char* key, int index, float low, float high,
                     float& value) {
  // value changes only when a value was read; otherwise the caller's value stays.
  float read = value;
  if (!GetParamFloat(values, key, index, read)) return false;
  // One of several values is named by its place, counted from 1.
  const std::string entry =
      values.size() > 1 ? std::string(key) + " の " + std::to_string(index + 1) + " 番目の値" : std::string(key);
  value = BoundDataFloat(read, low, high, kParamFileName, entry);
  return true;
}

bool ReadParamFloatIn(CPackFile* file, const char* key, float low, float high, float& value) {
  float read = value;
  if (!ReadParamFloat(file, key, 0, read)) return false;
  value = BoundDataFloat(read, low, high, ParamFileName(file).c_str(), key);
  return true;
}

bool ReadParamIntIn(CPackFile* file, const char* key, int low, int high, int& value) {
  int read = value;
  if (!ReadParamInt(file, key, 0, read)) return false;
  value = BoundDataInt(read, low, high, ParamFileName(file).c_str(), key);
  return true;
}

// The range check keeps negative numbers and numbers above DATA_TIME_MAX from reaching the DWORD
// conversion.
bool ReadParamTime(CPackFile* file, const char* key, DWORD& value) {
  int read = 0;
  if (!ReadParamIntIn(file, key, 0, DATA_TIME_MAX, read)) return false;
  value = static_cast<DWORD>(read);
  return true;
}

// Each non-blank line is read as two white-space-separated words; the first line whose first word
// starts with key, case aside, gives its second word. The result lives in a module buffer that the
// next call overwrites, and the stream is rewound on both the success and the not-found path, so
// keys can be asked for in any order.
const char* ReadDataString(FILE* stream, const char* key) {
  if (stream == nullptr) {
    OutputDebugStringA("ファイルポインタが無効です。\n");
    return nullptr;
  }
  if (key == nullptr) return nullptr;
  std::rewind(stream);
  const size_t keyLength = std::strlen(key);
  char line[TEXT_LINE_BUFFER_SIZE];
  char first[1024];
  char second[1024];
  while (ReadDataLine(line, sizeof(line), stream) != nullptr) {
    if (IsBlankLine(line)) continue;
    const char* text = line + CountLeadingWhiteSpace(line);
    // A line with fewer than two words is reported and skipped; a word longer than 1023 bytes
    // spills into the next conversion.
    if (std::sscanf(text, "%1023s%1023s", first, second) != 2) {
      OutputDebugStringA("ファイル形式が不正です。\n");
      continue;
    }
    if (StartsWithNoCase(first, key, keyLength)) {
      std::rewind(stream);
      std::memcpy(s_szDataString, second, sizeof(s_szDataString));
      return s_szDataString;
    }
  }
  std::rewind(stream);
  DebugPrint("%s が見つかりませんでした。\n", key);
  return nullptr;
}

int ReadDataInt(FILE* stream, const char* key) {
  if (stream == nullptr) {
    OutputDebugStringA("ファイルポインタが無効です。\n");
    // -999 marks a null stream, a null key or a missing key, so a file value of -999 looks the
    // same as a failure.
    return -999;
  }
  if (key == nullptr) return -999;
  std::rewind(stream);
  const size_t keyLength = std::strlen(key);
  char line[TEXT_LINE_BUFFER_SIZE];
  char first[1024];
  int value = 0;
  while (ReadDataLine(line, sizeof(line), stream) != nullptr) {
    if (IsBlankLine(line)) continue;
    const char* text = line + CountLeadingWhiteSpace(line);
    // A line whose second word is not an integer, such as "Speed abc", counts as a format error.
    if (std::sscanf(text, "%1023s %d", first, &value) != 2) {
      OutputDebugStringA("ファイル形式が不正です。\n");
      continue;
    }
    if (StartsWithNoCase(first, key, keyLength)) {
      std::rewind(stream);
      return value;
    }
  }
  std::rewind(stream);
  DebugPrint("%s が見つかりませんでした。\n", key);
  return -999;
}

// Two passes: the first counts the non-blank lines as rows and takes the number of commas plus one
// in the first such line as columns; the second appends the values of each line that starts with
// DATA, case aside. Rows also count lines without DATA, values is not cleared, and rows and
// columns stay untouched when the file does not open. Example: "DATA 1,2,3" gives 3 columns and
// "1", "2", "3".
int ReadDataTable(const char* fileName, std::vector<std::string>& values, int* columns, int* rows) {
  if (fileName == nullptr) return 0;
  CPackFileHolder file;
  if (!pack_fopen(&file, fileName)) return 0;
  char line[TEXT_LINE_BUFFER_SIZE];

  int rowCount = 0;
  int columnCount = 0;
  while (ReadTextLine(&file, line, sizeof(line), fileName)) {
    if (IsBlankLine(line)) continue;
    if (rowCount == 0) {
      columnCount = 1;
      for (const char* p = line; *p != 0; ++p) {
        if (*p == ',') ++columnCount;
      }
    }
    ++rowCount;
  }
  if (rows != nullptr) *rows = rowCount;
  if (columns != nullptr) *columns = columnCount;

  pack_rewind(&file);
  while (ReadTextLine(&file, line, sizeof(line), fileName)) {
    if (IsBlankLine(line)) continue;
    const size_t skip = CountLeadingWhiteSpace(line);
    if (!StartsWithNoCase(line + skip, "DATA", 4)) {
      DebugPrint("%s の書式にエラーがあります\n", fileName);
      DebugPrint("%s\n", line);
      continue;
    }
    // With terminatedOnly, a blank after the last comma is not taken as an extra value.
    SplitValues(line, skip + 4, std::strlen(line), values, true);
  }
  pack_fclose(&file);
  return 1;
}

// The client rect starts at 0,0, so its right and bottom serve as the width and height, and the
// control fills the parent's client area. TCS_OWNERDRAWFIXED leaves the drawing of the tabs to the
// parent through WM_DRAWITEM. The result is null when creation fails.
HWND CreateTabControl(HWND parent) {
  RECT rect = {0, 0, 0, 0};
  GetClientRect(parent, &rect);
  HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(GetWindowLongA(parent, GWL_HINSTANCE)));
  return CreateWindowExA(0, "SysTabControl32", "",
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH,
                         rect.left, rect.top, rect.right, rect.bottom, parent, nullptr, instance,
                         nullptr);
}
