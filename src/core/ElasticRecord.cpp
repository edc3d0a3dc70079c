// Records of the record files: the key table of 26 fields, the columns of a header, the parsing
// of data lines, copying, and the by-key and by-label access.
#include "core/ElasticRecord.h"

#include <cassert>
#include <cstdarg>
#include <cstring>

#include "core/debug.h"
#include "core/fields/elasticrecord.h"
#include "core/param.h"
#include "core/scrambler.h"
#include "pack/pelkfile.h"

namespace {

// Appended to a label to name its count column: label "ENEMY" looks for "ENEMY_NUM".
const char kNumSuffix[] = "_NUM";

// Space plus codes 9 to 13 (tab, LF, VT, FF, CR), the same set isspace gives in the C locale.
bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The keys that Dump shows (all but "LADDER" and "POINT").
const char* const kDumpKeys[] = {"ID",        "NUMBER",     "POWER",    "TIME",        "PARAM",
                                 "SIZE",      "INIT_ANGLE", "ITEM_ID",  "DISRUPT_NUM", "DISRUPT",
                                 "WAVE",      "BACK_FILE",  "TITLE",    "BGM",         "ENEMY_NUM",
                                 "ENEMY",     "CLEAR_FILE", "MSG_FILE", "LOCATE_FILE", "KIND",
                                 "SLIP",      "SEGMENT",    "INDEX_NUM", "INDEX"};

}  // namespace

// Case-insensitive prefix test: only the keyword's length is checked, so "data 1,2" and
// "ENDRECORDS" both match their keywords. Text shorter than the keyword fails at its 0 byte. Bytes
// outside a-z are compared unchanged.
bool MatchRecordKeyword(const char* text, const char* keyword) {
  for (size_t i = 0; keyword[i] != 0; ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(keyword[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
    if (a != b) return false;  // also stops at the end of the text
  }
  return true;
}

// Reads at most two tokens and ignores the rest of the line. It returns 0, 1 or 2, or -1 as soon
// as a token is longer than RECORD_TOKEN_MAX. An earlier token may already be assigned when it
// returns -1.
int ScanKeyLine(const char* text, std::string& key, std::string& label) {
  std::string* tokens[2] = {&key, &label};
  int found = 0;
  const char* p = text;
  while (found < 2) {
    while (IsScanSpace(*p)) ++p;
    if (*p == 0) break;
    const char* begin = p;
    while (*p != 0 && !IsScanSpace(*p)) ++p;
    if (p - begin > RECORD_TOKEN_MAX) return -1;
    tokens[found++]->assign(begin, p);
  }
  return found;
}

// Three-state reader of a record file's header. Lines before STARTRECORD are skipped silently.
// Inside the header, a two-token line becomes a column, ENDRECORD closes the header, and anything
// else is reported. It returns true only once the header is closed, which tells the caller the
// line is data.
bool ReadRecordHeaderLine(RecordFileState& state, CElasticRecord& header, const char* text,
                          const std::string& badHeaderMessage) {
  if (state == RECORD_BEFORE_HEADER) {
    if (MatchRecordKeyword(text, "STARTRECORD")) state = RECORD_IN_HEADER;
    return false;
  }
  // The state never leaves RECORD_AFTER_HEADER, so after ENDRECORD every later line is handed back
  // as data.
  if (state == RECORD_AFTER_HEADER) return true;
  std::string key;
  std::string label;
  const int tokens = ScanKeyLine(text, key, label);
  // A two-token line is always taken as a column, even one that starts with ENDRECORD. An unknown
  // key is reported by AddField, and the line is still consumed.
  if (tokens == 2) {
    header.AddField(key, label);
  } else if (tokens >= 0 && MatchRecordKeyword(text, "ENDRECORD")) {
    state = RECORD_AFTER_HEADER;
  } else {
    DebugPrint("%s", badHeaderMessage.c_str());
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Construction, copy, clearing
// ---------------------------------------------------------------------------------------------
CElasticRecord::CElasticRecord() {
  // One field for each key of g_szRecordKeys. The record has no columns or labels until AddField
  // binds them.
  for (const char* key : g_szRecordKeys) AddType(key, CreateRecordField(key));
}

// The maps start empty here, so the source's fields are cloned rather than added on top of default
// ones; this keeps CopyFrom's assert true.
CElasticRecord::CElasticRecord(const CElasticRecord& source) { CopyFrom(source); }

CElasticRecord& CElasticRecord::operator=(const CElasticRecord& source) {
  // Clearing first would destroy the source of a self-assignment.
  if (this != &source) {
    Clear();
    CopyFrom(source);
  }
  return *this;
}

CElasticRecord::~CElasticRecord() { Clear(); }

// Precondition: m_mapType is empty. Each field is cloned, then every column label is rebound to
// the clone that has the same GetName. The copy therefore shares no field with the source,
// provided each field's name equals its key.
void CElasticRecord::CopyFrom(const CElasticRecord& source) {
  m_vecColumnOrder = source.m_vecColumnOrder;
  for (const auto& entry : source.m_mapType) {
    assert(m_mapType.find(entry.first) == m_mapType.end() && "rTableDest.find(str) == rTableDest.end()");
    m_mapType[entry.first] = entry.second != nullptr ? entry.second->Clone() : nullptr;
  }
  for (const std::string& label : m_vecColumnOrder) {
    auto it = source.m_mapLabel.find(label);
    // A column with no label binding in the source, or whose field's name is not among the keys,
    // is left without a label in the copy.
    if (it == source.m_mapLabel.end() || it->second == nullptr) continue;
    auto field = m_mapType.find(it->second->GetName());
    if (field != m_mapType.end()) m_mapLabel[label] = field->second;
  }
}

void CElasticRecord::Clear() {
  // Only m_mapType owns fields; m_mapLabel holds borrowed pointers into it, so clearing it deletes
  // nothing.
  for (auto& entry : m_mapType) delete entry.second;
  m_mapType.clear();
  m_mapLabel.clear();
  m_vecColumnOrder.clear();
}

// Always returns 1. When the key already exists, the old field is deleted only after every label
// on it has been moved to the new field.
int CElasticRecord::AddType(const std::string& key, CElasticField* field) {
  auto it = m_mapType.find(key);
  if (it != m_mapType.end()) {
    // Labels bound to the old field would be left dangling: they follow the new one.
    for (auto& label : m_mapLabel) {
      if (label.second == it->second) label.second = field;
    }
    delete it->second;
  }
  m_mapType[key] = field;
  return 1;
}

// Returns 0 for an unknown key and adds no column. A label given twice appears twice in the column
// order, and its binding points at the later key's field.
int CElasticRecord::AddField(const std::string& key, const std::string& label) {
  auto it = m_mapType.find(key);
  if (it == m_mapType.end() || it->second == nullptr) {
    DebugPrint("型 %s は扱うことができません。\n", key.c_str());
    return 0;
  }
  m_vecColumnOrder.push_back(label);
  m_mapLabel[label] = it->second;
  return 1;
}

// Walks the columns from the first, giving each bound field the cursor. Parse moves both the
// column index and the cursor; if it returns true without moving the column, the same field is
// parsed again. The result is 1 when a Parse returns false, and 0 when there are no columns, a
// label is unbound, or the column index reaches the end.
int CElasticRecord::SetData(const char* text) {
  if (text == nullptr || m_vecColumnOrder.empty()) return 0;
  int column = 0;
  const char* cursor = text;
  for (;;) {
    CElasticField* field = FindLabel(m_vecColumnOrder[static_cast<size_t>(column)]);
    if (field == nullptr) return 0;
    if (!field->Parse(&column, &cursor)) return 1;
    if (column >= static_cast<int>(m_vecColumnOrder.size())) return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------
CElasticField* CElasticRecord::FindKey(const std::string& key, bool withLineEnd) {
  // A key that is missing or null is reported and asserts in a debug build; without assert,
  // callers get null. withLineEnd only decides whether the message ends with a line break.
  auto it = m_mapType.find(key);
  if (it != m_mapType.end() && it->second != nullptr) return it->second;
  DebugPrint(withLineEnd ? "%s は見つかりません。\n" : "%s は見つかりません。", key.c_str());
  assert(0);
  return nullptr;
}

CElasticField* CElasticRecord::FindLabel(const std::string& label) {
  auto it = m_mapLabel.find(label);
  return it == m_mapLabel.end() ? nullptr : it->second;
}

// Prefers the count column: "ENEMY" gives the field under "ENEMY_NUM" when that is bound, else the
// one under "ENEMY".
CElasticField* CElasticRecord::FindArrayLabel(const std::string& label) {
  CElasticField* field = FindLabel(label + kNumSuffix);
  return field != nullptr ? field : FindLabel(label);
}

bool CElasticRecord::HasKey(const std::string& key) const { return m_mapType.count(key) != 0; }

CElasticField* CElasticRecord::GetField(const std::string& key) {
  auto it = m_mapType.find(key);
  return it == m_mapType.end() ? nullptr : it->second;
}

CElasticField* CElasticRecord::GetFieldByLabel(const std::string& label) { return FindLabel(label); }

// Through FindKey, an unknown key asserts in a debug build and otherwise reads as 0. The same
// holds for the other typed getters below.
int CElasticRecord::GetInt(const std::string& key) {
  CElasticField* field = FindKey(key);
  return field != nullptr ? field->GetInt() : 0;
}

float CElasticRecord::GetFloat(const std::string& key) {
  CElasticField* field = FindKey(key);
  return field != nullptr ? field->GetFloat() : 0.0f;
}

std::string CElasticRecord::GetString(const std::string& key) {
  CElasticField* field = FindKey(key);
  return field != nullptr ? field->GetString() : std::string();
}

std::vector<int> CElasticRecord::GetIntArray(const std::string& key) {
  CElasticField* field = FindKey(key);
  return field != nullptr ? field->GetIntArray() : std::vector<int>();
}

std::vector<float> CElasticRecord::GetFloatArray(const std::string& key) {
  CElasticField* field = FindKey(key);
  return field != nullptr ? field->GetFloatArray() : std::vector<float>();
}

std::vector<std::string> CElasticRecord::GetStringArray(const std::string& key) {
  CElasticField* field = FindKey(key);
  return field != nullptr ? field->GetStringArray() : std::vector<std::string>();
}

// The label only picks the field; the value is then read again by the field's name through
// FindKey.
int CElasticRecord::GetIntByLabel(const std::string& label) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    DebugPrint("%s は見つかりません。\n", label.c_str());
    assert(0);
    return 0;
  }
  return GetInt(field->GetName());
}

float CElasticRecord::GetFloatByLabel(const std::string& label) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    DebugPrint("%s は見つかりません。", label.c_str());
    assert(0);
    return 0.0f;
  }
  return GetFloat(field->GetName());
}

std::string CElasticRecord::GetStringByLabel(const std::string& label) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    DebugPrint("%s は見つかりません。", label.c_str());
    assert(0);
    return std::string();
  }
  return GetString(field->GetName());
}

// When neither "label_NUM" nor the label is bound, the label itself is tried as a key, and FindKey
// reports it if that fails too.
std::vector<int> CElasticRecord::GetIntArrayByLabel(const std::string& label) {
  CElasticField* field = FindArrayLabel(label);
  return field != nullptr ? GetIntArray(field->GetName()) : GetIntArray(label);
}

std::vector<float> CElasticRecord::GetFloatArrayByLabel(const std::string& label) {
  CElasticField* field = FindArrayLabel(label);
  return field != nullptr ? GetFloatArray(field->GetName()) : GetFloatArray(label);
}

std::vector<std::string> CElasticRecord::GetStringArrayByLabel(const std::string& label) {
  CElasticField* field = FindArrayLabel(label);
  return field != nullptr ? GetStringArray(field->GetName()) : GetStringArray(label);
}

// Tries the count label, then the label, then the label as a key; 0 only when FindKey also finds
// nothing.
int CElasticRecord::GetCount(const std::string& label) {
  CElasticField* field = FindArrayLabel(label);
  if (field == nullptr) field = FindKey(label);
  return field != nullptr ? field->GetCount() : 0;
}

// ---------------------------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------------------------
namespace {

// Returns the number of characters stored, never more than size - 1, or -1 for bad arguments or a
// format error. For example, size 4 with "%d" and 12345: vsnprintf returns 5 and stores "123", so
// 3 is returned.
int FormatInto(char* buffer, size_t size, const char* format, ...) {
  if (buffer == nullptr || size == 0 || format == nullptr) return -1;
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  if (length < 0) return -1;
  return static_cast<size_t>(length) < size ? length : static_cast<int>(size - 1);
}

}  // namespace

int CElasticRecord::FormatInt(char* buffer, size_t size, const char* format, const std::string& key) {
  return FormatInto(buffer, size, format, GetInt(key));
}

int CElasticRecord::FormatFloat(char* buffer, size_t size, const char* format,
                                const std::string& key) {
  // The float is widened explicitly because a variadic %f reads a double.
  return FormatInto(buffer, size, format, static_cast<double>(GetFloat(key)));
}

int CElasticRecord::FormatString(char* buffer, size_t size, const char* format,
                                 const std::string& key) {
  // The value is held in a local so its c_str() stays valid for the whole call.
  const std::string value = GetString(key);
  return FormatInto(buffer, size, format, value.c_str());
}

// ---------------------------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------------------------
void CElasticRecord::SetValueByType(const std::string& key, int value) {
  CElasticField* field = FindKey(key);
  if (field == nullptr) return;
  DebugPrint("warning 0 : ID = %04d execute SetValueByType(%s, %d)\n", GetInt("ID"), key.c_str(),
             value);
  // A current value of -1 counts as infinite and is never overwritten. For example, with TIME at
  // -1, a call to set TIME to 5 logs twice and TIME stays -1.
  if (field->GetInt() == -1) {
    DebugPrint("but %s is infinite\n", key.c_str());
    return;
  }
  field->SetInt(value);
}

void CElasticRecord::SetValueByType(const std::string& key, float value) {
  CElasticField* field = FindKey(key);
  if (field == nullptr) return;
  DebugPrint("warning 1 : ID = %04d execute SetValueByType(%s, %f)\n", GetInt("ID"), key.c_str(),
             static_cast<double>(value));
  if (field->GetFloat() == -1.0f) {
    DebugPrint("but %s is infinite\n", key.c_str());
    return;
  }
  field->SetFloat(value);
}

void CElasticRecord::SetValueByType(const std::string& key, const std::string& value) {
  CElasticField* field = FindKey(key);
  if (field == nullptr) return;
  DebugPrint("warning 2 : ID = %04d execute SetValueByType(%s, %s)\n", GetInt("ID"), key.c_str(),
             value.c_str());
  // Strings have no infinite value, so this setter always writes.
  field->SetString(value);
}

void CElasticRecord::SetValueByType(const std::string& key, const std::vector<std::string>& value) {
  CElasticField* field = FindKey(key);
  if (field == nullptr) return;
  DebugPrint("warning 8 : ID = %04d execute SetValueByType(%s)\n", GetInt("ID"), key.c_str());
  field->SetStringArray(value);
}

void CElasticRecord::SetValue(const std::string& label, int value) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    DebugPrint("%s は見つかりません。", label.c_str());
    assert(0);
    return;
  }
  DebugPrint("warning 3 : ID = %04d execute SetValue(%s, %d)\n", GetInt("ID"), label.c_str(), value);
  // The infinite check is made here by label and again in SetValueByType, so one call logs twice
  // before writing.
  if (field->GetInt() == -1) {
    DebugPrint("but %s is infinite\n", label.c_str());
    return;
  }
  SetValueByType(field->GetName(), value);
}

void CElasticRecord::SetValue(const std::string& label, float value) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    DebugPrint("%s は見つかりません。", label.c_str());
    assert(0);
    return;
  }
  DebugPrint("warning 4 : ID = %04d execute SetValue(%s, %f)\n", GetInt("ID"), label.c_str(),
             static_cast<double>(value));
  if (field->GetFloat() == -1.0f) {
    DebugPrint("but %s is infinite\n", label.c_str());
    return;
  }
  SetValueByType(field->GetName(), value);
}

void CElasticRecord::SetValue(const std::string& label, const std::string& value) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    DebugPrint("%s は見つかりません。", label.c_str());
    assert(0);
    return;
  }
  DebugPrint("warning 5 : ID = %04d execute SetValue(%s, %s)\n", GetInt("ID"), label.c_str(),
             value.c_str());
  SetValueByType(field->GetName(), value);
}

void CElasticRecord::SetValue(const std::string& label, const std::vector<std::string>& value) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    DebugPrint("%s は見つかりません。", label.c_str());
    assert(0);
    return;
  }
  DebugPrint("warning 7 : ID = %04d execute SetValue(%s)\n", GetInt("ID"), label.c_str());
  SetValueByType(field->GetName(), value);
}

// ---------------------------------------------------------------------------------------------
// Assignment and comparison by label
// ---------------------------------------------------------------------------------------------
void CElasticRecord::Let(const std::string& label, const std::string& text) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    // A failed assignment goes to the log as well as the debug output, and the field is left
    // untouched.
    WriteLog("%s に代入できません\n", label.c_str());
    DebugPrint("CElasticRecord::Let(string) : %s に代入できません\n", label.c_str());
    return;
  }
  field->Let(text);
}

// Copies between fields bound to the same label in two records; both records must have that label.
void CElasticRecord::Let(const std::string& label, CElasticRecord& source) {
  CElasticField* field = FindLabel(label);
  CElasticField* from = source.FindLabel(label);
  if (field == nullptr || from == nullptr) {
    WriteLog("%s に代入できません\n", label.c_str());
    DebugPrint("CElasticRecord::Let(type) : %s に代入できません\n", label.c_str());
    return;
  }
  field->LetFrom(from);
}

// Returns the field's result, or 0 when the label is unbound, which reads the same as a false
// comparison.
int CElasticRecord::Cmp(const std::string& label, const std::string& op, const std::string& text) {
  CElasticField* field = FindLabel(label);
  if (field == nullptr) {
    WriteLog("%s を比較できません\n", label.c_str());
    DebugPrint("CElasticRecord::Cmp(string) : %s を比較できません\n", label.c_str());
    return 0;
  }
  return field->Cmp(op, text);
}

int CElasticRecord::Cmp(const std::string& label, const std::string& op, CElasticRecord& source) {
  CElasticField* field = FindLabel(label);
  CElasticField* other = source.FindLabel(label);
  if (field == nullptr || other == nullptr) {
    WriteLog("%s を比較できません\n", label.c_str());
    DebugPrint("CElasticRecord::Cmp(type) : %s を比較できません\n", label.c_str());
    return 0;
  }
  return field->Cmp(op, other);
}

// ---------------------------------------------------------------------------------------------
// Reading one record, writing, dumping
// ---------------------------------------------------------------------------------------------
int CElasticRecord::Load(CPackFile* file) {
  if (file == nullptr) return 0;
  const std::string name = file->GetName();
  CElasticRecord header;
  RecordFileState state = RECORD_BEFORE_HEADER;
  char line[TEXT_LINE_BUFFER_SIZE];
  while (ReadTextLine(file, line, sizeof(line), name.c_str())) {
    if (IsBlankLine(line)) continue;
    const char* text = line + CountLeadingWhiteSpace(line);
    if (!ReadRecordHeaderLine(state, header, text, "CElasticRecord::Load() : ファイル形式が不正です\n")) {
      continue;
    }
    if (MatchRecordKeyword(text, "DATA") && !header.GetColumnOrder().empty()) {
      header.SetData(text + 4);
      *this = header;
      return 1;
    }
    DebugPrint("CElasticRecord::Load() : データ形式が不正です\n");
  }
  return 0;
}

// Writes one column line for each label bound to each listed key, in the order of the keys, then
// one comma-joined data line with the values in the same order.
int CElasticRecord::Save(FILE* stream, const std::vector<std::string>& keys) {
  if (stream == nullptr) return 0;
  // Record files end their lines with CR LF (the reader splits lines only there); the stream is
  // written byte for byte, so the CR is written here.
  WriteDataLine(stream, "STARTRECORD\r\n");
  std::string data = "DATA ";
  for (const std::string& key : keys) {
    CElasticField* type = GetField(key);
    assert(type && "pType");
    if (type == nullptr) {
      DebugPrint("%s は見つかりません。\n", key.c_str());
      continue;
    }
    // m_mapLabel is a std::map, so the labels of one key come out in sorted label order, not
    // column order.
    for (const auto& entry : m_mapLabel) {
      if (entry.second != type) continue;
      const std::string& label = entry.first;
      // A count column stands before the element column it belongs to, and carries the values.
      CElasticField* count = FindLabel(label + kNumSuffix);
      CElasticField* values = type;
      if (count != nullptr) {
        WriteDataLine(stream, "%s %s\r\n", count->GetName().c_str(), (label + kNumSuffix).c_str());
        values = count;
      }
      WriteDataLine(stream, "%s %s\r\n", key.c_str(), label.c_str());
      data += values->ToString();
      data += ',';
    }
  }
  WriteDataLine(stream, "ENDRECORD\r\n");
  // Only the trailing comma is dropped. With no columns written, the line is "DATA " on its own.
  if (!data.empty() && data.back() == ',') data.pop_back();
  WriteDataLine(stream, "%s\r\n", data.c_str());
  return 1;
}

void CElasticRecord::Dump() {
  // Keys without a field are skipped silently.
  for (const char* key : kDumpKeys) {
    CElasticField* field = GetField(key);
    if (field == nullptr) continue;
    DebugPrint("name : %s  value : %s\n", key, field->ToString().c_str());
  }
}
