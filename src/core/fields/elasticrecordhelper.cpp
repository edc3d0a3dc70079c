// The abstract record field, the four field patterns and the token cutter of data lines.
#include "core/fields/elasticrecordhelper.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "core/Compare.h"
#include "core/debug.h"

namespace {

// The bytes trimmed off a data value (the full-width space is not among them).
bool IsTokenSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// CutDataToken returns this both for a null cursor and for a blank value, so a column that holds
// the literal text noData cannot be told apart from an empty one.
const char kNoData[] = "noData";

}  // namespace

// Example: with *cursor at " 12 ,abc" the result is "12" and *cursor then points at "abc"; the
// next call returns "abc" and sets *cursor to null, which is how callers see the end of the line.
// Only the ASCII comma splits values, and there is no quoting.
std::string CutDataToken(const char** cursor) {
  if (cursor == nullptr || *cursor == nullptr) return kNoData;
  const char* begin = *cursor;
  const char* comma = std::strchr(begin, ',');
  const char* end;
  if (comma != nullptr) {
    end = comma;
    *cursor = comma + 1;
  } else {
    end = begin + std::strlen(begin);
    *cursor = nullptr;
  }
  while (begin < end && IsTokenSpace(*begin)) ++begin;
  while (end > begin && IsTokenSpace(end[-1])) --end;
  if (begin == end) return kNoData;
  return std::string(begin, end);
}

// Digits stop adding up once the value passes INT_MAX + 1, so long digit runs cannot overflow the
// long long. Example: "-2147483648" gives INT_MIN exactly, "99999999999" gives INT_MAX, "12abc"
// gives 12 and "abc" gives 0.
int RecordTextToInt(const char* text) {
  if (text == nullptr) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// ---------------------------------------------------------------------------------------------
// CElasticField
// ---------------------------------------------------------------------------------------------
CElasticField::CElasticField(const std::string& name)
    : m_strName(name), m_nValue(0), m_fValue(0.0f) {}

// Every storage member is copied, the name included, so Clone in the per-key classes gives an
// independent field with the same values.
CElasticField::CElasticField(const CElasticField& source)
    : m_strName(source.m_strName),
      m_nValue(source.m_nValue),
      m_fValue(source.m_fValue),
      m_strValue(source.m_strValue),
      m_vecIntArray(source.m_vecIntArray),
      m_vecFloatArray(source.m_vecFloatArray),
      m_vecStringArray(source.m_vecStringArray) {}

CElasticField::~CElasticField() {
  m_strValue.clear();
  m_vecIntArray.clear();
  m_vecFloatArray.clear();
  m_vecStringArray.clear();
}

// Base defaults: Parse takes nothing and reports no text left, ToString gives "NoData,", and
// LetFrom, Let and both Cmp overloads do nothing or answer 0, so any pattern that does not
// override one of them ignores that call.
bool CElasticField::Parse(int* column, const char** cursor) { return false; }
std::string CElasticField::ToString() { return "NoData,"; }
void CElasticField::SetStringArray(std::vector<std::string> values) { m_vecStringArray = values; }

// An empty string is refused with a debug message and an assertion; when asserts are compiled out,
// the previous value stays.
void CElasticField::SetString(std::string value) {
  if (value.empty()) {
    DebugPrint("%s\n", "レコードの文字列型データに空文字列を代入しました。");
    assert(!"レコードの文字列型データに空文字列を代入しました。");
    return;
  }
  m_strValue = value;
}

void CElasticField::SetFloat(float value) {
  // Once m_fValue is -1.0, SetFloat can no longer change it; m_nValue behaves the same way under
  // SetInt, and under LetFrom and Let of the integer pattern.
  if (m_fValue == -1.0f) return;  // "infinite" stays
  m_fValue = value;
}

void CElasticField::SetInt(int value) {
  if (m_nValue == -1) return;  // "infinite" stays
  m_nValue = value;
}

int CElasticField::GetCount() { return 1; }
int CElasticField::GetInt() { return m_nValue; }
float CElasticField::GetFloat() { return m_fValue; }
std::string CElasticField::GetString() { return m_strValue; }
std::vector<int> CElasticField::GetIntArray() { return m_vecIntArray; }
std::vector<float> CElasticField::GetFloatArray() { return m_vecFloatArray; }
std::vector<std::string> CElasticField::GetStringArray() { return m_vecStringArray; }
void CElasticField::LetFrom(CElasticField* source) {}
void CElasticField::Let(std::string text) {}
int CElasticField::Cmp(std::string op, CElasticField* other) { return 0; }
int CElasticField::Cmp(std::string op, std::string text) { return 0; }

// ---------------------------------------------------------------------------------------------
// Integer pattern
// ---------------------------------------------------------------------------------------------
bool CIntField::Parse(int* column, const char** cursor) {
  // The column always moves by one, even for a null cursor or a blank value; a blank value parses
  // to 0 because "noData" has no digits.
  if (column != nullptr) *column += 1;
  m_nValue = RecordTextToInt(CutDataToken(cursor).c_str());
  // False once the last value of the line has been taken, although this field still keeps that
  // value.
  return cursor != nullptr && *cursor != nullptr;
}

std::string CIntField::ToString() { return std::to_string(m_nValue); }

void CIntField::LetFrom(CElasticField* source) {
  // A -1 value is kept as it is; otherwise the source's GetInt is copied, and for a count + array
  // source that is its element count.
  if (source == nullptr || m_nValue == -1) return;
  m_nValue = source->GetInt();
}

void CIntField::Let(std::string text) {
  if (m_nValue == -1) return;
  m_nValue = RecordTextToInt(text.c_str());
}

int CIntField::Cmp(std::string op, CElasticField* other) {
  if (other == nullptr) return 0;
  // The meaning of op and of the returned int is decided by CCompare.
  return CCompare::GetInstance()->CompareInt(m_nValue, op, other->GetInt());
}

int CIntField::Cmp(std::string op, std::string text) {
  return CCompare::GetInstance()->CompareInt(m_nValue, op, RecordTextToInt(text.c_str()));
}

// ---------------------------------------------------------------------------------------------
// String pattern
// ---------------------------------------------------------------------------------------------
bool CStringField::Parse(int* column, const char** cursor) {
  if (column != nullptr) *column += 1;
  // A blank column is stored as "noData", not as an empty string.
  m_strValue = CutDataToken(cursor);
  return cursor != nullptr && *cursor != nullptr;
}

std::string CStringField::ToString() { return m_strValue; }

void CStringField::LetFrom(CElasticField* source) {
  if (source == nullptr) return;
  m_strValue = source->GetString();
}

// Unlike SetString, this accepts an empty text.
void CStringField::Let(std::string text) { m_strValue = text; }

int CStringField::Cmp(std::string op, CElasticField* other) {
  if (other == nullptr) return 0;
  return CCompare::GetInstance()->CompareString(m_strValue, op, other->GetString());
}

int CStringField::Cmp(std::string op, std::string text) {
  return CCompare::GetInstance()->CompareString(m_strValue, op, text);
}

// ---------------------------------------------------------------------------------------------
// Count + array patterns
// ---------------------------------------------------------------------------------------------
namespace {

// "count,e1,e2,..."; only the count for no elements.
template <typename T, typename Format>
std::string JoinCountAndElements(const std::vector<T>& elements, Format format) {
  // Example: {3, 7} gives "2,3,7", and an empty vector gives "0".
  std::string text = std::to_string(elements.size());
  for (const T& element : elements) {
    text += ',';
    text += format(element);
  }
  return text;
}

}  // namespace

bool CCountIntArrayField::Parse(int* column, const char** cursor) {
  if (column != nullptr) *column += 2;  // the count column and the element column after it
  // Example: "2,10,20,x" reads the count 2 and then 10 and 20, leaving the cursor at "x"; a count
  // of 0 reads no elements.
  const int count = RecordTextToInt(CutDataToken(cursor).c_str());
  m_vecIntArray.clear();
  // Counted down to zero: a negative count takes every value left on the line.
  for (long long left = count; left != 0; --left) {
    // With fewer values left than the count, the elements already read stay in the vector and
    // Parse returns false. A negative count can only end here.
    if (cursor == nullptr || *cursor == nullptr) {
      DebugPrint("要素が足りません。数 : %d\n", count);
      return false;
    }
    m_vecIntArray.push_back(RecordTextToInt(CutDataToken(cursor).c_str()));
  }
  // True only when text remains after the last element.
  return cursor != nullptr && *cursor != nullptr;
}

std::string CCountIntArrayField::ToString() {
  return JoinCountAndElements(m_vecIntArray, [](int v) { return std::to_string(v); });
}

// Both answer the number of elements actually read, not the count column; after a negative count,
// which takes every remaining value, the two differ.
int CCountIntArrayField::GetCount() { return static_cast<int>(m_vecIntArray.size()); }
int CCountIntArrayField::GetInt() { return static_cast<int>(m_vecIntArray.size()); }

// Only the array is copied; the count follows from its size.
void CCountIntArrayField::LetFrom(CElasticField* source) {
  if (source == nullptr) return;
  m_vecIntArray = source->GetIntArray();
}

bool CCountStringArrayField::Parse(int* column, const char** cursor) {
  if (column != nullptr) *column += 2;
  const int count = RecordTextToInt(CutDataToken(cursor).c_str());
  m_vecStringArray.clear();
  // Same loop as the integer array: a negative count takes every value left on the line and then
  // returns false.
  for (long long left = count; left != 0; --left) {
    if (cursor == nullptr || *cursor == nullptr) {
      DebugPrint("要素が足りません。数 : %d\n", count);
      return false;
    }
    m_vecStringArray.push_back(CutDataToken(cursor));
  }
  return cursor != nullptr && *cursor != nullptr;
}

std::string CCountStringArrayField::ToString() {
  return JoinCountAndElements(m_vecStringArray, [](const std::string& v) { return v; });
}

int CCountStringArrayField::GetCount() { return static_cast<int>(m_vecStringArray.size()); }
int CCountStringArrayField::GetInt() { return static_cast<int>(m_vecStringArray.size()); }

void CCountStringArrayField::LetFrom(CElasticField* source) {
  if (source == nullptr) return;
  m_vecStringArray = source->GetStringArray();
}
