// The many-points pass of the pixel axes, compiled once per instruction set Highway
// supports; the best one the processor has is chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "mapping/PixelAxes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "mapping/PixelAxes.h"

HWY_BEFORE_NAMESPACE();
namespace veltrano {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// axis.Pixel(v[k]) for k < n into out. The same operations in the same order as Pixel,
// each exactly rounded, so every lane matches it bit for bit.
void AxisPixelsImpl(const double* v, size_t n, double origin, double last, double span, bool flipped,
                    int32_t* out) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const size_t lanes = hn::Lanes(d);
  const auto vOrigin = hn::Set(d, origin);
  const auto vLast = hn::Set(d, last);
  const auto vSpan = hn::Set(d, span);
  const auto limit = hn::Set(d, kPixelLimit);
  const auto zero = hn::Zero(d);
  size_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    auto p = hn::Div(hn::Mul(hn::Sub(hn::LoadU(d, v + k), vOrigin), vLast), vSpan);
    if (flipped) p = hn::Sub(vLast, p);
    // NaN to 0, the rest saturated: as TruncToPixel.
    const auto clamped = hn::IfThenElse(hn::Eq(p, p), hn::Min(hn::Max(p, hn::Neg(limit)), limit), zero);
    hn::StoreU(hn::DemoteTo(di, clamped), di, out + k);
  }
  const CPixelAxis axis{origin, last, span, flipped};
  for (; k < n; ++k) out[k] = axis.Pixel(v[k]);
}

}  // namespace HWY_NAMESPACE
}  // namespace veltrano
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace veltrano {
HWY_EXPORT(AxisPixelsImpl);
}  // namespace veltrano

void PointsToPixels(const CData* points, size_t n, const CPixelAxis& ax, const CPixelAxis& ay, int32_t* xs,
                    int32_t* ys) {
  // The coordinates are copied out of the records a block at a time, so the pass reads
  // them from the nearest cache.
  constexpr size_t kBlock = 512;
  alignas(64) double bx[kBlock], by[kBlock];
  const auto pass = HWY_DYNAMIC_DISPATCH(veltrano::AxisPixelsImpl);
  for (size_t first = 0; first < n; first += kBlock) {
    const size_t count = std::min(kBlock, n - first);
    for (size_t k = 0; k < count; ++k) {
      bx[k] = points[first + k].x;
      by[k] = points[first + k].y;
    }
    pass(bx, count, ax.origin, ax.last, ax.span, ax.flipped, xs + first);
    pass(by, count, ay.origin, ay.last, ay.span, ay.flipped, ys + first);
  }
}
#endif  // HWY_ONCE
