// Compiled once per instruction set Highway supports; the best one the processor has is
// chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "analysis/FastScores.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include <cmath>
#include <limits>

#include "analysis/FastScores.h"

HWY_BEFORE_NAMESPACE();
namespace veltrano {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// How far the fast score can lie from the exact one. Both evaluate the same formula
// (CandidateScore): L = log10 d, m = mean L, a = sum L*dev / sum L*(L - m),
// b = meanAll - a*m, r = P - a*L - b, g = sum r*(x - cx)/d, score = |g|. They differ in
// the logarithms (the vectorised one is within 2 ulp of log10, libm's within 2 ulp too)
// and in the order and grouping of the roundings. The bound adds
//  - the effect of logs that differ by at most eps = 32u(|L| + 1) (four times the two
//    libraries' errors together) on the real-valued formula: with l = L - m and
//    r = (P - meanAll) - a*l, the perturbation of a is at most
//    (eps*sum|dev| + |a|*(4 eps sum|l| + 4 n eps^2)) / den, and that of each
//    component of g at most da*sum|l| + |a|*2n*eps;
//  - the rounding errors of either evaluation, from the usual bound gamma_n*sum|terms|
//    of a sum of n rounded terms in any order, carried through each step with the
//    magnitudes the fast pass gathers (sum|L|, sum L^2, sum|L*dev|, sum|l|, sum|r|);
// and doubles the total, which covers the second-order terms and the difference between
// the magnitudes of the two sets of logs. A result that overflows, a denominator that the
// errors could reach, or a bound that is not finite gives an infinite bound: the caller
// then computes the score exactly.
double ScoreBound(size_t count, double score, double a, double b, double m, double den, double sumAbsL, double sumL2,
                  double sumAbsLdev, double sumAbsEll, double maxAbsL, double sumAbsR, const CFastScoreInput& in) {
  constexpr double u = 0x1p-53;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const double n = double(count);
  const double gamma = (n + 8) * u;
  const double eps = 32 * u * (maxAbsL + 1);
  const double absA = std::fabs(a);
  const double absM = std::fabs(m);
  // Rounding of either evaluation.
  const double eMean = gamma * sumAbsL / n;
  const double eNum = gamma * sumAbsLdev;
  const double eDen = gamma * (sumL2 + sumAbsL * absM) + sumAbsL * eMean;
  // The logs' differences in the real-valued formula.
  const double dNum = eps * in.sumAbsDeviations;
  const double dDen = 4 * eps * sumAbsEll + 4 * n * eps * eps;
  const double denLow = den - 2 * eDen - dDen;
  if (!(denLow > 0)) return kInfinity;
  const double eA = (eNum + absA * eDen) / denLow + 2 * u * absA;
  const double dA = (dNum + (absA + eA) * dDen) / denLow;
  const double maxA = absA + 2 * eA + dA;
  const double eB = eA * absM + maxA * eMean + 2 * u * (std::fabs(in.meanAll) + maxA * absM);
  const double eResiduals = eA * sumAbsL + n * eB + 3 * u * (in.sumAbsLevels + maxA * sumAbsL + n * std::fabs(b));
  const double eG = (1 + 8 * u) * eResiduals + (gamma + 8 * u) * sumAbsR;
  const double rounding = 2 * (2 * eG + 4 * u * score) + 1e-150;
  const double dG = dA * sumAbsEll * (1 + 4 * u) + maxA * 2 * n * eps * (1 + 4 * u);
  const double bound = 2 * (rounding + 2 * dG);
  // Far from overflow, so that no sum above can have overflowed either.
  if (!(bound < 1e150) || !(score < 1e150) || !(sumL2 < 1e150) || !(sumAbsR < 1e150)) return kInfinity;
  return bound;
}

void ScoresImpl(const CFastScoreInput& in, const double* cy, const double* cx, size_t count, double onPoint,
                double* scores, double* bounds, std::vector<double>& work) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const size_t lanes = hn::Lanes(d);
  const size_t n = in.n;
  const size_t padded = (n + lanes - 1) / lanes * lanes;
  if (work.size() < 2 * padded) work.resize(2 * padded);
  double* logs = work.data();
  double* inverse = work.data() + padded;
  const V zero = hn::Zero(d);
  const V onPointV = hn::Set(d, onPoint);
  const V one = hn::Set(d, 1.0);
  for (size_t c = 0; c < count; ++c) {
    const V vcy = hn::Set(d, cy[c]);
    const V vcx = hn::Set(d, cx[c]);
    // Distances and logs, and the sums of the slope's numerator and of the magnitudes.
    V sumL = zero, num = zero, sumAbsL = zero, maxAbsL = zero, sumL2 = zero, sumAbsLdev = zero;
    auto near = hn::Lt(zero, zero);
    for (size_t k = 0; k < padded; k += lanes) {
      const auto valid = hn::FirstN(d, n - k);
      const V dy = hn::Sub(hn::LoadU(d, in.ys + k), vcy);
      const V dx = hn::Sub(hn::LoadU(d, in.xs + k), vcx);
      const V dist = hn::Sqrt(hn::Add(hn::Mul(dy, dy), hn::Mul(dx, dx)));
      near = hn::Or(near, hn::And(valid, hn::Not(hn::Ge(dist, onPointV))));
      const V lg = hn::IfThenElseZero(valid, hn::Log10(d, dist));
      hn::StoreU(lg, d, logs + k);
      hn::StoreU(hn::IfThenElseZero(valid, hn::Div(one, dist)), d, inverse + k);
      const V dev = hn::IfThenElseZero(valid, hn::LoadU(d, in.deviations + k));
      const V absL = hn::Abs(lg);
      sumL = hn::Add(sumL, lg);
      num = hn::Add(num, hn::Mul(lg, dev));
      sumAbsL = hn::Add(sumAbsL, absL);
      maxAbsL = hn::Max(maxAbsL, absL);
      sumL2 = hn::Add(sumL2, hn::Mul(lg, lg));
      sumAbsLdev = hn::Add(sumAbsLdev, hn::Abs(hn::Mul(lg, dev)));
    }
    if (!hn::AllFalse(d, near)) {
      scores[c] = std::numeric_limits<double>::infinity();
      bounds[c] = 0;
      continue;
    }
    const double meanLog = hn::GetLane(hn::SumOfLanes(d, sumL)) / double(n);
    const V vm = hn::Set(d, meanLog);
    V den = zero, sumAbsEll = zero;
    for (size_t k = 0; k < padded; k += lanes) {
      const auto valid = hn::FirstN(d, n - k);
      const V lg = hn::LoadU(d, logs + k);
      const V ell = hn::IfThenElseZero(valid, hn::Sub(lg, vm));
      den = hn::Add(den, hn::Mul(lg, ell));
      sumAbsEll = hn::Add(sumAbsEll, hn::Abs(ell));
    }
    const double numS = hn::GetLane(hn::SumOfLanes(d, num));
    const double denS = hn::GetLane(hn::SumOfLanes(d, den));
    const double a = numS / denS;
    const double b = in.meanAll - a * meanLog;
    const V va = hn::Set(d, a);
    const V vb = hn::Set(d, b);
    V gx = zero, gy = zero, sumAbsR = zero;
    for (size_t k = 0; k < padded; k += lanes) {
      const auto valid = hn::FirstN(d, n - k);
      const V lg = hn::LoadU(d, logs + k);
      const V r = hn::IfThenElseZero(
          valid, hn::Sub(hn::Sub(hn::LoadU(d, in.levels + k), hn::Mul(va, lg)), vb));
      const V inv = hn::LoadU(d, inverse + k);
      gx = hn::Add(gx, hn::Mul(hn::Mul(r, hn::Sub(hn::LoadU(d, in.xs + k), vcx)), inv));
      gy = hn::Add(gy, hn::Mul(hn::Mul(r, hn::Sub(hn::LoadU(d, in.ys + k), vcy)), inv));
      sumAbsR = hn::Add(sumAbsR, hn::Abs(r));
    }
    const double gxS = hn::GetLane(hn::SumOfLanes(d, gx));
    const double gyS = hn::GetLane(hn::SumOfLanes(d, gy));
    const double score = std::sqrt(gxS * gxS + gyS * gyS);
    scores[c] = score;
    bounds[c] = ScoreBound(n, score, a, b, meanLog, denS, hn::GetLane(hn::SumOfLanes(d, sumAbsL)),
                           hn::GetLane(hn::SumOfLanes(d, sumL2)), hn::GetLane(hn::SumOfLanes(d, sumAbsLdev)),
                           hn::GetLane(hn::SumOfLanes(d, sumAbsEll)), hn::GetLane(hn::MaxOfLanes(d, maxAbsL)),
                           hn::GetLane(hn::SumOfLanes(d, sumAbsR)), in);
  }
}

void Log10Impl(const double* in, double* out, size_t n) {
  const hn::ScalableTag<double> d;
  const size_t lanes = hn::Lanes(d);
  size_t k = 0;
  for (; k + lanes <= n; k += lanes) hn::StoreU(hn::Log10(d, hn::LoadU(d, in + k)), d, out + k);
  if (k < n) {
    double buffer[64] = {};
    for (size_t i = k; i < n; ++i) buffer[i - k] = in[i];
    hn::StoreU(hn::Log10(d, hn::LoadU(d, buffer)), d, buffer);
    for (size_t i = k; i < n; ++i) out[i] = buffer[i - k];
  }
}

const char* TargetImpl() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace veltrano
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace veltrano {
HWY_EXPORT(ScoresImpl);
HWY_EXPORT(Log10Impl);
HWY_EXPORT(TargetImpl);

void DispatchScores(const CFastScoreInput& input, const double* cy, const double* cx, size_t count, double onPoint,
                    double* scores, double* bounds, std::vector<double>& work) {
  HWY_DYNAMIC_DISPATCH(ScoresImpl)(input, cy, cx, count, onPoint, scores, bounds, work);
}
void DispatchLog10(const double* in, double* out, size_t n) { HWY_DYNAMIC_DISPATCH(Log10Impl)(in, out, n); }
const char* DispatchTarget() { return HWY_DYNAMIC_DISPATCH(TargetImpl)(); }
}  // namespace veltrano

void FastCandidateScores(const CFastScoreInput& input, const double* cy, const double* cx, size_t count,
                         double onPoint, double* scores, double* bounds, std::vector<double>& work) {
  if (input.n == 0) {
    // No points: the exact score is 0 / 0, which the search takes for +infinity.
    for (size_t c = 0; c < count; ++c) {
      scores[c] = std::numeric_limits<double>::infinity();
      bounds[c] = std::numeric_limits<double>::infinity();
    }
    return;
  }
  veltrano::DispatchScores(input, cy, cx, count, onPoint, scores, bounds, work);
}

void FastLog10(const double* in, double* out, size_t n) { veltrano::DispatchLog10(in, out, n); }

const char* FastScoreTarget() { return veltrano::DispatchTarget(); }
#endif
