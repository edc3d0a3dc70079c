// LZSS coding of archive members.
#include "pack/pelklzss.h"

#include <cstring>
#include <new>

CLzss::CLzss() : m_nMatchPos(0), m_nMatchLen(0) {
  std::memset(m_abyRing, 0, sizeof(m_abyRing));
  std::memset(m_anLeft, 0, sizeof(m_anLeft));
  std::memset(m_anRight, 0, sizeof(m_anRight));
  std::memset(m_anParent, 0, sizeof(m_anParent));
}

// The decoder works on the output itself instead of a ring: the ring always holds the last 4096
// bytes produced (zeros before the first), so ring position p seen from the current position r
// is the output byte (r - p) & 0xFFF bytes back (4096 when that is 0), or a zero before the
// start of the output.
int CLzss::Decode(const BYTE* src, DWORD srcSize, BYTE** dest, DWORD size, bool allocate) {
  if (!dest) return LZSS_DAMAGED;
  if (size == 0) return LZSS_EMPTY;
  if (allocate) {
    *dest = new (std::nothrow) BYTE[size];
    if (!*dest) return LZSS_DAMAGED;
  }
  BYTE* out = *dest;
  if (!out || (!src && srcSize > 0)) {
    if (allocate) {
      delete[] out;
      *dest = nullptr;
    }
    return LZSS_DAMAGED;
  }

  const BYTE* in = src;
  const BYTE* inEnd = src + srcSize;
  DWORD o = 0;

  // Whole groups while a group's largest input (17 bytes) and output (8 matches) surely fit:
  // no bounds checks per item.
  while (inEnd - in >= 17 && size - o >= 9 * F) {
    unsigned groupFlags = *in++;
    for (int k = 0; k < 8; ++k, groupFlags >>= 1) {
      if (groupFlags & 1) {
        out[o++] = *in++;
        continue;
      }
      const unsigned pos = in[0] | ((in[1] & 0xF0u) << 4);
      const DWORD len = (in[1] & 0x0Fu) + THRESHOLD + 1;
      in += 2;
      DWORD dist = ((N - F + o) - pos) & (N - 1);
      if (dist == 0) dist = N;
      BYTE* d = out + o;
      if (o >= dist && dist >= F) {
        std::memcpy(d, d - dist, F);
      } else if (o >= dist && dist >= 8) {
        // Overlapping, but each 8-byte step reads bytes already written.
        std::memcpy(d, d - dist, 8);
        std::memcpy(d + 8, d + 8 - dist, 8);
        std::memcpy(d + 16, d + 16 - dist, 8);
      } else if (o >= dist && dist == 1) {
        std::memset(d, d[-1], F);
      } else if (o >= dist) {
        const BYTE* from = d - dist;
        for (DWORD k2 = 0; k2 < len; ++k2) d[k2] = from[k2];
      } else {
        for (DWORD k2 = 0; k2 < len; ++k2) {
          const DWORD at = o + k2;
          d[k2] = at >= dist ? out[at - dist] : 0;
        }
      }
      o += len;
    }
  }

  unsigned flags = 0;
  for (;;) {
    flags >>= 1;
    if (!(flags & 0x100)) {
      if (in >= inEnd) break;
      flags = *in++ | 0xFF00u;
    }
    if (flags & 1) {
      if (in >= inEnd) break;
      out[o++] = *in++;
      if (o == size) return LZSS_OK;
    } else {
      if (inEnd - in < 2) break;
      const unsigned b0 = in[0];
      const unsigned b1 = in[1];
      in += 2;
      const unsigned pos = b0 | ((b1 & 0xF0u) << 4);
      DWORD len = (b1 & 0x0Fu) + THRESHOLD + 1;
      if (len > size - o) len = size - o;
      DWORD dist = ((N - F + o) - pos) & (N - 1);
      if (dist == 0) dist = N;
      BYTE* d = out + o;
      if (o >= dist && dist >= F && size - o >= F) {
        // The usual case: the source lies wholly behind and there is room for a fixed-size copy
        // (bytes past len are overwritten by what follows).
        std::memcpy(d, d - dist, F);
      } else if (o >= dist) {
        const BYTE* s = d - dist;
        if (dist >= len) {
          std::memcpy(d, s, len);
        } else {
          for (DWORD k = 0; k < len; ++k) d[k] = s[k];
        }
      } else {
        // Part of the match lies in the zero-filled ring before the output began.
        for (DWORD k = 0; k < len; ++k) {
          const DWORD at = o + k;
          d[k] = at >= dist ? out[at - dist] : 0;
        }
      }
      o += len;
      if (o == size) return LZSS_OK;
    }
  }
  // The packed bytes ran out before size bytes came out: a truncated or damaged stream.
  if (allocate) {
    delete[] out;
    *dest = nullptr;
  }
  return LZSS_DAMAGED;
}

void CLzss::InitTree() {
  for (int i = N + 1; i <= N + 256; ++i) m_anRight[i] = NIL;
  for (int i = 0; i < N; ++i) m_anParent[i] = NIL;
}

void CLzss::InsertNode(int r) {
  int cmp = 1;
  const BYTE* key = &m_abyRing[r];
  int p = N + 1 + key[0];
  m_anRight[r] = m_anLeft[r] = NIL;
  m_nMatchLen = 0;
  for (;;) {
    if (cmp >= 0) {
      if (m_anRight[p] != NIL) {
        p = m_anRight[p];
      } else {
        m_anRight[p] = r;
        m_anParent[r] = p;
        return;
      }
    } else {
      if (m_anLeft[p] != NIL) {
        p = m_anLeft[p];
      } else {
        m_anLeft[p] = r;
        m_anParent[r] = p;
        return;
      }
    }
    int i;
    for (i = 1; i < F; ++i) {
      cmp = key[i] - m_abyRing[p + i];
      if (cmp != 0) break;
    }
    if (i > m_nMatchLen) {
      m_nMatchPos = p;
      m_nMatchLen = i;
      if (i >= F) break;
    }
  }
  // A full match: r takes p's place in the tree.
  m_anParent[r] = m_anParent[p];
  m_anLeft[r] = m_anLeft[p];
  m_anRight[r] = m_anRight[p];
  m_anParent[m_anLeft[p]] = r;
  m_anParent[m_anRight[p]] = r;
  if (m_anRight[m_anParent[p]] == p) {
    m_anRight[m_anParent[p]] = r;
  } else {
    m_anLeft[m_anParent[p]] = r;
  }
  m_anParent[p] = NIL;
}

void CLzss::DeleteNode(int p) {
  if (m_anParent[p] == NIL) return;
  int q;
  if (m_anRight[p] == NIL) {
    q = m_anLeft[p];
  } else if (m_anLeft[p] == NIL) {
    q = m_anRight[p];
  } else {
    q = m_anLeft[p];
    if (m_anRight[q] != NIL) {
      do {
        q = m_anRight[q];
      } while (m_anRight[q] != NIL);
      m_anRight[m_anParent[q]] = m_anLeft[q];
      m_anParent[m_anLeft[q]] = m_anParent[q];
      m_anLeft[q] = m_anLeft[p];
      m_anParent[m_anLeft[p]] = q;
    }
    m_anRight[q] = m_anRight[p];
    m_anParent[m_anRight[p]] = q;
  }
  m_anParent[q] = m_anParent[p];
  if (m_anRight[m_anParent[p]] == p) {
    m_anRight[m_anParent[p]] = q;
  } else {
    m_anLeft[m_anParent[p]] = q;
  }
  m_anParent[p] = NIL;
}

int CLzss::Encode(const BYTE* src, BYTE** dest, DWORD srcSize, DWORD* outSize, bool produce) {
  if (produce && dest) *dest = nullptr;
  if (outSize) *outSize = 0;
  if (srcSize <= 16 || !src) return 1;
  if (produce && !dest) return 1;
  const DWORD limit = srcSize - 8;

  InitTree();
  BYTE group[17];
  group[0] = 0;
  BYTE mask = 1;
  int groupLen = 1;
  int s = 0;
  int r = N - F;
  std::memset(m_abyRing, 0, r);

  DWORD in = 0;
  int len = 0;
  while (len < F && in < srcSize) m_abyRing[r + len++] = src[in++];
  for (int i = 1; i <= F; ++i) InsertNode(r - i);
  InsertNode(r);

  BYTE* out = nullptr;
  if (produce) {
    out = new (std::nothrow) BYTE[limit];
    if (!out) return 1;
    *dest = out;
  }
  DWORD count = 0;
  bool stopped = false;

  while (len > 0) {
    if (m_nMatchLen > len) m_nMatchLen = len;
    if (m_nMatchLen <= THRESHOLD) {
      m_nMatchLen = 1;
      group[0] |= mask;
      group[groupLen++] = m_abyRing[r];
    } else {
      group[groupLen++] = static_cast<BYTE>(m_nMatchPos & 0xFF);
      group[groupLen++] = static_cast<BYTE>(((m_nMatchPos >> 4) & 0xF0) | (m_nMatchLen - (THRESHOLD + 1)));
    }
    mask = static_cast<BYTE>(mask << 1);
    if (mask == 0) {
      count += groupLen;
      if (count >= limit) {
        stopped = true;
        break;
      }
      if (out) std::memcpy(out + count - groupLen, group, groupLen);
      group[0] = 0;
      mask = 1;
      groupLen = 1;
    }
    const int last = m_nMatchLen;
    int i;
    for (i = 0; i < last && in < srcSize; ++i) {
      const BYTE c = src[in++];
      DeleteNode(s);
      m_abyRing[s] = c;
      if (s < F - 1) m_abyRing[s + N] = c;
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    while (i++ < last) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) InsertNode(r);
    }
  }
  if (!stopped && groupLen > 1) {
    count += groupLen;
    if (count < limit && out) std::memcpy(out + count - groupLen, group, groupLen);
  }
  if (outSize) *outSize = count;
  if (count < limit) return 0;
  delete[] out;
  if (produce) *dest = nullptr;
  return 1;
}
