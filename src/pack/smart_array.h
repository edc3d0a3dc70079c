// A buffer shared by a ring of owners: copies join the ring and the last owner to leave frees
// the buffer. The archive reader uses a byte array of it as its read buffer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <new>

#include "win32.h"

// Shows the "WARNING!!" box of an index outside the array (smart_array.cpp).
void SmartArrayRangeWarning(const char* file, int line);

template <class T>
class smart_array {
 public:
  smart_array() : m_pBuffer(nullptr), m_nElemSize(0), m_nCount(0), m_pNext(nullptr), m_pPrev(nullptr) {}
  smart_array(const smart_array& other)
      : m_pBuffer(nullptr), m_nElemSize(0), m_nCount(0), m_pNext(nullptr), m_pPrev(nullptr) {
    Share(other);
  }
  smart_array& operator=(const smart_array& other) {
    if (this != &other && other.m_pBuffer != m_pBuffer) {
      Release();
      Share(other);
    }
    return *this;
  }
  virtual ~smart_array() { Release(); }

  // A new block of n elements owned by this array alone; the new elements are not cleared.
  bool Resize(size_t n) {
    Release();
    m_pBuffer = new (std::nothrow) T[n > 0 ? n : 1];
    if (!m_pBuffer) return false;
    m_nElemSize = sizeof(T);
    m_nCount = n;
    m_pNext = m_pPrev = this;
    return true;
  }

  // Leaves the ring; the last owner frees the buffer.
  void Release() {
    if (m_pNext && m_pNext != this) {
      m_pNext->m_pPrev = m_pPrev;
      m_pPrev->m_pNext = m_pNext;
    } else {
      delete[] m_pBuffer;
    }
    m_pBuffer = nullptr;
    m_nCount = 0;
    m_pNext = m_pPrev = nullptr;
  }

  // The address of element i; an index outside the array shows the warning box and gives null
  // (the access does not take place).
  T* At(ptrdiff_t i) {
    if (m_nCount > 0 && (i < 0 || static_cast<size_t>(i) >= m_nCount)) {
      SmartArrayRangeWarning(__FILE__, 81);
      return nullptr;
    }
    if (!m_pBuffer) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(m_pBuffer) + i * static_cast<ptrdiff_t>(m_nElemSize));
  }

  T* GetBuffer() const { return m_pBuffer; }
  size_t GetCount() const { return m_nCount; }
  // Number of owners sharing the buffer (0 when empty).
  int GetOwnerCount() const {
    if (!m_pNext) return 0;
    int n = 1;
    for (const smart_array* p = m_pNext; p != this; p = p->m_pNext) ++n;
    return n;
  }

  T* m_pBuffer;
  size_t m_nElemSize;
  size_t m_nCount;
  smart_array* m_pNext;
  smart_array* m_pPrev;

 private:
  void Share(const smart_array& other) {
    if (!other.m_pNext) return;
    smart_array& o = const_cast<smart_array&>(other);
    m_pBuffer = o.m_pBuffer;
    m_nElemSize = o.m_nElemSize;
    m_nCount = o.m_nCount;
    m_pPrev = &o;
    m_pNext = o.m_pNext;
    o.m_pNext->m_pPrev = this;
    o.m_pNext = this;
  }
};

typedef smart_array<BYTE> smart_byte_array;
typedef smart_array<char> smart_char_array;
