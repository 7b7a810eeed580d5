// World coordinates onto the pixels of a paint: one axis at a time, and many points at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/Records.h"

// Far beyond any surface, still safe to add a few pixels to.
inline constexpr double kPixelLimit = 1e8;

// Truncation toward zero that saturates at kPixelLimit instead of overflowing (NaN
// gives 0). Written as selects, not branches, so loops over many points vectorise.
inline int TruncToPixel(double v) {
  const double clamped = std::min(std::max(v, -kPixelLimit), kPixelLimit);  // NaN stays NaN
  return int(v == v ? clamped : 0.0);
}

// One axis of a paint: the visible span from origin onto pixels 0..last (as a double).
// A flipped axis counts from the far end (pixel rows grow downwards, northings upwards).
struct CPixelAxis {
  double origin = 0, last = 0, span = 0;
  bool flipped = false;

  int Pixel(double v) const {
    const double p = (v - origin) * last / span;
    return TruncToPixel(flipped ? last - p : p);
  }
};

// Pixel(points[k].x) and Pixel(points[k].y) for k < n, into xs and ys: exactly what the
// axes give one point at a time, several points per instruction.
void PointsToPixels(const CData* points, size_t n, const CPixelAxis& ax, const CPixelAxis& ay, int32_t* xs,
                    int32_t* ys);

// The pixels of points[0, n), handed to body(first, xs, ys, count) a block at a time: the
// points [first, first + count) taken many per instruction, read back from the nearest
// cache.
template <class Body>
void ForEachPixelBlock(const CData* points, size_t n, const CPixelAxis& ax, const CPixelAxis& ay, const Body& body) {
  constexpr size_t kBlock = 2048;
  int32_t xs[kBlock], ys[kBlock];
  for (size_t first = 0; first < n; first += kBlock) {
    const size_t count = std::min(kBlock, n - first);
    PointsToPixels(points + first, count, ax, ay, xs, ys);
    body(first, xs, ys, count);
  }
}
