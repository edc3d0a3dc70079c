// LZSS packing of archive members: a 4096-byte ring, matches of 3..18 bytes in two bytes,
// literals in one, eight items per flag byte, and binary search trees for the encoder.
#pragma once

#include "win32.h"

enum {
  LZSS_OK = 0,
  LZSS_EMPTY = 1,    // Decode: nothing to produce; Encode: the packed form is not smaller
  LZSS_DAMAGED = 2,  // Decode: the packed input ended (or is damaged) before size bytes came out
};

class CLzss {
 public:
  enum { N = 4096, F = 18, THRESHOLD = 2, NIL = N };

  CLzss();

  // Unpacks srcSize packed bytes at src into *dest until size bytes have been produced. With
  // allocate, *dest is first set to a new block (new[]) of size bytes, which the caller frees
  // with delete[]; otherwise the caller's buffer must hold size bytes. Never reads beyond
  // src + srcSize: a stream that ends early gives LZSS_DAMAGED (an allocated block is then freed
  // and *dest set to null). size 0 gives LZSS_EMPTY.
  int Decode(const BYTE* src, DWORD srcSize, BYTE** dest, DWORD size, bool allocate);

  // Packs srcSize bytes. With produce, *dest receives a new block (new[], freed by the caller
  // with delete[]) holding the packed bytes; without, the packed size is only counted.
  // 0 when the packed form is smaller than srcSize - 8, else 1 (no block is left then).
  int Encode(const BYTE* src, BYTE** dest, DWORD srcSize, DWORD* outSize, bool produce);

  void InitTree();
  void InsertNode(int r);
  void DeleteNode(int p);

  BYTE m_abyRing[N + F - 1];
  int m_anLeft[N + 1];
  int m_anRight[N + 257];
  int m_anParent[N + 1];
  int m_nMatchPos;
  int m_nMatchLen;
};
