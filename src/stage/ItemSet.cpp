/*
 * Keeps the items in play as a list of pointers that the set does not own, and walks them for
 * pickups. Update walks the list with the member iterator m_current, and Remove moves that
 * iterator on when it takes out the current item. An item can therefore remove itself from OnGet
 * in the middle of the walk.
 */
#include "stage/ItemSet.h"

#include <algorithm>

#include "stage/Item.h"
#include "stage/Player.h"

void CItemSet::Add(CItem* item) {
  if (!item || Contains(item)) return;
  m_items.push_back(item);
}

void CItemSet::Remove(CItem* item) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if (*it != item) continue;
    // erase returns the next node. m_bAdvanced tells Update not to step forward a second time.
    if (it == m_current) {
      // The walk stands on this item: move it on before the node goes.
      m_current = m_items.erase(it);
      m_bAdvanced = 1;
    } else {
      m_items.erase(it);
    }
    return;
  }
}

void CItemSet::Clear() {
  m_items.clear();
  m_current = m_items.end();
  m_bAdvanced = 1;
}

int CItemSet::Contains(const CItem* item) const {
  return std::find(m_items.begin(), m_items.end(), item) != m_items.end() ? 1 : 0;
}

void CItemSet::Update(CStage* stage, CPlayer* player) {
  if (!player) return;
  // Tests a single player per call.
  m_current = m_items.begin();
  while (m_current != m_items.end()) {
    CItem* item = *m_current;
    m_bAdvanced = 0;
    if (!item->IsRemoved()) {
      const RECT r = item->GetRect();
      if (player->Overlaps(&r)) item->OnGet(stage, player);
    }
    if (!m_bAdvanced) ++m_current;
  }
  // Back at end, so a Remove outside a walk never matches m_current.
  m_current = m_items.end();
}

void CItemSet::Pause(int flag) {
  for (CItem* item : m_items)
    if (!item->IsRemoved()) item->SetFreeze(flag);
}
