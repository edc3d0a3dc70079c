// Integer divisions of the rasterizer: rounding down, and quick forms that give exactly the
// integer division's results.
#pragma once

#include <cstdint>

namespace raster {

// floor(a / b), b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// ceil(a / b), b > 0.
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Integer divisions by way of the double-precision divider, which is several times quicker than
// the integer one and pipelines: for |a| and b below 2^50 the rounded quotient lies within a
// quarter of the exact one, so its truncation is off by at most one, and the remainder puts that
// right. The results are exactly those of the integer division. (Edges and colour steps divide
// for every row and polygon.)
constexpr int64_t kQuickLimit = int64_t{1} << 50;

// floor(a / b), b > 0.
inline int64_t FloorDivQuick(int64_t a, int64_t b) {
  if (a <= -kQuickLimit || a >= kQuickLimit || b >= kQuickLimit) return FloorDiv(a, b);
  int64_t q = static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
  const int64_t r = a - q * b;
  q -= r < 0 ? 1 : 0;
  q += r >= b ? 1 : 0;
  return q;
}

// a / b truncated toward zero, b > 0, by the product with `inverse` = 1.0 / b: several
// divisions by one divisor cost one. (The product's error, two roundings, stays far below one.)
inline int64_t DivTruncBy(int64_t a, int64_t b, double inverse) {
  if (a <= -kQuickLimit || a >= kQuickLimit || b >= kQuickLimit) return a / b;
  int64_t q = static_cast<int64_t>(static_cast<double>(a) * inverse);
  const int64_t r = a - q * b;
  if (a >= 0) {
    q -= r < 0 ? 1 : 0;
    q += r >= b ? 1 : 0;
  } else {
    q += r <= -b ? -1 : 0;
    q += r > 0 ? 1 : 0;
  }
  return q;
}

}  // namespace raster
