// Small numeric helpers of the fitting and the coverage computations.
#pragma once

#include <vector>

// n values from..to inclusive; the single value (from + to) / 2 when n is 1.
std::vector<double> LinSpace(double from, double to, int n);
double Mean(const std::vector<double>& values);
// Sum L_k (P_k - mean P) / sum L_k (L_k - mean L).
double RegressionSlope(const std::vector<double>& levels, const std::vector<double>& logDistances);
// sqrt(sum (v - mean)^2 / (n - 1)).
double SampleDeviation(const std::vector<double>& values);
