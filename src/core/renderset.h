// Render sets: one game-wide set per drawable type, holding the registered objects of that type.
//
// Once per pass the stage walks its render sets in a fixed order and calls every registered
// object's Execute, which updates the object in the update pass and draws it in the draw pass.
// CRenderSetMember is the base of every drawable: it keeps the object's slot in its set and
// takes the object out of the set when it is destroyed.
#pragma once

#include "core/debug.h"
#include "core/vpxarray.h"
#include "direct3d.h"

template <class T>
class CRenderSet {
 public:
  // The set of T, created on first use.
  static CRenderSet* GetInstance() {
    if (!s_pInstance) s_pInstance = new CRenderSet();
    return s_pInstance;
  }

  // Deletes the set; the objects registered in it are not touched.
  static void DestroyInstance() {
    if (s_pInstance) {
      delete s_pInstance;
      s_pInstance = nullptr;
    }
  }

  virtual ~CRenderSet() {}

  CRenderSet(const CRenderSet&) = delete;
  CRenderSet& operator=(const CRenderSet&) = delete;

  // Registers the element and returns its slot index; -1 for a null element or a full set.
  int Add(T* element) {
    if (!element) return -1;
    const int index = m_array.Add(element);
    if (index < 0) DebugPrint("登録に失敗しました\n");
    return index;
  }

  T* Get(int index) { return m_array.Get(index); }

  void Delete(int index) { m_array.Delete(index); }

  // Calls Execute of every registered object in ascending slot order. Objects may register or
  // unregister (themselves included) while the walk runs: slots never move, an object that
  // leaves is not called again and one that arrives in a higher slot runs in this walk.
  int ExecuteAll(IDirectDrawSurface7* target, IDirect3DDevice7* device) {
    if (m_array.GetCount() <= 0) return 1;
    CVPXArrayIterator<T*> it(&m_array);
    for (it.First(); !it.IsDone(); it.Next()) {
      T* element = it.CurrentItem();
      if (element) element->Execute(target, device);
    }
    return 1;
  }

 private:
  CRenderSet() : m_array(nullptr) {}

  CVPXArray<T*> m_array;
  static CRenderSet* s_pInstance;
};

template <class T>
CRenderSet<T>* CRenderSet<T>::s_pInstance = nullptr;

// Base of every drawable type T (class T : public CRenderSetMember<T>).
template <class T>
class CRenderSetMember {
 public:
  CRenderSetMember() : m_nIndex(-1), m_pRegistered(nullptr) {}

  // An object leaves its set when it is destroyed.
  virtual ~CRenderSetMember() { Unregister(); }

  // The slot in the render set of T, -1 while not registered.
  virtual int GetIndex() { return m_nIndex; }

  // The per-frame operation: update in the update pass, draw in the draw pass.
  virtual int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) = 0;

  // Takes part in frames from now on. Registering twice is harmless.
  bool Register() {
    if (m_nIndex >= 0) return true;
    m_pRegistered = static_cast<T*>(this);
    m_nIndex = CRenderSet<T>::GetInstance()->Add(m_pRegistered);
    return m_nIndex >= 0;
  }

  // Stops taking part in frames. Only the object's own slot is freed.
  void Unregister() {
    if (m_nIndex < 0) return;
    CRenderSet<T>* set = CRenderSet<T>::GetInstance();
    // The destructor gets here after the T part is gone, when no conversion between this and
    // T* is valid any more (in either direction): the slot is compared with the T* taken at
    // registration, while the whole object was alive, as a plain pointer value.
    if (set->Get(m_nIndex) != m_pRegistered) return;
    set->Delete(m_nIndex);
    m_nIndex = -1;
  }

 protected:
  CRenderSetMember(const CRenderSetMember&) = delete;
  CRenderSetMember& operator=(const CRenderSetMember&) = delete;

  int m_nIndex;
  // This object as the T* its set holds (set by Register).
  T* m_pRegistered;
};
