// Many points onto pixels at once: the same pixels as one point at a time, on every
// instruction set, whatever the coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "mapping/PixelAxes.h"
#include "model/Records.h"
#include "support/InstructionSets.h"

namespace {

// Not-a-number and infinity feed both the odd coordinates of the batch test and the saturation
// table.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A labelled pair of axes; the fourth, boolean value of each axis is set on every y axis and on
// the flipped axis further down.
struct CAxesCase {
  const char* name;
  CPixelAxis x, y;
};

// Coordinates around the axes' spans, on pixel borders, far off and not numbers.
std::vector<CData> PointsFor(const CAxesCase& c, size_t n) {
  // Fixed seed, so a failing point recurs at the same index on every run.
  std::mt19937_64 rng(5);
  // Fractions from -0.3 to 1.3 of the span put points before the origin and past the far end as
  // well as inside.
  std::uniform_real_distribution<double> u(-0.3, 1.3);
  std::vector<CData> points;
  const double odd[] = {kNaN, kInf, -kInf, 1e300, -1e300, 0.0, -0.0, std::numeric_limits<double>::denorm_min()};
  for (size_t k = 0; k < n; ++k) {
    double y = c.y.origin + u(rng) * c.y.span, x = c.x.origin + u(rng) * c.x.span;
    if (k % 7 == 3) {
      // Exactly on a pixel's border.
      x = c.x.origin + std::floor(u(rng) * c.x.last) * c.x.span / c.x.last;
      y = c.y.origin + std::floor(u(rng) * c.y.last) * c.y.span / c.y.last;
    }
    // Every 97th point from index 5 takes the next of the eight odd values in turn; y uses 89 so
    // odd x and odd y mostly fall on different points.
    if (k % 97 == 5) x = odd[(k / 97) % 8];
    if (k % 89 == 7) y = odd[(k / 89) % 8];
    points.emplace_back(y, x, -70, 1);
  }
  return points;
}

TEST(PixelAxes, ManyPointsGiveThePixelsOfOneAtATime) {
  const CAxesCase cases[] = {
      {"graph", {-100, 1199, 6200, false}, {-100, 799, 4200, true}},
      {"zoomed far in", {1234.5678, 1199, 1e-9, false}, {-0.001, 799, 3e-10, true}},
      {"geographic", {8.5, 1919, 0.02, false}, {47.3, 1079, 0.013, true}},
      {"one pixel", {0, 0, 10, false}, {0, 0, 10, true}},
      {"zero span", {0, 99, 0, false}, {0, 99, 0, true}},
  };
  for (const CAxesCase& c : cases) {
    // Lengths around the vector widths and the copy blocks.
    for (const size_t n : {size_t(1), size_t(7), size_t(17), size_t(511), size_t(513), size_t(2051)}) {
      const std::vector<CData> points = PointsFor(c, n);
      // The output buffers are made inside the lambda, so every run under ForEachTarget starts
      // from the same -1 fill.
      ForEachTarget([&] {
        std::vector<int32_t> xs(n, -1), ys(n, -1);
        PointsToPixels(points.data(), n, c.x, c.y, xs.data(), ys.data());
        for (size_t k = 0; k < n; ++k) {
          // ASSERT stops at the first mismatch, and the message names the case, the length, the
          // index and the coordinate.
          ASSERT_EQ(xs[k], c.x.Pixel(points[k].x)) << c.name << " n " << n << " point " << k << " x " << points[k].x;
          ASSERT_EQ(ys[k], c.y.Pixel(points[k].y)) << c.name << " n " << n << " point " << k << " y " << points[k].y;
        }
      });
    }
  }
}

TEST(PixelAxes, OnePointTruncatesTowardZeroAndSaturates) {
  const CPixelAxis axis{0, 100, 100, false};
  const CPixelAxis flipped{0, 100, 100, true};
  // One unit per pixel. -0.5 gives 0 and -1.5 gives -1, so truncation is toward zero, not floor;
  // the flipped axis truncates 100 minus the value, so 99.99 gives 0.01 and then 0. NaN gives 0
  // both ways; infinities and 1e20 stop at plus or minus 100000000.
  const struct {
    double v;
    int pixel, flippedPixel;
  } table[] = {
      {0.0, 0, 100}, {99.99, 99, 0}, {-0.5, 0, 100}, {-1.5, -1, 101}, {kNaN, 0, 0}, {kInf, 100000000, -100000000},
      {-kInf, -100000000, 100000000}, {1e20, 100000000, -100000000},
  };
  for (const auto& row : table) {
    EXPECT_EQ(axis.Pixel(row.v), row.pixel) << row.v;
    EXPECT_EQ(flipped.Pixel(row.v), row.flippedPixel) << row.v;
  }
}

}  // namespace
