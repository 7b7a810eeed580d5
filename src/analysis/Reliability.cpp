/*
 * Computes per-point reliability or margin values, and, from a station's intercept, slope and
 * shadowing deviation, the chance of exceeding a level at a cell edge or over the cell, and the
 * radius for a given chance. Both error functions are numerical sums of exp(-t^2), and every
 * reliability formula here goes through them.
 */
#include "analysis/Reliability.h"

#include <cmath>
#include <map>

#include "analysis/Regression.h"

double ErfComplement(double x) {
  if (x == 0) return 1;
  if (std::isnan(x)) return x;
  const double ax = std::fabs(x);
  // Beyond |x| = 2.5 the result is clamped: 0 for positive x, 2 for negative x.
  if (ax >= 2.5) return 1 - x / ax;
  const std::vector<double> t = LinSpace(0, ax, 5000);
  double sum = 0;
  for (double tk : t) sum += std::exp(-tk * tk);
  // Sums 5000 samples of exp(-t^2) over [0, |x|] and scales by x / 5000, so the sign of x carries
  // into the erf estimate.
  return 1 - 2 / std::sqrt(3.1415926) * sum * x / 5000;
}

double InverseErf(double y) {
  const double sign = y > 0 ? 1 : -1;
  const double u = std::fabs(y);
  const std::vector<double> t = LinSpace(0, 5, 10000);
  const double h = 0.0005;
  // The running sum times 2h / sqrt(pi) estimates erf(t), so the raw sum is compared against this
  // target.
  const double target = std::sqrt(3.1416) * u / (2 * h);
  double sum = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    const double previous = sum;
    sum += std::exp(-t[k] * t[k]);
    // Returns the midpoint of the two samples around the crossing, signed like y; a crossing at
    // the first sample gives 0, and y = 0 never crosses and also gives 0.
    if (previous < target && target < sum) return k == 0 ? 0 : sign * (t[k - 1] + t[k]) / 2;
  }
  return 0;
}

void ComputePointReliability(CTesselData& doc, int station) {
  if (station < 0 || size_t(station) >= doc.baseStations.size()) return;
  // Counts repeat a lot, and every value costs a 5000-sample sum.
  std::map<int32_t, double> byCount;
  for (CData& p : doc.baseStations[size_t(station)].points) {
    auto it = byCount.find(p.count);
    if (it == byCount.end()) {
      // A zero or negative count makes the argument 0, ErfComplement 1 and the reliability 0.
      const double n = p.count > 0 ? p.count : 0;
      const double r = 1 - ErfComplement(std::sqrt(n) * doc.reliabilityVariationDb / 5.57 / 1.414);
      it = byCount.emplace(p.count, r).first;
    }
    p.reliability = it->second;
  }
}

void ComputePointVariation(CTesselData& doc, int station, double k) {
  if (station < 0 || size_t(station) >= doc.baseStations.size()) return;
  for (CData& p : doc.baseStations[size_t(station)].points)
    p.reliability = p.count > 0 ? k * 5.57 / std::sqrt(double(p.count)) : 0;
}

namespace {

// d = (T - (b0 + a log10 R)) / sigma, written as B ln R + A with ln R in single precision.
struct CEdgeTerms {
  double a, b;  // A and B
  double d;
};

CEdgeTerms EdgeTerms(const CAPInfo& s, double threshold, double radius) {
  CEdgeTerms t;
  // With A = (T - b0) / sigma and B = -a / (sigma ln 10), A + B ln R equals (T - b0 - a log10 R) /
  // sigma.
  t.a = (threshold - s.pathLossInterceptDb) / s.shadowingSigmaDb;
  t.b = -s.pathLossSlopeDb / (s.shadowingSigmaDb * std::log(10.0));
  const float lnR = std::log(float(radius));
  t.d = t.b * lnR + t.a;
  return t;
}

}  // namespace

double BoundaryReliability(const CAPInfo& station, double threshold, double radius) {
  const CEdgeTerms t = EdgeTerms(station, threshold, radius);
  return 0.5 * ErfComplement(t.d / std::sqrt(2.0));
}

double CellReliability(const CAPInfo& station, double threshold, double radius) {
  const CEdgeTerms t = EdgeTerms(station, threshold, radius);
  const double boundary = 0.5 * ErfComplement(t.d / std::sqrt(2.0));
  return boundary + std::exp(2 / (t.b * t.b) - 2 * t.a / t.b) *
                        (1 - 0.5 * ErfComplement((t.d - 2 / t.b) / std::sqrt(2.0))) / (radius * radius);
}

double RadiusForReliability(const CAPInfo& station, double threshold, double p) {
  // z is where 0.5 erfc(z / sqrt 2) equals p, and the radius solves b0 + a log10 R = T - sigma z.
  // For p = 0.5, z = 0; with T = -100, b0 = -40 and a = -30, R = 100 m.
  const double z = std::sqrt(2.0) * InverseErf(1 - 2 * p);
  return std::pow(10.0, (threshold - station.shadowingSigmaDb * z - station.pathLossInterceptDb) /
                            station.pathLossSlopeDb);
}

bool HasReliabilityModel(const CAPInfo& station) {
  return station.points.size() >= size_t(kReliabilityMinPoints) && station.pathLossSlopeDb < kReliabilityMaxSlope &&
         station.shadowingSigmaDb > 0 && std::isfinite(station.shadowingSigmaDb) &&
         std::isfinite(station.pathLossInterceptDb);
}
