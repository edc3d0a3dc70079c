// CItemSet: the items in play, and the pickup test of the stage's collision pass. One object for
// the process; it is emptied with the stage's objects.
//
// The set only points at its items: an item's owner (its ball, block or the stage) deletes it, and
// an item leaves the set when it is removed from play or destroyed.
#pragma once

#include <list>

class CItem;
class CPlayer;
class CStage;

class CItemSet {
 public:
  static CItemSet* GetInstance() {
    if (!s_pInstance) s_pInstance = new CItemSet();
    return s_pInstance;
  }
  // The set when it exists (null before first use and after shut-down deleted it).
  static CItemSet* GetExisting() { return s_pInstance; }
  static void DestroyInstance() {
    delete s_pInstance;
    s_pInstance = nullptr;
  }

  virtual ~CItemSet() = default;
  CItemSet(const CItemSet&) = delete;
  CItemSet& operator=(const CItemSet&) = delete;

  // Adds the item once (adding it again does nothing).
  void Add(CItem* item);
  // Takes the item out. Safe while the set is being walked: removing the current item advances the
  // walk.
  void Remove(CItem* item);
  // Forgets every item.
  void Clear();
  // Every item in play that the player's body touches takes effect on the player.
  void Update(CStage* stage, CPlayer* player);
  // Freezes (1) or frees (0) every item in play.
  void Pause(int flag);

  int GetCount() const { return static_cast<int>(m_items.size()); }
  int Contains(const CItem* item) const;

 private:
  CItemSet() = default;

  std::list<CItem*> m_items;
  std::list<CItem*>::iterator m_current = m_items.end();
  // Set when Remove took out the current item and so already advanced the walk.
  int m_bAdvanced = 0;
  static inline CItemSet* s_pInstance = nullptr;
};
