// CVPXArray: a fixed-capacity array of 256 slots with a bitmap of occupied slots.
//
// An element keeps its slot index until it is deleted, so the index serves as a handle; a new
// element always takes the lowest free slot. Nothing is allocated after construction.
// CVPXArrayIterator visits the occupied slots in ascending order.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "win32.h"

// Reports a broken expectation to the debugger. Debug builds stop right there so the fault is
// seen at once; release builds go on and the caller answers its failure value.
inline void VPXArrayAssertFailed(const char* text, const char* file, int line) {
  char message[512];
  std::snprintf(message, sizeof(message), "%s(%d) : Assertion failed: %s\n", file, line, text);
  OutputDebugStringA(message);
#ifndef NDEBUG
  std::abort();
#endif
}

#define VPXARRAY_ASSERT(cond, text) \
  ((cond) ? (void)0 : VPXArrayAssertFailed(text, __FILE__, __LINE__))

template <class T>
class CVPXArray {
 public:
  enum { SEGMENTS = 32, CAPACITY = 256 };  // 32 bitmap words of 32 bits: one bit per slot

  explicit CVPXArray(T nullValue) : m_nullValue(nullValue) { Init(); }
  virtual ~CVPXArray() { Clear(); }

  CVPXArray(const CVPXArray&) = delete;
  CVPXArray& operator=(const CVPXArray&) = delete;

  void Init() {
    for (int w = 0; w < SEGMENTS; ++w) m_dwBits[w] = 0;
    for (int i = 0; i < CAPACITY; ++i) m_aItems[i] = m_nullValue;
    m_nCount = 0;
    m_nSegments = SEGMENTS;
    m_nCapacity = CAPACITY;
  }

  void Clear() {
    for (int w = 0; w < SEGMENTS; ++w) m_dwBits[w] = 0;
    for (int i = 0; i < CAPACITY; ++i) m_aItems[i] = m_nullValue;
    Init();
  }

  // Stores the value in the lowest free slot and returns its index; -1 when the array is full.
  int Add(const T& value) {
    if (!HasStorage()) {
      VPXARRAY_ASSERT(false, "領域を確保する前に要素を加えようとしました");
      return -1;
    }
    if (m_nCount == m_nCapacity) {
      SendDebugText("最大容量を超えて要素を加えることができません\n");
      return -1;
    }
    int word = 0;
    while (word < m_nSegments && m_dwBits[word] == 0xFFFFFFFFu) ++word;
    if (word == m_nSegments) {
      SendDebugText("最大セグメント容量を超えて要素を加えることができません\n");
      return -1;
    }
    int bit = 0;
    while (m_dwBits[word] & (1u << bit)) ++bit;
    const int index = word * 32 + bit;
    if (index < m_nCapacity) m_aItems[index] = value;
    m_dwBits[word] |= 1u << bit;
    ++m_nCount;
    return index;
  }

  // The element in the slot; the null value for a free slot or an index outside the array.
  T Get(int index) const {
    if (!HasStorage()) {
      VPXARRAY_ASSERT(false, "領域を確保する前に要素を得ようとしました");
      return m_nullValue;
    }
    if (index < 0 || index >= m_nCapacity) return m_nullValue;
    return m_aItems[index];
  }

  // Frees an occupied slot. A free slot or an index outside the array changes nothing, so the
  // count always equals the number of occupied slots.
  void Delete(int index) {
    if (!HasStorage()) return;
    if (index < 0 || index >= m_nCapacity) return;
    const int word = index / 32;
    const DWORD mask = 1u << (index % 32);
    if (word >= m_nSegments || (m_dwBits[word] & mask) == 0) return;
    m_aItems[index] = m_nullValue;
    m_dwBits[word] &= ~mask;
    --m_nCount;
  }

  int GetCount() const { return m_nCount; }
  int GetCapacity() const { return m_nCapacity; }
  T GetNullValue() const { return m_nullValue; }

 private:
  bool HasStorage() const { return m_nSegments > 0 && m_nCapacity > 0; }

  static void SendDebugText(const char* text) {
    char message[256];
    std::snprintf(message, sizeof(message), "%s", text);
    OutputDebugStringA(message);
  }

  DWORD m_dwBits[SEGMENTS];
  T m_aItems[CAPACITY];
  T m_nullValue;
  int m_nCount;
  int m_nSegments;
  int m_nCapacity;
};

template <class T>
class CVPXArrayIterator {
 public:
  explicit CVPXArrayIterator(CVPXArray<T>* array) : m_nIndex(0), m_pArray(array) {}
  virtual ~CVPXArrayIterator() {}

  void First() {
    m_nIndex = 0;
    if (m_pArray && m_pArray->Get(0) == m_pArray->GetNullValue()) Next();
  }

  // Moves to the next occupied slot, or past the end (capacity + 1) when there is none.
  void Next() {
    if (!m_pArray) return;
    const int capacity = m_pArray->GetCapacity();
    do {
      ++m_nIndex;
    } while (m_nIndex <= capacity && m_pArray->Get(m_nIndex) == m_pArray->GetNullValue());
  }

  bool IsDone() const {
    if (!m_pArray) return true;
    if (m_nIndex == m_pArray->GetCapacity()) return true;
    return m_pArray->Get(m_nIndex) == m_pArray->GetNullValue();
  }

  T CurrentItem() const {
    VPXARRAY_ASSERT(m_pArray, "m_pArray");
    if (!m_pArray) return T();
    return m_pArray->Get(m_nIndex);
  }

 private:
  int m_nIndex;
  CVPXArray<T>* m_pArray;
};
