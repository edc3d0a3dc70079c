// The table of the 26 fixed record keys and the factory of their field classes.
#include "core/fields/elasticrecord.h"

#include <cstring>

// The entries appear in the same order as the makers in CreateRecordField, and each must equal a
// KeyName exactly, since CreateRecordField compares with strcmp, which is case-sensitive.
const char* const g_szRecordKeys[RECORD_KEY_COUNT] = {
    "ID",          "NUMBER",    "POWER", "TIME",       "PARAM",    "SIZE",     "INIT_ANGLE",
    "ITEM_ID",     "DISRUPT_NUM", "DISRUPT", "WAVE",   "BACK_FILE", "TITLE",   "BGM",
    "ENEMY_NUM",   "ENEMY",     "CLEAR_FILE", "MSG_FILE", "LOCATE_FILE", "KIND", "SLIP",
    "LADDER",      "SEGMENT",   "INDEX_NUM", "INDEX",  "POINT"};

namespace {

template <typename Field>
CElasticField* MakeIfKey(const char* key) {
  // A match gives a new object that the caller owns and must delete; any other key gives null, so
  // the loop below goes on to the next maker.
  return std::strcmp(key, Field::KeyName()) == 0 ? new Field() : nullptr;
}

}  // namespace

// Example: "WAVE" fails the first ten makers and the eleventh returns a new CWaveField; "wave" or
// "ID " matches none of the 26 and the result is null.
CElasticField* CreateRecordField(const char* key) {
  if (key == nullptr) return nullptr;
  CElasticField* field = nullptr;
  // Tried one after another; exactly one class matches a fixed key.
  CElasticField* (*const makers[])(const char*) = {
      MakeIfKey<CIdField>,         MakeIfKey<CNumberField>,    MakeIfKey<CPowerField>,
      MakeIfKey<CTimeField>,       MakeIfKey<CParamField>,     MakeIfKey<CSizeField>,
      MakeIfKey<CInitAngleField>,  MakeIfKey<CItemIdField>,    MakeIfKey<CDisruptNumField>,
      MakeIfKey<CDisruptField>,    MakeIfKey<CWaveField>,      MakeIfKey<CBackFileField>,
      MakeIfKey<CTitleField>,      MakeIfKey<CBgmField>,       MakeIfKey<CEnemyNumField>,
      MakeIfKey<CEnemyField>,      MakeIfKey<CClearFileField>, MakeIfKey<CMsgFileField>,
      MakeIfKey<CLocateFileField>, MakeIfKey<CKindField>,      MakeIfKey<CSlipField>,
      MakeIfKey<CLadderField>,     MakeIfKey<CSegmentField>,   MakeIfKey<CIndexNumField>,
      MakeIfKey<CIndexField>,      MakeIfKey<CPointField>};
  for (auto make : makers) {
    field = make(key);
    if (field != nullptr) break;
  }
  return field;
}
