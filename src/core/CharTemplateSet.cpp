// The record templates and the record-file reader.
#include "core/CharTemplateSet.h"

#include <string>

#include "core/debug.h"
#include "core/param.h"
#include "pack/pelkfile.h"

namespace {

const char* const kTemplateFiles[CCharTemplateSet::KIND_COUNT] = {
    ".\\Data\\block.txt", ".\\Data\\item.txt", ".\\Data\\ball.txt", ".\\Data\\stage.txt"};

// True when a column of the header is bound to the "ID" field, by which records are kept.
bool HasIdColumn(CElasticRecord& header) {
  for (const std::string& label : header.GetColumnOrder()) {
    CElasticField* field = header.GetFieldByLabel(label);
    if (field != nullptr && field->GetName() == "ID") return true;
  }
  return false;
}

}  // namespace

CCharTemplateSet* CCharTemplateSet::s_pInstance = nullptr;

CCharTemplateSet* CCharTemplateSet::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CCharTemplateSet();
  return s_pInstance;
}

void CCharTemplateSet::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CCharTemplateSet::~CCharTemplateSet() { Clear(); }

const char* CCharTemplateSet::GetFileName(int kind) {
  return kind >= 0 && kind < KIND_COUNT ? kTemplateFiles[kind] : nullptr;
}

int CCharTemplateSet::GetBoundedInt(int kind, CElasticRecord* record, const char* field, int low, int high) {
  if (record == nullptr || field == nullptr) return low;
  const std::string entry = "ID " + std::to_string(record->GetInt("ID")) + " の " + field;
  const char* file = GetFileName(kind);
  return BoundDataInt(record->GetInt(field), low, high, file != nullptr ? file : "", entry);
}

int CCharTemplateSet::LoadAll() {
  Clear();
  RecordMap* maps[KIND_COUNT] = {&m_mapBlock, &m_mapItem, &m_mapBall, &m_mapStage};
  for (int kind = 0; kind < KIND_COUNT; ++kind) {
    // A missing template file leaves its kind empty; say so, since every lookup of that kind
    // will fail later.
    if (!Load(kTemplateFiles[kind], *maps[kind])) {
      DebugPrint("%s の読み込みに失敗しました\n", kTemplateFiles[kind]);
    }
  }
  return 1;
}

void DeleteRecords(RecordMap& records) {
  for (auto& entry : records) delete entry.second;
  records.clear();
}

void CCharTemplateSet::Clear() {
  DeleteRecords(m_mapBlock);
  DeleteRecords(m_mapItem);
  DeleteRecords(m_mapBall);
  DeleteRecords(m_mapStage);
}

CElasticRecord* CCharTemplateSet::Find(RecordMap& records, int id) {
  auto it = records.find(id);
  return it == records.end() ? nullptr : it->second;
}

CElasticRecord* CCharTemplateSet::GetBlockTemplate(int id) { return Find(m_mapBlock, id); }
CElasticRecord* CCharTemplateSet::GetItemTemplate(int id) { return Find(m_mapItem, id); }
CElasticRecord* CCharTemplateSet::GetBallTemplate(int id) { return Find(m_mapBall, id); }
CElasticRecord* CCharTemplateSet::GetStageTemplate(int id) { return Find(m_mapStage, id); }
CElasticRecord* CCharTemplateSet::GetEnemyTemplate(int id) { return nullptr; }

int CCharTemplateSet::Load(const char* fileName, RecordMap& target) {
  if (fileName == nullptr) return 0;
  CPackFileHolder file;
  if (!pack_fopen(&file, fileName)) return 0;

  // KEPT-AS-IS: one header record serves every data line of the file, so a column that a data
  // line does not reach keeps the previous line's value; and no line leaves the data state, so a
  // second STARTRECORD is reported as a bad data line.
  CElasticRecord header;
  RecordFileState state = RECORD_BEFORE_HEADER;
  const std::string badHeader = std::string("ファイル形式が不正です : ") + fileName + "\n";
  char line[TEXT_LINE_BUFFER_SIZE];
  while (ReadTextLine(&file, line, sizeof(line), fileName)) {
    if (IsBlankLine(line)) continue;
    const char* text = line + CountLeadingWhiteSpace(line);
    if (!ReadRecordHeaderLine(state, header, text, badHeader)) continue;
    // A data line needs an "ID" column to be kept by its ID.
    if (!MatchRecordKeyword(text, "DATA") || !HasIdColumn(header)) {
      DebugPrint("データ形式が不正です : %s\n", fileName);
      continue;
    }
    header.SetData(text + 4);
    CElasticRecord* record = new CElasticRecord();
    *record = header;
    const int id = record->GetInt("ID");
    auto it = target.find(id);
    if (it != target.end()) {
      delete it->second;
      it->second = record;
    } else {
      target[id] = record;
    }
  }
  pack_fclose(&file);
  return 1;
}
