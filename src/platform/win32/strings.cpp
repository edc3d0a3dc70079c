// String helpers of kernel32/user32, rectangles, and the C run-time's 15-bit rand.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "win32.h"

namespace {

// Folding to lower case puts '_' (0x5F) and the other signs between 'Z' and 'a' below every
// letter, which folds into 0x61 to 0x7A.
unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

// Letters compare without regard to case ('_' and the other signs between 'Z' and 'a' sort
// before letters, as on Windows); a null string sorts before any other.
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  // Two null strings compare equal.
  if (!lpString1 || !lpString2) return lpString1 ? 1 : lpString2 ? -1 : 0;
  const unsigned char* a = reinterpret_cast<const unsigned char*>(lpString1);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(lpString2);
  // Stops at the end of a or at the first folded difference; a shorter b meets its terminator,
  // which differs from any character left in a.
  while (*a && FoldAscii(*a) == FoldAscii(*b)) {
    ++a;
    ++b;
  }
  // Example: "abc" against "ABD" folds to 'c' against 'd', which gives -1.
  return Sign(static_cast<int>(FoldAscii(*a)) - static_cast<int>(FoldAscii(*b)));
}

// Windows' order for ASCII: letters alphabetically first, and for texts equal without regard to
// case, the first lower-case letter sorts before its capital ("a" < "A" < "b").
int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  int folded = lstrcmpiA(lpString1, lpString2);
  // Only texts equal without regard to case reach the case tiebreak below.
  if (folded != 0 || !lpString1 || !lpString2) return folded;
  // The texts are equal when folded, so they have the same length and differ only in case.
  // Example: "aB" against "Ab" differs first at 'a' against 'A', which gives -1.
  for (size_t i = 0; lpString1[i]; ++i) {
    if (lpString1[i] != lpString2[i]) {
      return (lpString1[i] >= 'a' && lpString1[i] <= 'z') ? -1 : 1;
    }
  }
  return 0;
}

int lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  // memmove permits overlapping buffers; the + 1 copies the terminator.
  std::memmove(lpString1, lpString2, std::strlen(lpString2) + 1);
  return lpString1;
}

// Copies at most iMaxLength - 1 characters and always terminates (when iMaxLength > 0).
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  if (!lpString1 || !lpString2) return nullptr;
  if (iMaxLength <= 0) return lpString1;
  size_t n = 0;
  // Example: iMaxLength 4 with "hello" copies "hel" and then the terminator.
  const size_t limit = static_cast<size_t>(iMaxLength) - 1;
  while (n < limit && lpString2[n]) ++n;
  std::memmove(lpString1, lpString2, n);
  lpString1[n] = '\0';
  return lpString1;
}

LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  // Writes from lpString1's terminator onward, terminator included.
  std::memmove(lpString1 + std::strlen(lpString1), lpString2, std::strlen(lpString2) + 1);
  return lpString1;
}

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
  if (!buffer || !format) return -1;
  // The buffer is taken to be 1024 bytes. vsnprintf returns the length it would have written, so
  // the return is capped at the 1023 characters stored; a 2000-character result returns 1023.
  const int written = std::vsnprintf(buffer, 1024, format, args);
  if (written < 0) {
    buffer[0] = '\0';
    return -1;
  }
  return written > 1023 ? 1023 : written;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int written = wvsprintfA(buffer, format, args);
  va_end(args);
  return written;
}

// ---------------------------------------------------------------------------------------------
// Rectangles: left and top inside, right and bottom outside.
// ---------------------------------------------------------------------------------------------
BOOL PtInRect(const RECT* lprc, POINT pt) {
  if (!lprc) return FALSE;
  // Right and bottom edges are outside: (10, 5) is not in {0, 0, 10, 10}.
  return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (!lprc) return FALSE;
  lprc->left = xLeft;
  lprc->top = yTop;
  lprc->right = xRight;
  lprc->bottom = yBottom;
  return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL IsRectEmpty(const RECT* lprc) {
  // A null pointer, or a width or height of zero or less, counts as empty.
  return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

// Grows each side by dx or dy, and negative values shrink it: {0, 0, 10, 10} with (2, 1) becomes
// {-2, -1, 12, 11}.
BOOL InflateRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (!lprcDst || !lprcSrc1 || !lprcSrc2) return FALSE;
  RECT r;
  r.left = lprcSrc1->left > lprcSrc2->left ? lprcSrc1->left : lprcSrc2->left;
  r.top = lprcSrc1->top > lprcSrc2->top ? lprcSrc1->top : lprcSrc2->top;
  r.right = lprcSrc1->right < lprcSrc2->right ? lprcSrc1->right : lprcSrc2->right;
  r.bottom = lprcSrc1->bottom < lprcSrc2->bottom ? lprcSrc1->bottom : lprcSrc2->bottom;
  // Rectangles that only touch give an empty overlap: {0, 0, 5, 5} and {5, 0, 10, 5} yield a width
  // of 0, so the destination is emptied and FALSE returned.
  if (IsRectEmpty(lprcSrc1) || IsRectEmpty(lprcSrc2) || IsRectEmpty(&r)) {
    SetRectEmpty(lprcDst);
    return FALSE;
  }
  *lprcDst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (!lprcDst || !lprcSrc1 || !lprcSrc2) return FALSE;
  const bool empty1 = IsRectEmpty(lprcSrc1), empty2 = IsRectEmpty(lprcSrc2);
  // Empty inputs are ignored: {0, 0, 0, 0} with {2, 2, 4, 4} gives {2, 2, 4, 4}, not {0, 0, 4, 4}.
  if (empty1 && empty2) {
    SetRectEmpty(lprcDst);
    return FALSE;
  }
  if (empty1) {
    *lprcDst = *lprcSrc2;
    return TRUE;
  }
  if (empty2) {
    *lprcDst = *lprcSrc1;
    return TRUE;
  }
  RECT r;
  r.left = lprcSrc1->left < lprcSrc2->left ? lprcSrc1->left : lprcSrc2->left;
  r.top = lprcSrc1->top < lprcSrc2->top ? lprcSrc1->top : lprcSrc2->top;
  r.right = lprcSrc1->right > lprcSrc2->right ? lprcSrc1->right : lprcSrc2->right;
  r.bottom = lprcSrc1->bottom > lprcSrc2->bottom ? lprcSrc1->bottom : lprcSrc2->bottom;
  *lprcDst = r;
  return TRUE;
}

BOOL EqualRect(const RECT* lprc1, const RECT* lprc2) {
  if (!lprc1 || !lprc2) return FALSE;
  return lprc1->left == lprc2->left && lprc1->top == lprc2->top && lprc1->right == lprc2->right &&
         lprc1->bottom == lprc2->bottom;
}

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (!lprcDst || !lprcSrc) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// rand/srand of Microsoft's run-time (see win32.h)
// ---------------------------------------------------------------------------------------------
namespace {
// Each thread has its own seed starting at 1, so vz_srand affects only the calling thread's
// sequence.
thread_local uint32_t g_randSeed = 1;
}

int vz_rand() {
  // uint32_t arithmetic wraps modulo 2^32. Bits 16 to 30 give 0 to 32767; from seed 1 the state is
  // 2745024 and the result 41.
  g_randSeed = g_randSeed * 214013u + 2531011u;
  return static_cast<int>((g_randSeed >> 16) & 0x7FFFu);
}

void vz_srand(unsigned int seed) { g_randSeed = seed; }
