// The record templates of blocks, items, balls and stages, by ID, read once at start-up from the
// four record files. A game-wide singleton that owns its records.
#pragma once

#include <map>

#include "core/ElasticRecord.h"

typedef std::map<int, CElasticRecord*> RecordMap;

class CCharTemplateSet {
 public:
  enum { KIND_BLOCK = 0, KIND_ITEM, KIND_BALL, KIND_STAGE, KIND_COUNT };

  static CCharTemplateSet* GetInstance();
  static void DestroyInstance();

  // Clears the set and reads the four record files (block, item, ball, stage). Returns 1.
  int LoadAll();
  // Reads one record file into target, keyed by each record's "ID" (a later record replaces an
  // earlier one with the same ID). 1 when the file was read to its end, 0 when it cannot be
  // opened.
  static int Load(const char* fileName, RecordMap& target);
  // Deletes every template.
  void Clear();

  // The template of an ID; null when there is none. The set keeps the record.
  CElasticRecord* GetBlockTemplate(int id);
  CElasticRecord* GetItemTemplate(int id);
  CElasticRecord* GetBallTemplate(int id);
  CElasticRecord* GetStageTemplate(int id);
  // KEPT-AS-IS: there are no enemy templates: null for every ID, though the enemies ask for one
  // (they carry their values in code).
  CElasticRecord* GetEnemyTemplate(int id);

  // The file each kind is read from.
  static const char* GetFileName(int kind);
  // An integer field of a template of the kind, bounded to [low, high] (BoundDataInt: the nearest
  // end, reported once with the kind's file, the record's ID and the field).
  static int GetBoundedInt(int kind, CElasticRecord* record, const char* field, int low, int high);

  virtual ~CCharTemplateSet();

 private:
  CCharTemplateSet() {}
  CCharTemplateSet(const CCharTemplateSet&) = delete;
  CCharTemplateSet& operator=(const CCharTemplateSet&) = delete;
  static CElasticRecord* Find(RecordMap& records, int id);

  RecordMap m_mapBlock;
  RecordMap m_mapItem;
  RecordMap m_mapBall;
  RecordMap m_mapStage;

  static CCharTemplateSet* s_pInstance;
};

// Deletes every record of a map and empties it.
void DeleteRecords(RecordMap& records);
