// Fuzz target of the record-file reader: the input is written as a record file, read with
// CCharTemplateSet::Load, and every record is read back by key, by label, copied and written
// out again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CharTemplateSet.h"
#include "core/ElasticRecord.h"
#include "core/fields/elasticrecord.h"
#include "core/param.h"
#include "fuzz_input.h"

namespace {

void ReadBack(CElasticRecord& record) {
  volatile size_t sink = 0;
  for (const char* key : g_szRecordKeys) {
    sink = sink + static_cast<size_t>(record.GetInt(key));
    sink = sink + record.GetString(key).size();
    sink = sink + record.GetIntArray(key).size();
    sink = sink + record.GetStringArray(key).size();
    sink = sink + static_cast<size_t>(record.GetFloat(key) != 0.0f);
  }
  for (const std::string& label : record.GetColumnOrder()) {
    sink = sink + static_cast<size_t>(record.GetIntByLabel(label));
    sink = sink + record.GetStringByLabel(label).size();
    sink = sink + record.GetIntArrayByLabel(label).size();
    sink = sink + record.GetStringArrayByLabel(label).size();
    sink = sink + static_cast<size_t>(record.GetCount(label));
  }
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzRun("Data");
  if (!WriteFuzzInput("Data/fuzz_record.txt", data, size)) return 0;

  RecordMap records;
  CCharTemplateSet::Load(".\\Data\\fuzz_record.txt", records);
  for (auto& entry : records) {
    CElasticRecord* record = entry.second;
    if (record->GetInt("ID") != entry.first) __builtin_trap();
    ReadBack(*record);
    CElasticRecord copy(*record);
    ReadBack(copy);
    copy.Dump();
    // Writing the record out again must stay within its buffers.
    FILE* out = std::fopen("Data/fuzz_saved.txt", "wb");
    if (out != nullptr) {
      std::vector<std::string> keys(g_szRecordKeys, g_szRecordKeys + RECORD_KEY_COUNT);
      copy.Save(out, keys);
      std::fclose(out);
    }
  }
  DeleteRecords(records);

  // The same text as one data line of a header with every key.
  CElasticRecord all;
  for (const char* key : g_szRecordKeys) all.AddField(key, key);
  std::string text(reinterpret_cast<const char*>(data), size);
  all.SetData(text.c_str());
  ReadBack(all);
  return 0;
}
