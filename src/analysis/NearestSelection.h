// The pieces the nearest-point searches share: the best three points by a key and the
// scan's selection order (smallest distance first, the later point among equals).
#pragma once

#include <limits>

#include "analysis/NearestPoints.h"

namespace nearest {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Every square whose root can still equal or beat sqrt(square) is at most this: a
// square s' with sqrt(s') <= sqrt(s) has s' <= s (1 + 2^-52) at most. The margin and the
// absolute term (for squares too small to be normal) only let a few more points through
// to the exact comparison.
inline double WithinTies(double square) { return square * (1 + 1e-14) + 1e-300; }

// The best three by a key; Better decides the order.
template <class Better>
struct CBestThree {
  double key[3];
  int idx[3];
  int count = 0;
  Better better;

  double Limit() const { return count < 3 ? kInf : key[2]; }
  bool Has(int i) const {
    for (int m = 0; m < count; ++m)
      if (idx[m] == i) return true;
    return false;
  }
  void Offer(double k, int i) {
    if (count == 3 && !better(k, i, key[2], idx[2])) return;
    if (Has(i)) return;
    int at = count < 3 ? count : 2;
    while (at > 0 && better(k, i, key[at - 1], idx[at - 1])) {
      key[at] = key[at - 1];
      idx[at] = idx[at - 1];
      --at;
    }
    key[at] = k;
    idx[at] = i;
    if (count < 3) ++count;
  }
};

// The selection order of the passes: smaller distance first, the later point among equals.
struct ByDistanceThenLater {
  bool operator()(double d1, int i1, double d2, int i2) const { return d1 < d2 || (d1 == d2 && i1 > i2); }
};
struct ByKey {
  bool operator()(double a1, int, double a2, int) const { return a1 < a2; }
};

inline CNearest ToResult(const CBestThree<ByDistanceThenLater>& best) {
  CNearest result;
  result.count = best.count;
  for (int m = 0; m < best.count; ++m) {
    result.index[m] = best.idx[m];
    result.distance[m] = best.key[m];
  }
  return result;
}

}  // namespace nearest
