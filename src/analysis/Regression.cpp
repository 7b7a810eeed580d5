/*
 * Holds the small statistics helpers: evenly spaced samples, mean, least-squares slope and sample
 * deviation.
 */
#include "analysis/Regression.h"

#include <cmath>

std::vector<double> LinSpace(double from, double to, int n) {
  std::vector<double> v;
  if (n <= 0) return v;
  if (n == 1) return {(from + to) / 2};
  v.resize(size_t(n));
  const double step = (to - from) / (n - 1);
  for (int i = 0; i < n; ++i) v[size_t(i)] = from + i * step;
  // The last value is set exactly to `to`, which from + i * step can miss by rounding; LinSpace(0,
  // 1, 5) gives 0, 0.25, 0.5, 0.75, 1.
  v[size_t(n - 1)] = to;
  return v;
}

double Mean(const std::vector<double>& values) {
  if (values.empty()) return 0;
  double sum = 0;
  for (double v : values) sum += v;
  return sum / double(values.size());
}

double RegressionSlope(const std::vector<double>& levels, const std::vector<double>& logDistances) {
  const double meanP = Mean(levels);
  const double meanL = Mean(logDistances);
  double num = 0;
  double den = 0;
  // The means cover each whole vector, but the sums stop at the shorter one.
  for (size_t k = 0; k < levels.size() && k < logDistances.size(); ++k) {
    num += logDistances[k] * (levels[k] - meanP);
    den += logDistances[k] * (logDistances[k] - meanL);
  }
  return num / den;
}

double SampleDeviation(const std::vector<double>& values) {
  // Fewer than two values give 0.
  if (values.size() < 2) return 0;
  const double mean = Mean(values);
  double sum = 0;
  for (double v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / double(values.size() - 1));
}
