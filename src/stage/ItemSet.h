// CItemSet: the items that the stage's balls and blocks carry, and the rules that pick them. One
// object for the process.
//
// Stage play is not in the game yet: the set holds nothing for now; shut-down already deletes it
// in its place.
#pragma once

class CItemSet {
 public:
  static CItemSet* GetInstance() {
    if (!s_pInstance) s_pInstance = new CItemSet();
    return s_pInstance;
  }
  static void DestroyInstance() {
    delete s_pInstance;
    s_pInstance = nullptr;
  }

  virtual ~CItemSet() = default;
  CItemSet(const CItemSet&) = delete;
  CItemSet& operator=(const CItemSet&) = delete;

 private:
  CItemSet() = default;
  static inline CItemSet* s_pInstance = nullptr;
};
