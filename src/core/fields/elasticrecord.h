// The field class of each of the 26 fixed record keys. Every key has a class of its own, made
// from one of the four patterns; it is constructed with the key's name, and Clone makes an object
// of the same class.
#pragma once

#include "core/fields/elasticrecordhelper.h"

#define VZ_RECORD_FIELD(ClassName, Pattern, Key)                               \
  class ClassName : public Pattern {                                           \
   public:                                                                     \
    static const char* KeyName() { return Key; }                               \
    ClassName() : Pattern(Key) {}                                              \
    ClassName(const ClassName& source) = default;                              \
    CElasticField* Clone() override { return new ClassName(*this); }          \
  }

VZ_RECORD_FIELD(CIdField, CIntField, "ID");
VZ_RECORD_FIELD(CNumberField, CIntField, "NUMBER");
VZ_RECORD_FIELD(CPowerField, CIntField, "POWER");
VZ_RECORD_FIELD(CTimeField, CIntField, "TIME");
VZ_RECORD_FIELD(CParamField, CIntField, "PARAM");
VZ_RECORD_FIELD(CSizeField, CIntField, "SIZE");
VZ_RECORD_FIELD(CInitAngleField, CIntField, "INIT_ANGLE");
VZ_RECORD_FIELD(CItemIdField, CIntField, "ITEM_ID");
VZ_RECORD_FIELD(CDisruptNumField, CCountIntArrayField, "DISRUPT_NUM");
VZ_RECORD_FIELD(CDisruptField, CIntField, "DISRUPT");
VZ_RECORD_FIELD(CWaveField, CStringField, "WAVE");
VZ_RECORD_FIELD(CBackFileField, CStringField, "BACK_FILE");
VZ_RECORD_FIELD(CTitleField, CStringField, "TITLE");
VZ_RECORD_FIELD(CBgmField, CStringField, "BGM");
VZ_RECORD_FIELD(CEnemyNumField, CCountIntArrayField, "ENEMY_NUM");
VZ_RECORD_FIELD(CEnemyField, CIntField, "ENEMY");
VZ_RECORD_FIELD(CClearFileField, CStringField, "CLEAR_FILE");
VZ_RECORD_FIELD(CMsgFileField, CStringField, "MSG_FILE");
VZ_RECORD_FIELD(CLocateFileField, CStringField, "LOCATE_FILE");
VZ_RECORD_FIELD(CKindField, CIntField, "KIND");
VZ_RECORD_FIELD(CSlipField, CIntField, "SLIP");
VZ_RECORD_FIELD(CLadderField, CIntField, "LADDER");
VZ_RECORD_FIELD(CSegmentField, CIntField, "SEGMENT");
VZ_RECORD_FIELD(CIndexNumField, CCountStringArrayField, "INDEX_NUM");
VZ_RECORD_FIELD(CIndexField, CStringField, "INDEX");
VZ_RECORD_FIELD(CPointField, CIntField, "POINT");

#undef VZ_RECORD_FIELD

// The 26 fixed keys in the order in which a record creates their fields.
enum { RECORD_KEY_COUNT = 26 };
extern const char* const g_szRecordKeys[RECORD_KEY_COUNT];

// A new field of the class of the key; null for a key that is none of the 26.
CElasticField* CreateRecordField(const char* key);
