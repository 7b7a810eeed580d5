// Compiled once per instruction set Highway supports; the best one the processor has is
// chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "analysis/FastScores.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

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

// The grid pass. Per pair, in float: q = dy^2 + dx^2 (the offsets are the double ones
// rounded to float), L = log10(q) / 2 and 1/sqrt(q) without a division, the direction
// u = (dx, dy)/sqrt(q); per candidate, in one pass over the points, the sums
// S1 = sum L, S2 = sum L^2, Sw = sum L*dev, U = sum u, LU = sum L*u, QU = sum (P - meanAll)*u.
// Then m = S1/n, den = S2 - m*S1, a = Sw/den and, as r = (P - meanAll) - a*(L - m),
// g = QU - a*(LU - m*U): CandidateScore's formula regrouped. The float sums are taken over
// blocks of kGridBlock values per lane, then carried on in double.
constexpr size_t kGridBlock = 16;

// log10(m)/2 = t*p(t), t = m - 1, for m in [sqrt(1/2), sqrt(2)] (Chebyshev fit). Its float
// evaluation keeps within 0.2 units of float's epsilon of the true value over every float
// of the range (FastScores.HalfLogarithmAndInverseRootKeepWithinTheGridBound checks all).
constexpr float kHalfLogPoly[] = {2.171472311e-01f,  -1.085736156e-01f, 7.238428295e-02f,
                                  -5.428974703e-02f, 4.333375767e-02f,  -3.599865362e-02f,
                                  3.252301365e-02f,  -3.098530136e-02f, 1.852985471e-02f};

// log10(q)/2 for positive normal q: q = 2^e * m with m in [sqrt(1/2), sqrt(2)) taken apart
// exactly from the bits, then e*log10(2)/2 + t*p(t) with t = m - 1 (exact) and one rounding
// of the sum. Error: that of t*p(t) (below u/2, u = 2^-24, checked for every m), the
// rounding of log10(2)/2 to float (u*|e*log10(2)/2| <= u(|L| + 0.08)) and of the last
// step (u|L|), and of the product before it where MulAdd is two steps: within
// u/2 + 3.1u(|L| + 0.1) in all.
template <class DF, class VF>
HWY_INLINE VF HalfLog10(DF df, VF q) {
  const hn::RebindToSigned<DF> di;
  // Bits counted from those of sqrt(1/2): the exponent is their arithmetic shift.
  const auto bits = hn::Sub(hn::BitCast(di, q), hn::Set(di, 0x3F3504F3));
  const VF e = hn::ConvertTo(df, hn::ShiftRight<23>(bits));
  const VF m = hn::BitCast(df, hn::Add(hn::And(bits, hn::Set(di, 0x7FFFFF)), hn::Set(di, 0x3F3504F3)));
  const VF t = hn::Sub(m, hn::Set(df, 1.0f));
  VF p = hn::Set(df, kHalfLogPoly[8]);
  for (int i = 7; i >= 0; --i) p = hn::MulAdd(p, t, hn::Set(df, kHalfLogPoly[i]));
  return hn::MulAdd(e, hn::Set(df, 0.150514997831990597606f), hn::Mul(t, p));
}

// 2/sqrt(q) from the processor's estimate and Newton steps: one after the x86 estimates
// (relative error at most 1.5 * 2^-12), two after any other; the last step's factor is
// taken twice, 3 - q y^2 (exactly twice 1.5 - (q/2) y^2), which saves halving q. Within
// 8u of 2/sqrt(q) on every instruction set the tests run (they check every float in
// [1, 4); the estimate and the steps scale exactly with powers of 4).
template <class DF, class VF>
HWY_INLINE VF TwiceInverseSqrt(DF df, VF q) {
#if HWY_ARCH_X86 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
  constexpr int kSteps = 1;
#else
  constexpr int kSteps = 2;
#endif
  VF y = hn::ApproximateReciprocalSqrt(q);
  for (int s = 1; s < kSteps; ++s)
    y = hn::Mul(y, hn::NegMulAdd(hn::Mul(q, hn::Set(df, 0.5f)), hn::Mul(y, y), hn::Set(df, 1.5f)));
  return hn::Mul(y, hn::NegMulAdd(q, hn::Mul(y, y), hn::Set(df, 3.0f)));
}

// Sums of one candidate over the fit set.
struct CGridSums {
  double s1 = 0, a1 = 0, s2 = 0, sw = 0, aw = 0, ux = 0, uy = 0, lux = 0, luy = 0, qux = 0, quy = 0;
};

// How far the grid score S can lie from CandidateScore's E, through S* (the formula in
// real numbers on the real logs Lambda and directions of the real offsets, with the given
// levels and deviations): |S - E| <= |S - S*| + |S* - E|.
//
// The grid pass: q has a relative error within 5.01u (u = 2^-24; the double offsets are
// within 2^-53 of the real ones, then rounded to float, squared and added), so each log
// lies within eta_k = 4u(|L_k| + 1) of Lambda_k (1.09u from q, u/2 + 3.1u(|L| + 0.1) the
// logarithm's) and each component of u within mu = 13u of the real one (8u the inverse
// root's, 2.51u q's, 2u the offset's and the product's). A sum of computed terms t has
// its terms' errors plus at most gs * sum|t|, gs = 1.01(B u + (n + 64) 2^-53) (B terms per
// lane in float, at most n + 64 additions in double). Then, first order in the errors:
//   E_S1 = sum eta + gs A1, E_m = E_S1/n,
//   E_S2 = 2 sum eta|L| + sum eta^2 + (u + gs) S2,
//   E_den = E_S2 + E_m |S1| + |m| E_S1,   E_num = (2.1u + gs) sum|L dev| + sum eta|dev|,
//   E_a = (E_num + |a| E_den) / (den - E_den)  (no bound unless den - E_den - the exact
//   evaluation's den error > 0, which keeps both denominators positive),
//   per component: E_QU = (mu + 2.2u + gs) sum|P - meanAll|,
//   E_LU = sum eta + (mu + 2u + 2gs) A1, E_U = n(mu + 2gs),
//   E_g = E_QU + E_a |LU - m U| + |a| (E_LU + E_m |U| + |m| E_U),
// with A1 = sum|L|, and a few roundings of the double steps (2^-53 times their values).
// CandidateScore in double (unit v = 2^-53, sums of n terms in order, gn = 1.01 n v):
// its logs lie within 4.1v(|Lambda| + 1) of Lambda (log10 within 2 units, the distance
// within 3.1v), its directions within 6.2v relatively; its m, den, num, a carry the same
// kinds of error with v, gn and the three-pass order (den = sum L(L - m)); its residuals
// r = P - a L - b lie within E_a|L| + |a| eta + E_b + v(2|a L| + |P| + |r|) of the real
// ones, and sum|r| <= R = sum|P - meanAll| + |a| (A1 + n|m|).
// Both bounds are summed and doubled, which covers the second-order terms and the
// magnitudes being those of the computed values (within 1e-5 of the real ones).
double GridScoreBound(size_t count, const CGridSums& s, double m, double den, double a, double gx, double gy,
                      double score, const CGridScoreInput& in) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double u = 0x1p-24;
  constexpr double v = 0x1p-53;
  const double n = double(count);
  if (!(n < 1e9)) return kInfinity;
  const double gs = 1.01 * (double(kGridBlock) * u + (n + 64) * v);
  const double mu = 13 * u;
  const double absA = std::fabs(a);
  const double absM = std::fabs(m);
  const double sumEta = 4 * u * (s.a1 + n) * 1.0001;
  const double sumEtaL = 4 * u * (s.s2 + s.a1) * 1.0001;
  const double sumEta2 = 16 * u * u * (s.s2 + 2 * s.a1 + n) * 1.0001;
  const double sumEtaDev = 4 * u * (s.aw + in.sumAbsDeviations) * 1.0001;
  // The grid pass.
  const double eS1 = sumEta + gs * s.a1;
  const double eM = eS1 / n + v * absM;
  const double eS2 = 2 * sumEtaL + sumEta2 + (u + gs) * s.s2;
  const double eDen = eS2 + eM * std::fabs(s.s1) + (absM + eM) * eS1 + 2 * v * (std::fabs(m * s.s1) + std::fabs(den));
  const double eNum = (2.1 * u + gs) * s.aw + sumEtaDev;
  const double gsE = 1.01 * n * v;
  // The exact evaluation's den error, needed for its denominator as well.
  const double sumEtaE = 4.1 * v * (s.a1 + n) * 1.01;
  const double sumEtaLE = 4.1 * v * (s.s2 + s.a1) * 1.01;
  const double eME = sumEtaE / n + gsE * s.a1 / n + v * absM;
  const double eDenE = 2 * sumEtaLE + absM * sumEtaE + eME * s.a1 + (2 * v + gsE) * (s.s2 + absM * s.a1);
  const double denLow = den - eDen - eDenE;
  if (!(denLow > 0)) return kInfinity;
  const double eA = (eNum + absA * eDen) / denLow + 2 * v * absA;
  const double maxA = absA + eA;
  auto component = [&](double sumU, double sumLU, double sumQU, double g) {
    const double gl = sumLU - m * sumU;
    const double eQU = (mu + 2.2 * u + 1.01 * gs) * in.sumAbsCentred;
    const double eLU = (1 + 2 * mu) * sumEta + (mu + 2 * u + 2 * gs) * s.a1;
    const double eU = n * (mu + 2 * gs);
    const double eGL = eLU + eM * std::fabs(sumU) + (absM + eM) * eU + 2 * v * (std::fabs(sumLU) + std::fabs(m * sumU));
    return eQU + eA * std::fabs(gl) + maxA * eGL + 2 * v * (std::fabs(sumQU) + std::fabs(a * gl) + std::fabs(g));
  };
  const double grid = component(s.ux, s.lux, s.qux, gx) + component(s.uy, s.luy, s.quy, gy) + 3 * v * score;
  // The exact evaluation.
  const double eNumE = 4.1 * v * (s.aw * 1.0001 + in.sumAbsDeviations) * 1.01 + (v + gsE) * s.aw * 1.01;
  const double eAE = (eNumE + maxA * eDenE) / denLow + 2 * v * maxA;
  const double eBE = eAE * absM + maxA * eME + 2 * v * std::fabs(a * m) + v * std::fabs(in.meanAll);
  const double sumR = 1.01 * in.sumAbsCentred + maxA * 1.01 * (s.a1 + n * absM);
  const double sumRErr =
      eAE * s.a1 * 1.01 + maxA * sumEtaE + n * eBE + v * (2 * maxA * s.a1 * 1.01 + in.sumAbsLevels + sumR);
  const double exact = 2 * (sumRErr * 1.0001 + (6.3 * v + gsE) * sumR) + 3 * v * score;
  const double bound = 2 * (grid + exact) + 1e-150;
  if (!(bound < 1e150) || !(score < 1e150) || !(s.s2 < 1e150) || !(in.sumAbsCentred < 1e150) ||
      !(in.sumAbsLevels < 1e150))
    return kInfinity;
  return bound;
}

// The sums of one candidate, in one pass over the points; returns the smallest q. With
// kSigned false the caller vouches that every log is >= 0 (all q >= 1): then sum|L| is
// sum L and sum|L dev| is sum L|dev|. The directions are summed twice over (each one is
// 2u exactly, see TwiceInverseSqrt) and halved at the end.
template <bool kSigned>
float CandidateSums(const CGridScoreInput& in, const float* dyRow, const float* dxCol, CGridSums& out) {
  const hn::ScalableTag<float> df;
  using VF = hn::Vec<decltype(df)>;
#if HWY_TARGET == HWY_SCALAR
  const hn::Rebind<double, decltype(df)> dd;
#else
  const hn::Rebind<double, hn::Half<decltype(df)>> dd;
  const hn::Half<decltype(df)> dh;
#endif
  using VD = hn::Vec<decltype(dd)>;
  const size_t lanes = hn::Lanes(df);
  const size_t n = in.n;
  const size_t full = n / lanes * lanes;
  const float* centred = in.centred.data();
  const float* dev = in.deviations.data();
  const float* absDev = in.absDeviations.data();
  VD d1 = hn::Zero(dd), da1 = d1, d2 = d1, dw = d1, daw = d1, dux = d1, duy = d1, dlux = d1, dluy = d1, dqux = d1,
     dquy = d1;
  VF minQ = hn::Set(df, std::numeric_limits<float>::max());
  VF s1, a1, s2, sw, aw, ux, uy, lux, luy, qux, quy;
  auto clear = [&] { s1 = a1 = s2 = sw = aw = ux = uy = lux = luy = qux = quy = hn::Zero(df); };
  auto step = [&](size_t k, auto tail) {
    const VF y = hn::LoadU(df, dyRow + k);
    const VF x = hn::LoadU(df, dxCol + k);
    const VF q = hn::MulAdd(y, y, hn::Mul(x, x));
    VF l = HalfLog10(df, q);
    const VF inv = TwiceInverseSqrt(df, q);
    VF vx = hn::Mul(x, inv);
    VF vy = hn::Mul(y, inv);
    if constexpr (decltype(tail)::value) {
      const auto valid = hn::FirstN(df, n - k);
      l = hn::IfThenElseZero(valid, l);
      vx = hn::IfThenElseZero(valid, vx);
      vy = hn::IfThenElseZero(valid, vy);
      minQ = hn::Min(minQ, hn::IfThenElse(valid, q, minQ));
    } else {
      minQ = hn::Min(minQ, q);
    }
    const VF p = hn::LoadU(df, centred + k);
    s1 = hn::Add(s1, l);
    s2 = hn::MulAdd(l, l, s2);
    sw = hn::MulAdd(l, hn::LoadU(df, dev + k), sw);
    if constexpr (kSigned) {
      a1 = hn::Add(a1, hn::Abs(l));
      aw = hn::MulAdd(hn::Abs(l), hn::LoadU(df, absDev + k), aw);
    } else {
      aw = hn::MulAdd(l, hn::LoadU(df, absDev + k), aw);
    }
    ux = hn::Add(ux, vx);
    uy = hn::Add(uy, vy);
    lux = hn::MulAdd(l, vx, lux);
    luy = hn::MulAdd(l, vy, luy);
    qux = hn::MulAdd(p, vx, qux);
    quy = hn::MulAdd(p, vy, quy);
  };
  auto flush = [&] {
    auto add = [&](VD& acc, VF f) {
#if HWY_TARGET == HWY_SCALAR
      acc = hn::Add(acc, hn::PromoteTo(dd, f));
#else
      acc = hn::Add(acc, hn::PromoteTo(dd, hn::LowerHalf(dh, f)));
      acc = hn::Add(acc, hn::PromoteTo(dd, hn::UpperHalf(dh, f)));
#endif
    };
    add(d1, s1), add(d2, s2), add(dw, sw), add(daw, aw), add(dux, ux), add(duy, uy);
    add(dlux, lux), add(dluy, luy), add(dqux, qux), add(dquy, quy);
    if constexpr (kSigned) add(da1, a1);
  };
  const size_t blockPoints = kGridBlock * lanes;
  for (size_t b = 0; b < full; b += blockPoints) {
    clear();
    const size_t stop = std::min(full, b + blockPoints);
    for (size_t k = b; k < stop; k += lanes) step(k, std::false_type());
    flush();
  }
  if (full < n) {
    clear();
    step(full, std::true_type());
    flush();
  }
  auto total = [&](VD acc) { return hn::GetLane(hn::SumOfLanes(dd, acc)); };
  out.s1 = total(d1), out.s2 = total(d2), out.sw = total(dw), out.aw = total(daw);
  out.a1 = kSigned ? total(da1) : out.s1;
  out.ux = total(dux) / 2, out.uy = total(duy) / 2, out.lux = total(dlux) / 2, out.luy = total(dluy) / 2;
  out.qux = total(dqux) / 2, out.quy = total(dquy) / 2;
  return hn::GetLane(hn::MinOfLanes(df, minQ));
}

void GridScoresImpl(const CGridScoreInput& in, size_t begin, size_t end, double onPoint, double* scores,
                    double* bounds) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const size_t n = in.n;
  // Within onPoint of a point, or near it: the caller decides (1.001 covers every error of q).
  const float nearQ = float(onPoint * 1.001 * onPoint * 1.001);
  for (size_t c = begin; c < end; ++c) {
    scores[c] = 0;
    bounds[c] = kInfinity;
    if (!in.usable || n == 0) continue;
    const float* dyRow = in.dy.data() + (c / in.cols) * in.stride;
    const float* dxCol = in.dx.data() + (c % in.cols) * in.stride;
    // Logs of every sign only for a candidate within a metre of a point.
    CGridSums s;
    float minQ = CandidateSums<false>(in, dyRow, dxCol, s);
    if (minQ < 1) minQ = CandidateSums<true>(in, dyRow, dxCol, s);
    if (minQ < nearQ) continue;
    const double m = s.s1 / double(n);
    const double den = s.s2 - m * s.s1;
    const double a = s.sw / den;
    const double gx = s.qux - a * (s.lux - m * s.ux);
    const double gy = s.quy - a * (s.luy - m * s.uy);
    const double score = std::sqrt(gx * gx + gy * gy);
    scores[c] = score;
    bounds[c] = GridScoreBound(n, s, m, den, a, gx, gy, score, in);
  }
}

void HalfLog10fImpl(const float* in, float* out, size_t n) {
  const hn::ScalableTag<float> df;
  const size_t lanes = hn::Lanes(df);
  for (size_t k = 0; k < n; k += lanes) {
    float buffer[64] = {};
    for (size_t i = 0; i < lanes && k + i < n; ++i) buffer[i] = in[k + i];
    hn::StoreU(HalfLog10(df, hn::LoadU(df, buffer)), df, buffer);
    for (size_t i = 0; i < lanes && k + i < n; ++i) out[k + i] = buffer[i];
  }
}

void InverseSqrtfImpl(const float* in, float* out, size_t n) {
  const hn::ScalableTag<float> df;
  const size_t lanes = hn::Lanes(df);
  for (size_t k = 0; k < n; k += lanes) {
    float buffer[64];
    for (size_t i = 0; i < lanes; ++i) buffer[i] = k + i < n ? in[k + i] : 1.0f;
    hn::StoreU(hn::Mul(TwiceInverseSqrt(df, hn::LoadU(df, buffer)), hn::Set(df, 0.5f)), df, buffer);
    for (size_t i = 0; i < lanes && k + i < n; ++i) out[k + i] = buffer[i];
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
HWY_EXPORT(GridScoresImpl);
HWY_EXPORT(HalfLog10fImpl);
HWY_EXPORT(InverseSqrtfImpl);

void DispatchScores(const CFastScoreInput& input, const double* cy, const double* cx, size_t count, double onPoint,
                    double* scores, double* bounds, std::vector<double>& work) {
  HWY_DYNAMIC_DISPATCH(ScoresImpl)(input, cy, cx, count, onPoint, scores, bounds, work);
}
void DispatchLog10(const double* in, double* out, size_t n) { HWY_DYNAMIC_DISPATCH(Log10Impl)(in, out, n); }
const char* DispatchTarget() { return HWY_DYNAMIC_DISPATCH(TargetImpl)(); }
void DispatchGridScores(const CGridScoreInput& input, size_t begin, size_t end, double onPoint, double* scores,
                        double* bounds) {
  HWY_DYNAMIC_DISPATCH(GridScoresImpl)(input, begin, end, onPoint, scores, bounds);
}
void DispatchHalfLog10f(const float* in, float* out, size_t n) { HWY_DYNAMIC_DISPATCH(HalfLog10fImpl)(in, out, n); }
void DispatchInverseSqrtf(const float* in, float* out, size_t n) {
  HWY_DYNAMIC_DISPATCH(InverseSqrtfImpl)(in, out, n);
}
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

CGridScoreInput MakeGridScoreInput(const std::vector<double>& ys, const std::vector<double>& xs,
                                   const std::vector<double>& levels, const std::vector<double>& deviations,
                                   double meanAll, const std::vector<double>& candidatesY,
                                   const std::vector<double>& candidatesX) {
  CGridScoreInput in;
  const size_t n = levels.size();
  in.n = n;
  in.stride = (n + kFastScorePadding - 1) / kFastScorePadding * kFastScorePadding;
  in.rows = candidatesY.size();
  in.cols = candidatesX.size();
  in.meanAll = meanAll;
  // Past n: far points (finite logs and directions, masked out of every sum).
  in.dy.resize(in.rows * in.stride);
  in.dx.resize(in.cols * in.stride);
  in.centred.assign(in.stride, 0.0f);
  in.deviations.assign(in.stride, 0.0f);
  in.absDeviations.assign(in.stride, 0.0f);
  // Offsets up to 1e15 keep q below float's largest value; the logs are then below 16.
  // The rounded differences grow with the point's coordinate, so the end points of each
  // axis tell the largest.
  constexpr double kLargest = 1e15;
  bool usable = std::isfinite(meanAll);
  auto offsets = [&](const std::vector<double>& points, const std::vector<double>& candidates, float* out) {
    double low = 0, high = 0;
    for (size_t k = 0; k < n; ++k) {
      usable = usable && std::isfinite(points[k]);
      low = k == 0 ? points[k] : std::min(low, points[k]);
      high = k == 0 ? points[k] : std::max(high, points[k]);
    }
    for (size_t i = 0; i < candidates.size(); ++i, out += in.stride) {
      const double at = candidates[i];
      usable = usable && std::fabs(low - at) <= kLargest && std::fabs(high - at) <= kLargest;
      for (size_t k = 0; k < n; ++k) out[k] = float(points[k] - at);
      std::fill(out + n, out + in.stride, 1e6f);
    }
  };
  offsets(ys, candidatesY, in.dy.data());
  offsets(xs, candidatesX, in.dx.data());
  for (size_t k = 0; k < n; ++k) {
    usable = usable && std::fabs(levels[k]) <= kLargest && std::fabs(deviations[k]) <= kLargest;
    in.centred[k] = float(levels[k] - meanAll);
    in.deviations[k] = float(deviations[k]);
    in.absDeviations[k] = std::fabs(in.deviations[k]);
    in.sumAbsLevels += std::fabs(levels[k]);
    in.sumAbsCentred += std::fabs(double(in.centred[k]));
    in.sumAbsDeviations += std::fabs(double(in.deviations[k]));
  }
  in.usable = usable && std::isfinite(in.sumAbsLevels);
  return in;
}

void GridCandidateScores(const CGridScoreInput& input, size_t begin, size_t end, double onPoint, double* scores,
                         double* bounds) {
  veltrano::DispatchGridScores(input, begin, end, onPoint, scores, bounds);
}

void FastHalfLog10f(const float* in, float* out, size_t n) { veltrano::DispatchHalfLog10f(in, out, n); }

void FastInverseSqrtf(const float* in, float* out, size_t n) { veltrano::DispatchInverseSqrtf(in, out, n); }
#endif
