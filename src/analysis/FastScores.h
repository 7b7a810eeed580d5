// Candidate scores of the location search computed several points per instruction with a
// vectorised logarithm (Highway, the best instruction set of the running processor), each
// with a bound on how far it can lie from the score CandidateScore computes. The search
// decides with the exact scores; these only tell it which candidates need one.
#pragma once

#include <cstddef>
#include <vector>

// A fit set as the fast scorer reads it. The arrays have room for a multiple of
// kFastScorePadding values (the values past n are never read into a result).
struct CFastScoreInput {
  const double* ys = nullptr;
  const double* xs = nullptr;
  const double* levels = nullptr;
  const double* deviations = nullptr;  // level minus the mean level of the fit set
  size_t n = 0;
  double meanAll = 0;          // mean level of all points (the intercept's)
  double sumAbsLevels = 0;     // sum of |level|
  double sumAbsDeviations = 0; // sum of |deviation|
};

constexpr size_t kFastScorePadding = 16;

// Scores candidates (cy[c], cx[c]) for c in [0, count). scores[c] is +infinity with
// bounds[c] = 0 for a candidate closer than `onPoint` to a point of the set (the exact
// score is +infinity too). Otherwise |scores[c] - exact| <= bounds[c], where bounds[c] is
// +infinity when the fast arithmetic cannot vouch for its result (the caller then needs
// the exact score). `work` is the caller's scratch.
void FastCandidateScores(const CFastScoreInput& input, const double* cy, const double* cx, size_t count,
                         double onPoint, double* scores, double* bounds, std::vector<double>& work);

// log10 of n values with the same vectorised logarithm (for the tests of its accuracy).
void FastLog10(const double* in, double* out, size_t n);

// Name of the instruction set the fast scorer runs with on this processor.
const char* FastScoreTarget();
