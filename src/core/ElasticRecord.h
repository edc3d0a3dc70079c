// A record: 26 typed fields, one per fixed key, filled from one data line of a record file and
// read back by key. A record file's header binds labels (columns) to keys.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/fields/elasticrecordhelper.h"

class CPackFile;

class CElasticRecord {
 public:
  CElasticRecord();
  CElasticRecord(const CElasticRecord& source);
  CElasticRecord& operator=(const CElasticRecord& source);
  virtual ~CElasticRecord();

  // Stores a field under a key (a field already stored there is deleted). Returns 1.
  int AddType(const std::string& key, CElasticField* field);
  // Appends a column: the label is bound to the key's field. 0 (with a message) for an unknown key.
  int AddField(const std::string& key, const std::string& label);
  // Parses the values of one data line into the fields of the columns. 1 when the text ran out,
  // 0 when values were left over (or there are no columns).
  int SetData(const char* text);

  int GetInt(const std::string& key);
  float GetFloat(const std::string& key);
  std::string GetString(const std::string& key);
  std::vector<int> GetIntArray(const std::string& key);
  std::vector<float> GetFloatArray(const std::string& key);
  std::vector<std::string> GetStringArray(const std::string& key);

  void Clear();

  // Reads one record from an opened record file (header, then its first data line). 1 with a
  // record, 0 at the end of the data.
  int Load(CPackFile* file);
  // Writes the columns of the listed keys as a record file (header and one data line) through
  // WriteDataLine. 0 for a null stream, else 1.
  int Save(FILE* stream, const std::vector<std::string>& keys);
  void Dump();

  bool HasKey(const std::string& key) const;
  CElasticField* GetField(const std::string& key);
  CElasticField* GetFieldByLabel(const std::string& label);

  int GetIntByLabel(const std::string& label);
  float GetFloatByLabel(const std::string& label);
  std::string GetStringByLabel(const std::string& label);
  std::vector<int> GetIntArrayByLabel(const std::string& label);
  std::vector<float> GetFloatArrayByLabel(const std::string& label);
  std::vector<std::string> GetStringArrayByLabel(const std::string& label);
  int GetCount(const std::string& label);

  // snprintf of the key's value with the caller's format into a buffer of size bytes; returns
  // the length written (never more than size - 1), or -1.
  int FormatInt(char* buffer, size_t size, const char* format, const std::string& key);
  int FormatFloat(char* buffer, size_t size, const char* format, const std::string& key);
  int FormatString(char* buffer, size_t size, const char* format, const std::string& key);

  void SetValueByType(const std::string& key, int value);
  void SetValueByType(const std::string& key, float value);
  void SetValueByType(const std::string& key, const std::string& value);
  void SetValueByType(const std::string& key, const std::vector<std::string>& value);
  void SetValue(const std::string& label, int value);
  void SetValue(const std::string& label, float value);
  void SetValue(const std::string& label, const std::string& value);
  void SetValue(const std::string& label, const std::vector<std::string>& value);

  void Let(const std::string& label, const std::string& text);
  void Let(const std::string& label, CElasticRecord& source);
  int Cmp(const std::string& label, const std::string& op, const std::string& text);
  int Cmp(const std::string& label, const std::string& op, CElasticRecord& source);

  // The header's columns (labels in header order).
  const std::vector<std::string>& GetColumnOrder() const { return m_vecColumnOrder; }

 private:
  // The field of a key; reports a missing key as a programming error and answers null.
  CElasticField* FindKey(const std::string& key, bool withLineEnd = false);
  // The field bound to a label; null (no message) when there is none.
  CElasticField* FindLabel(const std::string& label);
  // The field of label + "_NUM" when the label table holds it, else the label's own field.
  CElasticField* FindArrayLabel(const std::string& label);
  void CopyFrom(const CElasticRecord& source);

  std::map<std::string, CElasticField*> m_mapType;   // key -> owned field
  std::map<std::string, CElasticField*> m_mapLabel;  // label -> field of the key table
  std::vector<std::string> m_vecColumnOrder;
};

// Header lines of record files: the keywords are matched after leading white space, as prefixes
// of the text, without regard to the case of ASCII letters.
bool MatchRecordKeyword(const char* text, const char* keyword);
// Reads the first two tokens of a key line (tokens end at space, tab, CR, LF, VT or FF). Returns
// the number of tokens found (0, 1 or 2), or -1 when one of them is longer than
// RECORD_TOKEN_MAX bytes.
enum { RECORD_TOKEN_MAX = 1023 };
int ScanKeyLine(const char* text, std::string& key, std::string& label);

// The line states of a record file: before STARTRECORD, inside the header, after ENDRECORD.
enum RecordFileState { RECORD_BEFORE_HEADER, RECORD_IN_HEADER, RECORD_AFTER_HEADER };
// Takes one non-blank line of a record file (after its leading white space) through the header
// states, binding each key line's column in 'header'; a malformed header line is reported with
// the caller's message. Answers true for a line that stands after the header, which the caller
// reads as a data line.
bool ReadRecordHeaderLine(RecordFileState& state, CElasticRecord& header, const char* text,
                          const std::string& badHeaderMessage);
